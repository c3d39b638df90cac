#include "outline.h"

int CFOND = 0;

int endehors(BITMAP *bmp, int x, int y) {
   return getpixel(bmp, x, y) == CFOND ? 1 : 0;
}

void contour(BITMAP *bmp, int x, int y, int dir, int couleur) {
   // Offsets of the eight neighbours, by direction index.
   static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
   static const int dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
   int voisin_x[8], voisin_y[8];
   const int start_x = x, start_y = y;

   for (;;) {
      putpixel(bmp, x, y, couleur);
      for (int i = 0; i < 8; i++) {
         voisin_x[i] = x + dx[i];
         voisin_y[i] = y + dy[i];
      }

      // Sweep counter-clockwise from the neighbour after the one we came
      // from, so the walk turns as far right as it can. The pixel we came
      // from is shape, so the sweep finds one by its eighth try; only a lone
      // start pixel has none, and then there is nowhere to go.
      int k = (dir + 1) % 8;
      int tries = 1;
      while (endehors(bmp, voisin_x[k], voisin_y[k])) {
         if (tries == 8)
            return;
         k = (k + 1) % 8;
         tries++;
      }

      x = voisin_x[k];
      y = voisin_y[k];
      dir = (k + 4) % 8; // the neighbour of the new pixel that we just left
      if (x == start_x && y == start_y)
         return;
   }
}
