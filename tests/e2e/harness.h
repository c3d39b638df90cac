// End-to-end harness: runs a real program binary in a private Xvfb, sends it
// real key and pointer events through XTest, reads its window's pixels back
// and checks how it ends.
//
//   e2e::XServer x;                       // private Xvfb, pointer at (400, 300)
//   e2e::Options o;  o.fixed_time = 1234; // srand(time(0)) gets seed 1234
//   e2e::App app(x, DEMO_PROGRAM, o);
//   ASSERT_TRUE(app.wait_window());
//   app.key_down(XK_Return);  app.wait_until([&]{ ... }); app.key_up(XK_Return);
//   EXPECT_EQ(app.quit(), 0);             // Escape held until it ends
//
// Nothing waits on a bare sleep: every wait polls a condition until a deadline.
#pragma once

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <allegro.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
constexpr Ms kDeadline{10000};

// The path of program `name` in a table "name=path|name=path|..." (as
// demo_use_built_programs gives it), or "" when it is not built.
std::string program_path(const std::string &table, const std::string &name);

// Polls pred every few milliseconds until it holds or the deadline passes.
bool wait_for(const std::function<bool()> &pred, Ms deadline = kDeadline);

// A picture read back from a window, pixels as 0xRRGGBB.
struct Image {
   int w = 0, h = 0;
   std::vector<uint32_t> px;
   uint32_t at(int x, int y) const {
      return px[size_t(y) * size_t(w) + size_t(x)];
   }
   bool operator==(const Image &o) const {
      return w == o.w && h == o.h && px == o.px;
   }
   bool operator!=(const Image &o) const {
      return !(*this == o);
   }
   // Number of pixels that are not 0x000000.
   size_t count_non_black() const;
   // Writes the picture as a binary PPM (for looking at a failure).
   bool save_ppm(const std::string &path) const;
};

// Short description for test failure messages.
void PrintTo(const Image &img, std::ostream *os);

// A private X server (Xvfb, 1024 x 768 x 24) on a free display number.
class XServer {
 public:
   XServer();
   ~XServer();
   XServer(const XServer &) = delete;
   XServer &operator=(const XServer &) = delete;

   const std::string &display_name() const {
      return name_;
   }
   Display *dpy() const {
      return dpy_;
   }
   // Moves the X pointer to root coordinates (x, y) through XTest.
   void warp(int x, int y);
   // Turns the server's key auto-repeat on or off (off from the start, so
   // that a key a test holds stays down; users' servers have it on).
   void auto_repeat(bool on);

 private:
   pid_t pid_ = -1;
   std::string name_;
   Display *dpy_ = nullptr;
};

struct Options {
   std::vector<std::string> args;   // command-line arguments
   long long fixed_time = -1;       // >= 0: time() returns this value
   std::string fail_gfx_mode;       // non-empty: set_gfx_mode fails with this text
   int fail_create_bitmap = 0;      // > 0: the program's n-th create_bitmap fails
   bool fail_install_mouse = false; // install_mouse fails: no mouse
   bool no_display = false;         // start with DISPLAY unset
};

// The program under test, started on construction, killed on destruction if
// it is still running.
class App {
 public:
   App(XServer &x, const std::string &binary, const Options &opt = {});
   ~App();
   App(const App &) = delete;
   App &operator=(const App &) = delete;

   // Waits until the program's 800 x 600 window is mapped, gives it the input
   // focus, and waits until the library follows keys and the window shows
   // the program's first picture.
   bool wait_window(Ms deadline = kDeadline);
   Window window() const {
      return win_;
   }

   void key_down(KeySym k);
   void key_up(KeySym k);
   // Holds k until done() holds (or the deadline passes), then lets it go;
   // whether done() held.
   bool hold_until(KeySym k, const std::function<bool()> &done, Ms deadline = kDeadline);
   // Holds k until the picture differs from the one before the press.
   bool hold_until_change(KeySym k, Ms deadline = kDeadline);
   // Holds k until the window has shown `changes` new pictures, one after
   // another, while it is down, as `view` sees them (a test may black out
   // what is not the program's); false once one picture has stayed for
   // `settled` (the key acted once and then no more) or the deadline has
   // passed. Lets k go either way.
   bool keeps_changing(KeySym k, int changes, const std::function<Image(Image)> &view = {},
                       Ms settled = Ms(3000), Ms deadline = kDeadline);
   // Moves the pointer to window coordinates (x, y) and, with `wait`, waits
   // until the library's mouse_x and mouse_y say so: the library passes a
   // key on to `key` at once but a move only at its mouse timer's next tick,
   // so a key pressed right after a move could otherwise act before it.
   bool move(int x, int y, bool wait = true);

   // Reads `size` bytes at `offset` into the variable `symbol` of the running
   // program or its library (e.g. "mouse_x", "key"); false when it cannot.
   bool read_variable(const char *symbol, void *out, size_t size, size_t offset = 0) const;
   // The library's key state for one scancode (e.g. KEY_F1): 1 while the
   // library has the key down, 0 while it has it up, -1 when it cannot be
   // read.
   int key_state(int scancode) const;

   Image grab() const;
   uint32_t pixel(int x, int y) const;
   // Waits until the picture has stayed the same for `quiet` (the library
   // takes a little while to pass a key release or a move on to the program),
   // and returns it.
   Image grab_stable(Ms quiet = Ms(300), Ms deadline = kDeadline) const;
   // Waits until the window shows `want`: true as soon as it does; false
   // once the window has kept one other picture for `settled` (the program
   // has answered the input so far, and wrongly) or the deadline has passed,
   // so that a test looping over cases reports each failed case in time.
   bool shows(const Image &want, Ms settled = Ms(3000), Ms deadline = kDeadline) const;

   // Holds Escape until the program ends, then lets it go: its exit status as
   // wait_exit gives it.
   int quit(Ms deadline = kDeadline);
   // Waits for the program to end: its exit status, or -1 on timeout, or
   // 128 + signal when it was killed by a signal.
   int wait_exit(Ms deadline = kDeadline);
   bool running();
   pid_t pid() const {
      return pid_;
   }

   // The texts the program passed to the message box, in order.
   std::vector<std::string> messages() const;
   // Map state of every top-level window when the first message was shown,
   // e.g. "IsUnMapped" (empty when no message was shown).
   std::vector<std::string> window_states_at_message() const;
   // Everything the program printed on standard output and error.
   std::string output() const;

   // Resident memory of the running program, in kB (-1 when unknown).
   long rss_kb() const;
   // Processor time its main thread has used, in clock ticks (-1 when
   // unknown): a measure of how many passes it has made, since its loop
   // never waits.
   long cpu_ticks() const;
   // Whether any process of the program's process group (the program or
   // anything it started, such as xmessage) is still there.
   bool group_alive() const;

   // Whether an 800 x 600 top-level window is mapped right now.
   bool window_mapped() const;

 private:
   void warp(int x, int y);
   // Grabs the picture, as `view` sees it, until done(picture, number of
   // changes so far) holds, or it has stayed the same for `quiet`, or the
   // deadline has passed; the last picture.
   Image watch(const std::function<bool(const Image &, int)> &done, Ms quiet, Ms deadline,
               const std::function<Image(Image)> &view = {}) const;

   XServer &x_;
   pid_t pid_ = -1;
   int status_ = -1;
   Window win_ = 0;
   std::string dir_;
   mutable std::map<std::string, uintptr_t> addresses_;
};

// The picture that the X server shows for a memory bitmap of the library's
// (8 bits with the default palette, or 16 bits 5-6-5 with red on top), as the
// tests draw it for reference.
Image image_of(BITMAP *bmp);

// The RGB that the X server shows for entry idx of the library's default
// palette (8-bit programs).
uint32_t palette_rgb(int idx);
// The RGB that the X server shows for a 16-bit 5-6-5 pixel value (red on top).
uint32_t rgb565(int value);

} // namespace e2e
