#include <gtest/gtest.h>

#include "allegro_env.h"
#include "overlap.h"

namespace {

// Smallest rectangle the program draws: columns 350 to 450, rows 250 to 350.
constexpr struct rect kSmallest { 350, 250, 100, 100 };

TEST(CollisionRect, SquareAroundTheSmallestRectangle) {
   struct Case {
      const char *label;
      int x, y, expected;
   } cases[] = {
       {"left column on the right column", 450, 300, 1},
       {"adjacent on the right", 451, 300, 0},
       {"right column on the left column", 310, 300, 1},
       {"adjacent on the left", 309, 300, 0},
       {"bottom row on the top row", 400, 210, 1},
       {"adjacent above", 400, 209, 0},
       {"top row on the bottom row", 400, 350, 1},
       {"adjacent below", 400, 351, 0},
       {"bottom-right corner pixel shared", 450, 350, 1},
       {"diagonal neighbour of the bottom-right corner", 451, 351, 0},
       {"top-left corner pixel shared", 310, 210, 1},
       {"diagonal neighbour of the top-left corner", 309, 209, 0},
       {"top-right corner pixel shared", 450, 210, 1},
       {"bottom-left corner pixel shared", 310, 350, 1},
       {"adjacent on the right but far below", 451, 351 + 100, 0},
       {"inside", 380, 280, 1},
       {"window centre", 400, 300, 1},
       {"window origin", 0, 0, 0},
       {"window's last pixel", 799, 599, 0},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      const struct rect square { c.x, c.y, 40, 40 };
      EXPECT_EQ(collision_rect(&square, &kSmallest), c.expected);
      EXPECT_EQ(collision_rect(&kSmallest, &square), c.expected);
   }
}

TEST(CollisionRect, ContainmentEitherWay) {
   struct Case {
      const char *label;
      struct rect outer, inner;
   } cases[] = {
       {"square inside the rectangle", kSmallest, {380, 280, 40, 40}},
       {"rectangle inside a large block", {0, 0, 799, 599}, kSmallest},
       {"same block", kSmallest, kSmallest},
       {"inner flush with the outer's far edges", kSmallest, {410, 310, 40, 40}},
       {"single pixel at the outer's far corner", kSmallest, {450, 350, 0, 0}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_EQ(collision_rect(&c.outer, &c.inner), 1);
      EXPECT_EQ(collision_rect(&c.inner, &c.outer), 1);
   }
}

TEST(CollisionRect, ZeroExtentsAreSinglePixels) {
   const struct rect p { 100, 100, 0, 0 };
   struct Case {
      const char *label;
      int x, y, expected;
   } cases[] = {
       {"same point", 100, 100, 1},     {"right neighbour", 101, 100, 0},
       {"left neighbour", 99, 100, 0},  {"neighbour below", 100, 101, 0},
       {"neighbour above", 100, 99, 0}, {"diagonal neighbour", 101, 101, 0},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      const struct rect q { c.x, c.y, 0, 0 };
      EXPECT_EQ(collision_rect(&p, &q), c.expected);
      EXPECT_EQ(collision_rect(&q, &p), c.expected);
   }
}

// Whether the blocks that rectfill paints for a and b share a pixel, read
// back from a bitmap: a is painted, then every pixel of b's block is looked at.
int painted_blocks_meet(const struct rect &a, const struct rect &b) {
   unit::MemoryBitmap bmp(64, 64);
   rectfill(bmp, a.x, a.y, a.x + a.w, a.y + a.h, 1);
   for (int y = b.y; y <= b.y + b.h; y++)
      for (int x = b.x; x <= b.x + b.w; x++)
         if (getpixel(bmp, x, y) == 1)
            return 1;
   return 0;
}

// Every placement of a small block around another, on both axes past both
// edges: the test answers 1 exactly when the painted blocks share a pixel,
// and the same whichever record comes first.
TEST(CollisionRect, AgreesWithThePaintedPixelsEverywhere) {
   ASSERT_TRUE(unit::start_headless());
   struct Case {
      const char *label;
      struct rect fixed;
      int w, h;
   } cases[] = {
       {"3 x 4 block around a 6 x 3 block", {20, 20, 5, 2}, 2, 3},
       {"single pixel around a 6 x 3 block", {20, 20, 5, 2}, 0, 0},
       {"wide flat block around a single pixel", {30, 30, 0, 0}, 7, 0},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      int hits = 0;
      for (int y = 10; y < 45; y++)
         for (int x = 10; x < 45; x++) {
            const struct rect moving { x, y, c.w, c.h };
            const int expected = painted_blocks_meet(c.fixed, moving);
            hits += expected;
            ASSERT_EQ(collision_rect(&moving, &c.fixed), expected) << x << "," << y;
            ASSERT_EQ(collision_rect(&c.fixed, &moving), expected) << x << "," << y;
         }
      // Shared pixel whenever the corner lies within the grown block.
      EXPECT_EQ(hits, (c.fixed.w + c.w + 1) * (c.fixed.h + c.h + 1));
   }
}

} // namespace
