// Every way each program can fail at start-up: it shows the exact text, ends
// with status 1 without crashing, and leaves nothing running behind it.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

enum class Fault { NoDisplay, ModeRefused, FirstBitmapRefused, SecondBitmapRefused };

struct Case {
   const char *program;
   Fault fault;
   const char *text; // exact message box text
};

// The text the mode injector leaves in allegro_error; pick_pixel shows it as
// it stands, so it carries format directives that must not be interpreted.
const char *const kModeError = "no 800x600 mode: 100%s %d %n%%";
// The message box ends a text that has no final newline with one.
const char *const kModeErrorShown = "no 800x600 mode: 100%s %d %n%%\n";

const Case kCases[] = {
    {"pick_triangle", Fault::NoDisplay, "Error : \nallegro_init\n"},
    {"pick_triangle", Fault::ModeRefused, "Error : \ngfx_mode\n"},
    {"pick_triangle", Fault::FirstBitmapRefused, "Error : \ncreate_bitmap page\n"},
    {"overlap_box", Fault::NoDisplay, "Error : \nallegro_init\n"},
    {"overlap_box", Fault::ModeRefused, "Error : \ngfx_mode\n"},
    {"overlap_box", Fault::FirstBitmapRefused, "Error : \ncreate_bitmap page\n"},
    {"pick_pixel", Fault::NoDisplay, "allegro_init"},
    {"pick_pixel", Fault::ModeRefused, kModeErrorShown},
    {"pick_pixel", Fault::FirstBitmapRefused, "create page\n"},
    {"pick_pixel", Fault::SecondBitmapRefused, "create fond\n"},
    {"raster_shapes", Fault::NoDisplay, "Error : \nallegro_init\n"},
    {"raster_shapes", Fault::ModeRefused, "Error : \ngfx_mode\n"},
    {"probe_shapes", Fault::NoDisplay, "Error : \nallegro_init\n"},
    {"probe_shapes", Fault::ModeRefused, "Error : \ngfx_mode\n"},
    {"probe_shapes", Fault::FirstBitmapRefused, "Error : \ncreate_bitmap page\n"},
    {"trace_outline", Fault::NoDisplay, "Error : \nallegro_init\n"},
    {"trace_outline", Fault::ModeRefused, "Error : \ngfx_mode\n"},
};

void PrintTo(const Case &c, std::ostream *os) {
   *os << c.program;
}

std::string name_of(const testing::TestParamInfo<Case> &info) {
   static const char *const faults[] = {"no_display", "mode_refused", "first_bitmap_refused",
                                        "second_bitmap_refused"};
   return std::string(info.param.program) + "_" + faults[int(info.param.fault)];
}

class StartupFault : public testing::TestWithParam<Case> {};

TEST_P(StartupFault, EndsWithItsTextAndStatusOne) {
   const Case &c = GetParam();
   const std::string path = e2e::program_path(DEMO_BUILT_PROGRAMS, c.program);
   if (path.empty())
      GTEST_SKIP() << c.program << " is not built";

   e2e::XServer x;
   e2e::Options o;
   switch (c.fault) {
   case Fault::NoDisplay:
      o.no_display = true;
      break;
   case Fault::ModeRefused:
      o.fail_gfx_mode = kModeError;
      break;
   case Fault::FirstBitmapRefused:
      o.fail_create_bitmap = 1;
      break;
   case Fault::SecondBitmapRefused:
      o.fail_create_bitmap = 2;
      break;
   }
   e2e::App app(x, path, o);
   ASSERT_EQ(app.wait_exit(), 1) << app.output();

   if (c.fault == Fault::NoDisplay) {
      // Without a system driver the message goes to standard output.
      EXPECT_EQ(app.output(), c.text);
      EXPECT_TRUE(app.messages().empty());
   } else {
      EXPECT_EQ(app.messages(), std::vector<std::string>{c.text});
      // Graphics mode was left before the message was shown: the library's
      // window is there, but no longer mapped.
      const std::vector<std::string> states = app.window_states_at_message();
      EXPECT_FALSE(states.empty());
      for (const std::string &state : states)
         EXPECT_EQ(state, "IsUnMapped");
   }
   // Nothing is left running: no stray xmessage, no window.
   EXPECT_TRUE(e2e::wait_for([&] { return !app.group_alive(); }));
   EXPECT_FALSE(app.window_mapped());
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, StartupFault, testing::ValuesIn(kCases), name_of);

} // namespace
