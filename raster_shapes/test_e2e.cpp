// raster_shapes end to end: the real program in Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "allegro_env.h"
#include "harness.h"
#include "pixel_recorder.h"
#include "raster.h"

namespace {

constexpr long long kSeed = 1700000000;
constexpr int W = 800, H = 600;

// One shape as the screen shows it: the in-window pixels that droite or
// cercle plot, in call order, as indices into an 800 x 600 picture, and the
// colour they are plotted in.
struct Shape {
   std::vector<size_t> pixels;
   uint32_t rgb;
};

// The shapes that the program draws from a known seed on passes with only
// F1 (segments) or only F2 (circles) down, in order, worked out with the
// same rand calls and the same rasterisers on a memory bitmap.
class Sequence {
 public:
   enum Kind { Segments, Circles };
   Sequence(unsigned seed, Kind kind) : kind_(kind), scratch_(W, H) {
      srand(seed);
   }
   // Shape n, counting from 1.
   const Shape &at(size_t n) {
      while (shapes_.size() < n)
         shapes_.push_back(next());
      return shapes_[n - 1];
   }

 private:
   Shape next() {
      unit::PixelRecorder rec(scratch_);
      int couleur;
      if (kind_ == Segments) {
         int x1 = rand() % W;
         int y1 = rand() % H;
         int x2 = rand() % W;
         int y2 = rand() % H;
         int blue = rand() % 255;
         int green = rand() % 64;
         couleur = makecol(255, green, blue);
         droite(scratch_, x1, y1, x2, y2, couleur);
      } else {
         int xc = rand() % W;
         int yc = rand() % H;
         int r = rand() % 200;
         int green = rand() % 255;
         int red = rand() % 64;
         couleur = makecol(red, green, 255);
         cercle(scratch_, xc, yc, r, couleur);
      }
      Shape s{{}, e2e::palette_rgb(couleur)};
      for (unit::Point p : rec.puts())
         if (p.x >= 0 && p.x < W && p.y >= 0 && p.y < H)
            s.pixels.push_back(size_t(p.y) * W + size_t(p.x));
      return s;
   }

   Kind kind_;
   unit::MemoryBitmap scratch_;
   std::vector<Shape> shapes_;
};

struct Span {
   size_t first = 0, last = 0; // shapes first to last, counting from 1
};

// Finds the run of consecutive shapes of the sequence which, drawn in order
// on black, give exactly the picture shot. The last shape of the run is the
// first one found lying wholly on top in its own colour; the run is then
// painted backwards (a pixel keeps the colour of the latest shape that
// covers it); the run starts at the earliest shape at which it still matches
// the picture.
bool find_run(const e2e::Image &shot, Sequence &seq, Span &run, size_t max_last = 200000) {
   const size_t black = shot.count_non_black();
   run = {};
   for (size_t last = 1; last <= max_last; last++) {
      const Shape &top = seq.at(last);
      bool on_top = !top.pixels.empty();
      for (size_t p : top.pixels)
         on_top = on_top && shot.px[p] == top.rgb;
      if (!on_top)
         continue;
      std::vector<bool> painted(shot.px.size());
      size_t mismatches = black; // every pixel is black before any shape
      for (size_t n = last; n >= 1; n--) {
         const Shape &s = seq.at(n);
         for (size_t p : s.pixels)
            if (!painted[p]) {
               painted[p] = true;
               mismatches -= shot.px[p] != 0;
               mismatches += shot.px[p] != s.rgb;
            }
         // A shape that later ones wholly cover leaves no trace.
         if (mismatches == 0)
            run = {n, last};
         else if (run.last == last)
            return true;
      }
      if (run.last == last)
         return true;
   }
   return false;
}

// Holds a key until the picture changes from `before`, then releases it and
// returns the picture once it has settled.
e2e::Image hold_until_change(e2e::App &app, KeySym k, const e2e::Image &before) {
   EXPECT_TRUE(app.hold_until(k, [&] { return app.grab() != before; }));
   return app.grab_stable();
}

std::unique_ptr<e2e::App> start(e2e::XServer &x) {
   unit::start_headless();
   e2e::Options o;
   o.fixed_time = kSeed;
   auto app = std::make_unique<e2e::App>(x, DEMO_PROGRAM, o);
   EXPECT_TRUE(app->wait_window());
   return app;
}

// F1 or F2 held: one seeded shape per pass, nothing else, piled up in order;
// new ones keep showing while the key is down.
TEST(RasterShapes, HeldKeyDrawsTheSeededShapes) {
   struct Case {
      const char *label;
      KeySym key;
      Sequence::Kind kind;
   } cases[] = {
       {"F1 segments", XK_F1, Sequence::Segments},
       {"F2 circles", XK_F2, Sequence::Circles},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      e2e::XServer x;
      auto app = start(x);
      EXPECT_EQ(app->grab_stable().count_non_black(), 0u);
      ASSERT_TRUE(app->keeps_changing(c.key, 5)) << "no new shapes while the key is held";
      const e2e::Image shot = app->grab_stable();
      Sequence seq(unsigned(kSeed), c.kind);
      Span run;
      ASSERT_TRUE(find_run(shot, seq, run)) << "the picture is no run of the seeded shapes";
      EXPECT_EQ(run.first, 1u);
      EXPECT_GE(run.last, 5u);
      // Nothing more is drawn once the key is up.
      EXPECT_EQ(app->grab(), shot);
      EXPECT_EQ(app->quit(), 0);
   }
}

// The colours that shapes can come out in, as the window shows them.
std::set<uint32_t> segment_colours() {
   std::set<uint32_t> rgbs;
   for (int green = 0; green < 64; green++)
      for (int blue = 0; blue < 255; blue++)
         rgbs.insert(e2e::palette_rgb(makecol(255, green, blue)));
   return rgbs;
}

std::set<uint32_t> circle_colours() {
   std::set<uint32_t> rgbs;
   for (int red = 0; red < 64; red++)
      for (int green = 0; green < 255; green++)
         rgbs.insert(e2e::palette_rgb(makecol(red, green, 255)));
   return rgbs;
}

// F1 and F2 are tested independently in one pass. With F2 pressed after F1
// and let go before it, every pass with F2 down has F1 down too, and draws a
// circle as well as a segment.
TEST(RasterShapes, F1AndF2HeldTogetherDrawBoth) {
   e2e::XServer x;
   auto app = start(x);
   const std::set<uint32_t> segments = segment_colours(), circles = circle_colours();
   const auto count = [](const e2e::Image &img, const std::set<uint32_t> &rgbs) {
      return std::count_if(img.px.begin(), img.px.end(), [&](uint32_t p) { return rgbs.count(p); });
   };
   app->key_down(XK_F1);
   EXPECT_TRUE(e2e::wait_for([&] { return app->grab().count_non_black() > 0; }));
   app->key_down(XK_F2);
   EXPECT_TRUE(e2e::wait_for([&] { return count(app->grab(), circles) > 0; }))
       << "no circle while F1 and F2 are held";
   app->key_up(XK_F2);
   app->key_up(XK_F1);
   const e2e::Image shot = app->grab_stable();
   EXPECT_GT(count(shot, segments), 0);
   EXPECT_GT(count(shot, circles), 0);
   EXPECT_EQ(size_t(count(shot, segments) + count(shot, circles)), shot.count_non_black());
   EXPECT_EQ(app->quit(), 0);
}

// Enter clears the screen and takes no random values: the next segments
// carry on the sequence.
TEST(RasterShapes, EnterClearsTheScreen) {
   e2e::XServer x;
   auto app = start(x);
   Sequence seq(unsigned(kSeed), Sequence::Segments);
   Span before;
   ASSERT_TRUE(find_run(hold_until_change(*app, XK_F1, app->grab()), seq, before));
   EXPECT_EQ(before.first, 1u);

   const e2e::Image cleared = hold_until_change(*app, XK_Return, app->grab());
   EXPECT_EQ(cleared.count_non_black(), 0u);

   Span after;
   ASSERT_TRUE(find_run(hold_until_change(*app, XK_F1, cleared), seq, after));
   EXPECT_EQ(after.first, before.last + 1);
   EXPECT_EQ(app->quit(), 0);
}

// Enter held with F1: every pass clears what it has just drawn, so at most
// one segment, the one of the current pass, is ever on screen, and none is
// left; the segments of those passes were still drawn, as the sequence
// shows afterwards.
TEST(RasterShapes, EnterWithF1ErasesEachSegmentInItsPass) {
   e2e::XServer x;
   auto app = start(x);
   Sequence seq(unsigned(kSeed), Sequence::Segments);

   app->key_down(XK_Return);
   app->key_down(XK_F1);
   // Catch a segment on screen between its drawing and the clear.
   e2e::Image glimpse;
   EXPECT_TRUE(e2e::wait_for([&] {
      glimpse = app->grab();
      return glimpse.count_non_black() > 0;
   }));
   app->key_up(XK_F1);
   EXPECT_EQ(app->grab_stable().count_non_black(), 0u);
   app->key_up(XK_Return);
   const e2e::Image settled = app->grab_stable();
   EXPECT_EQ(settled.count_non_black(), 0u);

   // The glimpse is part of one segment of the sequence, in its colour.
   Span after;
   ASSERT_TRUE(find_run(hold_until_change(*app, XK_F1, settled), seq, after));
   EXPECT_GT(after.first, 1u);
   bool within_one = false;
   for (size_t n = 1; n < after.first && !within_one; n++) {
      const Shape &s = seq.at(n);
      std::vector<bool> mine(glimpse.px.size());
      for (size_t p : s.pixels)
         mine[p] = true;
      within_one = true;
      for (size_t p = 0; p < glimpse.px.size() && within_one; p++)
         within_one = glimpse.px[p] == 0 || (mine[p] && glimpse.px[p] == s.rgb);
   }
   EXPECT_TRUE(within_one) << "the screen showed more than one segment at a time";
   EXPECT_EQ(app->quit(), 0);
}

TEST(RasterShapes, EscapeEndsWithStatusZero) {
   e2e::XServer x;
   auto app = start(x);
   EXPECT_EQ(app->quit(), 0);
}

// The program makes no bitmap of its own: a refused create_bitmap changes
// nothing, and it draws straight onto the screen.
TEST(RasterShapes, NoBackBuffer) {
   unit::start_headless();
   e2e::XServer x;
   e2e::Options o;
   o.fixed_time = kSeed;
   o.fail_create_bitmap = 1;
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   Sequence seq(unsigned(kSeed), Sequence::Circles);
   Span run;
   ASSERT_TRUE(find_run(hold_until_change(app, XK_F2, app.grab()), seq, run));
   EXPECT_EQ(run.first, 1u);
   EXPECT_TRUE(app.messages().empty());
   EXPECT_EQ(app.quit(), 0);
}

} // namespace
