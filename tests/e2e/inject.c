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
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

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

int set_gfx_mode(int card, int w, int h, int v_w, int v_h) {
   const char *text = getenv("E2E_FAIL_GFX_MODE");
   if (text && card != GFX_TEXT_CARD) {
      char *err = (char *)dlsym(RTLD_DEFAULT, "allegro_error");
      if (err)
         snprintf(err, ERROR_SIZE, "%s", text);
      return -1;
   }
   return ((int (*)(int, int, int, int, int))next("set_gfx_mode"))(card, w, h, v_w, v_h);
}

static int from_library(void *caller) {
   Dl_info info;
   return dladdr(caller, &info) && info.dli_fname && strstr(info.dli_fname, "liballeg");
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
