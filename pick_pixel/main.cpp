/*
 *    pick_pixel: hit testing by colour, in 16-bit colour.
 *
 *    While Enter is held, every pass adds a random filled triangle to the
 *    background layer; Space wipes the layer. The program never looks at the
 *    triangles' geometry: it reads back the layer's pixel under the mouse
 *    pointer and draws a small disc there, red where that pixel is black
 *    and green where a triangle covers it. The generator is not seeded, so
 *    every run draws the same triangles.
 *
 *    Keys: Enter add a triangle, Space clear, Escape quit.
 */

#include <allegro.h>

#include <cstdlib>

int main(int, char *[]) {
   BITMAP *page, *fond;
   int noir, rouge, vert;

   // Without a system driver the library cannot run at all. Its error text
   // is shown as a value, never as a format, so it appears as it stands.
   if (allegro_init() != 0) {
      allegro_message("%s", allegro_error[0] ? allegro_error : "allegro_init");
      exit(1);
   }
   install_keyboard();
   install_mouse();
   set_color_depth(16);

   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0) {
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
      allegro_message("%s", allegro_error);
      allegro_exit();
      exit(1);
   }

   page = create_bitmap(SCREEN_W, SCREEN_H);
   if (!page) {
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
      allegro_message("create page");
      allegro_exit();
      exit(1);
   }
   fond = create_bitmap(SCREEN_W, SCREEN_H);
   if (!fond) {
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
      allegro_message("create fond");
      allegro_exit();
      exit(1);
   }
   // page needs no clearing: every pass overwrites it whole with fond.
   clear_bitmap(fond);

   noir = makecol(0, 0, 0);
   rouge = makecol(255, 0, 0);
   vert = makecol(0, 255, 0);

   while (!key[KEY_ESC]) {
      // Enter: one more triangle on the layer, corner 1 lower left, corner 2
      // lower right, corner 3 in the upper half. The remainder comes before
      // the halving. Blue 128 keeps every triangle colour away from black.
      if (key[KEY_ENTER]) {
         int x1 = (rand() % SCREEN_W) / 2;
         int y1 = (rand() % SCREEN_H) / 2 + SCREEN_H / 2;
         int x2 = (rand() % SCREEN_W) / 2 + SCREEN_W / 2;
         int y2 = (rand() % SCREEN_H) / 2 + SCREEN_H / 2;
         int x3 = rand() % SCREEN_W;
         int y3 = (rand() % SCREEN_H) / 2;
         int green = rand() % 255;
         int red = rand() % 255;
         int couleur = makecol(red, green, 128);
         triangle(fond, x1, y1, x2, y2, x3, y3, couleur);
      }

      // Space: wipe the layer.
      if (key[KEY_SPACE])
         clear_bitmap(fond);

      // Compose the layer, probe it under the pointer, mark the pointer.
      blit(fond, page, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
      if (getpixel(page, mouse_x, mouse_y) == noir)
         circlefill(page, mouse_x, mouse_y, 5, rouge);
      else
         circlefill(page, mouse_x, mouse_y, 5, vert);

      blit(page, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
   }

   destroy_bitmap(page);
   destroy_bitmap(fond);
   exit(0);
}
END_OF_MAIN()
