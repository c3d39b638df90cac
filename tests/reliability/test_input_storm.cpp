// A bounded storm of random real input for each program: keys it reads and
// keys it ignores, held and released, and the pointer everywhere, edges and
// corners included. Afterwards the program still ends promptly on Escape,
// and its memory has not grown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>

#include "harness.h"

namespace {

struct Storm {
   const char *program;
   std::vector<KeySym> keys; // the keys the program reads, then some it ignores
};

const std::vector<KeySym> kIgnored = {XK_a, XK_Tab, XK_Shift_L, XK_Up, XK_F3, XK_BackSpace};

const Storm kStorms[] = {
    {"pick_triangle", {XK_Return}},        {"overlap_box", {}},
    {"pick_pixel", {XK_Return, XK_space}}, {"raster_shapes", {XK_F1, XK_F2, XK_Return}},
    {"probe_shapes", {XK_F1, XK_F2}},      {"trace_outline", {XK_F1, XK_F2, XK_Return}},
};

// Seconds of storm per program: a few by default, longer when asked.
double storm_seconds() {
   const char *s = getenv("E2E_STORM_SECONDS");
   return s ? atof(s) : 3.0;
}

void PrintTo(const Storm &s, std::ostream *os) {
   *os << s.program;
}

std::string name_of(const testing::TestParamInfo<Storm> &info) {
   return info.param.program;
}

class InputStorm : public testing::TestWithParam<Storm> {};

TEST_P(InputStorm, SurvivesAndEndsOnEscape) {
   const Storm &s = GetParam();
   const std::string path = e2e::program_path(DEMO_BUILT_PROGRAMS, s.program);
   if (path.empty())
      GTEST_SKIP() << s.program << " is not built";

   e2e::XServer x;
   e2e::App app(x, path);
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

INSTANTIATE_TEST_SUITE_P(AllPrograms, InputStorm, testing::ValuesIn(kStorms), name_of);

} // namespace
