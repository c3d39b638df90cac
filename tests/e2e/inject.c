/* Loaded with LD_PRELOAD into a program under test; changes nothing unless
 * its environment variables are set:
 *
 *   E2E_FIXED_TIME=<seconds>      time() returns this value, so srand(time(0))
 *                                 gets a seed the test knows.
 *   E2E_FAIL_GFX_MODE=<text>      set_gfx_mode() for any mode but GFX_TEXT
 *                                 fails, leaving <text> in allegro_error.
 *   E2E_FAIL_CREATE_BITMAP=<n>    the program's own n-th create_bitmap() call
 *                                 (counted from 1) returns NULL. Calls made from
 *                                 inside the library are not counted.
 *   E2E_FAIL_INSTALL_MOUSE=1      install_mouse() installs nothing and returns
 *                                 -1, as where no mouse can be found.
 *
 * It records, for a test to read from the running program:
 *
 *   e2e_mode_depth                the colour depth of the screen once a
 *                                 graphics mode (not GFX_TEXT) has been set,
 *                                 0 until then.
 *
 * It also counts, in variables that a test reads from the running program,
 * the program's own calls (those made from inside the library, such as the
 * copies that draw its mouse pointer, are not counted):
 *
 *   e2e_screen_copies             blit() onto screen;
 *   e2e_partial_screen_copies     of those, the ones that are not a whole
 *                                 bitmap from (0, 0) to (0, 0);
 *   e2e_waits                     calls on the main thread that sleep, yield
 *                                 or wait: the library's rest, rest_callback,
 *                                 vsync and yield_timeslice, readkey with an
 *                                 empty keyboard buffer, the C library's
 *                                 sleep, usleep, nanosleep, clock_nanosleep
 *                                 and sched_yield.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define GFX_TEXT_CARD (-1)
#define ERROR_SIZE 256

static void *next(const char *name) {
   void *f = dlsym(RTLD_NEXT, name);
   if (!f) {
      fprintf(stderr, "e2e_inject: %s not found\n", name);
      abort();
   }
   return f;
}

time_t time(time_t *out) {
   const char *fixed = getenv("E2E_FIXED_TIME");
   if (fixed) {
      time_t t = (time_t)strtoll(fixed, NULL, 10);
      if (out)
         *out = t;
      return t;
   }
   return ((time_t(*)(time_t *))next("time"))(out);
}

volatile int e2e_mode_depth;

int set_gfx_mode(int card, int w, int h, int v_w, int v_h) {
   const char *text = getenv("E2E_FAIL_GFX_MODE");
   if (text && card != GFX_TEXT_CARD) {
      char *err = (char *)dlsym(RTLD_DEFAULT, "allegro_error");
      if (err)
         snprintf(err, ERROR_SIZE, "%s", text);
      return -1;
   }
   const int result =
       ((int (*)(int, int, int, int, int))next("set_gfx_mode"))(card, w, h, v_w, v_h);
   if (result == 0 && card != GFX_TEXT_CARD) {
      // RTLD_DEFAULT finds the executable's copy of screen, the one the
      // library uses too.
      void **screen = (void **)dlsym(RTLD_DEFAULT, "screen");
      if (screen && *screen)
         e2e_mode_depth = ((int (*)(void *))next("bitmap_color_depth"))(*screen);
   }
   return result;
}

int install_mouse(void) {
   if (getenv("E2E_FAIL_INSTALL_MOUSE"))
      return -1;
   return ((int (*)(void))next("install_mouse"))();
}

static int from_library(void *caller) {
   Dl_info info;
   return dladdr(caller, &info) && info.dli_fname && strstr(info.dli_fname, "liballeg");
}

// ------------------------------------------------------------ copies

volatile long e2e_screen_copies;
volatile long e2e_partial_screen_copies;

// The first fields of the library's BITMAP.
struct bitmap_size {
   int w, h;
};

typedef void (*blit_fn)(void *, void *, int, int, int, int, int, int);

void blit(struct bitmap_size *source, void *dest, int source_x, int source_y, int dest_x,
          int dest_y, int width, int height) {
   // Called on every pass of some programs: looked up once. RTLD_DEFAULT
   // finds the executable's copy of screen, the one the library uses too.
   static blit_fn real;
   static void **screen;
   if (!real) {
      real = (blit_fn)next("blit");
      screen = (void **)dlsym(RTLD_DEFAULT, "screen");
   }
   if (screen && dest == *screen && !from_library(__builtin_return_address(0))) {
      e2e_screen_copies++;
      if (source_x || source_y || dest_x || dest_y || width != source->w || height != source->h)
         e2e_partial_screen_copies++;
   }
   real(source, dest, source_x, source_y, dest_x, dest_y, width, height);
}

// ------------------------------------------------------------- waits

volatile long e2e_waits;

static void count_wait(void *caller) {
   if (syscall(SYS_gettid) == getpid() && !from_library(caller))
      e2e_waits++;
}

void rest(unsigned int ms) {
   count_wait(__builtin_return_address(0));
   ((void (*)(unsigned int))next("rest"))(ms);
}

void rest_callback(unsigned int ms, void (*callback)(void)) {
   count_wait(__builtin_return_address(0));
   ((void (*)(unsigned int, void (*)(void)))next("rest_callback"))(ms, callback);
}

void vsync(void) {
   count_wait(__builtin_return_address(0));
   ((void (*)(void))next("vsync"))();
}

void yield_timeslice(void) {
   count_wait(__builtin_return_address(0));
   ((void (*)(void))next("yield_timeslice"))();
}

int readkey(void) {
   if (!((int (*)(void))next("keypressed"))())
      count_wait(__builtin_return_address(0));
   return ((int (*)(void))next("readkey"))();
}

unsigned int sleep(unsigned int s) {
   count_wait(__builtin_return_address(0));
   return ((unsigned int (*)(unsigned int))next("sleep"))(s);
}

int usleep(useconds_t us) {
   count_wait(__builtin_return_address(0));
   return ((int (*)(useconds_t))next("usleep"))(us);
}

int nanosleep(const struct timespec *req, struct timespec *rem) {
   count_wait(__builtin_return_address(0));
   return ((int (*)(const struct timespec *, struct timespec *))next("nanosleep"))(req, rem);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec *req, struct timespec *rem) {
   count_wait(__builtin_return_address(0));
   return ((int (*)(clockid_t, int, const struct timespec *, struct timespec *))next(
       "clock_nanosleep"))(clock, flags, req, rem);
}

int sched_yield(void) {
   count_wait(__builtin_return_address(0));
   return ((int (*)(void))next("sched_yield"))();
}

void *create_bitmap(int width, int height) {
   static int own_calls;
   const char *fail = getenv("E2E_FAIL_CREATE_BITMAP");
   if (fail && !from_library(__builtin_return_address(0))) {
      if (++own_calls == atoi(fail))
         return NULL;
   }
   return ((void *(*)(int, int))next("create_bitmap"))(width, height);
}
