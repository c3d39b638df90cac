/*
 *    trace_outline: eight-neighbour outline following on the screen.
 *
 *    Each press of F1 adds a random filled blue triangle, drawn when the key
 *    is released. While F2 is held, every pass scans the middle row from the
 *    left edge for the first pixel that is not background and walks the
 *    outline of the shape found there with contour, painting it in a fresh
 *    red-to-yellow colour, so the outline flickers. Where a shape touches the
 *    window's border the walk goes around outside the window, where nothing
 *    is painted; on a blank screen it only goes around the outside. Drawing
 *    goes straight onto the screen.
 *
 *    Keys: F1 new triangle (on release), F2 trace the outline, Enter clear
 *    the screen, Escape quit.
 */

#include <allegro.h>

#include <cstdlib>
#include <ctime>

#include "outline.h"

int main(int, char *[]) {
   // Without a system driver the library cannot run at all.
   if (allegro_init() != 0) {
      allegro_message("Error : \n%s\n", "allegro_init");
      return 1;
   }
   install_keyboard();
   install_mouse();
   srand(time(NULL));

   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0) {
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
      allegro_message("Error : \n%s\n", "gfx_mode");
      allegro_exit();
      return 1;
   }

   while (!key[KEY_ESC]) {
      // F1: wait for the release, then one triangle, corner 1 lower left,
      // corner 2 lower right, corner 3 in the upper half, so it always
      // covers part of the middle row. The remainder comes before the
      // halving.
      if (key[KEY_F1]) {
         while (key[KEY_F1]) {
         }
         int x1 = (rand() % SCREEN_W) / 2;
         int y1 = SCREEN_H / 2 + (rand() % SCREEN_H) / 2;
         int x2 = SCREEN_W / 2 + (rand() % SCREEN_W) / 2;
         int y2 = SCREEN_H / 2 + (rand() % SCREEN_H) / 2;
         int x3 = rand() % SCREEN_W;
         int y3 = (rand() % SCREEN_H) / 2;
         int blue = rand() % 192 + 64;
         triangle(screen, x1, y1, x2, y2, x3, y3, makecol(0, 0, blue));
      }

      // F2: the first shape pixel of the middle row from the left (or the
      // point just past the right edge), then its outline, entered from
      // the west where the scan came from.
      if (key[KEY_F2]) {
         int y = SCREEN_H / 2;
         int x = 0;
         while (endehors(screen, x, y))
            x++;
         int green = rand() % 256;
         contour(screen, x, y, 4, makecol(255, green, 0));
      }

      if (key[KEY_ENTER])
         clear_bitmap(screen);
   }

   return 0;
}
END_OF_MAIN()
