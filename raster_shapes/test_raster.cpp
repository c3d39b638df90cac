#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "allegro_env.h"
#include "pixel_recorder.h"
#include "raster.h"

namespace {

using unit::Point;
using Points = std::vector<Point>;

constexpr int kColour = 7;

// ---------------------------------------------------------------------------
// Independent statements of the two rules.

int64_t sign(int64_t v) {
   return v > 0 ? 1 : -1;
}

// Pixel k of a segment lies k steps from the start along the major axis and
// floor(k * minor / major) steps along the minor axis, each in the direction
// of its end. Computed with 128-bit products, for the first `limit` pixels.
Points segment_rule(int x1, int y1, int x2, int y2, int64_t limit = INT64_MAX) {
   const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
   const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
   const int64_t major = std::max(adx, ady), minor = std::min(adx, ady);
   Points out;
   for (int64_t k = 0; k <= major && k < limit; k++) {
      const int64_t off = major == 0 ? 0 : int64_t((__int128)k * minor / major);
      const int64_t along_x = adx >= ady ? k : off;
      const int64_t along_y = adx >= ady ? off : k;
      out.push_back({int(x1 + sign(dx) * along_x), int(y1 + sign(dy) * along_y)});
   }
   return out;
}

// Offsets (u, v) of the walked points of a circle: from (0, r), step right
// when the point to the right lies strictly closer to the circle, in
// |u^2 + v^2 - r^2| with the squares multiplied out, else step up; stop once
// v is below 0.
std::vector<std::pair<int64_t, int64_t>> walk_rule(int64_t r, int64_t limit = INT64_MAX) {
   std::vector<std::pair<int64_t, int64_t>> out;
   auto residual = [r](__int128 u, __int128 v) {
      __int128 e = u * u + v * v - __int128(r) * r;
      return e < 0 ? -e : e;
   };
   for (int64_t u = 0, v = r; v >= 0 && int64_t(out.size()) < limit;) {
      out.push_back({u, v});
      if (residual(u + 1, v) < residual(u, v - 1))
         u++;
      else
         v--;
   }
   return out;
}

// The calls for a walk: each walked point, then its mirrors lower-left,
// upper-left, upper-right. Points beyond the int range are left out.
Points circle_calls(int xc, int yc, const std::vector<std::pair<int64_t, int64_t>> &walk) {
   Points out;
   auto add = [&out](int64_t x, int64_t y) {
      if (x >= INT_MIN && x <= INT_MAX && y >= INT_MIN && y <= INT_MAX)
         out.push_back({int(x), int(y)});
   };
   for (auto [u, v] : walk) {
      add(xc + u, yc + v);
      add(xc - u, yc + v);
      add(xc - u, yc - v);
      add(xc + u, yc - v);
   }
   return out;
}

Points record_droite(int x1, int y1, int x2, int y2) {
   unit::MemoryBitmap bmp(64, 64);
   unit::PixelRecorder rec(bmp);
   droite(bmp, x1, y1, x2, y2, kColour);
   for (int c : rec.put_colors())
      EXPECT_EQ(c, kColour);
   return rec.puts();
}

Points record_cercle(int xc, int yc, int r) {
   unit::MemoryBitmap bmp(64, 64);
   unit::PixelRecorder rec(bmp);
   cercle(bmp, xc, yc, r, kColour);
   for (int c : rec.put_colors())
      EXPECT_EQ(c, kColour);
   return rec.puts();
}

bool neighbours8(Point a, Point b) {
   return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && !(a == b);
}

// ---------------------------------------------------------------------------
// droite

TEST(Droite, WorkedExamples) {
   struct Case {
      const char *label;
      int x1, y1, x2, y2;
      Points pixels;
   } cases[] = {
       {"x-major", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}}},
       {"x-major reversed", 5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
       {"x-major 3,2", 0, 0, 3, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 2}}},
       {"x-major 3,2 reversed", 3, 2, 0, 0, {{3, 2}, {2, 2}, {1, 1}, {0, 0}}},
       {"minor step on the last pixel", 0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
       {"x-major 7,3",
        0,
        0,
        7,
        3,
        {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 3}}},
       {"x-major leftwards", 0, 0, -5, 2, {{0, 0}, {-1, 0}, {-2, 0}, {-3, 1}, {-4, 1}, {-5, 2}}},
       {"x-major upwards", 0, 0, 5, -2, {{0, 0}, {1, 0}, {2, 0}, {3, -1}, {4, -1}, {5, -2}}},
       {"y-major", 0, 0, 2, 5, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}}},
       {"y-major reversed", 2, 5, 0, 0, {{2, 5}, {2, 4}, {2, 3}, {1, 2}, {1, 1}, {0, 0}}},
       {"y-major 1,2", 0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
       {"vertical upwards", 3, 7, 3, 3, {{3, 7}, {3, 6}, {3, 5}, {3, 4}, {3, 3}}},
       {"vertical downwards", 3, 3, 3, 7, {{3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}}},
       {"horizontal", 3, 3, 7, 3, {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
       {"horizontal leftwards", 7, 3, 3, 3, {{7, 3}, {6, 3}, {5, 3}, {4, 3}, {3, 3}}},
       {"exact diagonal", 4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
       {"exact diagonal reversed", 0, 4, 4, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
       {"single point", 10, 10, 10, 10, {{10, 10}}},
       {"single point off the bitmap", -3, 100, -3, 100, {{-3, 100}}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_EQ(record_droite(c.x1, c.y1, c.x2, c.y2), c.pixels);
   }
}

TEST(Droite, OppositeDirectionsShareOnlyTheEnds) {
   const Points there = record_droite(0, 0, 5, 2);
   const Points back = record_droite(5, 2, 0, 0);
   std::set<Point> a(there.begin(), there.end()), common;
   for (Point p : back)
      if (a.count(p))
         common.insert(p);
   EXPECT_EQ(common, (std::set<Point>{{0, 0}, {5, 2}}));
}

// Many random segments, against the rule and its consequences.
TEST(Droite, FollowsTheRuleOnRandomSegments) {
   std::mt19937 gen(20240605);
   struct Range {
      const char *label;
      int lo, hi;
   } ranges[] = {{"short", -6, 6}, {"screen", 0, 799}, {"wide", -5000, 5000}};
   for (const Range &range : ranges) {
      SCOPED_TRACE(range.label);
      std::uniform_int_distribution<int> coord(range.lo, range.hi);
      for (int n = 0; n < 2000; n++) {
         const int x1 = coord(gen), y1 = coord(gen), x2 = coord(gen), y2 = coord(gen);
         SCOPED_TRACE(testing::Message()
                      << "(" << x1 << "," << y1 << ") -> (" << x2 << "," << y2 << ")");
         const Points got = record_droite(x1, y1, x2, y2);
         ASSERT_EQ(got, segment_rule(x1, y1, x2, y2));
         // Consequences, stated on their own: 1 + major pixels, start first,
         // end last, no repeats, 8-connected.
         const size_t major = size_t(std::max(std::abs(x2 - x1), std::abs(y2 - y1)));
         ASSERT_EQ(got.size(), major + 1);
         EXPECT_EQ(got.front(), (Point{x1, y1}));
         EXPECT_EQ(got.back(), (Point{x2, y2}));
         EXPECT_EQ(std::set<Point>(got.begin(), got.end()).size(), got.size());
         for (size_t i = 1; i < got.size(); i++)
            ASSERT_TRUE(neighbours8(got[i - 1], got[i])) << got[i - 1] << " " << got[i];
      }
   }
}

// What a shape changes on a small bitmap: every pixel that is not 0.
std::set<Point> painted(BITMAP *bmp) {
   std::set<Point> out;
   for (int y = 0; y < bmp->h; y++)
      for (int x = 0; x < bmp->w; x++)
         if (getpixel(bmp, x, y) != 0) {
            EXPECT_EQ(getpixel(bmp, x, y), kColour);
            out.insert({x, y});
         }
   return out;
}

std::set<Point> inside(const Points &pts, int w, int h) {
   std::set<Point> out;
   for (Point p : pts)
      if (p.x >= 0 && p.x < w && p.y >= 0 && p.y < h)
         out.insert(p);
   return out;
}

TEST(Droite, OffTheBitmapOnlyTheInsidePixelsChange) {
   const int w = 50, h = 40;
   struct Case {
      const char *label;
      int x1, y1, x2, y2;
   } cases[] = {
       {"starts off the left edge", -30, 5, 20, 30},
       {"ends off the bottom edge", 10, 10, 35, 90},
       {"crosses the whole bitmap", -100, -20, 150, 70},
       {"through a corner", -10, 30, 10, 50},
       {"off the right edge entirely", 60, 0, 90, 39},
       {"along the row just above", -5, -1, 60, -1},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      unit::MemoryBitmap bmp(w, h);
      droite(bmp, c.x1, c.y1, c.x2, c.y2, kColour);
      EXPECT_EQ(painted(bmp), inside(segment_rule(c.x1, c.y1, c.x2, c.y2), w, h));
   }
}

// Segments whose differences or accumulator leave the 32-bit range: the
// first pixels still follow the rule (a 32-bit walk goes wrong within the
// first two steps of each), and the bitmap shows those of them inside it.
TEST(Droite, ExtremeEndpointsFollowTheSameRule) {
   const size_t limit = 4000;
   struct Case {
      const char *label;
      int x1, y1, x2, y2;
   } cases[] = {
       {"x-major over the whole range", INT_MIN, INT_MIN, INT_MAX, INT_MAX - 1},
       {"y-major over the whole range, reversed", INT_MAX, INT_MAX, INT_MIN + 5, INT_MIN},
       {"x extent fits, accumulator does not", 0, 0, INT_MAX, INT_MAX - 1},
       {"y extent fits, accumulator does not", 0, 0, INT_MAX - 3, INT_MAX},
       {"vertical over the whole range", 7, INT_MIN, 7, INT_MAX},
       {"horizontal over the whole range, leftwards", INT_MAX, 3, INT_MIN, 3},
       {"diagonal over the whole range", INT_MIN, INT_MAX, INT_MAX, INT_MIN},
       {"starts on the bitmap, far end", 10, 20, INT_MAX, INT_MAX / 3},
       {"starts on the bitmap, far end up-left", 30, 35, INT_MIN, INT_MIN + 1000},
   };
   const int w = 50, h = 40;
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      unit::MemoryBitmap bmp(w, h);
      Points got;
      {
         // The walk runs for billions of pixels: stop it after the first ones.
         unit::PixelRecorder rec(bmp);
         rec.limit(limit);
         EXPECT_THROW(droite(bmp, c.x1, c.y1, c.x2, c.y2, kColour), unit::CallLimit);
         got = rec.puts();
      }
      const Points want = segment_rule(c.x1, c.y1, c.x2, c.y2, int64_t(limit));
      EXPECT_EQ(got, want);
      EXPECT_EQ(painted(bmp), inside(want, w, h));
   }
}

// ---------------------------------------------------------------------------
// cercle

TEST(Cercle, SmallRadii) {
   struct Case {
      const char *label;
      int r;
      Points calls;
   } cases[] = {
       {"negative radius: nothing", -1, {}},
       {"radius 0: four calls at the centre", 0, {{20, 30}, {20, 30}, {20, 30}, {20, 30}}},
       {"radius 1: a vertical bar of three",
        1,
        {{20, 31}, {20, 31}, {20, 29}, {20, 29}, {20, 30}, {20, 30}, {20, 30}, {20, 30}}},
       {"most negative radius: nothing", INT_MIN, {}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_EQ(record_cercle(20, 30, c.r), c.calls);
   }
}

TEST(Cercle, TwentyCallsForRadiusTwo) {
   const Points want = {
       {100, 52}, {100, 52}, {100, 48}, {100, 48}, {101, 52}, {99, 52},  {99, 48},
       {101, 48}, {101, 51}, {99, 51},  {99, 49},  {101, 49}, {102, 51}, {98, 51},
       {98, 49},  {102, 49}, {102, 50}, {98, 50},  {98, 50},  {102, 50},
   };
   EXPECT_EQ(record_cercle(100, 50, 2), want);
}

TEST(Cercle, WalkedOffsets) {
   using Walk = std::vector<std::pair<int64_t, int64_t>>;
   struct Case {
      const char *label;
      int r;
      Walk offsets;
   } cases[] = {
       {"r = 0", 0, {{0, 0}}},
       {"r = 1", 1, {{0, 1}, {0, 0}}},
       {"r = 2", 2, {{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}},
       {"r = 3, both ties step up", 3, {{0, 3}, {1, 3}, {1, 2}, {2, 2}, {2, 1}, {3, 1}, {3, 0}}},
       {"r = 4", 4, {{0, 4}, {1, 4}, {2, 4}, {2, 3}, {3, 3}, {3, 2}, {4, 2}, {4, 1}, {4, 0}}},
       {"r = 5",
        5,
        {{0, 5}, {1, 5}, {2, 5}, {2, 4}, {3, 4}, {3, 3}, {4, 3}, {4, 2}, {5, 2}, {5, 1}, {5, 0}}},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      EXPECT_EQ(record_cercle(-7, 13, c.r), circle_calls(-7, 13, c.offsets));
   }
}

// Every radius up to 300 on random centres, against the walk rule and the
// ring's properties stated on their own.
TEST(Cercle, RingsFollowTheRule) {
   std::mt19937 gen(7);
   std::uniform_int_distribution<int> coord(-1000, 1000);
   for (int r = 2; r <= 300; r++) {
      const int xc = coord(gen), yc = coord(gen);
      SCOPED_TRACE(testing::Message() << "centre (" << xc << "," << yc << ") r = " << r);
      const Points got = record_cercle(xc, yc, r);
      ASSERT_EQ(got, circle_calls(xc, yc, walk_rule(r)));

      ASSERT_EQ(got.size(), size_t(8 * r + 4));
      const std::set<Point> ring(got.begin(), got.end());
      ASSERT_EQ(ring.size(), size_t(8 * r));
      // The four axis pixels twice each, every other pixel once.
      for (Point p : ring) {
         const bool axis = p.x == xc || p.y == yc;
         EXPECT_EQ(std::count(got.begin(), got.end(), p), axis ? 2 : 1) << p;
      }
      // Symmetric about the vertical and the horizontal line through the centre.
      for (Point p : ring) {
         EXPECT_TRUE(ring.count({2 * xc - p.x, p.y})) << p;
         EXPECT_TRUE(ring.count({p.x, 2 * yc - p.y})) << p;
      }
      // A closed 4-connected ring: each pixel has exactly two edge
      // neighbours, and walking from one pixel along them reaches all.
      for (Point p : ring) {
         int n = 0;
         for (Point q : {Point{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}})
            n += int(ring.count(q));
         ASSERT_EQ(n, 2) << p;
      }
      std::set<Point> seen{*ring.begin()};
      std::vector<Point> todo{*ring.begin()};
      while (!todo.empty()) {
         Point p = todo.back();
         todo.pop_back();
         for (Point q : {Point{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}})
            if (ring.count(q) && seen.insert(q).second)
               todo.push_back(q);
      }
      EXPECT_EQ(seen.size(), ring.size());
   }
}

// For the radii the program draws, 0 to 199, the ring is also symmetric about
// both diagonals, except the three-pixel bar of radius 1.
TEST(Cercle, DiagonalSymmetryForTheProgramsRadii) {
   for (int r = 0; r < 200; r++) {
      SCOPED_TRACE(testing::Message() << "r = " << r);
      const Points got = record_cercle(0, 0, r);
      const std::set<Point> ring(got.begin(), got.end());
      bool symmetric = true;
      for (Point p : ring)
         symmetric = symmetric && ring.count({p.y, p.x}) && ring.count({-p.y, -p.x});
      EXPECT_EQ(symmetric, r != 1);
   }
}

TEST(Cercle, OffTheBitmapOnlyTheInsidePixelsChange) {
   struct Case {
      const char *label;
      int w, h, xc, yc, r;
   } cases[] = {
       {"centre at the corner: one quarter", 800, 600, 0, 0, 199},
       {"centre at the opposite corner", 800, 600, 799, 599, 199},
       {"centre off the left edge", 50, 40, -10, 20, 25},
       {"crosses every edge", 50, 40, 25, 20, 24},
       {"encloses the bitmap: nothing", 50, 40, 25, 20, 100},
       {"wholly outside: nothing", 50, 40, 200, 20, 30},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      unit::MemoryBitmap bmp(c.w, c.h);
      cercle(bmp, c.xc, c.yc, c.r, kColour);
      const std::set<Point> want = inside(circle_calls(c.xc, c.yc, walk_rule(c.r)), c.w, c.h);
      EXPECT_EQ(painted(bmp), want);
      if (c.xc == 0 && c.yc == 0) {
         // The lower-right quarter: 2r + 1 pixels, from (0, r) to (r, 0).
         EXPECT_EQ(want.size(), size_t(2 * c.r + 1));
         EXPECT_TRUE(want.count({0, c.r}) && want.count({c.r, 0}));
      }
   }
}

// Centres at the ends of the int range: yc + r and the doubled centre leave
// 32 bits although many of the points fit. Those points are plotted in the
// usual order; the ones beyond the int range are skipped.
TEST(Cercle, ExtremeCentresKeepThePointsThatFit) {
   struct Case {
      const char *label;
      int xc, yc, r;
      size_t calls; // the points that fit, counted by hand
   } cases[] = {
       {"top-right of the range", INT_MAX, INT_MIN, 3, 9},
       {"bottom-left of the range", INT_MIN, INT_MAX, 2, 7},
       {"just inside the bottom end", 0, INT_MAX - 2, 5, 30},
       {"just inside the right end", INT_MAX - 1, 0, 4, 22},
       {"most positive centre, radius 0", INT_MAX, INT_MAX, 0, 4},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      const Points want = circle_calls(c.xc, c.yc, walk_rule(c.r));
      EXPECT_EQ(record_cercle(c.xc, c.yc, c.r), want);
      EXPECT_EQ(want.size(), c.calls);
   }
}

// Radii of 2^30 and more: 2 (y - yc) and the residuals leave 32 bits in the
// first pass. The first walked points still follow the rule.
TEST(Cercle, HugeRadiiFollowTheSameRule) {
   const size_t limit = 4000;
   struct Case {
      const char *label;
      int xc, yc, r;
   } cases[] = {
       {"r = 2^30", 400, 300, 1 << 30},
       {"r = INT_MAX", 0, 0, INT_MAX},
       {"r = INT_MAX, bottom beyond the range", 5, 1, INT_MAX},
       {"r = 2^30 + 1 about a far centre", INT_MIN + 10, INT_MAX - 10, (1 << 30) + 1},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      unit::MemoryBitmap bmp(50, 40);
      Points got;
      {
         // The walk runs for billions of pixels: stop it after the first ones.
         unit::PixelRecorder rec(bmp);
         rec.limit(limit);
         EXPECT_THROW(cercle(bmp, c.xc, c.yc, c.r, kColour), unit::CallLimit);
         got = rec.puts();
      }
      Points want = circle_calls(c.xc, c.yc, walk_rule(c.r, int64_t(limit)));
      ASSERT_GE(want.size(), limit);
      want.resize(limit);
      EXPECT_EQ(got, want);
   }
}

} // namespace
