// probe_shapes end to end: the real program in Xvfb.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "allegro_env.h"
#include "harness.h"
#include "test_reference.h"

namespace {

constexpr long long kSeed = 1700000000;

// The pictures the program shows, keystroke after keystroke, from a known
// seed: the test draws its own reference for each capture.
class Pictures {
 public:
   explicit Pictures(unsigned seed) {
      srand(seed);
   }
   // The picture after the next capture, F1 (segment) or F2 (circle).
   e2e::Image next(bool circle) {
      unit::MemoryBitmap bmp(800, 600);
      ref::draw_labels(bmp, circle ? ref::circle(800, 600) : ref::segment(800, 600));
      return e2e::image_of(bmp);
   }
};

// Holds F1 or F2 until the picture changes, releases it, and returns how
// many keystrokes of the seeded sequence the picture on screen stands for
// (1, or a few more when the key stayed down long enough to repeat); 0 when
// it matches none.
int press(e2e::App &app, KeySym k, Pictures &pics) {
   if (!app.hold_until_change(k))
      return 0;
   const e2e::Image shot = app.grab_stable();
   for (int n = 1; n <= 50; n++)
      if (pics.next(k == XK_F2) == shot)
         return n;
   return 0;
}

TEST(ProbeShapes, OtherKeysLeaveTheWindowBlackAndDrawNoRandomValues) {
   ASSERT_TRUE(unit::start_headless());
   e2e::XServer x;
   e2e::Options o;
   o.fixed_time = kSeed;
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   // Each key is held long enough to repeat, so many keystrokes are taken.
   for (KeySym k : {XK_Return, XK_space, XK_a, XK_F3, XK_Left, XK_F12}) {
      SCOPED_TRACE(XKeysymToString(k));
      app.key_down(k);
      EXPECT_EQ(app.grab_stable().count_non_black(), 0u);
      app.key_up(k);
   }
   EXPECT_EQ(app.grab_stable().count_non_black(), 0u);
   // The first capture still comes first in the seeded sequence.
   Pictures pics{unsigned(kSeed)};
   EXPECT_GE(press(app, XK_F1, pics), 1) << "the screen shows no segment of the seeded sequence";
   EXPECT_EQ(app.quit(), 0);
}

TEST(ProbeShapes, EachKeystrokeShowsTheSeededShapeAlone) {
   ASSERT_TRUE(unit::start_headless());
   e2e::XServer x;
   e2e::Options o;
   o.fixed_time = kSeed;
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   Pictures pics{unsigned(kSeed)};
   // Every picture equals its own reference exactly, so nothing of the one
   // before stays.
   for (KeySym k : {XK_F1, XK_F2, XK_F1, XK_F1, XK_F2, XK_F2}) {
      SCOPED_TRACE(XKeysymToString(k));
      ASSERT_GE(press(app, k, pics), 1) << "the screen shows no shape of the seeded sequence";
      EXPECT_GT(app.grab().count_non_black(), 0u);
   }
   EXPECT_EQ(app.quit(), 0);
}

// ---------------------------------------------------------------------------
// The program's key state for one key, read from the running program.
int key_state(const e2e::App &app, int scancode) {
   char c = 0;
   return app.read_variable("key", &c, 1, size_t(scancode)) ? c : -1;
}

// An Escape keystroke in the keyboard buffer. While Escape is down the loop
// sees it in `key` within microseconds and ends, so to get the keystroke into
// the buffer without ending the program, the program's main thread is held
// still (ptrace stops that one thread only) while the library's input thread
// takes the press and the release.

TEST(ProbeShapes, EscapeKeystrokeFromTheBufferIsDroppedEscapeHeldEnds) {
   ASSERT_TRUE(unit::start_headless());
   e2e::XServer x;
   e2e::Options o;
   o.fixed_time = kSeed;
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   const pid_t pid = app.pid();
   ASSERT_NE(key_state(app, KEY_ESC), -1);

   ASSERT_EQ(ptrace(PTRACE_SEIZE, pid, nullptr, nullptr), 0);
   ASSERT_EQ(ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr), 0);
   int status = 0;
   ASSERT_EQ(waitpid(pid, &status, __WALL), pid);
   ASSERT_TRUE(WIFSTOPPED(status));
   app.key_down(XK_Escape);
   const bool pressed = e2e::wait_for([&] { return key_state(app, KEY_ESC) != 0; });
   app.key_up(XK_Escape);
   const bool released = e2e::wait_for([&] { return key_state(app, KEY_ESC) == 0; });
   ASSERT_EQ(ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0);
   ASSERT_TRUE(pressed);
   ASSERT_TRUE(released);

   // The program goes on: it takes the Escape keystroke, drops it, and the
   // next F1 still gives the first segment of the seeded sequence.
   Pictures pics{unsigned(kSeed)};
   EXPECT_GE(press(app, XK_F1, pics), 1) << "the screen shows no segment of the seeded sequence";
   EXPECT_TRUE(app.running());

   EXPECT_EQ(app.quit(), 0);
}

} // namespace
