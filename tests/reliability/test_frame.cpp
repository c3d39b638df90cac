// The frame that every program runs in, over all six: the mode is set at
// the program's own colour depth; the library's own mouse pointer is shown
// where the program asks for it and nowhere else; the program copies only
// whole pictures onto the screen, on every pass, only after a new picture or
// never, as it asks, and its loop never waits; and a bounded storm of random
// real input (keys the program reads and keys it ignores, held and released,
// the pointer everywhere, edges and corners included) leaves the program
// running, ending promptly on Escape, with its memory not grown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "harness.h"

namespace {

// When the program copies its back buffer onto the screen.
enum class Copies {
   EveryPass,       // at the end of every pass
   AfterNewPicture, // only once it has drawn a new picture
   Never,           // it draws straight onto the screen
};

struct Program {
   const char *program;
   int depth;                // colour depth of the mode it sets
   std::vector<KeySym> keys; // the keys the program reads
   bool pointer;             // whether it shows the library's mouse pointer
   Copies copies;
};

const std::vector<KeySym> kIgnored = {XK_a, XK_Tab, XK_Shift_L, XK_Up, XK_F3, XK_BackSpace};

const Program kPrograms[] = {
    {"pick_triangle", 8, {XK_Return}, true, Copies::EveryPass},
    {"overlap_box", 8, {}, false, Copies::AfterNewPicture},
    {"pick_pixel", 16, {XK_Return, XK_space}, false, Copies::EveryPass},
    {"raster_shapes", 8, {XK_F1, XK_F2, XK_Return}, false, Copies::Never},
    {"probe_shapes", 8, {XK_F1, XK_F2}, false, Copies::AfterNewPicture},
    {"trace_outline", 8, {XK_F1, XK_F2, XK_Return}, false, Copies::Never},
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

// A test run for each program that is built, started with its window up;
// the others are skipped.
class EachProgram : public testing::TestWithParam<Program> {
 protected:
   void SetUp() override {
      const std::string path = e2e::program_path(DEMO_BUILT_PROGRAMS, GetParam().program);
      if (path.empty())
         GTEST_SKIP() << GetParam().program << " is not built";
      x_ = std::make_unique<e2e::XServer>();
      app_ = std::make_unique<e2e::App>(*x_, path);
      ASSERT_TRUE(app_->wait_window());
   }
   std::unique_ptr<e2e::XServer> x_;
   std::unique_ptr<e2e::App> app_; // destroyed before its server
};

class ColourDepth : public EachProgram {};

// As the preload library recorded it when the program set its mode. A
// deeper mode would show the same pixels, but every copy to the screen
// would move more bytes.
TEST_P(ColourDepth, OfTheModeIsTheProgramsOwn) {
   int depth = -1;
   ASSERT_TRUE(app_->read_variable("e2e_mode_depth", &depth, sizeof depth))
       << "the preload library's record cannot be read";
   EXPECT_EQ(depth, GetParam().depth);
   EXPECT_EQ(app_->quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ColourDepth, testing::ValuesIn(kPrograms), name_of);

class LibraryPointer : public EachProgram {};

// The library draws its pointer on the bitmap that show_mouse was given,
// which it keeps in _mouse_screen (null while it shows none).
TEST_P(LibraryPointer, ShownOnScreenOnlyWhereTheProgramAsks) {
   e2e::App &app = *app_;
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

// Random real input for `seconds`: keys the program reads and keys it
// ignores, held and released, and the pointer everywhere. Every key is up
// again at the end. The number of events sent, or -1 when the program ended
// during the storm.
long storm(e2e::App &app, const Program &s, double seconds) {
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
                                            std::chrono::duration<double>(seconds));
   while (e2e::Clock::now() < end) {
      if (rng() % 5 < 3) {
         app.move(coord(800), coord(600), false);
      } else {
         size_t k = rng() % keys.size();
         down[k] ? app.key_up(keys[k]) : app.key_down(keys[k]);
         down[k] = !down[k];
      }
      events++;
      if (events % 100 == 0 && !app.running())
         return -1;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
   }
   for (size_t k = 0; k < keys.size(); k++)
      if (down[k])
         app.key_up(keys[k]);
   return app.running() ? events : -1;
}

// Counted by the preload library in the running program: its own copies
// onto the screen, those of them that are not a whole bitmap from (0, 0) to
// (0, 0), and its own calls that sleep, yield or wait. The library's own
// calls (the copies that draw its pointer, its input thread's waits) are not
// counted.
struct Counts {
   long copies = -1, partial_copies = -1, waits = -1;
};

Counts own_calls(const e2e::App &app) {
   Counts c;
   app.read_variable("e2e_screen_copies", &c.copies, sizeof c.copies);
   app.read_variable("e2e_partial_screen_copies", &c.partial_copies, sizeof c.partial_copies);
   app.read_variable("e2e_waits", &c.waits, sizeof c.waits);
   return c;
}

class OwnCalls : public EachProgram {};

// Over a short storm, then over a stretch of hundreds of passes with
// nothing happening (measured in the processor time the program's loop has
// used, not in time gone by): whole pictures copied to the screen, as often
// as the program asks, and not a single wait.
TEST_P(OwnCalls, WholeCopiesAsAskedAndNoWaits) {
   const Program &s = GetParam();
   e2e::App &app = *app_;
   ASSERT_GE(storm(app, s, 1.0), 0) << "ended during the storm, status " << app.wait_exit();
   // Once the library has taken a last move, it has taken every event sent
   // before; a program that copies only after a new picture has answered
   // them all once its picture has settled.
   ASSERT_TRUE(app.move(400, 300));
   if (s.copies == Copies::AfterNewPicture)
      app.grab_stable();

   const Counts before = own_calls(app);
   ASSERT_GE(before.copies, 0) << "the preload library's counters cannot be read";
   const long ticks = app.cpu_ticks();
   ASSERT_GE(ticks, 0);
   ASSERT_TRUE(e2e::wait_for([&] { return app.cpu_ticks() >= ticks + 10; }));
   const Counts after = own_calls(app);
   std::cout << s.program << ": " << before.copies << " copies to the screen, then "
             << after.copies - before.copies << " while nothing happened; " << after.partial_copies
             << " partial; " << after.waits << " waits\n";
   switch (s.copies) {
   case Copies::EveryPass:
      EXPECT_GT(after.copies, before.copies) << "no copy while nothing happened";
      break;
   case Copies::AfterNewPicture:
      EXPECT_GT(before.copies, 0);
      EXPECT_EQ(after.copies, before.copies) << "copies while nothing happened";
      break;
   case Copies::Never:
      EXPECT_EQ(after.copies, 0);
      break;
   }
   EXPECT_EQ(after.partial_copies, 0) << "copies that are not the whole picture";
   EXPECT_EQ(after.waits, 0) << "calls that wait";
   EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, OwnCalls, testing::ValuesIn(kPrograms), name_of);

class InputStorm : public EachProgram {};

TEST_P(InputStorm, SurvivesAndEndsOnEscape) {
   const Program &s = GetParam();
   e2e::App &app = *app_;
   const long rss_before = app.rss_kb();
   const long events = storm(app, s, storm_seconds());
   ASSERT_GE(events, 0) << "ended during the storm, status " << app.wait_exit();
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
