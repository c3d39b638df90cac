// pick_triangle end to end: the real program in Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>

#include "allegro_env.h"
#include "harness.h"
#include "triangle.h"

namespace {

// The triangle on screen after some Enter passes, as the program computes it
// from a known seed with the pointer resting at (px, py).
struct Triangle {
   int x1, y1, x2, y2, x3, y3;
   int color;  // palette index of the colour it was last drawn in
   bool hover; // whether it holds the pointer, so that colour is a hover colour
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
      t.hover = in_triangle(px_, py_, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
      if (t.hover) {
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

// The program from a known seed, its window up, the pointer moved to one
// point before anything else happens.
class PickTriangleSeeded : public ::testing::Test {
 protected:
   void start(int px, int py) {
      unit::start_headless();
      e2e::Options o;
      o.fixed_time = kSeed;
      app_ = std::make_unique<e2e::App>(x_, DEMO_PROGRAM, o);
      ASSERT_TRUE(app_->wait_window());
      trail_.move(*app_, px, py);
   }
   e2e::XServer x_;
   std::unique_ptr<e2e::App> app_;
   PointerTrail trail_;
};

TEST_F(PickTriangleSeeded, EnterDrawsTheSeededTriangleAndHoverRecolours) {
   const int px = 799, py = 0; // a corner, off the generator's triangles
   ASSERT_NO_FATAL_FAILURE(start(px, py));
   e2e::App &app = *app_;
   PointerTrail &trail = trail_;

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

// With the pointer resting at one point from before the first Enter, every
// picture shown while Enter is held is one pass of the seeded sequence, in
// order: the new triangle, and when it holds the pointer, in its hover
// colour straight away (the hover step of the same pass takes two more
// values, green first).
TEST_F(PickTriangleSeeded, EveryPictureWhileEnterIsHeldIsASeededPass) {
   const int px = 400, py = 400; // inside about 6 triangles in 10
   ASSERT_NO_FATAL_FAILURE(start(px, py));
   e2e::App &app = *app_;
   PointerTrail &trail = trail_;
   const e2e::Image before = trail.mask(app.grab_stable());
   ASSERT_EQ(before.count_non_black(), 0u);

   Generator gen(unsigned(kSeed), px, py);
   long passes = 0; // passes of the sequence gone through
   Triangle t{};
   e2e::Image last = before;
   int pictures = 0, hovers = 0;
   bool found = true;
   app.key_down(XK_Return);
   e2e::wait_for([&] {
      const e2e::Image shot = trail.mask(app.grab());
      if (shot == last)
         return false;
      // A later pass than the last one found, within a bound far beyond
      // what the program runs between two grabs.
      // (The triangle's colour is the picture's one non-black value.)
      const uint32_t rgb = *std::max_element(shot.px.begin(), shot.px.end());
      found = false;
      for (long end = passes + 100000; !found && passes < end; passes++) {
         t = gen.next();
         found = e2e::palette_rgb(t.color) == rgb && trail.mask(reference(t)) == shot;
      }
      if (!found)
         return true;
      last = shot;
      pictures++;
      hovers += t.hover;
      return pictures >= 20 && hovers >= 5;
   });
   app.key_up(XK_Return);
   EXPECT_TRUE(found) << "picture " << pictures + 1
                      << " while Enter is held is no later pass of the seeded sequence";
   EXPECT_GE(pictures, 20);
   EXPECT_GE(hovers, 5) << "too few pictures of triangles holding the pointer";
   std::cout << pictures << " pictures over " << passes << " passes, " << hovers
             << " holding the pointer\n";
   EXPECT_EQ(app.quit(), 0);
}

} // namespace
