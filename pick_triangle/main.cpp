/*
 *    pick_triangle: point-in-triangle test under the mouse.
 *
 *    While Enter is held, every pass draws a new random filled triangle.
 *    While the mouse pointer lies inside the triangle (on the left of, or
 *    on, each of its three directed edges, as in_triangle decides), the
 *    triangle is redrawn in a new random colour on every pass, so it
 *    flickers under the pointer and keeps its last colour when the pointer
 *    leaves. Triangles whose corners run clockwise never react.
 *
 *    Keys: Enter new triangle, Escape quit.
 */

#include <allegro.h>

#include <cstdlib>
#include <ctime>

#include "triangle.h"

int main(int, char *[]) {
   BITMAP *page;
   int x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
   bool have_triangle = false;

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

   page = create_bitmap(SCREEN_W, SCREEN_H);
   if (!page) {
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
      allegro_message("Error : \n%s\n", "create_bitmap page");
      allegro_exit();
      return 1;
   }
   clear_bitmap(page);
   show_mouse(screen);

   while (!key[KEY_ESC]) {
      // Enter: a new random triangle, corner 1 lower left, corner 2 lower
      // right, corner 3 in the upper half. The remainder comes before the
      // halving.
      if (key[KEY_ENTER]) {
         clear_bitmap(page);
         x1 = (rand() % SCREEN_W) / 2;
         y1 = SCREEN_H / 2 + (rand() % SCREEN_H) / 2;
         x2 = SCREEN_W / 2 + (rand() % SCREEN_W) / 2;
         y2 = SCREEN_H / 2 + (rand() % SCREEN_H) / 2;
         x3 = rand() % SCREEN_W;
         y3 = (rand() % SCREEN_H) / 2;
         int green = rand() % 255;
         int red = rand() % 255;
         triangle(page, x1, y1, x2, y2, x3, y3, makecol(red, green, 128));
         have_triangle = true;
      }

      // Hover: redraw in a fresh colour while the pointer is inside.
      if (have_triangle) {
         int my = mouse_y;
         int mx = mouse_x;
         if (in_triangle(mx, my, x1, y1, x2, y2, x3, y3)) {
            clear_bitmap(page);
            int green = rand() % 255;
            int red = rand() % 255;
            triangle(page, x1, y1, x2, y2, x3, y3, makecol(red, green, 0));
         }
      }

      blit(page, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
   }

   destroy_bitmap(page);
   return 0;
}
END_OF_MAIN()
