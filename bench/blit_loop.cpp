// The floor under a program's pass: the same frame as the programs (library,
// keyboard, mouse, an 800 x 600 window), then nothing but copies of a cleared
// page to the screen until Escape.
//
//   bench_blit_loop <colour depth> [mouse] [layer]
//
// With "mouse" the pointer is shown on the screen, as pick_triangle does.
// With "layer" every pass first copies a second bitmap onto page, as
// pick_pixel composes its layer.

#include <allegro.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[]) {
   const int depth = argc > 1 ? atoi(argv[1]) : 8;
   bool mouse = false, layer = false;
   for (int i = 2; i < argc; i++) {
      mouse = mouse || strcmp(argv[i], "mouse") == 0;
      layer = layer || strcmp(argv[i], "layer") == 0;
   }

   if (allegro_init() != 0)
      return 1;
   install_keyboard();
   install_mouse();
   set_color_depth(depth);
   if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0)
      return 1;
   BITMAP *page = create_bitmap(SCREEN_W, SCREEN_H);
   BITMAP *fond = create_bitmap(SCREEN_W, SCREEN_H);
   if (!page || !fond)
      return 1;
   clear_bitmap(page);
   clear_bitmap(fond);
   if (mouse)
      show_mouse(screen);

   while (!key[KEY_ESC]) {
      if (layer)
         blit(fond, page, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
      blit(page, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
   }

   destroy_bitmap(fond);
   destroy_bitmap(page);
   return 0;
}
END_OF_MAIN()
