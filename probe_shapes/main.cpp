/*
 *    probe_shapes: which points the library's own line and circle
 *    rasterisers visit.
 *
 *    Each F1 keystroke runs a random segment, each F2 keystroke a circle of
 *    random radius about the centre of the window, through the library's
 *    point-callback walkers (do_line, do_circle). Every point they deliver is
 *    stored with a random colour, and the first point and every ninth after
 *    it are shown as "x=..., y=..." labels at the points themselves. The shape
 *    itself is never drawn: the labels alone trace it. Holding a key repeats
 *    it, each repeat a new shape.
 *
 *    Keys: F1 new segment, F2 new circle, Escape quit (held down; an Escape
 *    keystroke in the buffer is dropped like every other key).
 */

#include <allegro.h>

#include <cstdlib>
#include <ctime>

#include "capture.h"

int main(int, char *[]) {
   BITMAP *page;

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

   // Cleared by the first picture; nothing reaches the screen before it.
   page = create_bitmap(SCREEN_W, SCREEN_H);
   if (!page) {
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
      allegro_message("Error : \n%s\n", "create_bitmap page");
      allegro_exit();
      return 1;
   }

   while (!key[KEY_ESC]) {
      // One keystroke per pass from the buffer; only F1 and F2 act.
      if (!keypressed())
         continue;
      int scancode = readkey() >> 8;
      if (scancode == KEY_F1) {
         test_grab_ligne(page);
         affiche(page);
      } else if (scancode == KEY_F2) {
         test_grab_cercle(page);
         affiche(page);
      }
   }

   destroy_bitmap(page);
   return 0;
}
END_OF_MAIN()
