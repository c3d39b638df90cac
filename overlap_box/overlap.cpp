#include "overlap.h"

int collision_rect(const struct rect *a, const struct rect *b) {
   // Apart as soon as one block begins past the far edge of the other.
   if (a->x > b->x + b->w)
      return 0;
   if (a->y > b->y + b->h)
      return 0;
   if (b->x > a->x + a->w)
      return 0;
   if (b->y > a->y + a->h)
      return 0;
   return 1;
}
