// overlap_box end to end: the real program in Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "allegro_env.h"
#include "harness.h"
#include "overlap.h"

namespace {

constexpr long long kSeed = 1700000000;

// The rectangle the program draws after srand(seed): width, then height,
// each rand() % 200 + 100, centred with the halves rounded down.
struct rect rectangle_for(unsigned seed) {
   srand(seed);
   struct rect r;
   r.w = rand() % 200 + 100;
   r.h = rand() % 200 + 100;
   r.x = (800 - r.w) / 2;
   r.y = (600 - r.h) / 2;
   return r;
}

// The first seed from kSeed on whose rectangle has a width and height of
// the given parities (0 even, 1 odd).
long long seed_with(int w_parity, int h_parity) {
   for (long long s = kSeed;; s++) {
      const struct rect r = rectangle_for(unsigned(s));
      if (r.w % 2 == w_parity && r.h % 2 == h_parity)
         return s;
   }
}

enum SquareColor { Green, Blue };

// The picture for the square's corner at (sx, sy): the red rectangle, the
// 41 x 41 square over it in the given colour, clipped to the window.
e2e::Image reference(const struct rect &r, int sx, int sy, SquareColor c) {
   unit::MemoryBitmap bmp(800, 600);
   rectfill(bmp, r.x, r.y, r.x + r.w, r.y + r.h, makecol(255, 0, 0));
   rectfill(bmp, sx, sy, sx + 40, sy + 40, c == Green ? makecol(0, 255, 0) : makecol(0, 0, 255));
   return e2e::image_of(bmp);
}

// Moves the pointer and waits until the window shows `want`.
::testing::AssertionResult move_and_see(e2e::App &app, int x, int y, const e2e::Image &want) {
   app.move(x, y);
   if (app.shows(want))
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "window shows " << ::testing::PrintToString(app.grab())
                                        << " for the pointer at " << x << "," << y;
}

class OverlapBox : public ::testing::Test {
 protected:
   void SetUp() override {
      ASSERT_TRUE(unit::start_headless());
   }
   void start(long long seed, bool mouse = true) {
      e2e::Options o;
      o.fixed_time = seed;
      o.fail_install_mouse = !mouse;
      app_ = std::make_unique<e2e::App>(x_, DEMO_PROGRAM, o);
      ASSERT_TRUE(app_->wait_window());
   }
   void escape() {
      EXPECT_EQ(app_->quit(), 0);
   }
   e2e::XServer x_;
   std::unique_ptr<e2e::App> app_;
};

// Without any pointer motion the first picture shows the seeded rectangle
// centred, and the green square with its corner at the window's centre.
TEST_F(OverlapBox, FirstPictureWithoutMotion) {
   struct Case {
      const char *label;
      long long seed;
   } cases[] = {
       {"even width, odd height", seed_with(0, 1)},
       {"odd width, even height", seed_with(1, 0)},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      const struct rect r = rectangle_for(unsigned(c.seed));
      start(c.seed);
      const e2e::Image shot = app_->grab_stable();
      EXPECT_EQ(shot, reference(r, 400, 300, Green));

      // The red block covers exactly columns x..x+w and rows y..y+h (its top
      // row and left column lie clear of the square).
      const uint32_t red = 0xFF0000, black = 0;
      EXPECT_EQ(shot.at(r.x - 1, r.y), black);
      EXPECT_EQ(shot.at(r.x, r.y), red);
      EXPECT_EQ(shot.at(r.x + r.w, r.y), red);
      EXPECT_EQ(shot.at(r.x + r.w + 1, r.y), black);
      EXPECT_EQ(shot.at(r.x, r.y - 1), black);
      EXPECT_EQ(shot.at(r.x, r.y + r.h), red);
      EXPECT_EQ(shot.at(r.x, r.y + r.h + 1), black);
      EXPECT_EQ(shot.at(400, 300), 0x00FF00u);

      escape();
   }
}

// Where no mouse can be installed the position stays (0, 0): the first pass
// still draws, with the square blue in the top-left corner, and the picture
// stays whatever the pointer does.
TEST_F(OverlapBox, WithoutAMouseTheSquareStaysAtTheOrigin) {
   const struct rect r = rectangle_for(unsigned(kSeed));
   start(kSeed, false);
   EXPECT_TRUE(app_->shows(reference(r, 0, 0, Blue)));
   app_->move(600, 500, false);
   EXPECT_EQ(app_->grab_stable(), reference(r, 0, 0, Blue));
   escape();
}

// Touching on each side and at each corner gives green, one pixel further
// gives blue.
TEST_F(OverlapBox, TouchingAndAdjacentPositions) {
   const struct rect r = rectangle_for(unsigned(kSeed));
   const int mx = r.x + r.w / 2, my = r.y + r.h / 2;
   struct Case {
      const char *label;
      int x, y;
      SquareColor color;
   } cases[] = {
       {"left column on the right column", r.x + r.w, my, Green},
       {"adjacent on the right", r.x + r.w + 1, my, Blue},
       {"right column on the left column", r.x - 40, my, Green},
       {"adjacent on the left", r.x - 41, my, Blue},
       {"bottom row on the top row", mx, r.y - 40, Green},
       {"adjacent above", mx, r.y - 41, Blue},
       {"top row on the bottom row", mx, r.y + r.h, Green},
       {"adjacent below", mx, r.y + r.h + 1, Blue},
       {"bottom-right corner pixel shared", r.x + r.w, r.y + r.h, Green},
       {"diagonal neighbour of the bottom-right corner", r.x + r.w + 1, r.y + r.h + 1, Blue},
       {"top-left corner pixel shared", r.x - 40, r.y - 40, Green},
       {"diagonal neighbour of the top-left corner", r.x - 41, r.y - 41, Blue},
       {"inside", mx - 20, my - 20, Green},
       {"window origin", 0, 0, Blue},
   };
   start(kSeed);
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_TRUE(move_and_see(*app_, c.x, c.y, reference(r, c.x, c.y, c.color)));
   }
   escape();
}

// At the window's last pixel only one pixel of the square is inside the
// window, in blue; the rest is clipped away.
TEST_F(OverlapBox, SquareClippedAtTheBottomRightCorner) {
   const struct rect r = rectangle_for(unsigned(kSeed));
   unit::MemoryBitmap bmp(800, 600);
   rectfill(bmp, r.x, r.y, r.x + r.w, r.y + r.h, makecol(255, 0, 0));
   putpixel(bmp, 799, 599, makecol(0, 0, 255));
   start(kSeed);
   EXPECT_TRUE(move_and_see(*app_, 799, 599, e2e::image_of(bmp)));
   escape();
}

// A move along one axis alone redraws, whichever axis it is.
TEST_F(OverlapBox, OneAxisMovesRedraw) {
   const struct rect r = rectangle_for(unsigned(kSeed));
   struct Case {
      const char *label;
      int x, y;
   } cases[] = {
       {"start", 600, 500},
       {"y alone, one row down", 600, 501},
       {"x alone, one column", 601, 501},
       {"y alone, back up", 601, 500},
       {"x alone, far left", 10, 500},
   };
   start(kSeed);
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_TRUE(move_and_see(*app_, c.x, c.y, reference(r, c.x, c.y, Blue)));
   }
   // Still pointer: the picture stays as it is.
   const e2e::Image still = app_->grab_stable();
   EXPECT_EQ(still, reference(r, 10, 500, Blue));
   escape();
}

} // namespace
