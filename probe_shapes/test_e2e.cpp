// probe_shapes end to end: the real program in Xvfb.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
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

// How many keystrokes of key k the picture that settles on screen stands
// for, counted along the seeded sequence; 0 when it is none of the first
// `most`.
int keystrokes_shown(e2e::App &app, KeySym k, Pictures &pics, int most = 50) {
   const e2e::Image shot = app.grab_stable();
   for (int n = 1; n <= most; n++)
      if (pics.next(k == XK_F2) == shot)
         return n;
   return 0;
}

// Holds F1 or F2 until the picture changes, releases it, and returns how
// many keystrokes the picture stands for (1: the test server does not
// auto-repeat keys, and the library repeats only what the server sends).
int press(e2e::App &app, KeySym k, Pictures &pics) {
   return app.hold_until_change(k) ? keystrokes_shown(app, k, pics) : 0;
}

// The program started from a known seed, its window up.
class ProbeShapes : public ::testing::Test {
 protected:
   void SetUp() override {
      ASSERT_TRUE(unit::start_headless());
      e2e::Options o;
      o.fixed_time = kSeed;
      app_ = std::make_unique<e2e::App>(x_, DEMO_PROGRAM, o);
      ASSERT_TRUE(app_->wait_window());
   }
   e2e::XServer x_;
   std::unique_ptr<e2e::App> app_;
};

TEST_F(ProbeShapes, OtherKeysLeaveTheWindowBlackAndDrawNoRandomValues) {
   e2e::App &app = *app_;
   // Each key is held until the picture has settled.
   for (KeySym k : {XK_Return, XK_space, XK_a, XK_F3, XK_Left, XK_F12}) {
      SCOPED_TRACE(XKeysymToString(k));
      app.key_down(k);
      EXPECT_EQ(app.grab_stable().count_non_black(), 0u);
      app.key_up(k);
   }
   EXPECT_EQ(app.grab_stable().count_non_black(), 0u);
   // The first capture still comes first in the seeded sequence.
   Pictures pics{unsigned(kSeed)};
   EXPECT_EQ(press(app, XK_F1, pics), 1) << "the screen shows no segment of the seeded sequence";
   EXPECT_EQ(app.quit(), 0);
}

TEST_F(ProbeShapes, EachKeystrokeShowsTheSeededShapeAlone) {
   e2e::App &app = *app_;
   Pictures pics{unsigned(kSeed)};
   // Every picture equals its own reference exactly, so nothing of the one
   // before stays.
   for (KeySym k : {XK_F1, XK_F2, XK_F1, XK_F1, XK_F2, XK_F2}) {
      SCOPED_TRACE(XKeysymToString(k));
      ASSERT_EQ(press(app, k, pics), 1) << "the screen shows no shape of the seeded sequence";
      EXPECT_GT(app.grab().count_non_black(), 0u);
   }
   EXPECT_EQ(app.quit(), 0);
}

// As users have it, with the server's auto-repeat on: a held F1 gives
// picture after picture, each repeat a whole keystroke in the seeded
// sequence, and the picture after the release is a later segment of it.
TEST_F(ProbeShapes, HeldKeyRepeatsWithTheServersAutoRepeat) {
   e2e::App &app = *app_;
   x_.auto_repeat(true);
   Pictures pics{unsigned(kSeed)};
   ASSERT_TRUE(app.keeps_changing(XK_F1, 5)) << "a held F1 does not repeat";
   EXPECT_GE(keystrokes_shown(app, XK_F1, pics, 500), 5)
       << "the screen shows no segment of the seeded sequence from the fifth on";
   EXPECT_EQ(app.quit(), 0);
}

// ---------------------------------------------------------------------------
// Keystrokes typed while the program's main thread is held still (ptrace
// stops that one thread only): the library's input thread takes each press
// and release into the key state and the keyboard buffer, and the loop finds
// them all there when it goes on.

// Types each key in turn, a press and a release that the library has seen,
// while the main thread stands still; whether all of it worked.
::testing::AssertionResult type_while_stopped(e2e::App &app,
                                              const std::vector<std::pair<KeySym, int>> &keys) {
   const pid_t pid = app.pid();
   if (ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0 ||
       ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0)
      return ::testing::AssertionFailure() << "cannot stop the main thread";
   int status = 0;
   if (waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status))
      return ::testing::AssertionFailure() << "the main thread did not stop";
   bool typed = true;
   for (auto [sym, scancode] : keys) {
      app.key_down(sym);
      typed = typed && e2e::wait_for([&] { return app.key_state(scancode) == 1; });
      app.key_up(sym);
      typed = typed && e2e::wait_for([&] { return app.key_state(scancode) == 0; });
   }
   if (ptrace(PTRACE_DETACH, pid, nullptr, nullptr) != 0)
      return ::testing::AssertionFailure() << "cannot let the main thread go on";
   if (!typed)
      return ::testing::AssertionFailure() << "the library did not take every key";
   return ::testing::AssertionSuccess();
}

// Keystrokes wait in the buffer and are taken one per pass: F1 then F2
// typed while the loop cannot run end with the circle, drawn from the
// values after the segment's, none lost.
TEST_F(ProbeShapes, KeystrokesWaitInTheBuffer) {
   e2e::App &app = *app_;
   ASSERT_TRUE(type_while_stopped(app, {{XK_F1, KEY_F1}, {XK_F2, KEY_F2}}));

   Pictures pics{unsigned(kSeed)};
   pics.next(false);
   EXPECT_TRUE(app.shows(pics.next(true)))
       << "the window does not show the circle after the segment";
   EXPECT_EQ(app.quit(), 0);
}

// An Escape keystroke in the keyboard buffer. While Escape is down the loop
// sees it in `key` within microseconds and ends, so it is typed while the
// loop cannot run.
TEST_F(ProbeShapes, EscapeKeystrokeFromTheBufferIsDroppedEscapeHeldEnds) {
   e2e::App &app = *app_;
   ASSERT_NE(app.key_state(KEY_ESC), -1);
   ASSERT_TRUE(type_while_stopped(app, {{XK_Escape, KEY_ESC}}));

   // The program goes on: it takes the Escape keystroke, drops it, and the
   // next F1 still gives the first segment of the seeded sequence.
   Pictures pics{unsigned(kSeed)};
   EXPECT_EQ(press(app, XK_F1, pics), 1) << "the screen shows no segment of the seeded sequence";
   EXPECT_TRUE(app.running());

   EXPECT_EQ(app.quit(), 0);
}

} // namespace
