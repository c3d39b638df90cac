/* Loaded with LD_PRELOAD into a program: counts the program's own blit calls
 * whose destination is the screen, in a shared 64-bit counter at the start
 * of the file named by BENCH_BLIT_COUNTER (created by the reader). Calls made
 * from inside the library are not counted. Without the variable it only
 * forwards.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

typedef void (*blit_fn)(void *, void *, int, int, int, int, int, int);

static blit_fn real_blit;
static void **screen_var;
static volatile uint64_t *counter;

static void setup(void) {
   real_blit = (blit_fn)dlsym(RTLD_NEXT, "blit");
   screen_var = (void **)dlsym(RTLD_DEFAULT, "screen");
   if (!real_blit || !screen_var) {
      fprintf(stderr, "bench_count_blit: blit or screen not found\n");
      abort();
   }
   const char *path = getenv("BENCH_BLIT_COUNTER");
   if (!path)
      return;
   int fd = open(path, O_RDWR);
   if (fd < 0) {
      perror("bench_count_blit: open");
      abort();
   }
   void *p = mmap(NULL, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
   close(fd);
   if (p == MAP_FAILED) {
      perror("bench_count_blit: mmap");
      abort();
   }
   counter = (volatile uint64_t *)p;
}

static int from_library(void *caller) {
   Dl_info info;
   return dladdr(caller, &info) && info.dli_fname && strstr(info.dli_fname, "liballeg");
}

void blit(void *source, void *dest, int source_x, int source_y, int dest_x, int dest_y, int width,
          int height) {
   if (!real_blit)
      setup();
   real_blit(source, dest, source_x, source_y, dest_x, dest_y, width, height);
   if (counter && dest == *screen_var && !from_library(__builtin_return_address(0)))
      __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
}
