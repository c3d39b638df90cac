// Headless start of the library for unit tests.
#pragma once

#include <allegro.h>

namespace unit {

// Starts the library once without a display, selects 8-bit colour and the
// default palette (so makecol answers from real colours), and returns true
// when it worked. Safe to call from every test.
bool start_headless();

// An 8-bit memory bitmap cleared to 0, destroyed with the holder.
class MemoryBitmap {
 public:
   MemoryBitmap(int w, int h, int depth = 8);
   ~MemoryBitmap();
   MemoryBitmap(const MemoryBitmap &) = delete;
   MemoryBitmap &operator=(const MemoryBitmap &) = delete;
   BITMAP *get() const {
      return bmp_;
   }
   operator BITMAP *() const {
      return bmp_;
   }

 private:
   BITMAP *bmp_;
};

} // namespace unit
