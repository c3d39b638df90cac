// The frame that every program runs in, over all six: the library's own
// mouse pointer is shown where the program asks for it and nowhere else, and
// a bounded storm of random real input (keys the program reads and keys it
// ignores, held and released, the pointer everywhere, edges and corners
// included) leaves the program running, ending promptly on Escape, with its
// memory not grown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>

#include "harness.h"

namespace {

struct Program {
   const char *program;
   std::vector<KeySym> keys; // the keys the program reads
   bool pointer;             // whether it shows the library's mouse pointer
};

const std::vector<KeySym> kIgnored = {XK_a, XK_Tab, XK_Shift_L, XK_Up, XK_F3, XK_BackSpace};

const Program kPrograms[] = {
    {"pick_triangle", {XK_Return}, true},
    {"overlap_box", {}, false},
    {"pick_pixel", {XK_Return, XK_space}, false},
    {"raster_shapes", {XK_F1, XK_F2, XK_Return}, false},
    {"probe_shapes", {XK_F1, XK_F2}, false},
    {"trace_outline", {XK_F1, XK_F2, XK_Return}, false},
};

// Seconds of storm per program: a few by default, longer when asked.
double storm_seconds() {
   const char *s = getenv("E2E_STORM_SECONDS");
   return s ? atof(s) : 3.0;
}

void PrintTo(const Program &p, std::ostream *os) {
   *os << p.program;
}

std::string name_of(const testing::TestParamInfo<Program> &info) {
   return info.param.program;
}

// A test run for each program that is built; the others are skipped.
class EachProgram : public testing::TestWithParam<Program> {
 protected:
   void SetUp() override {
      path_ = e2e::program_path(DEMO_BUILT_PROGRAMS, GetParam().program);
      if (path_.empty())
         GTEST_SKIP() << GetParam().program << " is not built";
   }
   std::string path_;
};

class LibraryPointer : public EachProgram {};

// The library draws its pointer on the bitmap that show_mouse was given,
// which it keeps in _mouse_screen (null while it shows none).
TEST_P(LibraryPointer, ShownOnScreenOnlyWhereTheProgramAsks) {
   e2e::XServer x;
   e2e::App app(x, path_);
   ASSERT_TRUE(app.wait_window());
   BITMAP *screen_bitmap = nullptr, *shown_on = nullptr;
   const auto read = [&] {
      return app.read_variable("screen", &screen_bitmap, sizeof screen_bitmap) &&
             app.read_variable("_mouse_screen", &shown_on, sizeof shown_on);
   };
   if (GetParam().pointer) {
      EXPECT_TRUE(e2e::wait_for([&] {
         return read() && screen_bitmap && shown_on == screen_bitmap;
      })) << "the library's pointer is not shown on screen";
   } else {
      // The window shows the program's first picture, so its start-up,
      // where show_mouse would be called, is over.
      ASSERT_TRUE(read());
      EXPECT_EQ(shown_on, nullptr) << "the library's pointer is shown";
   }
   EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, LibraryPointer, testing::ValuesIn(kPrograms), name_of);

class InputStorm : public EachProgram {};

TEST_P(InputStorm, SurvivesAndEndsOnEscape) {
   const Program &s = GetParam();
   e2e::XServer x;
   e2e::App app(x, path_);
   ASSERT_TRUE(app.wait_window());
   const long rss_before = app.rss_kb();

   std::vector<KeySym> keys = s.keys;
   keys.insert(keys.end(), kIgnored.begin(), kIgnored.end());
   std::vector<bool> down(keys.size(), false);
   std::mt19937 rng(12345);
   auto coord = [&](int size) {
      // One move in five lands on an edge of the window.
      switch (rng() % 10) {
      case 0:
         return 0;
      case 1:
         return size - 1;
      default:
         return int(rng() % unsigned(size));
      }
   };

   long events = 0;
   const auto end = e2e::Clock::now() + std::chrono::duration_cast<e2e::Clock::duration>(
                                            std::chrono::duration<double>(storm_seconds()));
   while (e2e::Clock::now() < end) {
      if (rng() % 5 < 3) {
         app.move(coord(800), coord(600), false);
      } else {
         size_t k = rng() % keys.size();
         down[k] ? app.key_up(keys[k]) : app.key_down(keys[k]);
         down[k] = !down[k];
      }
      events++;
      if (events % 100 == 0) {
         ASSERT_TRUE(app.running()) << "ended during the storm, status " << app.wait_exit();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
   }
   for (size_t k = 0; k < keys.size(); k++)
      if (down[k])
         app.key_up(keys[k]);

   ASSERT_TRUE(app.running());
   const long rss_after = app.rss_kb();
   RecordProperty("events", int(events));
   RecordProperty("rss_before_kb", int(rss_before));
   RecordProperty("rss_after_kb", int(rss_after));
   std::cout << s.program << ": " << events << " events in " << storm_seconds() << " s, RSS "
             << rss_before << " kB -> " << rss_after << " kB\n";
#ifndef __SANITIZE_ADDRESS__
   // (Under AddressSanitizer freed memory is held back in quarantine, so the
   // figure says nothing about the program there.)
   EXPECT_LT(rss_after - rss_before, 1024);
#endif

   EXPECT_EQ(app.quit(e2e::Ms(2000)), 0);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, InputStorm, testing::ValuesIn(kPrograms), name_of);

} // namespace
