// contour from the row-scan start on random small pictures: it ends within
// its bound, paints only shape pixels (or outside the bitmap), leaves the
// background as it was, and a second walk takes the same path.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "allegro_env.h"
#include "fuzz_input.h"
#include "pixel_recorder.h"
#include "trace_outline/outline.h"

// The positions a walk paints, in order. The walk is stopped, and the input
// recorded as a finding, when it outlives its bound.
static std::vector<unit::Point> walk(BITMAP *bmp, int x, int y, int color, size_t bound) {
   unit::PixelRecorder rec(bmp);
   rec.limit(bound, 8 * bound + 8);
   try {
      contour(bmp, x, y, 4, color);
   } catch (const unit::CallLimit &) {
      FUZZ_CHECK(!"the walk did not end within its bound");
   }
   return rec.puts();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
   unit::start_headless();
   return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
   FuzzInput in(data, size);
   const int w = in.range(1, 24), h = in.range(1, 24);
   BITMAP *bmp = create_bitmap(w, h);
   clear_bitmap(bmp);
   const int density = in.byte();
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
         if (in.byte() < density)
            putpixel(bmp, x, y, 1 + in.byte() % 255);
   if (in.byte() & 1)
      triangle(bmp, in.range(0, w - 1), in.range(0, h - 1), in.range(0, w - 1), in.range(0, h - 1),
               in.range(0, w - 1), in.range(0, h - 1), 200);

   std::vector<bool> shape(size_t(w * h));
   for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
         shape[size_t(y * w + x)] = !endehors(bmp, x, y);

   // Row scan from the left edge, as the program does.
   int x = 0;
   const int y = h / 2;
   while (endehors(bmp, x, y))
      x++;

   // A walk never enters a position twice from the same neighbour, and it
   // stands only on the bitmap and the ring just outside it.
   const size_t bound = 8 * size_t(w + 2) * size_t(h + 2);
   const auto first = walk(bmp, x, y, 1 + in.byte() % 255, bound);
   for (const auto &[px, py] : first) {
      FUZZ_CHECK(px >= -1 && px <= w && py >= -1 && py <= h);
      if (px >= 0 && px < w && py >= 0 && py < h)
         FUZZ_CHECK(shape[size_t(py * w + px)]);
   }
   for (int yy = 0; yy < h; yy++)
      for (int xx = 0; xx < w; xx++)
         FUZZ_CHECK(shape[size_t(yy * w + xx)] == !endehors(bmp, xx, yy));
   FUZZ_CHECK(walk(bmp, x, y, 1 + in.byte() % 255, bound) == first);
   destroy_bitmap(bmp);
   return 0;
}
