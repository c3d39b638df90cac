/*
 *    overlap_box: overlap test of two axis-aligned rectangles.
 *
 *    A red rectangle of random size (101 to 300 pixels each way) sits in
 *    the middle of the window. A 41 x 41 square has its top-left corner
 *    at the mouse position; it is green while collision_rect finds that
 *    the two share at least one pixel (touching counts) and blue
 *    otherwise. The picture is drawn once at the start and again whenever
 *    the mouse moves.
 *
 *    Keys: Escape quit.
 */

#include <allegro.h>

#include <cstdlib>
#include <ctime>

#include "overlap.h"

int main(int, char *[]) {
   BITMAP *page;
   struct rect rectangle;
   struct rect square;
   bool drawn = false;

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

   // The rectangle: random size, width first, centred (halves rounded down).
   rectangle.w = rand() % 200 + 100;
   rectangle.h = rand() % 200 + 100;
   rectangle.x = (SCREEN_W - rectangle.w) / 2;
   rectangle.y = (SCREEN_H - rectangle.h) / 2;

   // The square: its corner is set from the mouse at every redraw.
   square.x = 0;
   square.y = 0;
   square.w = 40;
   square.h = 40;

   while (!key[KEY_ESC]) {
      // Redraw on the first pass, then only when the mouse has moved. The
      // redraw clears page first, so its undefined contents are never shown.
      if (drawn && mouse_x == square.x && mouse_y == square.y)
         continue;
      drawn = true;

      square.x = mouse_x;
      square.y = mouse_y;
      clear_bitmap(page);
      int color = collision_rect(&square, &rectangle) ? makecol(0, 255, 0) : makecol(0, 0, 255);
      rectfill(page, rectangle.x, rectangle.y, rectangle.x + rectangle.w, rectangle.y + rectangle.h,
               makecol(255, 0, 0));
      rectfill(page, square.x, square.y, square.x + square.w, square.y + square.h, color);
      blit(page, screen, 0, 0, 0, 0, page->w, page->h);
   }

   destroy_bitmap(page);
   return 0;
}
END_OF_MAIN()
