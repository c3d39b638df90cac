// droite anywhere in the int range: no undefined behaviour, 1 + major calls,
// start first, end last, and pixel k exactly k along the major axis and
// floor(k * minor / major) along the minor one.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "allegro_env.h"
#include "fuzz_input.h"
#include "pixel_recorder.h"
#include "raster_shapes/raster.h"

static BITMAP *bmp;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
   unit::start_headless();
   bmp = create_bitmap(64, 64);
   clear_bitmap(bmp);
   return 0;
}

// a + d, kept within the int range.
static int offset(int a, int d) {
   return int(std::clamp<int64_t>(int64_t(a) + d, INT_MIN, INT_MAX));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
   FuzzInput in(data, size);
   // Endpoints anywhere, segments up to 4096 pixels long (a longer one only
   // costs time: the arithmetic is the same).
   const int x1 = in.byte() & 1 ? in.i32() : in.range(-100, 164);
   const int y1 = in.byte() & 1 ? in.i32() : in.range(-100, 164);
   const int x2 = offset(x1, in.range(-4096, 4096));
   const int y2 = offset(y1, in.range(-4096, 4096));

   unit::PixelRecorder rec(bmp);
   droite(bmp, x1, y1, x2, y2, 7);
   const std::vector<unit::Point> pts = rec.puts();

   const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
   const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
   const int64_t major = std::max(adx, ady), minor = std::min(adx, ady);
   FUZZ_CHECK(int64_t(pts.size()) == major + 1);
   FUZZ_CHECK(pts.front().x == x1 && pts.front().y == y1);
   FUZZ_CHECK(pts.back().x == x2 && pts.back().y == y2);
   const int64_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
   for (int64_t k = 0; k <= major; k++) {
      const int64_t along = k, across = major ? k * minor / major : 0;
      const int64_t ex = x1 + (adx >= ady ? along : across) * sx;
      const int64_t ey = y1 + (adx >= ady ? across : along) * sy;
      FUZZ_CHECK(pts[size_t(k)].x == ex && pts[size_t(k)].y == ey);
   }
   return 0;
}
