/*
 * Each capture empties the shared store REC, then has a library walker refill it through
 * grab_point; affiche afterwards only reads it to place the labels.
 */
#include "capture.h"

#include <cstdlib>
#include <cstring>

POINT_STORE REC;

static_assert(sizeof(POINT_STORE) == 4 + REC_CAPACITY * 12, "the store is reset byte by byte");

// Count and every entry alike, so nothing of an earlier, longer shape stays.
static void reset_store() {
   memset(&REC, 0, sizeof(REC));
}

void grab_point(BITMAP * /* bmp */, int x, int y, int /* d */) {
   int i = REC.nb;
   if (i >= REC_CAPACITY)
      return;
   REC.pts[i].x = x;
   REC.pts[i].y = y;
   // Separate statements fix the order of the draws; as arguments of makecol their order would be
   // unspecified.
   int blue = rand() % 64;
   int green = rand() % 128;
   int red = rand() % 255;
   REC.pts[i].couleur = makecol(red, green, blue);
   REC.nb++;
}

void test_grab_ligne(BITMAP *bmp) {
   // The ends are drawn before the reset.
   int x1 = rand() % bmp->w;
   int y1 = rand() % bmp->h;
   int x2 = rand() % bmp->w;
   int y2 = rand() % bmp->h;
   reset_store();
   do_line(bmp, x1, y1, x2, y2, 0, grab_point);
}

void test_grab_cercle(BITMAP *bmp) {
   reset_store();
   // A height of 600 gives radii 1 to 299, so the circle spans at most rows 1 to 599. Needs a
   // height of at least 4.
   int r = rand() % (bmp->h / 2 - 1) + 1;
   do_circle(bmp, bmp->w / 2, bmp->h / 2, r, 0, grab_point);
}

void affiche(BITMAP *bmp) {
   clear_bitmap(bmp);
   for (int i = 0; i < REC.nb; i += 9) {
      const POINT_REC &p = REC.pts[i];
      // Background -1 draws the text transparent, so overlapping labels do not blank each other.
      textprintf_ex(bmp, font, p.x, p.y, p.couleur, -1, "x=%d, y=%d", p.x, p.y);
   }
   blit(bmp, screen, 0, 0, 0, 0, bmp->w, bmp->h);
}
