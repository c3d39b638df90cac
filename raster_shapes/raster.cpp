#include "raster.h"

#include <climits>
#include <cstdint>

// Differences, extents, the accumulator and the step counters are 64-bit, so
// endpoints anywhere in the int range follow the same rule without overflow.
// Every pixel lies between the two endpoints, so the current pixel itself
// always fits in an int.
void droite(BITMAP *bmp, int x1, int y1, int x2, int y2, int couleur) {
   const int64_t dx = int64_t(x2) - x1;
   const int64_t dy = int64_t(y2) - y1;
   const int64_t adx = dx < 0 ? -dx : dx;
   const int64_t ady = dy < 0 ? -dy : dy;
   const int sx = dx > 0 ? 1 : -1;
   const int sy = dy > 0 ? 1 : -1;
   int64_t e = 0;

   putpixel(bmp, x1, y1, couleur);

   if (dx == 0) {
      // Vertical, or a single point.
      for (int64_t i = 0; i < ady; i++) {
         y1 += sy;
         putpixel(bmp, x1, y1, couleur);
      }
   } else if (dy == 0) {
      // Horizontal.
      for (int64_t i = 0; i < adx; i++) {
         x1 += sx;
         putpixel(bmp, x1, y1, couleur);
      }
   } else if (adx == ady) {
      // Exact diagonal.
      for (int64_t i = 0; i < adx; i++) {
         x1 += sx;
         y1 += sy;
         putpixel(bmp, x1, y1, couleur);
      }
   } else if (adx > ady) {
      // x-major: the accumulator starts at 0, so y moves only once e has
      // reached the whole x extent.
      for (int64_t i = 0; i < adx; i++) {
         x1 += sx;
         e += ady;
         if (e >= adx) {
            e -= adx;
            y1 += sy;
         }
         putpixel(bmp, x1, y1, couleur);
      }
   } else {
      // y-major.
      for (int64_t i = 0; i < ady; i++) {
         y1 += sy;
         e += adx;
         if (e >= ady) {
            e -= ady;
            x1 += sx;
         }
         putpixel(bmp, x1, y1, couleur);
      }
   }
}

// A circle point beyond the int range lies off every bitmap, so it is
// skipped rather than handed to putpixel.
static void plot(BITMAP *bmp, int64_t x, int64_t y, int couleur) {
   if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX)
      return;
   putpixel(bmp, int(x), int(y), couleur);
}

static int64_t magnitude(int64_t v) {
   return v < 0 ? -v : v;
}

// The walk and the residuals are 64-bit: yc + r, the doubled centre and the
// residuals (at most 4r + 2) then never overflow, whatever the arguments.
void cercle(BITMAP *bmp, int xc, int yc, int r, int couleur) {
   int64_t x = xc;
   int64_t y = int64_t(yc) + r;
   // Residual (x - xc)^2 + (y - yc)^2 - r^2 of the current point, kept by
   // additions.
   int64_t e = 0;

   while (y >= yc) {
      plot(bmp, x, y, couleur);
      plot(bmp, 2 * int64_t(xc) - x, y, couleur);
      plot(bmp, 2 * int64_t(xc) - x, 2 * int64_t(yc) - y, couleur);
      plot(bmp, x, 2 * int64_t(yc) - y, couleur);

      // Residuals of the point to the right and of the point above.
      const int64_t e1 = e + 2 * (x - xc) + 1;
      const int64_t e2 = e - 2 * (y - yc) + 1;
      if (magnitude(e1) < magnitude(e2)) {
         x++;
         e = e1;
      } else {
         // A tie steps up.
         y--;
         e = e2;
      }
   }
}
