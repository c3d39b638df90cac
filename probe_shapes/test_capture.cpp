// probe_shapes capture functions, headless on memory bitmaps.
#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "allegro_env.h"
#include "capture.h"
#include "pixel_recorder.h"
#include "test_reference.h"

namespace {

// Records every text that the library renders with `font` while it exists
// (textprintf_ex ends in the font's render entry), then renders it as usual.
class LabelRecorder {
 public:
   struct Label {
      std::string text;
      int x, y, fg, bg;
   };

   LabelRecorder() : saved_(font), copy_(*font), vtable_(*font->vtable) {
      vtable_.render = record;
      copy_.vtable = &vtable_;
      active_ = this;
      font = &copy_;
   }
   ~LabelRecorder() {
      font = saved_;
      active_ = nullptr;
   }
   LabelRecorder(const LabelRecorder &) = delete;
   LabelRecorder &operator=(const LabelRecorder &) = delete;

   std::vector<Label> labels;

 private:
   static void record(const FONT *, const char *text, int fg, int bg, BITMAP *bmp, int x, int y) {
      active_->labels.push_back({text, x, y, fg, bg});
      active_->saved_->vtable->render(active_->saved_, text, fg, bg, bmp, x, y);
   }

   static LabelRecorder *active_;
   FONT *saved_;
   FONT copy_;
   FONT_VTABLE vtable_;
};
LabelRecorder *LabelRecorder::active_ = nullptr;

// `screen` pointed at a memory bitmap for the test's duration, so that
// affiche has somewhere to copy to.
class ScreenStandIn {
 public:
   ScreenStandIn(int w = 800, int h = 600) : bmp_(w, h), saved_(screen) {
      screen = bmp_;
   }
   ~ScreenStandIn() {
      screen = saved_;
   }
   BITMAP *get() const {
      return bmp_;
   }

 private:
   unit::MemoryBitmap bmp_;
   BITMAP *saved_;
};

bool same_pixels(BITMAP *a, BITMAP *b) {
   if (a->w != b->w || a->h != b->h)
      return false;
   for (int y = 0; y < a->h; y++)
      for (int x = 0; x < a->w; x++)
         if (getpixel(a, x, y) != getpixel(b, x, y))
            return false;
   return true;
}

std::vector<ref::Point> stored() {
   std::vector<ref::Point> out;
   for (int i = 0; i < REC.nb; i++)
      out.push_back({REC.pts[i].x, REC.pts[i].y, REC.pts[i].couleur});
   return out;
}

// A seed whose first rand value gives radius r on a page h pixels high.
unsigned seed_for_radius(int r, int h) {
   for (unsigned seed = 1;; seed++) {
      srand(seed);
      if (rand() % (h / 2 - 1) + 1 == r)
         return seed;
   }
}

class Capture : public ::testing::Test {
 protected:
   void SetUp() override {
      ASSERT_TRUE(unit::start_headless());
      memset(&REC, 0, sizeof(REC));
   }
   unit::MemoryBitmap page{800, 600};
};

TEST_F(Capture, EveryCaptureResetsTheWholeStore) {
   struct Case {
      const char *label;
      void (*capture)(BITMAP *);
   } cases[] = {{"segment", test_grab_ligne}, {"circle", test_grab_cercle}};
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      // A full store of leftovers: resetting only the count would keep them,
      // and keeping the count would leave no room for the new shape.
      memset(&REC, 0xAB, sizeof(REC));
      REC.nb = REC_CAPACITY;
      srand(7);
      c.capture(page);
      ASSERT_GT(REC.nb, 0);
      ASSERT_LE(REC.nb, 1692);
      for (int i = REC.nb; i < REC_CAPACITY; i++) {
         const POINT_REC &p = REC.pts[i];
         ASSERT_TRUE(p.x == 0 && p.y == 0 && p.couleur == 0) << "entry " << i;
      }
   }
}

TEST_F(Capture, LongShapeThenShortLeavesNothingBehind) {
   srand(seed_for_radius(299, 600));
   test_grab_cercle(page);
   ASSERT_EQ(REC.nb, 1692);
   srand(seed_for_radius(1, 600));
   test_grab_cercle(page);
   ASSERT_EQ(REC.nb, 4);
   for (int i = 4; i < REC_CAPACITY; i++)
      ASSERT_TRUE(REC.pts[i].x == 0 && REC.pts[i].y == 0 && REC.pts[i].couleur == 0) << i;
}

// The random values of one capture, in order, and the points in the walker's
// order, on pages of several sizes (the page's own size counts, not the
// screen's, which is not even set here).
TEST_F(Capture, RandomValuesComeInTheDocumentedOrder) {
   struct Case {
      const char *label;
      bool circle;
      int w, h;
      unsigned seed;
   } cases[] = {
       {"segment 800x600 seed 1", false, 800, 600, 1},
       {"segment 800x600 seed 1700000000", false, 800, 600, 1700000000u},
       {"segment 101x37", false, 101, 37, 99},
       {"segment 1x1, ends coincide", false, 1, 1, 5},
       {"circle 800x600 seed 1", true, 800, 600, 1},
       {"circle 800x600 seed 1700000000", true, 800, 600, 1700000000u},
       {"circle 101x37", true, 101, 37, 99},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      srand(c.seed);
      std::vector<ref::Point> want = c.circle ? ref::circle(c.w, c.h) : ref::segment(c.w, c.h);
      int next = rand();

      unit::MemoryBitmap bmp(c.w, c.h);
      unit::PixelRecorder rec(bmp);
      srand(c.seed);
      if (c.circle)
         test_grab_cercle(bmp);
      else
         test_grab_ligne(bmp);
      EXPECT_EQ(stored(), want);
      EXPECT_EQ(rand(), next) << "a capture drew more or fewer random values";
      EXPECT_EQ(rec.put_count(), 0u) << "the walkers must plot nothing";
      for (const ref::Point &p : want) {
         EXPECT_TRUE(p.x >= 0 && p.x < c.w && p.y >= 0 && p.y < c.h) << p.x << "," << p.y;
         EXPECT_NE(p.couleur, 0);
      }
   }
}

TEST_F(Capture, CircleRadiiGiveTheLibrarysPointCounts) {
   struct Case {
      int r;
      int points;
   } cases[] = {{1, 4}, {2, 12}, {150, 848}, {299, 1692}};
   for (const Case &c : cases) {
      SCOPED_TRACE("radius " + std::to_string(c.r));
      srand(seed_for_radius(c.r, 600));
      test_grab_cercle(page);
      ASSERT_EQ(REC.nb, c.points);
      std::vector<ref::Point> pts = stored();
      for (size_t i = 0; i < pts.size(); i++)
         for (size_t j = i + 1; j < pts.size(); j++)
            ASSERT_FALSE(pts[i].x == pts[j].x && pts[i].y == pts[j].y) << "point twice: " << i;
   }
}

TEST_F(Capture, RadiusOneIsBelowAboveRightLeft) {
   srand(seed_for_radius(1, 600));
   test_grab_cercle(page);
   ASSERT_EQ(REC.nb, 4);
   const int want[4][2] = {{400, 301}, {400, 299}, {401, 300}, {399, 300}};
   for (int i = 0; i < 4; i++) {
      EXPECT_EQ(REC.pts[i].x, want[i][0]) << i;
      EXPECT_EQ(REC.pts[i].y, want[i][1]) << i;
   }
}

TEST_F(Capture, GrabPointIgnoresBitmapAndUserValue) {
   srand(3);
   grab_point(nullptr, -5, 12345, 77);
   grab_point(page, 799, 599, -1);
   ASSERT_EQ(REC.nb, 2);
   EXPECT_EQ(REC.pts[0].x, -5);
   EXPECT_EQ(REC.pts[0].y, 12345);
   EXPECT_EQ(REC.pts[1].x, 799);
   EXPECT_EQ(REC.pts[1].y, 599);
   srand(3);
   std::vector<ref::Point> two(2);
   ref::colour(two);
   EXPECT_EQ(REC.pts[0].couleur, two[0].couleur);
   EXPECT_EQ(REC.pts[1].couleur, two[1].couleur);
}

TEST_F(Capture, FullStoreDropsFurtherPoints) {
   struct Case {
      const char *label;
      int nb_before;
      int nb_after;
      bool stored;
   } cases[] = {
       {"last free entry", REC_CAPACITY - 1, REC_CAPACITY, true},
       {"full", REC_CAPACITY, REC_CAPACITY, false},
   };
   for (const Case &c : cases) {
      SCOPED_TRACE(c.label);
      memset(&REC, 0, sizeof(REC));
      REC.nb = c.nb_before;
      srand(11);
      const int first = rand();
      srand(11);
      grab_point(page, 42, 43, 0);
      EXPECT_EQ(REC.nb, c.nb_after);
      const POINT_REC &last = REC.pts[REC_CAPACITY - 1];
      EXPECT_EQ(last.x == 42 && last.y == 43 && last.couleur != 0, c.stored);
      // A dropped point draws no random values either.
      EXPECT_EQ(rand() == first, !c.stored);
   }
   // A capture after a full store starts afresh.
   srand(2);
   test_grab_cercle(page);
   EXPECT_LE(REC.nb, 1692);
   EXPECT_GT(REC.nb, 0);
}

TEST_F(Capture, EveryNinthPointIsLabelled) {
   struct Case {
      int nb;
      int labels;
   } cases[] = {{0, 0}, {1, 1}, {9, 1}, {10, 2}, {18, 2}, {19, 3}, {800, 89}};
   ScreenStandIn shown;
   for (const Case &c : cases) {
      SCOPED_TRACE("nb " + std::to_string(c.nb));
      memset(&REC, 0, sizeof(REC));
      for (int i = 0; i < c.nb; i++)
         REC.pts[i] = {i % 700, i % 500, 1 + i % 200};
      REC.nb = c.nb;
      LabelRecorder labels;
      affiche(page);
      ASSERT_EQ(int(labels.labels.size()), c.labels);
      for (int k = 0; k < c.labels; k++) {
         const POINT_REC &p = REC.pts[9 * k];
         const LabelRecorder::Label &l = labels.labels[size_t(k)];
         EXPECT_EQ(l.text, "x=" + std::to_string(p.x) + ", y=" + std::to_string(p.y)) << k;
         EXPECT_EQ(l.x, p.x) << k;
         EXPECT_EQ(l.y, p.y) << k;
         EXPECT_EQ(l.fg, p.couleur) << k;
         EXPECT_EQ(l.bg, -1) << k;
      }
   }
}

TEST_F(Capture, SegmentAcrossThePageLabelsPointsZeroTo792) {
   ScreenStandIn shown;
   memset(&REC, 0, sizeof(REC));
   srand(5);
   do_line(page, 0, 100, 799, 400, 0, grab_point);
   ASSERT_EQ(REC.nb, 800);
   EXPECT_EQ(REC.pts[0].x, 0);
   EXPECT_EQ(REC.pts[799].x, 799);
   LabelRecorder labels;
   affiche(page);
   ASSERT_EQ(labels.labels.size(), 89u);
   const LabelRecorder::Label &last = labels.labels.back();
   EXPECT_EQ(last.x, REC.pts[792].x);
   EXPECT_EQ(last.y, REC.pts[792].y);
   for (const LabelRecorder::Label &l : labels.labels)
      EXPECT_FALSE(l.x == 799) << "the second end carries no label";
}

TEST_F(Capture, RadiusOnePictureMatchesTheLibrarysText) {
   ScreenStandIn shown;
   // Leftovers on both bitmaps: the page is cleared first, and the copy
   // covers the whole screen.
   clear_to_color(page, 7);
   clear_to_color(shown.get(), 9);
   srand(seed_for_radius(1, 600));
   test_grab_cercle(page);
   affiche(page);

   unit::MemoryBitmap want(800, 600);
   textprintf_ex(want, font, 400, 301, REC.pts[0].couleur, -1, "x=400, y=301");
   EXPECT_TRUE(same_pixels(page, want));
   EXPECT_TRUE(same_pixels(shown.get(), want));
}

TEST_F(Capture, LargestCircleFirstLabelIsCutByTheBottomEdge) {
   ScreenStandIn shown;
   srand(seed_for_radius(299, 600));
   test_grab_cercle(page);
   LabelRecorder labels;
   affiche(page);
   ASSERT_EQ(labels.labels.size(), 188u);
   EXPECT_EQ(labels.labels[0].text, "x=400, y=599");
   // Only the top row of the first label lies on the page; the rest is
   // clipped, as textprintf_ex clips it.
   unit::MemoryBitmap want(800, 600);
   ref::draw_labels(want, stored());
   EXPECT_TRUE(same_pixels(shown.get(), want));
}

TEST_F(Capture, CopyUsesThePagesOwnSize) {
   // A page smaller than the screen: only its rectangle is copied. The
   // screen's size macros answer 0 here, so a copy sized from them shows
   // nothing.
   ScreenStandIn shown;
   clear_to_color(shown.get(), 5);
   unit::MemoryBitmap small(120, 40);
   memset(&REC, 0, sizeof(REC));
   REC.pts[0] = {3, 4, 15};
   REC.nb = 1;
   affiche(small);
   unit::MemoryBitmap want(800, 600);
   clear_to_color(want, 5);
   rectfill(want, 0, 0, 119, 39, 0);
   textprintf_ex(want, font, 3, 4, 15, -1, "x=3, y=4");
   EXPECT_TRUE(same_pixels(shown.get(), want));
}

} // namespace
