#include "harness.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <allegro.h>
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "allegro_env.h"

namespace e2e {

namespace {

void fail(const std::string &what) {
   throw std::runtime_error("e2e harness: " + what);
}

std::string read_file(const std::string &path) {
   std::ifstream in(path, std::ios::binary);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

// Lines of the stand-in xmessage's log.
std::vector<std::string> log_lines(const std::string &path) {
   std::vector<std::string> lines;
   std::istringstream in(read_file(path));
   std::string line;
   while (std::getline(in, line))
      lines.push_back(line);
   return lines;
}

int decode_status(int status) {
   if (WIFEXITED(status))
      return WEXITSTATUS(status);
   if (WIFSIGNALED(status))
      return 128 + WTERMSIG(status);
   return -1;
}

} // namespace

std::string program_path(const std::string &table, const std::string &name) {
   const std::string key = name + "=";
   for (size_t at = 0; at < table.size();) {
      size_t end = table.find('|', at);
      if (end == std::string::npos)
         end = table.size();
      if (table.compare(at, key.size(), key) == 0)
         return table.substr(at + key.size(), end - at - key.size());
      at = end + 1;
   }
   return "";
}

bool wait_for(const std::function<bool()> &pred, Ms deadline) {
   const auto end = Clock::now() + deadline;
   for (;;) {
      if (pred())
         return true;
      if (Clock::now() >= end)
         return false;
      std::this_thread::sleep_for(Ms(5));
   }
}

size_t Image::count_non_black() const {
   size_t n = 0;
   for (uint32_t p : px)
      n += p != 0;
   return n;
}

bool Image::save_ppm(const std::string &path) const {
   FILE *f = fopen(path.c_str(), "wb");
   if (!f)
      return false;
   fprintf(f, "P6\n%d %d\n255\n", w, h);
   for (uint32_t p : px) {
      unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
      fwrite(rgb, 1, 3, f);
   }
   return fclose(f) == 0;
}

void PrintTo(const Image &img, std::ostream *os) {
   *os << img.w << "x" << img.h << " picture with " << img.count_non_black() << " non-black pixels";
}

// ---------------------------------------------------------------- XServer

XServer::XServer() {
   int fds[2];
   if (pipe(fds) != 0)
      fail("pipe");
   pid_ = fork();
   if (pid_ < 0)
      fail("fork");
   if (pid_ == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset", (char *)nullptr);
      _exit(127);
   }
   close(fds[1]);
   std::string number;
   pollfd p{fds[0], POLLIN, 0};
   const auto end = Clock::now() + kDeadline;
   while (Clock::now() < end && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 100) > 0) {
         char buf[32];
         ssize_t n = read(fds[0], buf, sizeof buf);
         if (n <= 0)
            break;
         number.append(buf, size_t(n));
      }
   }
   close(fds[0]);
   if (number.empty() || number.find('\n') == std::string::npos) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      fail("Xvfb did not start");
   }
   name_ = ":" + number.substr(0, number.find('\n'));
   dpy_ = XOpenDisplay(name_.c_str());
   if (!dpy_)
      fail("cannot open " + name_);
   int ev, err, major, minor;
   if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor))
      fail("no XTest");
   // The library puts its own pointer at the window's centre when it sets the
   // mode; the X pointer starts there too, so the two agree from the start.
   warp(400, 300);
   // The server's auto-repeat sends a held key as a release and a press again
   // and again. The library drops such pairs, but not when the press comes
   // in late, and then a program sees a held key go up for one pass. A key
   // that a test holds stays down.
   auto_repeat(false);
}

XServer::~XServer() {
   if (dpy_)
      XCloseDisplay(dpy_);
   if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status;
      if (!wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, Ms(5000))) {
         kill(pid_, SIGKILL);
         waitpid(pid_, &status, 0);
      }
   }
}

void XServer::warp(int x, int y) {
   XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
   XSync(dpy_, False);
}

void XServer::auto_repeat(bool on) {
   on ? XAutoRepeatOn(dpy_) : XAutoRepeatOff(dpy_);
   XSync(dpy_, False);
}

// -------------------------------------------------------------------- App

App::App(XServer &x, const std::string &binary, const Options &opt) : x_(x) {
   char tmpl[] = "/tmp/e2e-XXXXXX";
   if (!mkdtemp(tmpl))
      fail("mkdtemp");
   dir_ = tmpl;
   const std::string out = dir_ + "/output";
   const std::string log = dir_ + "/xmessage.log";

   pid_ = fork();
   if (pid_ < 0)
      fail("fork");
   if (pid_ == 0) {
      // Own process group, so everything the program starts (xmessage) is
      // ended with it.
      setpgid(0, 0);
      int devnull = open("/dev/null", O_RDONLY);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(devnull, 0);
      dup2(o, 1);
      dup2(o, 2);
      if (opt.no_display)
         unsetenv("DISPLAY");
      else
         setenv("DISPLAY", x.display_name().c_str(), 1);
      std::string path =
          std::string(E2E_STANDIN_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "");
      setenv("PATH", path.c_str(), 1);
      setenv("E2E_XMESSAGE_LOG", log.c_str(), 1);
      setenv("LD_PRELOAD", E2E_INJECT_LIB, 1);
      // A bitmap fresh from create_bitmap holds whatever its memory held, and
      // a program must clear it before it shows it. A screen-sized block
      // comes straight from the kernel, always zero, so a lost clear would
      // show as black and go unseen: have every fresh block filled with
      // 0xA5 instead (a visible colour at 8 and at 16 bits). glibc fills
      // with MALLOC_PERTURB_ ^ 0xFF; AddressSanitizer's allocator ignores
      // that and fills only a block's first 4 kB unless told otherwise.
      setenv("MALLOC_PERTURB_", "90", 1);
      std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
      asan += asan.empty() ? "" : ":";
      asan += "malloc_fill_byte=165:max_malloc_fill_size=2147483647";
      setenv("ASAN_OPTIONS", asan.c_str(), 1);
      if (opt.fixed_time >= 0)
         setenv("E2E_FIXED_TIME", std::to_string(opt.fixed_time).c_str(), 1);
      if (!opt.fail_gfx_mode.empty())
         setenv("E2E_FAIL_GFX_MODE", opt.fail_gfx_mode.c_str(), 1);
      if (opt.fail_create_bitmap > 0)
         setenv("E2E_FAIL_CREATE_BITMAP", std::to_string(opt.fail_create_bitmap).c_str(), 1);
      if (opt.fail_install_mouse)
         setenv("E2E_FAIL_INSTALL_MOUSE", "1", 1);
      std::vector<char *> argv;
      argv.push_back(const_cast<char *>(binary.c_str()));
      for (const std::string &a : opt.args)
         argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
   }
   setpgid(pid_, pid_);
}

App::~App() {
   if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      if (status_ < 0)
         waitpid(pid_, nullptr, 0);
   }
   for (const char *f : {"/output", "/xmessage.log"})
      unlink((dir_ + f).c_str());
   rmdir(dir_.c_str());
}

bool App::running() {
   if (status_ >= 0)
      return false;
   int status;
   if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = decode_status(status);
      return false;
   }
   return true;
}

int App::wait_exit(Ms deadline) {
   if (!wait_for([&] { return !running(); }, deadline))
      return -1;
   return status_;
}

int App::quit(Ms deadline) {
   key_down(XK_Escape);
   const int status = wait_exit(deadline);
   key_up(XK_Escape);
   return status;
}

static Window find_window(Display *dpy) {
   Window root_ret, parent, *children = nullptr;
   unsigned int n = 0;
   Window found = 0;
   if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &children, &n))
      return 0;
   for (unsigned int i = 0; i < n && !found; i++) {
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
          a.width == 800 && a.height == 600)
         found = children[i];
   }
   if (children)
      XFree(children);
   return found;
}

bool App::window_mapped() const {
   return find_window(x_.dpy()) != 0;
}

bool App::wait_window(Ms deadline) {
   if (!wait_for([&] { return (win_ = find_window(x_.dpy())) != 0 || !running(); }, deadline))
      return false;
   if (!win_)
      return false;
   XSetInputFocus(x_.dpy(), win_, RevertToPointerRoot, CurrentTime);
   XSync(x_.dpy(), False);
   // For a moment after its window maps the library can lose input. Wait
   // until it follows a key (Shift, which no program reads), reading its key
   // state; move() sees to the pointer.
   const auto shift = [&] { return key_state(KEY_LSHIFT); };
   const auto end = Clock::now() + deadline;
   bool keys = false;
   while (!keys && Clock::now() < end && running()) {
      key_down(XK_Shift_L);
      keys = wait_for([&] { return shift() == 1; }, Ms(200));
      key_up(XK_Shift_L);
   }
   if (!keys || !wait_for([&] { return shift() == 0; }))
      return false;
   // Then until its first picture has reached the window.
   grab_stable();
   return running();
}

void App::key_down(KeySym k) {
   XTestFakeKeyEvent(x_.dpy(), XKeysymToKeycode(x_.dpy(), k), True, CurrentTime);
   XSync(x_.dpy(), False);
}

void App::key_up(KeySym k) {
   XTestFakeKeyEvent(x_.dpy(), XKeysymToKeycode(x_.dpy(), k), False, CurrentTime);
   XSync(x_.dpy(), False);
}

bool App::hold_until(KeySym k, const std::function<bool()> &done, Ms deadline) {
   key_down(k);
   const bool ok = wait_for(done, deadline);
   key_up(k);
   return ok;
}

bool App::hold_until_change(KeySym k, Ms deadline) {
   const Image before = grab();
   return hold_until(
       k, [&] { return grab() != before; }, deadline);
}

void App::warp(int x, int y) {
   int ox = 0, oy = 0;
   Window child;
   XTranslateCoordinates(x_.dpy(), win_, DefaultRootWindow(x_.dpy()), 0, 0, &ox, &oy, &child);
   x_.warp(ox + x, oy + y);
}

bool App::move(int x, int y, bool wait) {
   warp(x, y);
   if (!wait)
      return true;
   const auto there = [&] {
      int mx = -1, my = -1;
      return read_variable("mouse_x", &mx, sizeof mx) && read_variable("mouse_y", &my, sizeof my) &&
             mx == x && my == y;
   };
   const auto end = Clock::now() + kDeadline;
   while (!wait_for(there, Ms(200))) {
      if (Clock::now() >= end || !running())
         return false;
      // The library lost the move (it can, just after its window maps):
      // send it again, as a fresh motion.
      warp(x > 0 ? x - 1 : x + 1, y);
      warp(x, y);
   }
   return true;
}

namespace {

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

// Address of a variable in a running process: the executable's own copy when
// it has one (the library then uses that copy too), else the library's, else
// the preload library's.
uintptr_t variable_address(pid_t pid, const char *symbol) {
   std::istringstream maps(read_file("/proc/" + std::to_string(pid) + "/maps"));
   std::string line;
   std::vector<std::pair<uintptr_t, std::string>> bases; // each file's offset-0 mapping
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
   // The library, then the preload library with its counters.
   for (const char *lib : {"liballeg", "e2e_inject"})
      for (const auto &b : bases)
         if (b.second.find(lib) != std::string::npos)
            order.push_back(b);
   for (const auto &b : order) {
      bool pie = false;
      if (uint64_t v = dynamic_symbol(b.second, symbol, pie))
         return uintptr_t(v) + (pie ? b.first : 0);
   }
   return 0;
}

} // namespace

bool App::read_variable(const char *symbol, void *out, size_t size, size_t offset) const {
   uintptr_t &at = addresses_[symbol];
   if (!at)
      at = variable_address(pid_, symbol);
   if (!at)
      return false;
   iovec local{out, size}, remote{reinterpret_cast<void *>(at + offset), size};
   return process_vm_readv(pid_, &local, 1, &remote, 1, 0) == ssize_t(size);
}

int App::key_state(int scancode) const {
   char c = 0;
   return read_variable("key", &c, 1, size_t(scancode)) ? c != 0 : -1;
}

Image App::grab() const {
   Image img;
   XImage *xi = XGetImage(x_.dpy(), win_, 0, 0, 800, 600, AllPlanes, ZPixmap);
   if (!xi)
      fail("XGetImage");
   img.w = 800;
   img.h = 600;
   img.px.resize(800 * 600);
   for (int y = 0; y < 600; y++)
      for (int x = 0; x < 800; x++) {
         unsigned long p = xi->bits_per_pixel == 32
                               ? reinterpret_cast<uint32_t *>(xi->data + y * xi->bytes_per_line)[x]
                               : XGetPixel(xi, x, y);
         img.px[size_t(y) * 800 + size_t(x)] = uint32_t(p & 0xFFFFFF);
      }
   XDestroyImage(xi);
   return img;
}

uint32_t App::pixel(int x, int y) const {
   XImage *xi = XGetImage(x_.dpy(), win_, x, y, 1, 1, AllPlanes, ZPixmap);
   if (!xi)
      fail("XGetImage");
   uint32_t p = uint32_t(XGetPixel(xi, 0, 0) & 0xFFFFFF);
   XDestroyImage(xi);
   return p;
}

Image App::watch(const std::function<bool(const Image &, int)> &done, Ms quiet, Ms deadline,
                 const std::function<Image(Image)> &view) const {
   const auto seen = [&] { return view ? view(grab()) : grab(); };
   Image last = seen();
   int changes = 0;
   auto since = Clock::now();
   wait_for(
       [&] {
          Image now = seen();
          if (now != last) {
             last = std::move(now);
             changes++;
             since = Clock::now();
          }
          return done(last, changes) || Clock::now() - since >= quiet;
       },
       deadline);
   return last;
}

Image App::grab_stable(Ms quiet, Ms deadline) const {
   return watch([](const Image &, int) { return false; }, quiet, deadline);
}

bool App::shows(const Image &want, Ms settled, Ms deadline) const {
   return watch([&](const Image &now, int) { return now == want; }, settled, deadline) == want;
}

bool App::keeps_changing(KeySym k, int changes, const std::function<Image(Image)> &view, Ms settled,
                         Ms deadline) {
   key_down(k);
   int seen = 0;
   watch(
       [&](const Image &, int n) {
          seen = n;
          return n >= changes;
       },
       settled, deadline, view);
   key_up(k);
   return seen >= changes;
}

std::vector<std::string> App::messages() const {
   // The stand-in writes each argument between ARG and END lines and closes a
   // call with DONE; the text is the last argument of a call.
   std::vector<std::string> out;
   std::string current, last_arg;
   bool in_arg = false;
   for (const std::string &l : log_lines(dir_ + "/xmessage.log")) {
      if (!in_arg && l == "ARG") {
         in_arg = true;
         current.clear();
      } else if (in_arg && l == "END") {
         in_arg = false;
         current.pop_back(); // the newline that the stand-in adds after the text
         last_arg = current;
      } else if (in_arg) {
         current += l + "\n";
      } else if (l == "DONE") {
         out.push_back(last_arg);
      }
   }
   return out;
}

std::vector<std::string> App::window_states_at_message() const {
   std::vector<std::string> out;
   for (const std::string &l : log_lines(dir_ + "/xmessage.log")) {
      if (l == "DONE")
         break;
      if (l.rfind("WINDOW ", 0) == 0)
         out.push_back(l.substr(l.find(' ', 7) + 1));
   }
   return out;
}

long App::rss_kb() const {
   std::istringstream in(read_file("/proc/" + std::to_string(pid_) + "/status"));
   std::string line;
   while (std::getline(in, line))
      if (line.rfind("VmRSS:", 0) == 0)
         return std::strtol(line.c_str() + 6, nullptr, 10);
   return -1;
}

long App::cpu_ticks() const {
   const std::string pid = std::to_string(pid_);
   const std::string stat = read_file("/proc/" + pid + "/task/" + pid + "/stat");
   // utime and stime are the 12th and 13th fields after the name's ")".
   const size_t at = stat.rfind(')');
   if (at == std::string::npos)
      return -1;
   std::istringstream in(stat.substr(at + 1));
   std::string field;
   long utime = -1, stime = -1;
   for (int i = 1; i <= 13 && in >> field; i++)
      if (i == 12)
         utime = std::strtol(field.c_str(), nullptr, 10);
      else if (i == 13)
         stime = std::strtol(field.c_str(), nullptr, 10);
   return utime < 0 || stime < 0 ? -1 : utime + stime;
}

bool App::group_alive() const {
   return kill(-pid_, 0) == 0;
}

std::string App::output() const {
   return read_file(dir_ + "/output");
}

// ----------------------------------------------------------------- colours

uint32_t palette_rgb(int idx) {
   unit::start_headless();
   const RGB &c = default_palette[idx];
   return uint32_t(_rgb_scale_6[c.r]) << 16 | uint32_t(_rgb_scale_6[c.g]) << 8 |
          uint32_t(_rgb_scale_6[c.b]);
}

uint32_t rgb565(int value) {
   // Red and blue show as _rgb_scale_5 has them. Green does not follow
   // _rgb_scale_6: the X driver converts the pixel's two bytes separately, so
   // green is the sum of a part for its top three bits and one for its low
   // three bits (values read back from a 16-bit window under Xvfb).
   static const int green_hi[8] = {0, 32, 64, 97, 129, 162, 194, 226};
   static const int green_lo[8] = {0, 4, 8, 12, 16, 20, 24, 29};
   const int g = (value >> 5) & 63;
   return uint32_t(_rgb_scale_5[(value >> 11) & 31]) << 16 |
          uint32_t(green_hi[g >> 3] + green_lo[g & 7]) << 8 | uint32_t(_rgb_scale_5[value & 31]);
}

Image image_of(BITMAP *bmp) {
   Image img;
   img.w = bmp->w;
   img.h = bmp->h;
   img.px.resize(size_t(img.w) * size_t(img.h));
   const int depth = bitmap_color_depth(bmp);
   for (int y = 0; y < img.h; y++)
      for (int x = 0; x < img.w; x++) {
         int v = getpixel(bmp, x, y);
         img.px[size_t(y) * size_t(img.w) + size_t(x)] = depth == 8 ? palette_rgb(v) : rgb565(v);
      }
   return img;
}

} // namespace e2e
