#include <gtest/gtest.h>

#include "triangle.h"

namespace {

struct Corners {
   int x1, y1, x2, y2, x3, y3;
};

TEST(Gauche, SidesOfARightwardEdge) {
   // Edge from (100, 100) to (200, 100): left of it, on screen, is above.
   struct Case {
      const char *label;
      int px, py, expected;
   } cases[] = {
       {"above the edge", 150, 50, 1},
       {"below the edge", 150, 150, 0},
       {"on the line beyond B", 300, 100, 1},
       {"on the line before A", 0, 100, 1},
       {"at A", 100, 100, 1},
       {"at B", 200, 100, 1},
       {"one row below the line", 150, 101, 0},
       {"one row above the line", 150, 99, 1},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_EQ(gauche(c.px, c.py, 100, 100, 200, 100), c.expected);
      // Reversing the edge swaps the sides; the line itself stays inside.
      int on_line = c.py == 100;
      EXPECT_EQ(gauche(c.px, c.py, 200, 100, 100, 100), on_line ? 1 : 1 - c.expected);
   }
}

TEST(InTriangle, WorkedExamples) {
   const Corners ccw{100, 500, 700, 500, 400, 100}; // counter-clockwise on screen
   struct Case {
      const char *label;
      int px, py, expected;
   } cases[] = {
       {"inside", 400, 300, 1},
       {"outside", 100, 100, 0},
       {"on edge 1-2", 400, 500, 1},
       {"corner 1", 100, 500, 1},
       {"corner 2", 700, 500, 1},
       {"corner 3", 400, 100, 1},
       {"on edge 3-1", 250, 300, 1},
       {"one pixel left of edge 3-1", 249, 300, 0},
       {"one pixel below edge 1-2", 400, 501, 0},
       {"on edge 1-2 extended beyond corner 2", 800, 500, 0},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_EQ(in_triangle(c.px, c.py, ccw.x1, ccw.y1, ccw.x2, ccw.y2, ccw.x3, ccw.y3),
                c.expected);
      // The same triangle started from another corner gives the same answer.
      EXPECT_EQ(in_triangle(c.px, c.py, ccw.x2, ccw.y2, ccw.x3, ccw.y3, ccw.x1, ccw.y1),
                c.expected);
   }
}

// Counts the window pixels for which in_triangle holds.
int passing_pixels(const Corners &t) {
   int n = 0;
   for (int y = 0; y < 600; y++)
      for (int x = 0; x < 800; x++)
         n += in_triangle(x, y, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
   return n;
}

TEST(InTriangle, ClockwiseTrianglesNeverPass) {
   struct Case {
      const char *label;
      Corners t;
   } cases[] = {
       {"worked example reversed", {100, 500, 400, 100, 700, 500}},
       {"generator's thin clockwise triangle", {0, 599, 400, 300, 799, 299}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_EQ(passing_pixels(c.t), 0);
   }
   EXPECT_EQ(in_triangle(400, 300, 100, 500, 400, 100, 700, 500), 0);
}

TEST(InTriangle, DegenerateTriangles) {
   // Three corners on one line: the whole line passes, beyond the corners too.
   const Corners line{100, 500, 300, 300, 200, 400};
   struct Case {
      const char *label;
      int px, py, expected;
   } on_line[] = {
       {"between corners", 150, 450, 1},  {"beyond corner 1", 0, 600, 1},
       {"beyond corner 2", 500, 100, 1},  {"just off the line", 150, 451, 0},
       {"far off the line", 400, 400, 0},
   };
   for (const Case &c : on_line) {
      SCOPED_TRACE(c.label);
      EXPECT_EQ(in_triangle(c.px, c.py, line.x1, line.y1, line.x2, line.y2, line.x3, line.y3),
                c.expected);
   }
   // Three equal corners: every point passes.
   EXPECT_EQ(passing_pixels({300, 300, 300, 300, 300, 300}), 800 * 600);
}

} // namespace
