// pick_triangle end to end: the real program in Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "allegro_env.h"
#include "harness.h"
#include "triangle.h"

namespace {

// The triangle on screen after some Enter passes, as the program computes it
// from a known seed with the pointer resting at (px, py).
struct Triangle {
   int x1, y1, x2, y2, x3, y3;
   int color; // palette index of the colour it was last drawn in
};

class Generator {
 public:
   Generator(unsigned seed, int px, int py) : px_(px), py_(py) {
      srand(seed);
   }
   // One pass with Enter down: a new triangle, then the hover step.
   Triangle next() {
      Triangle t;
      t.x1 = (rand() % 800) / 2;
      t.y1 = 300 + (rand() % 600) / 2;
      t.x2 = 400 + (rand() % 800) / 2;
      t.y2 = 300 + (rand() % 600) / 2;
      t.x3 = rand() % 800;
      t.y3 = (rand() % 600) / 2;
      int green = rand() % 255;
      int red = rand() % 255;
      t.color = makecol(red, green, 128);
      if (in_triangle(px_, py_, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3)) {
         green = rand() % 255;
         red = rand() % 255;
         t.color = makecol(red, green, 0);
      }
      return t;
   }

 private:
   int px_, py_;
};

// The library draws its mouse pointer onto the screen from a timer and the
// program copies page over it on every pass, so the pointer shows in some
// read-backs, at its position or, for a moment, where it last stood. Pictures
// are compared with the pointer's box blacked out at every position the
// pointer has taken in the test.
struct PointerTrail {
   std::vector<std::pair<int, int>> at{{400, 300}};

   void move(e2e::App &app, int x, int y) {
      at.push_back({x, y});
      EXPECT_TRUE(app.move(x, y)) << "the library never saw the pointer at " << x << "," << y;
   }
   e2e::Image mask(e2e::Image img) const {
      for (auto [px, py] : at)
         for (int y = std::max(0, py - 2); y < std::min(600, py + 24); y++)
            for (int x = std::max(0, px - 2); x < std::min(800, px + 24); x++)
               img.px[size_t(y) * 800 + size_t(x)] = 0;
      return img;
   }
};

e2e::Image reference(const Triangle &t) {
   unit::MemoryBitmap bmp(800, 600);
   triangle(bmp, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3, t.color);
   return e2e::image_of(bmp);
}

constexpr long long kSeed = 1700000000;

TEST(PickTriangle, EscapeBeforeAnyEnterEndsWithNothingDrawn) {
   // (The library sees only keys that go down while its window has the
   // focus, so Escape cannot be held from before the start.)
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM);
   ASSERT_TRUE(app.wait_window());
   EXPECT_EQ(PointerTrail().mask(app.grab()).count_non_black(), 0u);
   EXPECT_EQ(app.quit(), 0);
}

TEST(PickTriangle, ArgumentsAndCloseRequestAreIgnored) {
   e2e::XServer x;
   e2e::Options o;
   o.args = {"--help", "-x", "", "800 600"};
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   // Ask the window to close, as a window manager's close box would.
   Display *d = x.dpy();
   XEvent ev{};
   ev.xclient.type = ClientMessage;
   ev.xclient.window = app.window();
   ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
   ev.xclient.format = 32;
   ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
   ev.xclient.data.l[1] = CurrentTime;
   XSendEvent(d, app.window(), False, NoEventMask, &ev);
   XSync(d, False);
   // The program still answers after it has seen the request.
   app.move(799, 0);
   app.key_down(XK_Return);
   EXPECT_TRUE(e2e::wait_for([&] { return app.grab().count_non_black() > 0; }));
   app.key_up(XK_Return);
   EXPECT_TRUE(app.running());
   EXPECT_TRUE(app.window_mapped());
   EXPECT_EQ(app.quit(), 0);
}

TEST(PickTriangle, BlackUntilFirstEnterWhateverThePointerDoes) {
   e2e::XServer x;
   e2e::App app(x, DEMO_PROGRAM);
   ASSERT_TRUE(app.wait_window());
   PointerTrail trail;
   for (auto [px, py] : {std::pair{400, 300}, {0, 0}, {799, 599}, {200, 450}, {600, 450}}) {
      trail.move(app, px, py);
      EXPECT_EQ(trail.mask(app.grab()).count_non_black(), 0u) << px << "," << py;
   }
   EXPECT_EQ(app.quit(), 0);
}

// Holds Enter until a few new triangles have shown one after another while
// it is down, releases it, and returns the triangle of the seeded sequence
// that the screen then shows.
bool press_enter(e2e::App &app, Generator &gen, Triangle &t, const PointerTrail &trail) {
   if (!app.keeps_changing(XK_Return, 5, [&](e2e::Image img) { return trail.mask(img); }))
      return false;
   const e2e::Image shot = trail.mask(app.grab_stable());
   for (int n = 1; n <= 20000; n++) {
      t = gen.next();
      if (trail.mask(reference(t)) == shot)
         return true;
   }
   return false;
}

// A point inside t whose mirror (y, x) lies outside it, and a point outside
// whose mirror lies inside: a hover test made with x and y swapped answers
// the other way at both.
bool mirror_points(const Triangle &t, std::pair<int, int> &in, std::pair<int, int> &out) {
   const auto inside = [&](int x, int y) {
      return in_triangle(x, y, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3) != 0;
   };
   bool have_in = false, have_out = false;
   for (int y = 4; y < 600 && !(have_in && have_out); y += 4)
      for (int x = 4; x < 800 && !(have_in && have_out); x += 4) {
         if (!have_in && inside(x, y) && !inside(y, x)) {
            in = {x, y};
            have_in = true;
         }
         if (!have_out && !inside(x, y) && inside(y, x)) {
            out = {x, y};
            have_out = true;
         }
      }
   return have_in && have_out;
}

// Whether the window (masked) shows t alone in one hover colour (blue 0),
// and whether that colour comes out black, so that nothing of t shows.
bool shows_in_hover_colour(const e2e::Image &masked, Triangle t, const PointerTrail &trail,
                           bool &black) {
   static const std::set<int> hover_entries = [] {
      std::set<int> entries;
      for (int red = 0; red < 255; red++)
         for (int green = 0; green < 255; green++)
            entries.insert(makecol(red, green, 0));
      return entries;
   }();
   // A pixel of t that the mask leaves, to pick the colour by.
   const e2e::Image shape = trail.mask(reference(t));
   const auto at = std::find_if(shape.px.begin(), shape.px.end(), [](uint32_t p) { return p; });
   for (int c : hover_entries) {
      if (at != shape.px.end() && e2e::palette_rgb(c) != masked.px[size_t(at - shape.px.begin())])
         continue;
      t.color = c;
      if (trail.mask(reference(t)) == masked) {
         black = e2e::palette_rgb(c) == 0;
         return true;
      }
   }
   return false;
}

TEST(PickTriangle, EnterDrawsTheSeededTriangleAndHoverRecolours) {
   unit::start_headless();
   e2e::XServer x;
   e2e::Options o;
   o.fixed_time = kSeed;
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   const int px = 799, py = 0; // a corner, off the generator's triangles
   PointerTrail trail;
   trail.move(app, px, py);

   // Each press leaves the n-th triangle of the seeded sequence for some n,
   // in its blue-128 colour, with corners in the generator's ranges. Press
   // until the triangle runs counter-clockwise (about 98 in 100 do) and has
   // points inside and outside whose mirrors lie the other way.
   Generator gen(unsigned(kSeed), px, py);
   Triangle t{};
   std::pair<int, int> in, out;
   for (int press = 0;; press++) {
      ASSERT_LT(press, 10);
      ASSERT_TRUE(press_enter(app, gen, t, trail))
          << "the screen shows no triangle of the seeded sequence";
      EXPECT_LE(t.x1, 399);
      EXPECT_GE(t.y1, 300);
      EXPECT_GE(t.x2, 400);
      EXPECT_GE(t.y2, 300);
      EXPECT_LE(t.y3, 299);
      if (mirror_points(t, in, out))
         break;
   }

   // About one hover colour in two hundred comes out black, and then the
   // triangle does not show once the pointer has left: hover again.
   bool black = true;
   for (int hover = 0; black; hover++) {
      ASSERT_LT(hover, 5) << "the last hover colour came out black every time";
      // Inside the triangle the colour changes from pass to pass.
      trail.move(app, in.first, in.second);
      std::set<std::vector<uint32_t>> seen;
      EXPECT_TRUE(e2e::wait_for([&] {
         seen.insert(trail.mask(app.grab()).px);
         return seen.size() >= 3;
      })) << "no new colours with the pointer inside at "
          << in.first << "," << in.second;

      // Outside, the last colour stays on the same triangle.
      trail.move(app, out.first, out.second);
      const e2e::Image after = trail.mask(app.grab_stable());
      ASSERT_TRUE(shows_in_hover_colour(after, t, trail, black))
          << "the window does not show the triangle in one hover colour";
      for (int i = 0; i < 5; i++)
         EXPECT_EQ(trail.mask(app.grab()), after)
             << "the colour changes with the pointer outside at " << out.first << "," << out.second;
   }

   EXPECT_EQ(app.quit(), 0);
}

} // namespace
