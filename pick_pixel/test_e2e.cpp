// pick_pixel end to end: the real program in Xvfb, its pictures predicted
// exactly from the unseeded generator and the library's own drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "allegro_env.h"
#include "harness.h"

namespace {

constexpr int W = 800, H = 600, R = 5;

// The program's 16-bit screen under Xvfb is 5-6-5 with red on top. A bitmap
// made here, outside a graphics mode, would get other shifts, so makecol16
// is told the screen's layout before any colour is made.
void use_screen_layout() {
   unit::start_headless();
   _rgb_r_shift_16 = 11;
   _rgb_g_shift_16 = 5;
   _rgb_b_shift_16 = 0;
}

struct Tri {
   int x1, y1, x2, y2, x3, y3, colour;
};

// The program's triangles in order: it never seeds, and glibc's initial
// state is that of seed 1. Made up front so no other rand() call can
// interleave.
class Sequence {
 public:
   explicit Sequence(size_t n) {
      use_screen_layout();
      srand(1);
      tris_.resize(n + 1);
      for (size_t i = 1; i <= n; i++) {
         Tri &t = tris_[i];
         t.x1 = (rand() % W) / 2;
         t.y1 = (rand() % H) / 2 + H / 2;
         t.x2 = (rand() % W) / 2 + W / 2;
         t.y2 = (rand() % H) / 2 + H / 2;
         t.x3 = rand() % W;
         t.y3 = (rand() % H) / 2;
         int green = rand() % 255;
         int red = rand() % 255;
         t.colour = makecol16(red, green, 128);
      }
   }
   // The triangle of the n-th Enter pass, counted from 1.
   const Tri &at(size_t n) const {
      return tris_.at(n);
   }
   size_t size() const {
      return tris_.size() - 1;
   }

 private:
   std::vector<Tri> tris_;
};

void draw(BITMAP *layer, const Tri &t) {
   triangle(layer, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, t.colour);
}

// What the window shows for a layer with the pointer at (px, py): the
// layer, and over it the disc, red where the layer is black at the pointer.
e2e::Image compose(BITMAP *layer, int px, int py) {
   unit::MemoryBitmap page(W, H, 16);
   blit(layer, page, 0, 0, 0, 0, W, H);
   const int colour = getpixel(page, px, py) == 0 ? makecol16(255, 0, 0) : makecol16(0, 255, 0);
   circlefill(page, px, py, R, colour);
   return e2e::image_of(page);
}

e2e::Image black_with_red_disc(int px, int py) {
   unit::MemoryBitmap layer(W, H, 16);
   return compose(layer, px, py);
}

// A picture read back from the window, turned back into 16-bit pixel values
// (-1 where no value shows as that colour).
std::vector<int> to_pixels16(const e2e::Image &shot) {
   static const std::vector<int> inverse = [] {
      std::vector<int> inv(1 << 24, -1);
      for (int v = 0; v < 65536; v++)
         inv[e2e::rgb565(v)] = v;
      return inv;
   }();
   std::vector<int> out(shot.px.size());
   for (size_t i = 0; i < out.size(); i++)
      out[i] = inverse[shot.px[i]];
   return out;
}

// A run of the sequence: triangles first..last.
struct Span {
   size_t first = 0, last = 0;
};

// Finds the run of the sequence that, drawn on a black layer, gives the
// picture `shot` with the pointer at (px, py): runs starting at first_min
// to first_max are tried in turn, each matched against the shot outside
// the disc's square and, once it matches there, pixel for pixel with its
// disc. A run is abandoned as soon as one of its triangles covers a pixel
// that the shot shows black, since a covered pixel never turns black
// again. On success `layer` holds the run's triangles.
bool find_run(const e2e::Image &shot, int px, int py, const Sequence &seq, size_t first_min,
              size_t first_max, Span &run, BITMAP *layer) {
   const std::vector<int> want = to_pixels16(shot);
   auto outside_disc = [&](int x, int y) { return std::abs(x - px) > R || std::abs(y - py) > R; };
   // Mismatches in [x0, x1] x [y0, y1]; sets `blackened` where the layer
   // covers a pixel that the shot shows black.
   auto mismatches = [&](int x0, int y0, int x1, int y1, bool &blackened) {
      long n = 0;
      for (int y = y0; y <= y1; y++)
         for (int x = x0; x <= x1; x++) {
            if (!outside_disc(x, y))
               continue;
            const int have = getpixel(layer, x, y), w = want[size_t(y) * W + size_t(x)];
            n += have != w;
            blackened |= have != 0 && w == 0;
         }
      return n;
   };
   // Outside the disc a picture of triangles on black holds nothing but
   // black and triangle colours, whose blue is always 128 (16 in the pixel's
   // five bits of blue). Anything else, such as memory that was never
   // cleared, is no run at all, and not worth a search through the sequence.
   for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
         const int w = want[size_t(y) * W + size_t(x)];
         if (outside_disc(x, y) && w != 0 && (w < 0 || (w & 31) != 16))
            return false;
      }
   bool unused = false;
   clear_bitmap(layer);
   const long all_black = mismatches(0, 0, W - 1, H - 1, unused);
   for (size_t first = first_min; first <= first_max && first <= seq.size(); first++) {
      bool blackened = false;
      long total = all_black;
      size_t n = first;
      for (; n <= seq.size(); n++) {
         const Tri &t = seq.at(n);
         const int x0 = std::max(0, std::min({t.x1, t.x2, t.x3}));
         const int y0 = std::max(0, std::min({t.y1, t.y2, t.y3}));
         const int x1 = std::min(W - 1, std::max({t.x1, t.x2, t.x3}));
         const int y1 = std::min(H - 1, std::max({t.y1, t.y2, t.y3}));
         total -= mismatches(x0, y0, x1, y1, blackened);
         draw(layer, t);
         total += mismatches(x0, y0, x1, y1, blackened);
         if (blackened)
            break;
         if (total == 0) {
            run = {first, n};
            return compose(layer, px, py) == shot;
         }
      }
      // Back to black: only the triangles' boxes were drawn on.
      for (size_t k = first; k <= std::min(n, seq.size()); k++) {
         const Tri &t = seq.at(k);
         rectfill(layer, std::min({t.x1, t.x2, t.x3}), std::min({t.y1, t.y2, t.y3}),
                  std::max({t.x1, t.x2, t.x3}), std::max({t.y1, t.y2, t.y3}), 0);
      }
   }
   return false;
}

// Holds the key until the picture changes, releases it and returns the
// settled picture.
bool hold_until_change(e2e::App &app, KeySym key, e2e::Image &after) {
   const bool changed = app.hold_until_change(key);
   after = app.grab_stable();
   return changed;
}

TEST(PickPixel, StartsBlackWithARedDiscAtTheCentre) {
   use_screen_layout();
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM);
   ASSERT_TRUE(app.wait_window());
   const e2e::Image shot = app.grab_stable();
   EXPECT_EQ(shot, black_with_red_disc(400, 300));
   EXPECT_EQ(shot.at(400, 300), 0xFF0000u);
   EXPECT_EQ(app.quit(), 0);
}

TEST(PickPixel, EnterAddsTheUnseededTrianglesAndTheDiscProbesTheLayer) {
   Sequence seq(100000);
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM);
   ASSERT_TRUE(app.wait_window());
   unit::MemoryBitmap layer(W, H, 16);

   // Held, Enter adds a triangle on every pass: new ones keep showing while
   // it is down. The picture is then exactly triangles 1..N of the
   // sequence, one at least for each new picture seen.
   ASSERT_TRUE(app.keeps_changing(XK_Return, 5));
   e2e::Image shot = app.grab_stable();
   Span run;
   ASSERT_TRUE(find_run(shot, 400, 300, seq, 1, 1, run, layer))
       << "the window shows no prefix of the unseeded sequence";
   EXPECT_GE(run.last, 5u);

   // A second press adds the triangles that follow, over the first ones.
   ASSERT_TRUE(hold_until_change(app, XK_Return, shot));
   Span more;
   ASSERT_TRUE(find_run(shot, 400, 300, seq, 1, 1, more, layer));
   EXPECT_GT(more.last, run.last);

   // An edge of the layer: p on a triangle, its right neighbour q black.
   int px = -1, py = -1;
   for (int y = 2 * R; y < H - 2 * R && px < 0; y++)
      for (int x = 2 * R; x < W - 2 * R && px < 0; x++)
         if (getpixel(layer, x, y) != 0 && getpixel(layer, x + 1, y) == 0)
            px = x, py = y;
   ASSERT_GE(px, 0);
   {
      SCOPED_TRACE("over a triangle: green");
      app.move(px, py);
      EXPECT_TRUE(app.shows(compose(layer, px, py)));
      EXPECT_EQ(app.pixel(px, py), 0x00FF00u);
   }
   {
      // The previous pass drew green at q; the probe reads the layer.
      SCOPED_TRACE("over black where the green disc stood: red");
      app.move(px + 1, py);
      EXPECT_TRUE(app.shows(compose(layer, px + 1, py)));
      EXPECT_EQ(app.pixel(px + 1, py), 0xFF0000u);
   }
   {
      SCOPED_TRACE("Space: black with a red disc");
      const e2e::Image black = black_with_red_disc(px + 1, py);
      app.key_down(XK_space);
      EXPECT_TRUE(app.shows(black));
      app.key_up(XK_space);
      EXPECT_EQ(app.grab_stable(), black);
      app.move(px, py);
      EXPECT_TRUE(app.shows(black_with_red_disc(px, py)));
   }
   EXPECT_EQ(app.quit(), 0);
}

TEST(PickPixel, EnterAndSpaceTogetherKeepItBlackButUseUpTriangles) {
   Sequence seq(100000);
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM);
   ASSERT_TRUE(app.wait_window());
   const e2e::Image black = black_with_red_disc(400, 300);
   ASSERT_EQ(app.grab_stable(), black);

   // Both held: every pass draws a triangle and wipes it at once, so no
   // picture in this span shows anything but black and the disc.
   app.key_down(XK_space);
   app.key_down(XK_Return);
   bool stayed_black = true;
   e2e::wait_for(
       [&] {
          stayed_black &= app.grab() == black;
          return !stayed_black;
       },
       e2e::Ms(700));
   EXPECT_TRUE(stayed_black);

   // Space released with Enter still held: triangles pile up again, from
   // further on in the sequence, since the wiped passes took theirs.
   app.key_up(XK_space);
   const bool changed = e2e::wait_for([&] { return app.grab() != black; });
   app.key_up(XK_Return);
   ASSERT_TRUE(changed);
   const e2e::Image shot = app.grab_stable();
   unit::MemoryBitmap layer(W, H, 16);
   Span run;
   ASSERT_TRUE(find_run(shot, 400, 300, seq, 2, 30000, run, layer))
       << "the window shows no run of the sequence after the wiped ones";
   EXPECT_GT(run.first, 1u);
   EXPECT_EQ(app.quit(), 0);
}

TEST(PickPixel, DiscIsClippedAtTheWindowEdges) {
   use_screen_layout();
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM);
   ASSERT_TRUE(app.wait_window());
   const struct {
      const char *label;
      int x, y;
   } cases[] = {
       {"top left", 0, 0},        {"top right", W - 1, 0}, {"bottom right", W - 1, H - 1},
       {"bottom left", 0, H - 1}, {"left edge", 0, 300},   {"top edge", 400, 2},
   };
   for (const auto &c : cases) {
      SCOPED_TRACE(c.label);
      app.move(c.x, c.y);
      const e2e::Image want = black_with_red_disc(c.x, c.y);
      EXPECT_TRUE(app.shows(want));
      EXPECT_LT(want.count_non_black(), black_with_red_disc(400, 300).count_non_black());
   }
   EXPECT_EQ(app.quit(), 0);
}

} // namespace
