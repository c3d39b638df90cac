// trace_outline end to end: the real program in Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "allegro_env.h"
#include "harness.h"
#include "outline.h"

namespace {

constexpr long long kSeed = 1700000123;

// The program's random values for a known seed, drawn in the test process
// with the same generator.
class Seeded {
 public:
   explicit Seeded(unsigned seed) : seed_(seed) {}
   int at(size_t i) {
      if (values_.empty())
         srand(seed_);
      while (values_.size() <= i)
         values_.push_back(rand());
      return values_[i];
   }

 private:
   unsigned seed_;
   std::vector<int> values_;
};

struct Tri {
   int x1, y1, x2, y2, x3, y3;
   int color;
};

// The triangle an F1 press draws from the seven values starting at index n.
Tri triangle_at(Seeded &r, size_t n) {
   Tri t;
   t.x1 = (r.at(n) % 800) / 2;
   t.y1 = 300 + (r.at(n + 1) % 600) / 2;
   t.x2 = 400 + (r.at(n + 2) % 800) / 2;
   t.y2 = 300 + (r.at(n + 3) % 600) / 2;
   t.x3 = r.at(n + 4) % 800;
   t.y3 = (r.at(n + 5) % 600) / 2;
   t.color = makecol(0, 0, r.at(n + 6) % 192 + 64);
   return t;
}

// The colour an F2 pass traces in when it takes value r.
int outline_color(int r) {
   return makecol(255, r % 256, 0);
}

// The red-to-yellow entries that outlines can come out in, as the X server
// shows them.
std::set<uint32_t> outline_rgbs() {
   std::set<uint32_t> s;
   for (int g = 0; g < 256; g++)
      s.insert(e2e::palette_rgb(makecol(255, g, 0)));
   return s;
}

void draw(BITMAP *bmp, const std::vector<Tri> &ts) {
   for (const Tri &t : ts)
      triangle(bmp, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, t.color);
}

e2e::Image picture_of(const std::vector<Tri> &ts) {
   unit::MemoryBitmap bmp(800, 600);
   draw(bmp, ts);
   return e2e::image_of(bmp);
}

// Pixels of the outline that F2 repaints on a picture of these triangles:
// the walk run on a reference bitmap, started as the program starts it.
std::vector<bool> outline_of(const std::vector<Tri> &ts) {
   unit::MemoryBitmap bmp(800, 600);
   draw(bmp, ts);
   const int mark = makecol(255, 0, 0); // a colour no triangle is drawn in
   int x = 0;
   while (endehors(bmp, x, 300))
      x++;
   contour(bmp, x, 300, 4, mark);
   std::vector<bool> on(800 * 600);
   for (int y = 0; y < 600; y++)
      for (int x = 0; x < 800; x++)
         on[size_t(y) * 800 + size_t(x)] = getpixel(bmp, x, y) == mark;
   return on;
}

const e2e::Image &blank() {
   static const e2e::Image img = picture_of({});
   return img;
}

// Presses and releases F1. While it is held the program waits for the
// release, so the picture must stay as it was: returns whether it did. The
// hold lasts until the picture has been quiet for a while, which also gives
// the library time to see the key go down.
bool press_f1(e2e::App &app) {
   const e2e::Image before = app.grab();
   app.key_down(XK_F1);
   const e2e::Image held = app.grab_stable();
   app.key_up(XK_F1);
   return held == before;
}

// Presses F1 and waits until the screen shows `expected`, then checks it
// stays so.
void press_f1_expect(e2e::App &app, const e2e::Image &expected) {
   ASSERT_TRUE(press_f1(app)) << "something was drawn while F1 was held";
   ASSERT_TRUE(app.shows(expected)) << "the screen does not show the expected triangles";
   ASSERT_EQ(app.grab_stable(), expected);
}

// The index n >= from of the seeded values from which the one triangle on an
// otherwise blank screen was made, or -1. Rows are checked first (a triangle
// covers every row from its top corner's to its bottom corner's), then the
// whole picture.
long find_triangle(Seeded &r, const e2e::Image &shot, size_t from, size_t to) {
   int top = 600, bottom = -1;
   uint32_t rgb = 0;
   for (int y = 0; y < 600; y++)
      for (int x = 0; x < 800; x++)
         if (shot.at(x, y) != 0) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            rgb = shot.at(x, y);
         }
   if (bottom < 0)
      return -1;
   for (size_t n = from; n < to; n++) {
      const Tri t = triangle_at(r, n);
      if (std::min({t.y1, t.y2, t.y3}) != top || std::max({t.y1, t.y2, t.y3}) != bottom ||
          e2e::palette_rgb(t.color) != rgb)
         continue;
      if (picture_of({t}) == shot)
         return long(n);
   }
   return -1;
}

// Whether `shot` is `base` with every outline pixel repainted in an outline
// colour and nothing else changed; `one` asks for one colour throughout.
bool outline_repainted(const e2e::Image &shot, const e2e::Image &base,
                       const std::vector<bool> &outline, bool one, uint32_t *color = nullptr) {
   static const std::set<uint32_t> rgbs = outline_rgbs();
   std::set<uint32_t> used;
   for (size_t i = 0; i < base.px.size(); i++) {
      if (outline[i]) {
         if (!rgbs.count(shot.px[i]))
            return false;
         used.insert(shot.px[i]);
      } else if (shot.px[i] != base.px[i]) {
         return false;
      }
   }
   if (one && used.size() != 1)
      return false;
   if (color && !used.empty())
      *color = *used.begin();
   return true;
}

e2e::Options seeded() {
   e2e::Options o;
   o.fixed_time = kSeed;
   return o;
}

TEST(TraceOutline, EscapeAtStartEndsWithStatusZero) {
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM);
   ASSERT_TRUE(app.wait_window());
   EXPECT_EQ(app.grab_stable(), blank());
   EXPECT_EQ(app.quit(), 0);
}

// The program makes no bitmap of its own, so a refused one is no failure.
TEST(TraceOutline, NoBackBuffer) {
   e2e::XServer x;
   e2e::Options o;
   o.fail_create_bitmap = 1;
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   EXPECT_EQ(app.quit(), 0);
   EXPECT_TRUE(app.messages().empty());
}

TEST(TraceOutline, F1DrawsTheSeededTriangleOnlyOnRelease) {
   unit::start_headless();
   Seeded r{unsigned(kSeed)};
   const Tri t0 = triangle_at(r, 0), t3 = triangle_at(r, 21);
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM, seeded());
   ASSERT_TRUE(app.wait_window());

   // Nothing while held, exactly the first seeded triangle once released.
   ASSERT_NO_FATAL_FAILURE(press_f1_expect(app, picture_of({t0})));

   // F1 held again, then Enter as well: the program stands in the wait for
   // F1's release, so Enter does not clear the screen meanwhile.
   app.key_down(XK_F1);
   EXPECT_EQ(app.grab_stable(), picture_of({t0}));
   app.key_down(XK_Return);
   EXPECT_EQ(app.grab_stable(), picture_of({t0})) << "the screen changed while F1 was held";
   // On release the same pass draws the second triangle and then clears.
   app.key_up(XK_F1);
   EXPECT_TRUE(app.shows(blank()));
   // Enter still held clears on every pass: the third triangle goes too.
   EXPECT_TRUE(press_f1(app));
   EXPECT_EQ(app.grab_stable(), blank()) << "a triangle stayed while Enter was held";
   app.key_up(XK_Return);
   EXPECT_EQ(app.grab_stable(), blank());

   // Those triangles took their seven values each: the next press draws the
   // fourth.
   ASSERT_NO_FATAL_FAILURE(press_f1_expect(app, picture_of({t3})));

   EXPECT_EQ(app.quit(), 0);
}

// While the program waits for F1's release it looks at nothing else: an
// Escape pressed and released meanwhile is lost, and the program goes on.
TEST(TraceOutline, EscapeDuringTheWaitForF1IsLost) {
   unit::start_headless();
   Seeded r{unsigned(kSeed)};
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM, seeded());
   ASSERT_TRUE(app.wait_window());

   // Each key is held until the library has it down, and let go until the
   // library has it up; false as soon as the program has ended.
   const auto seen = [&](int scancode, int state) {
      return e2e::wait_for([&] { return app.key_state(scancode) == state || !app.running(); }) &&
             app.running();
   };
   app.key_down(XK_F1);
   ASSERT_TRUE(seen(KEY_F1, 1));
   // Its loop never waits: once its main thread has had a few more clock
   // ticks, it is past the F1 check and in the wait, however loaded the
   // machine.
   const long ticks = app.cpu_ticks();
   ASSERT_GE(ticks, 0);
   ASSERT_TRUE(e2e::wait_for([&] { return app.cpu_ticks() >= ticks + 2; }));
   app.key_down(XK_Escape);
   const bool escape = seen(KEY_ESC, 1);
   app.key_up(XK_Escape);
   ASSERT_TRUE(escape && seen(KEY_ESC, 0))
       << "the program ended on Escape, status " << app.wait_exit(e2e::Ms(0));
   app.key_up(XK_F1);

   EXPECT_TRUE(app.shows(picture_of({triangle_at(r, 0)})));
   EXPECT_EQ(app.quit(), 0);
}

TEST(TraceOutline, TenPressesDrawTenTriangles) {
   unit::start_headless();
   Seeded r{unsigned(kSeed)};
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM, seeded());
   ASSERT_TRUE(app.wait_window());
   std::vector<Tri> drawn;
   for (int press = 0; press < 10; press++) {
      SCOPED_TRACE("press " + std::to_string(press + 1));
      drawn.push_back(triangle_at(r, size_t(press) * 7));
      ASSERT_NO_FATAL_FAILURE(press_f1_expect(app, picture_of(drawn)));
   }
   EXPECT_EQ(app.quit(), 0);
}

TEST(TraceOutline, F2RepaintsTheFirstOutlineOnTheMiddleRow) {
   unit::start_headless();
   Seeded r{unsigned(kSeed)};
   const std::vector<Tri> drawn = {triangle_at(r, 0), triangle_at(r, 7), triangle_at(r, 14)};
   const e2e::Image base = picture_of(drawn);
   const std::vector<bool> outline = outline_of(drawn);
   ASSERT_GT(std::count(outline.begin(), outline.end(), true), 0);

   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM, seeded());
   ASSERT_TRUE(app.wait_window());
   for (size_t i = 1; i <= drawn.size(); i++)
      ASSERT_NO_FATAL_FAILURE(
          press_f1_expect(app, picture_of(std::vector<Tri>(drawn.begin(), drawn.begin() + i))));

   // While F2 is held the outline is repainted over and over; no pixel
   // becomes background or shape, nothing off the outline changes.
   app.key_down(XK_F2);
   EXPECT_TRUE(e2e::wait_for([&] { return outline_repainted(app.grab(), base, outline, false); }));
   std::set<uint32_t> seen;
   bool kept = true;
   EXPECT_TRUE(e2e::wait_for([&] {
      const e2e::Image shot = app.grab();
      kept = kept && outline_repainted(shot, base, outline, false);
      for (size_t i = 0; i < outline.size(); i++)
         if (outline[i])
            seen.insert(shot.px[i]);
      return seen.size() >= 2;
   })) << "the outline's colour does not change from pass to pass";
   EXPECT_TRUE(kept) << "a picture taken while F2 was held was not the outline repainted";
   app.key_up(XK_F2);

   // Once released, the last pass's colour stays, the same on the whole outline.
   const e2e::Image traced = app.grab_stable();
   uint32_t last = 0;
   EXPECT_TRUE(outline_repainted(traced, base, outline, true, &last));

   // Enter clears; the next triangle starts right after the last value an
   // F2 pass took, and that value gave the outline's colour.
   app.key_down(XK_Return);
   EXPECT_TRUE(app.shows(blank()));
   app.key_up(XK_Return);
   EXPECT_EQ(app.grab_stable(), blank());
   ASSERT_TRUE(press_f1(app));
   ASSERT_TRUE(e2e::wait_for([&] { return app.grab() != blank(); }));
   const long n = find_triangle(r, app.grab_stable(), 22, 5000000);
   ASSERT_GE(n, 22) << "the new triangle is not one of the seeded sequence after the F2 passes";
   EXPECT_EQ(e2e::palette_rgb(outline_color(r.at(size_t(n) - 1))), last);

   EXPECT_EQ(app.quit(), 0);
}

// A seed whose first triangle covers (0, 300), found by trying seeds in turn.
unsigned seed_with_start_at_left_edge() {
   for (unsigned seed = 1;; seed++) {
      Seeded r{seed};
      const Tri t = triangle_at(r, 0);
      if (t.x1 != 0 && t.x3 != 0)
         continue;
      unit::MemoryBitmap bmp(800, 600);
      draw(bmp, {t});
      if (getpixel(bmp, 0, 300) != 0)
         return seed;
   }
}

TEST(TraceOutline, F2OnAShapeAtTheLeftEdgeRecoloursOnlyTheStart) {
   unit::start_headless();
   const unsigned seed = seed_with_start_at_left_edge();
   Seeded r{seed};
   const std::vector<Tri> drawn = {triangle_at(r, 0)};
   const e2e::Image base = picture_of(drawn);
   const std::vector<bool> outline = outline_of(drawn);
   // The walk steps out of the window at once and is back after 3 or 5
   // steps: it paints the start and, when it is shape, the pixel below.
   std::vector<bool> expected(800 * 600);
   expected[300 * 800] = true;
   expected[301 * 800] = base.at(0, 301) != 0;
   ASSERT_EQ(outline, expected);

   e2e::XServer x;
   e2e::Options o;
   o.fixed_time = seed;
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   ASSERT_NO_FATAL_FAILURE(press_f1_expect(app, base));
   app.key_down(XK_F2);
   EXPECT_TRUE(e2e::wait_for([&] { return outline_repainted(app.grab(), base, outline, false); }));
   app.key_up(XK_F2);
   EXPECT_TRUE(outline_repainted(app.grab_stable(), base, outline, true));

   EXPECT_EQ(app.quit(), 0);
}

TEST(TraceOutline, F2OnABlankScreenChangesNothing) {
   unit::start_headless();
   Seeded r{unsigned(kSeed)};
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM, seeded());
   ASSERT_TRUE(app.wait_window());

   // At start: the walk goes around the outside of the window only.
   app.key_down(XK_F2);
   EXPECT_EQ(app.grab_stable(), blank());
   app.key_up(XK_F2);
   EXPECT_EQ(app.grab_stable(), blank());

   // The passes did run: each took one value, so the first triangle comes
   // from further along the sequence.
   ASSERT_TRUE(press_f1(app));
   ASSERT_TRUE(e2e::wait_for([&] { return app.grab() != blank(); }));
   const long n = find_triangle(r, app.grab_stable(), 0, 5000000);
   EXPECT_GE(n, 1) << "F2 took no values, or the triangle is not of the seeded sequence";

   // After Enter, and with F2 and Enter held together, the screen stays blank.
   app.key_down(XK_Return);
   EXPECT_TRUE(app.shows(blank()));
   app.key_down(XK_F2);
   EXPECT_EQ(app.grab_stable(), blank());
   app.key_up(XK_Return);
   EXPECT_EQ(app.grab_stable(), blank());
   app.key_up(XK_F2);
   EXPECT_EQ(app.grab_stable(), blank());

   EXPECT_EQ(app.quit(), 0);
}

} // namespace
