// probe_shapes end to end: the real program in Xvfb.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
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
   const e2e::Image before = app.grab();
   app.key_down(k);
   bool changed = e2e::wait_for([&] { return app.grab() != before; });
   app.key_up(k);
   if (!changed)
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
// An Escape keystroke in the keyboard buffer. While Escape is down the loop
// sees it in `key` within microseconds and ends, so to get the keystroke into
// the buffer without ending the program, the program's main thread is held
// still (ptrace stops that one thread only) while the library's input thread
// takes the press and the release.

std::string read_file(const std::string &path) {
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// st_value of a defined dynamic symbol of an ELF file, 0 when it has none.
uint64_t dynamic_symbol(const std::string &file, const char *name, bool &pie) {
   const std::string data = read_file(file);
   if (data.size() < sizeof(Elf64_Ehdr))
      return 0;
   const auto *eh = reinterpret_cast<const Elf64_Ehdr *>(data.data());
   pie = eh->e_type == ET_DYN;
   const auto *sh = reinterpret_cast<const Elf64_Shdr *>(data.data() + eh->e_shoff);
   for (int i = 0; i < eh->e_shnum; i++) {
      if (sh[i].sh_type != SHT_DYNSYM)
         continue;
      const char *strings = data.data() + sh[sh[i].sh_link].sh_offset;
      const auto *sym = reinterpret_cast<const Elf64_Sym *>(data.data() + sh[i].sh_offset);
      for (size_t j = 0; j < sh[i].sh_size / sizeof(Elf64_Sym); j++)
         if (sym[j].st_shndx != SHN_UNDEF && std::string(strings + sym[j].st_name) == name)
            return sym[j].st_value;
   }
   return 0;
}

// Address of the live `key` array in the program: the executable's own copy
// when it has one (the library then uses that copy too), else the library's.
uintptr_t key_array_address(pid_t pid) {
   std::istringstream maps(read_file("/proc/" + std::to_string(pid) + "/maps"));
   std::string line;
   std::vector<std::pair<uintptr_t, std::string>> bases; // start of each file's offset-0 mapping
   while (std::getline(maps, line)) {
      std::istringstream f(line);
      std::string range, perms, offset, dev, inode, path;
      f >> range >> perms >> offset >> dev >> inode >> path;
      if (path.empty() || std::stoull(offset, nullptr, 16) != 0)
         continue;
      bases.push_back({uintptr_t(std::stoull(range, nullptr, 16)), path});
   }
   char exe[4096] = {};
   if (readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof(exe) - 1) < 0)
      return 0;
   std::vector<std::pair<uintptr_t, std::string>> order;
   for (const auto &b : bases)
      if (b.second == exe)
         order.push_back(b);
   for (const auto &b : bases)
      if (b.second.find("liballeg") != std::string::npos)
         order.push_back(b);
   for (const auto &b : order) {
      bool pie = false;
      uint64_t v = dynamic_symbol(b.second, "key", pie);
      if (v)
         return uintptr_t(v) + (pie ? b.first : 0);
   }
   return 0;
}

int key_state(pid_t pid, uintptr_t key_array, int scancode) {
   char c = 0;
   iovec local{&c, 1}, remote{reinterpret_cast<void *>(key_array + uintptr_t(scancode)), 1};
   if (process_vm_readv(pid, &local, 1, &remote, 1, 0) != 1)
      return -1;
   return c;
}

TEST(ProbeShapes, EscapeKeystrokeFromTheBufferIsDroppedEscapeHeldEnds) {
   ASSERT_TRUE(unit::start_headless());
   e2e::XServer x;
   e2e::Options o;
   o.fixed_time = kSeed;
   e2e::App app(x, DEMO_PROGRAM, o);
   ASSERT_TRUE(app.wait_window());
   const pid_t pid = app.pid();
   const uintptr_t keys = key_array_address(pid);
   ASSERT_NE(keys, 0u);

   ASSERT_EQ(ptrace(PTRACE_SEIZE, pid, nullptr, nullptr), 0);
   ASSERT_EQ(ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr), 0);
   int status = 0;
   ASSERT_EQ(waitpid(pid, &status, __WALL), pid);
   ASSERT_TRUE(WIFSTOPPED(status));
   app.key_down(XK_Escape);
   const bool pressed = e2e::wait_for([&] { return key_state(pid, keys, KEY_ESC) != 0; });
   app.key_up(XK_Escape);
   const bool released = e2e::wait_for([&] { return key_state(pid, keys, KEY_ESC) == 0; });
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
