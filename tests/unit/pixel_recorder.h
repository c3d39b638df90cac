// Records every putpixel and getpixel call made on one bitmap, off-bitmap
// points included, in order. The bitmap is pointed at a copy of its vtable
// whose putpixel and getpixel entries record the call and then forward it to
// the original entry, so drawing still happens as usual.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace unit {

struct Point {
   int x, y;
   bool operator==(const Point &o) const {
      return x == o.x && y == o.y;
   }
   bool operator<(const Point &o) const {
      return y != o.y ? y < o.y : x < o.x;
   }
};
std::ostream &operator<<(std::ostream &os, const Point &p);

struct PixelCall {
   enum Kind { Put, Get } kind;
   int x, y;
   int color; // colour painted (Put) or value read (Get)
};

// Thrown by a recorded call past the limits set with PixelRecorder::limit.
struct CallLimit : std::runtime_error {
   CallLimit() : std::runtime_error("more pixel calls than the limit") {}
};

class PixelRecorder {
 public:
   explicit PixelRecorder(BITMAP *bmp);
   ~PixelRecorder();
   PixelRecorder(const PixelRecorder &) = delete;
   PixelRecorder &operator=(const PixelRecorder &) = delete;

   const std::vector<PixelCall> &calls() const {
      return calls_;
   }
   std::vector<Point> puts() const; // positions of the putpixel calls
   std::vector<Point> gets() const; // positions of the getpixel calls
   std::vector<int> put_colors() const;
   size_t put_count() const;
   size_t get_count() const;
   void clear() {
      calls_.clear();
      puts_ = gets_ = 0;
   }
   // From now on a putpixel call past the first `puts`, or a getpixel call
   // past the first `gets` (counted since construction or clear()), is not
   // made and throws CallLimit: a routine that would run away, or run for
   // billions of pixels, is stopped and its first calls can be checked.
   void limit(size_t puts, size_t gets = std::numeric_limits<size_t>::max()) {
      max_puts_ = puts;
      max_gets_ = gets;
   }

 private:
   static void record_put(BITMAP *bmp, int x, int y, int color);
   static int record_get(BITMAP *bmp, int x, int y);
   static PixelRecorder *find(BITMAP *bmp);

   BITMAP *bmp_;
   GFX_VTABLE *original_;
   GFX_VTABLE copy_;
   std::vector<PixelCall> calls_;
   size_t puts_ = 0, gets_ = 0;
   size_t max_puts_ = std::numeric_limits<size_t>::max();
   size_t max_gets_ = std::numeric_limits<size_t>::max();
};

} // namespace unit
