// collision_rect on small rectangles: symmetric, and 1 exactly when the two
// painted pixel blocks share a pixel.
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "overlap_box/overlap.h"

// Edges are inclusive, so w = 0 still covers one column: x = 5, w = 0 is pixel 5. Trying every
// pixel of a keeps this independent of the formula under test.
static bool share_a_pixel(const struct rect &a, const struct rect &b) {
   for (int y = a.y; y <= a.y + a.h; y++)
      for (int x = a.x; x <= a.x + a.w; x++)
         if (x >= b.x && x <= b.x + b.w && y >= b.y && y <= b.y + b.h)
            return true;
   return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
   FuzzInput in(data, size);
   // Sizes start at 0, which exercises single-pixel rectangles; small positions make touching and
   // overlapping pairs common.
   struct rect a = {in.range(-20, 20), in.range(-20, 20), in.range(0, 20), in.range(0, 20)};
   struct rect b = {in.range(-20, 20), in.range(-20, 20), in.range(0, 20), in.range(0, 20)};
   const int ab = collision_rect(&a, &b);
   FUZZ_CHECK(ab == 0 || ab == 1);
   FUZZ_CHECK(ab == collision_rect(&b, &a));
   FUZZ_CHECK(ab == (share_a_pixel(a, b) ? 1 : 0));
   return 0;
}
