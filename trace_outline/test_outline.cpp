#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "allegro_env.h"
#include "outline.h"
#include "pixel_recorder.h"

namespace {

using unit::PixelCall;
using unit::Point;

constexpr int kShape = 7;    // colour the test pictures are drawn in
constexpr int kOutline = 40; // colour of the first walk
constexpr int kAgain = 90;   // colour of the second walk

// One walk as the program starts it: the row scan from x = 0 along the
// middle row, then contour with direction 4. The scan's reads and the walk's
// calls are recorded apart.
struct Walk {
   Point start;
   size_t scan_reads = 0;
   std::vector<PixelCall> calls; // contour's own calls, in order
   std::vector<Point> path;      // positions painted, one per step
   std::vector<Point> tests;     // positions read by contour
};

// Bound on the steps: the walk never stands twice on one position arriving
// from the same neighbour, and stays within the ring just outside the bitmap.
size_t step_bound(BITMAP *bmp) {
   return 8 * size_t(bmp->w + 2) * size_t(bmp->h + 2);
}

Walk trace(BITMAP *bmp, int couleur) {
   Walk w;
   unit::PixelRecorder rec(bmp);
   const int y = bmp->h / 2;
   int x = 0;
   while (endehors(bmp, x, y)) {
      if (++x > bmp->w)
         throw std::runtime_error("row scan ran past the bitmap");
   }
   w.start = {x, y};
   w.scan_reads = rec.get_count();
   rec.clear();
   // A walk or a sweep that never ends throws instead of hanging the test.
   rec.limit(step_bound(bmp), 8 * step_bound(bmp) + 8);
   contour(bmp, x, y, 4, couleur);
   w.calls = rec.calls();
   w.path = rec.puts();
   w.tests = rec.gets();
   return w;
}

// The pixel values of a bitmap, row by row.
std::vector<int> snapshot(BITMAP *bmp) {
   std::vector<int> v;
   for (int y = 0; y < bmp->h; y++)
      for (int x = 0; x < bmp->w; x++)
         v.push_back(getpixel(bmp, x, y));
   return v;
}

// Pixels that hold `color` now and did not before.
std::set<Point> painted(BITMAP *bmp, const std::vector<int> &before, int color) {
   std::set<Point> out;
   for (int y = 0; y < bmp->h; y++)
      for (int x = 0; x < bmp->w; x++)
         if (getpixel(bmp, x, y) == color &&
             before[size_t(y) * size_t(bmp->w) + size_t(x)] != color)
            out.insert({x, y});
   return out;
}

bool on_bitmap(BITMAP *bmp, Point p) {
   return p.x >= 0 && p.x < bmp->w && p.y >= 0 && p.y < bmp->h;
}

bool neighbours(Point a, Point b) {
   return !(a == b) && std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

// Properties every walk must have, whatever the picture: it starts on the
// start, moves one neighbour per step and ends next to the start, never
// enters a position twice from the same neighbour, stands and reads no
// further out than the ring around the bitmap, stands only on shape, makes
// one to eight tests per step (eight only when it cannot move), and leaves
// the set of background pixels as it was.
void check_walk(BITMAP *bmp, const Walk &w, const std::vector<int> &before, int couleur) {
   ASSERT_FALSE(w.path.empty());
   EXPECT_EQ(w.path.front(), w.start);
   auto in_ring = [&](Point p) { return p.x >= -1 && p.x <= bmp->w && p.y >= -1 && p.y <= bmp->h; };
   std::set<std::pair<Point, Point>> entries;
   for (size_t i = 0; i < w.path.size(); i++) {
      const Point p = w.path[i];
      const Point next = i + 1 < w.path.size() ? w.path[i + 1] : w.start;
      ASSERT_TRUE(in_ring(p)) << p;
      if (on_bitmap(bmp, p)) {
         ASSERT_NE(before[size_t(p.y) * size_t(bmp->w) + size_t(p.x)], CFOND)
             << "walk stood on background at " << p;
      }
      if (w.path.size() > 1) {
         ASSERT_TRUE(neighbours(p, next)) << p << " -> " << next;
         ASSERT_TRUE(entries.insert({p, next}).second) << next << " entered twice from " << p;
      }
   }
   for (const Point &t : w.tests)
      ASSERT_TRUE(in_ring(t)) << t;

   // Tests per step, and each test a neighbour of the pixel the walk stands on.
   std::vector<size_t> per_step;
   Point here{};
   for (const PixelCall &c : w.calls) {
      if (c.kind == PixelCall::Put) {
         per_step.push_back(0);
         here = {c.x, c.y};
      } else {
         ASSERT_FALSE(per_step.empty()) << "test before the first paint";
         ASSERT_TRUE(neighbours(here, {c.x, c.y})) << Point{c.x, c.y} << " from " << here;
         per_step.back()++;
      }
   }
   for (size_t i = 0; i < per_step.size(); i++) {
      EXPECT_GE(per_step[i], 1u) << "step " << i;
      EXPECT_LE(per_step[i], 8u) << "step " << i;
   }

   // Background stays background, shape stays shape; the walk's positions on
   // the bitmap, and only they, now hold its colour or held it already.
   const std::vector<int> after = snapshot(bmp);
   std::set<Point> stood;
   for (const Point &p : w.path)
      if (on_bitmap(bmp, p))
         stood.insert(p);
   for (int y = 0; y < bmp->h; y++)
      for (int x = 0; x < bmp->w; x++) {
         const size_t i = size_t(y) * size_t(bmp->w) + size_t(x);
         ASSERT_EQ(after[i] == CFOND, before[i] == CFOND) << Point{x, y};
         if (stood.count({x, y}))
            ASSERT_EQ(after[i], couleur) << Point{x, y};
         else
            ASSERT_EQ(after[i], before[i]) << Point{x, y};
      }
}

// Whether `keys` appear in `path` in this order.
bool in_order(const std::vector<Point> &path, const std::vector<Point> &keys) {
   size_t k = 0;
   for (size_t i = 0; i < path.size() && k < keys.size(); i++)
      if (path[i] == keys[k])
         k++;
   return k == keys.size();
}

std::set<Point> column(int x, int y0, int y1) {
   std::set<Point> s;
   for (int y = y0; y <= y1; y++)
      s.insert({x, y});
   return s;
}

std::set<Point> row(int y, int x0, int x1) {
   std::set<Point> s;
   for (int x = x0; x <= x1; x++)
      s.insert({x, y});
   return s;
}

std::set<Point> join(std::initializer_list<std::set<Point>> parts) {
   std::set<Point> s;
   for (const auto &p : parts)
      s.insert(p.begin(), p.end());
   return s;
}

std::vector<Point> vertical_path(int x, int from, int to) {
   std::vector<Point> v;
   for (int y = from; from <= to ? y <= to : y >= to; y += from <= to ? 1 : -1)
      v.push_back({x, y});
   return v;
}

std::vector<Point> concat(std::initializer_list<std::vector<Point>> parts) {
   std::vector<Point> v;
   for (const auto &p : parts)
      v.insert(v.end(), p.begin(), p.end());
   return v;
}

TEST(Endehors, BackgroundOnlyWhereThePixelHoldsCfond) {
   unit::MemoryBitmap bmp(800, 600);
   putpixel(bmp, 10, 10, kShape);
   putpixel(bmp, 11, 10, 255);
   putpixel(bmp, 799, 599, 1);
   struct Case {
      const char *label;
      int x, y, expected;
   } cases[] = {
       {"cleared pixel", 12, 10, 1},
       {"top-left corner, cleared", 0, 0, 1},
       {"shape pixel", 10, 10, 0},
       {"pixel of value 255", 11, 10, 0},
       {"bottom-right pixel, value 1", 799, 599, 0},
       {"left of the bitmap", -1, 300, 0},
       {"right of the bitmap", 800, 300, 0},
       {"above the bitmap", 400, -1, 0},
       {"below the bitmap", 400, 600, 0},
       {"far outside", -100000, 100000, 0},
   };
   EXPECT_EQ(CFOND, 0);
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      unit::PixelRecorder rec(bmp);
      EXPECT_EQ(endehors(bmp, c.x, c.y), c.expected);
      // One read, through getpixel, and nothing painted.
      ASSERT_EQ(rec.get_count(), 1u);
      EXPECT_EQ(rec.gets()[0], (Point{c.x, c.y}));
      EXPECT_EQ(rec.put_count(), 0u);
   }
}

// The walks on an 800 x 600 picture cleared to 0, started as the program
// starts them. steps counts the paints, tests the reads made by contour
// (-1: not checked). path: the exact path when `exact`, else key points that
// it passes in this order. twice: positions painted two times.
struct Case {
   const char *label;
   std::function<void(BITMAP *)> draw;
   Point start;
   size_t steps;
   long tests;
   bool exact;
   std::vector<Point> path;
   std::set<Point> painted;
   std::set<Point> twice;
};

const std::vector<Case> &edge_cases() {
   static const std::vector<Case> cases = {
       {"filled 3 x 3 square",
        [](BITMAP *b) { rectfill(b, 10, 299, 12, 301, kShape); },
        {10, 300},
        8,
        38,
        true,
        {{10, 300}, {10, 301}, {11, 301}, {12, 301}, {12, 300}, {12, 299}, {11, 299}, {10, 299}},
        join({row(299, 10, 12), row(301, 10, 12), {{10, 300}, {12, 300}}}),
        {}},
       {"horizontal line one pixel high",
        [](BITMAP *b) { hline(b, 100, 300, 104, kShape); },
        {100, 300},
        8,
        36,
        true,
        {{100, 300},
         {101, 300},
         {102, 300},
         {103, 300},
         {104, 300},
         {103, 300},
         {102, 300},
         {101, 300}},
        row(300, 100, 104),
        row(300, 101, 103)},
       {"vertical line crossing the row",
        [](BITMAP *b) { vline(b, 50, 250, 350, kShape); },
        {50, 300},
        100,
        -1,
        true,
        concat({vertical_path(50, 300, 350), vertical_path(50, 349, 301)}),
        column(50, 300, 350),
        column(50, 301, 349)},
       {"empty picture",
        [](BITMAP *) {},
        {800, 300},
        2800,
        11190,
        false,
        {{800, 300},
         {800, 599},
         {799, 600},
         {0, 600},
         {-1, 599},
         {-1, 0},
         {0, -1},
         {799, -1},
         {800, 0},
         {800, 299}},
        {},
        {}},
       {"block touching the top edge",
        [](BITMAP *b) { rectfill(b, 300, 0, 400, 100, kShape); },
        {800, 300},
        3000,
        -1,
        false,
        {{800, 300},
         {800, 599},
         {0, 600},
         {-1, 0},
         {298, -1},
         {299, -1},
         {300, 0},
         {300, 100},
         {400, 100},
         {400, 0},
         {401, -1},
         {799, -1},
         {800, 0},
         {800, 299}},
        join({column(300, 0, 100), row(100, 300, 400), column(400, 0, 100)}),
        {}},
       {"block at x = 0 with shape below the start",
        [](BITMAP *b) { rectfill(b, 0, 290, 20, 310, kShape); },
        {0, 300},
        5,
        -1,
        true,
        {{0, 300}, {-1, 301}, {-1, 300}, {0, 301}, {-1, 301}},
        {{0, 300}, {0, 301}},
        {}},
       {"line along the row from x = 0",
        [](BITMAP *b) { hline(b, 0, 300, 20, kShape); },
        {0, 300},
        3,
        -1,
        true,
        {{0, 300}, {-1, 301}, {-1, 300}},
        {{0, 300}},
        {}},
       {"vertical line down to the bottom edge",
        [](BITMAP *b) { vline(b, 50, 250, 599, kShape); },
        {50, 300},
        3398,
        -1,
        false,
        {{50, 300},
         {50, 599},
         {49, 600},
         {0, 600},
         {-1, 599},
         {-1, 0},
         {0, -1},
         {799, -1},
         {800, 0},
         {800, 599},
         {799, 600},
         {51, 600},
         {50, 599},
         {50, 301}},
        column(50, 300, 599),
        column(50, 301, 599)},
       {"rectangle down to the bottom edge",
        [](BITMAP *b) { rectfill(b, 100, 250, 200, 599, kShape); },
        {100, 300},
        3498,
        -1,
        false,
        {{100, 300},
         {100, 599},
         {99, 600},
         {0, 600},
         {800, 599},
         {201, 600},
         {200, 599},
         {200, 250},
         {100, 250},
         {100, 299}},
        join({column(100, 250, 599),
              column(200, 250, 599),
              row(250, 100, 200),
              {{100, 599}, {200, 599}}}),
        {}},
       // A lone start pixel: painted, its eight neighbours tried once each in
       // sweep order, then the walk gives up.
       {"lone pixel",
        [](BITMAP *b) { putpixel(b, 400, 300, kShape); },
        {400, 300},
        1,
        8,
        true,
        {{400, 300}},
        {{400, 300}},
        {}},
   };
   return cases;
}

TEST(Contour, EdgeCasesOnTheFullScreen) {
   for (const Case &c : edge_cases()) {
      SCOPED_TRACE(c.label);
      unit::MemoryBitmap bmp(800, 600);
      c.draw(bmp);
      const std::vector<int> before = snapshot(bmp);
      const Walk w = trace(bmp, kOutline);

      EXPECT_EQ(w.start, c.start);
      EXPECT_EQ(w.scan_reads, size_t(c.start.x) + 1);
      EXPECT_EQ(w.path.size(), c.steps);
      if (c.tests >= 0) {
         EXPECT_EQ(w.tests.size(), size_t(c.tests));
      }
      if (c.exact)
         EXPECT_EQ(w.path, c.path);
      else
         EXPECT_TRUE(in_order(w.path, c.path)) << "key points not passed in order";
      EXPECT_EQ(painted(bmp, before, kOutline), c.painted);
      std::map<Point, int> times;
      for (const Point &p : w.path)
         if (on_bitmap(bmp, p))
            times[p]++;
      for (const auto &[p, n] : times)
         EXPECT_EQ(n, c.twice.count(p) ? 2 : 1) << p;
      check_walk(bmp, w, before, kOutline);

      // The same call again in another colour: same path, same tests, same
      // pixels painted.
      const std::vector<int> first = snapshot(bmp);
      const Walk again = trace(bmp, kAgain);
      EXPECT_EQ(again.path, w.path);
      EXPECT_EQ(again.tests, w.tests);
      EXPECT_EQ(painted(bmp, first, kAgain), c.painted);
   }
}

TEST(Contour, EmptyPictureWalksTheWholeRingButItsCorners) {
   unit::MemoryBitmap bmp(800, 600);
   const Walk w = trace(bmp, kOutline);
   const std::set<Point> stood(w.path.begin(), w.path.end());
   EXPECT_EQ(stood.size(), w.path.size()) << "a ring position was visited twice";
   for (const Point &p : w.path) {
      EXPECT_TRUE(p.x == -1 || p.x == 800 || p.y == -1 || p.y == 600) << p;
      EXPECT_FALSE((p.x == -1 || p.x == 800) && (p.y == -1 || p.y == 600)) << "corner " << p;
   }
   EXPECT_EQ(stood.size(), 2800u);
}

TEST(Contour, LonePixelTriesItsNeighboursInSweepOrder) {
   // With dir 4: down-left, down, down-right, right, up-right, up, up-left, left.
   const std::vector<Point> sweep = {{399, 301}, {400, 301}, {401, 301}, {401, 300},
                                     {401, 299}, {400, 299}, {399, 299}, {399, 300}};
   unit::MemoryBitmap bmp(800, 600);
   putpixel(bmp, 400, 300, kShape);
   unit::PixelRecorder rec(bmp);
   contour(bmp, 400, 300, 4, kOutline);
   EXPECT_EQ(rec.puts(), (std::vector<Point>{{400, 300}}));
   EXPECT_EQ(rec.gets(), sweep);
   EXPECT_EQ(getpixel(bmp, 400, 300), kOutline);

   // From another direction the sweep starts just after it.
   rec.clear();
   contour(bmp, 400, 300, 0, kAgain);
   ASSERT_EQ(rec.get_count(), 8u);
   EXPECT_EQ(rec.gets().front(), (Point{401, 299}));
   EXPECT_EQ(rec.gets().back(), (Point{401, 300}));
   EXPECT_EQ(getpixel(bmp, 400, 300), kAgain);
}

TEST(Contour, DirectionTableAndFirstMove) {
   // A pixel with exactly one shape neighbour: the walk goes there first and
   // comes straight back, whatever the direction it was started with.
   struct Dir {
      const char *label;
      int dx, dy;
   } dirs[] = {{"0 right", 1, 0}, {"1 up-right", 1, -1},  {"2 up", 0, -1},  {"3 up-left", -1, -1},
               {"4 left", -1, 0}, {"5 down-left", -1, 1}, {"6 down", 0, 1}, {"7 down-right", 1, 1}};
   for (int i = 0; i < 8; i++) {
      SCOPED_TRACE(dirs[i].label);
      for (int start_dir = 0; start_dir < 8; start_dir++) {
         SCOPED_TRACE(start_dir);
         unit::MemoryBitmap bmp(20, 20);
         putpixel(bmp, 10, 10, kShape);
         putpixel(bmp, 10 + dirs[i].dx, 10 + dirs[i].dy, kShape);
         unit::PixelRecorder rec(bmp);
         contour(bmp, 10, 10, start_dir, kOutline);
         EXPECT_EQ(rec.puts(), (std::vector<Point>{{10, 10}, {10 + dirs[i].dx, 10 + dirs[i].dy}}));
         // The sweep from (start_dir + 1) reaches neighbour i on its try
         // number (i - start_dir - 1) mod 8 + 1; back at the second pixel the
         // sweep starts just after the start pixel's direction (i + 4) and
         // needs all eight tries.
         EXPECT_EQ(rec.get_count(), size_t((i - start_dir + 7) % 8 + 1 + 8));
      }
   }
}

TEST(Contour, TriangleReachingTheBottomEdgeRepaintsOnlyItsLeftSide) {
   unit::MemoryBitmap bmp(800, 600);
   triangle(bmp, 100, 599, 500, 599, 300, 0, kShape);
   const std::vector<int> before = snapshot(bmp);
   const Walk w = trace(bmp, kOutline);
   EXPECT_EQ(w.start, (Point{200, 300}));
   EXPECT_EQ(w.path.size(), 1600u);
   const std::set<Point> p = painted(bmp, before, kOutline);
   // One pixel per row, the triangle's leftmost in that row.
   std::set<Point> leftmost;
   for (int y = 0; y < 600; y++) {
      int x = 0;
      while (before[size_t(y) * 800 + size_t(x)] == 0)
         x++;
      leftmost.insert({x, y});
   }
   EXPECT_EQ(p, leftmost);
   EXPECT_TRUE(p.count({300, 0}));
   EXPECT_TRUE(p.count({100, 599}));
   check_walk(bmp, w, before, kOutline);
}

// Random pictures: filled triangles, scattered pixels or both, on small
// bitmaps where walks often run along the ring and touch every edge.
TEST(Contour, RandomSmallPicturesEndWithinTheBoundAndKeepTheBackground) {
   std::mt19937 gen(20240611);
   auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
   for (int n = 0; n < 20000; n++) {
      const int w = pick(1, 14), h = pick(1, 14);
      const int kind = n % 3; // 0 triangles, 1 pixels, 2 both
      SCOPED_TRACE("picture " + std::to_string(n) + ", " + std::to_string(w) + " x " +
                   std::to_string(h) + ", kind " + std::to_string(kind));
      unit::MemoryBitmap bmp(w, h);
      if (kind != 1)
         for (int t = pick(1, 3); t > 0; t--)
            triangle(bmp, pick(-2, w + 1), pick(-2, h + 1), pick(-2, w + 1), pick(-2, h + 1),
                     pick(-2, w + 1), pick(-2, h + 1), pick(1, 255));
      if (kind != 0) {
         const int density = pick(5, 70);
         for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
               if (pick(0, 99) < density)
                  putpixel(bmp, x, y, pick(1, 255));
      }
      const std::vector<int> before = snapshot(bmp);
      const int couleur = pick(1, 255);
      Walk first;
      try {
         first = trace(bmp, couleur);
      } catch (const unit::CallLimit &) {
         FAIL() << "walk did not end within " << step_bound(bmp) << " steps";
      }
      ASSERT_NO_FATAL_FAILURE(check_walk(bmp, first, before, couleur));
      const std::vector<int> mid = snapshot(bmp);
      const int other = couleur % 255 + 1;
      const Walk second = trace(bmp, other);
      ASSERT_EQ(second.path, first.path);
      ASSERT_EQ(second.tests, first.tests);
      ASSERT_NO_FATAL_FAILURE(check_walk(bmp, second, mid, other));
   }
}

// Full-screen pictures made as the program makes them: up to ten triangles,
// corner 1 lower left, corner 2 lower right, corner 3 in the upper half.
TEST(Contour, ProgramTrianglesEndWithinTheBoundAndKeepTheBackground) {
   std::mt19937 gen(77);
   auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
   for (int n = 0; n < 40; n++) {
      SCOPED_TRACE("picture " + std::to_string(n));
      unit::MemoryBitmap bmp(800, 600);
      for (int t = pick(1, 10); t > 0; t--)
         triangle(bmp, pick(0, 399), pick(300, 599), pick(400, 799), pick(300, 599), pick(0, 799),
                  pick(0, 299), makecol(0, 0, pick(64, 255)));
      const std::vector<int> before = snapshot(bmp);
      const int couleur = makecol(255, pick(0, 255), 0);
      Walk w;
      try {
         w = trace(bmp, couleur);
      } catch (const unit::CallLimit &) {
         FAIL() << "walk did not end within " << step_bound(bmp) << " steps";
      }
      EXPECT_LT(w.start.x, 800);
      EXPECT_GT(w.path.size(), 1u);
      ASSERT_NO_FATAL_FAILURE(check_walk(bmp, w, before, couleur));
   }
}

} // namespace
