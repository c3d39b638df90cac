// cercle anywhere in the int range: no undefined behaviour; with every point
// inside the int range, 8r + 4 calls on 8r distinct pixels for r >= 2, a
// ring symmetric about both axes, each walked point one step right or up
// from the one before.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
   FuzzInput in(data, size);
   const int xc = in.byte() & 1 ? in.i32() : in.range(-300, 364);
   const int yc = in.byte() & 1 ? in.i32() : in.range(-300, 364);
   const int r = in.range(-3, 1024);

   unit::PixelRecorder rec(bmp);
   cercle(bmp, xc, yc, r, 9);
   const std::vector<unit::Point> pts = rec.puts();

   // Every plotted point lies on the ring: within 2r + 1 of r^2 in squared
   // distance.
   for (const unit::Point &p : pts) {
      const int64_t u = int64_t(p.x) - xc, v = int64_t(p.y) - yc;
      const int64_t e = u * u + v * v - int64_t(r) * r;
      FUZZ_CHECK(e <= 2 * int64_t(r) + 1 && -e <= 2 * int64_t(r) + 1);
   }
   const bool fits = int64_t(xc) - r >= INT_MIN && int64_t(xc) + r <= INT_MAX &&
                     int64_t(yc) - r >= INT_MIN && int64_t(yc) + r <= INT_MAX;
   if (r < 0) {
      FUZZ_CHECK(pts.empty());
      return 0;
   }
   if (!fits) {
      FUZZ_CHECK(pts.size() <= size_t(8 * int64_t(r) + 4));
      return 0;
   }
   if (r < 2) {
      FUZZ_CHECK(pts.size() == (r == 0 ? 4u : 8u));
      return 0;
   }
   FUZZ_CHECK(pts.size() == size_t(8 * r + 4));
   std::set<std::pair<int64_t, int64_t>> ring;
   for (const unit::Point &p : pts)
      ring.insert({int64_t(p.x) - xc, int64_t(p.y) - yc});
   FUZZ_CHECK(ring.size() == size_t(8 * r));
   for (const auto &[u, v] : ring)
      FUZZ_CHECK(ring.count({-u, v}) && ring.count({u, -v}));
   for (size_t i = 4; i < pts.size(); i += 4) {
      const int64_t du = int64_t(pts[i].x) - pts[i - 4].x, dv = int64_t(pts[i].y) - pts[i - 4].y;
      FUZZ_CHECK((du == 1 && dv == 0) || (du == 0 && dv == -1));
   }
   return 0;
}
