/*
 *    raster_shapes: the program's own integer line and circle rasterisers.
 *
 *    While F1 is held, every pass draws a random segment with droite; while
 *    F2 is held, every pass draws a random circle outline with cercle. The
 *    shapes go straight onto the screen and pile up; circles that run past
 *    the window's edge show only their part inside it. While Enter is held
 *    the screen is cleared at the end of every pass.
 *
 *    Keys: F1 segments, F2 circles, Enter clear, Escape quit.
 */

#include <allegro.h>

#include <cstdlib>
#include <ctime>

#include "raster.h"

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
      // F1: a segment between two random points, red 255.
      if (key[KEY_F1]) {
         int x1 = rand() % SCREEN_W;
         int y1 = rand() % SCREEN_H;
         int x2 = rand() % SCREEN_W;
         int y2 = rand() % SCREEN_H;
         int blue = rand() % 255;
         int green = rand() % 64;
         int couleur = makecol(255, green, blue);
         droite(screen, x1, y1, x2, y2, couleur);
      }

      // F2: a circle of random centre and radius 0 to 199, blue 255.
      if (key[KEY_F2]) {
         int xc = rand() % SCREEN_W;
         int yc = rand() % SCREEN_H;
         int r = rand() % 200;
         int green = rand() % 255;
         int red = rand() % 64;
         int couleur = makecol(red, green, 255);
         cercle(screen, xc, yc, r, couleur);
      }

      // Enter: clear the screen, erasing whatever this pass drew.
      if (key[KEY_ENTER])
         clear_bitmap(screen);
   }

   return 0;
}
END_OF_MAIN()
