/*
 * Starts Allegro without a display, at most once per process, and provides cleared memory bitmaps
 * that trigger that start themselves.
 */
#include "allegro_env.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace unit {

bool start_headless() {
   // The static keeps the first result, so a failed start is not tried again.
   static const bool started = [] {
      if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
         return false;
      set_color_depth(8);
      select_palette(default_palette);
      return true;
   }();
   return started;
}

MemoryBitmap::MemoryBitmap(int w, int h, int depth) {
   if (!start_headless())
      throw std::runtime_error("install_allegro(SYSTEM_NONE) failed");
   bmp_ = create_bitmap_ex(depth, w, h);
   if (!bmp_)
      throw std::runtime_error("create_bitmap_ex failed");
   clear_bitmap(bmp_);
}

MemoryBitmap::~MemoryBitmap() {
   destroy_bitmap(bmp_);
}

} // namespace unit
