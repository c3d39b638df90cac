// Pass rate of pick_triangle and pick_pixel under a private Xvfb: copies of
// page to the screen per second, counted by an interposed blit, against a
// bare loop that makes the same copies in the same window and depth. The
// program and its bare loop are measured in turn, A B A B, in one run.
//
//   bench_pass_rate [--rounds=N] [--window-ms=M]
//
// Ends with status 1 when a program never reached its loop.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
constexpr Ms kStartDeadline{20000};
constexpr uint64_t kWarmUpCopies = 20;

[[noreturn]] void fail(const std::string &what) {
   throw std::runtime_error(what);
}

pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, int out_fd) {
   pid_t pid = fork();
   if (pid < 0)
      fail("fork");
   if (pid == 0) {
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(out_fd >= 0 ? out_fd : devnull, 1);
      dup2(devnull, 2);
      for (const std::string &e : env)
         putenv(const_cast<char *>(e.c_str()));
      std::vector<char *> args;
      for (const std::string &a : argv)
         args.push_back(const_cast<char *>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
   }
   return pid;
}

void end(pid_t pid) {
   kill(pid, SIGKILL);
   waitpid(pid, nullptr, 0);
}

// The shared counter the interposer adds to.
class Counter {
 public:
   Counter() {
      char tmpl[] = "/tmp/bench-blit-XXXXXX";
      int fd = mkstemp(tmpl);
      if (fd < 0 || ftruncate(fd, sizeof(uint64_t)) != 0)
         fail("counter file");
      path_ = tmpl;
      void *p = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      close(fd);
      if (p == MAP_FAILED)
         fail("mmap");
      value_ = static_cast<uint64_t *>(p);
   }
   ~Counter() {
      munmap(value_, sizeof(uint64_t));
      unlink(path_.c_str());
   }
   const std::string &path() const {
      return path_;
   }
   uint64_t read() const {
      return __atomic_load_n(value_, __ATOMIC_RELAXED);
   }
   void reset() {
      __atomic_store_n(value_, 0, __ATOMIC_RELAXED);
   }

 private:
   std::string path_;
   uint64_t *value_;
};

struct Rate {
   uint64_t copies = 0;
   double seconds = 0;
   double per_second() const {
      return seconds > 0 ? double(copies) / seconds : 0;
   }
};

// Starts the command, lets its loop warm up, counts its copies over the
// window and ends it. Zero copies when it never reached its loop.
Rate measure(const e2e::XServer &x, Counter &counter, const std::vector<std::string> &argv,
             Ms window) {
   counter.reset();
   pid_t pid = spawn(argv,
                     {"DISPLAY=" + x.display_name(), std::string("LD_PRELOAD=") + COUNT_BLIT_LIB,
                      "BENCH_BLIT_COUNTER=" + counter.path()},
                     -1);
   Rate r;
   const auto deadline = Clock::now() + kStartDeadline;
   while (counter.read() < kWarmUpCopies && Clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid)
         return r;
      std::this_thread::sleep_for(Ms(5));
   }
   if (counter.read() >= kWarmUpCopies) {
      const uint64_t c0 = counter.read();
      const auto t0 = Clock::now();
      std::this_thread::sleep_for(window);
      const uint64_t c1 = counter.read();
      const auto t1 = Clock::now();
      r.copies = c1 - c0;
      r.seconds = std::chrono::duration<double>(t1 - t0).count();
   }
   end(pid);
   return r;
}

struct Pair {
   const char *name; // what is compared
   const char *depth;
   std::vector<std::string> program, bare;
   const char *goal;
};

} // namespace

int main(int argc, char *argv[]) {
   int rounds = 4;
   int window_ms = 1000;
   for (int i = 1; i < argc; i++) {
      if (strncmp(argv[i], "--rounds=", 9) == 0)
         rounds = atoi(argv[i] + 9);
      else if (strncmp(argv[i], "--window-ms=", 12) == 0)
         window_ms = atoi(argv[i] + 12);
      else {
         fprintf(stderr, "usage: %s [--rounds=N] [--window-ms=M]\n", argv[0]);
         return 2;
      }
   }

   const std::vector<Pair> pairs = {
       {"pick_triangle / bare copies", "8", {PICK_TRIANGLE}, {BLIT_LOOP, "8", "mouse"}, ">= 0.95"},
       // The same two copies per pass: the layer onto page, page onto the
       // screen.
       {"pick_pixel / bare copies", "16", {PICK_PIXEL}, {BLIT_LOOP, "16", "layer"}, ">= 0.95"},
       // Against the copy to the screen alone: what the layer's copy costs.
       {"pick_pixel / bare screen copy", "16", {PICK_PIXEL}, {BLIT_LOOP, "16"}, ""},
   };

   try {
      e2e::XServer x;
      Counter counter;
      bool ok = true;
      std::vector<std::string> table;
      for (const Pair &p : pairs) {
         Rate a, b;
         for (int round = 0; round < rounds; round++) {
            for (int side = 0; side < 2; side++) {
               const Rate r = measure(x, counter, side == 0 ? p.program : p.bare, Ms(window_ms));
               if (r.copies == 0) {
                  fprintf(stderr, "%s (%s): no copies to the screen counted\n", p.name,
                          side == 0 ? "program" : "bare loop");
                  ok = false;
               }
               Rate &sum = side == 0 ? a : b;
               sum.copies += r.copies;
               sum.seconds += r.seconds;
               printf("%-14s round %d %-9s %8.0f copies/s\n", p.name, round + 1,
                      side == 0 ? "program" : "bare", r.per_second());
               fflush(stdout);
            }
         }
         char line[160];
         snprintf(line, sizeof line, "%-44s %8.3f   %-8s (%s-bit: %.0f vs %.0f passes/s)", p.name,
                  b.per_second() > 0 ? a.per_second() / b.per_second() : 0.0, p.goal, p.depth,
                  a.per_second(), b.per_second());
         table.push_back(line);
      }
      printf("== ratios: pass rate (%d rounds of %d ms, A B alternated)\n", rounds, window_ms);
      for (const std::string &l : table)
         printf("%s\n", l.c_str());
      return ok ? 0 : 1;
   } catch (const std::exception &e) {
      fprintf(stderr, "bench_pass_rate: %s\n", e.what());
      return 1;
   }
}
