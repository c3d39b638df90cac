// in_triangle within window coordinates: agrees with a 64-bit statement of
// the rule and does not depend on which corner the triangle starts from.
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "pick_triangle/triangle.h"

static int left_or_on(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
   return (bx - ax) * (py - ay) - (px - ax) * (by - ay) <= 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
   FuzzInput in(data, size);
   int v[8];
   for (int i = 0; i < 8; i++)
      v[i] = in.range(0, i % 2 ? 599 : 799);
   const int px = v[0], py = v[1], x1 = v[2], y1 = v[3], x2 = v[4], y2 = v[5], x3 = v[6], y3 = v[7];
   const int r = in_triangle(px, py, x1, y1, x2, y2, x3, y3);
   FUZZ_CHECK(r == 0 || r == 1);
   const int expected = left_or_on(px, py, x1, y1, x2, y2) && left_or_on(px, py, x2, y2, x3, y3) &&
                        left_or_on(px, py, x3, y3, x1, y1);
   FUZZ_CHECK(r == expected);
   FUZZ_CHECK(r == in_triangle(px, py, x2, y2, x3, y3, x1, y1));
   FUZZ_CHECK(r == in_triangle(px, py, x3, y3, x1, y1, x2, y2));
   // Corners always pass on a counter-clockwise or flat triangle.
   if (in_triangle(x1, y1, x1, y1, x2, y2, x3, y3) == 0)
      FUZZ_CHECK(!left_or_on(x3, y3, x1, y1, x2, y2));
   return 0;
}
