/*
 * Intercepts a bitmap's pixel calls by swapping its vtable pointer. The replacement entries are
 * static functions that receive only the bitmap, so a registry shared by all recorders leads them
 * back to the right one, which checks its limit, logs the call and forwards it. A recorder must be
 * destroyed before its bitmap, because the destructor writes the old vtable pointer back into it.
 */
#include "pixel_recorder.h"

#include <map>
#include <stdexcept>

namespace unit {

namespace {
std::map<BITMAP *, PixelRecorder *> &registry() {
   static std::map<BITMAP *, PixelRecorder *> r;
   return r;
}
} // namespace

std::ostream &operator<<(std::ostream &os, const Point &p) {
   return os << "(" << p.x << "," << p.y << ")";
}

PixelRecorder::PixelRecorder(BITMAP *bmp) : bmp_(bmp), original_(bmp->vtable), copy_(*bmp->vtable) {
   // A second recorder would take the first one's copy for the original and overwrite its registry
   // entry, so it is refused before the bitmap is touched.
   if (registry().count(bmp))
      throw std::logic_error("bitmap already recorded");
   copy_.putpixel = &PixelRecorder::record_put;
   copy_.getpixel = &PixelRecorder::record_get;
   registry()[bmp] = this;
   bmp->vtable = &copy_;
}

PixelRecorder::~PixelRecorder() {
   bmp_->vtable = original_;
   registry().erase(bmp_);
}

PixelRecorder *PixelRecorder::find(BITMAP *bmp) {
   auto it = registry().find(bmp);
   if (it == registry().end())
      throw std::logic_error("recorded call on an unknown bitmap");
   return it->second;
}

void PixelRecorder::record_put(BITMAP *bmp, int x, int y, int color) {
   PixelRecorder *r = find(bmp);
   // With a limit of 2, the third call finds puts_ at 2 and throws before it is counted, logged or
   // drawn.
   if (r->puts_ == r->max_puts_)
      throw CallLimit();
   r->puts_++;
   r->calls_.push_back({PixelCall::Put, x, y, color});
   r->original_->putpixel(bmp, x, y, color);
}

int PixelRecorder::record_get(BITMAP *bmp, int x, int y) {
   PixelRecorder *r = find(bmp);
   if (r->gets_ == r->max_gets_)
      throw CallLimit();
   r->gets_++;
   // The read comes before the log entry, which holds the value returned.
   int value = r->original_->getpixel(bmp, x, y);
   r->calls_.push_back({PixelCall::Get, x, y, value});
   return value;
}

std::vector<Point> PixelRecorder::puts() const {
   std::vector<Point> out;
   for (const PixelCall &c : calls_)
      if (c.kind == PixelCall::Put)
         out.push_back({c.x, c.y});
   return out;
}

std::vector<Point> PixelRecorder::gets() const {
   std::vector<Point> out;
   for (const PixelCall &c : calls_)
      if (c.kind == PixelCall::Get)
         out.push_back({c.x, c.y});
   return out;
}

std::vector<int> PixelRecorder::put_colors() const {
   std::vector<int> out;
   for (const PixelCall &c : calls_)
      if (c.kind == PixelCall::Put)
         out.push_back(c.color);
   return out;
}

size_t PixelRecorder::put_count() const {
   return puts_;
}

size_t PixelRecorder::get_count() const {
   return gets_;
}

} // namespace unit
