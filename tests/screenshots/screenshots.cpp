// Makes the README's pictures: runs each program in a private Xvfb with a
// fixed clock (so the seeded programs draw known shapes), puts it through a
// short scripted use with real key and pointer events, and saves its window
// as OUTDIR/<program>.png.
//
//   screenshots OUTDIR [PROGRAM...]      (no PROGRAM: every one that is built)
//
// Ends with status 1 when a program could not be brought to its picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"
#include "png.h"

namespace {

using e2e::App;
using e2e::Image;
using e2e::Ms;

constexpr long long kClock = 1700000000;

void require(bool ok, const std::string &what) {
   if (!ok)
      throw std::runtime_error(what);
}

int red(uint32_t p) {
   return int(p >> 16 & 0xFF);
}
int green(uint32_t p) {
   return int(p >> 8 & 0xFF);
}
int blue(uint32_t p) {
   return int(p & 0xFF);
}
bool is_red(uint32_t p) {
   return red(p) > 160 && green(p) < 64 && blue(p) < 64;
}
bool is_green(uint32_t p) {
   return green(p) > 160 && red(p) < 64 && blue(p) < 64;
}

// Holds key until the picture changes, then lets it go: for keys whose
// effect shows while they are down.
void press(App &app, KeySym key) {
   app.grab_stable();
   require(app.hold_until_change(key), "no change while a key is held");
}

// A press and a release at once, for a key that acts once it is let go, or
// to have a held key act on as few passes as can be. The program may miss a
// press that short, so it is pressed again until the picture changes.
void press_release(App &app, KeySym key) {
   const Image before = app.grab_stable();
   for (int attempt = 0; attempt < 50; attempt++) {
      app.key_down(key);
      app.key_up(key);
      if (e2e::wait_for([&] { return app.grab() != before; }, Ms(300)))
         return;
   }
   throw std::runtime_error("no change after a key is let go");
}

// pick_triangle: a triangle with the pointer resting inside it, so that it
// is drawn in its hover colour. Triangles whose corners run clockwise never
// react, and small ones make a poor picture: those are replaced.
Image pick_triangle(App &app) {
   for (int attempt = 0; attempt < 20; attempt++) {
      app.move(2, 2);
      require(app.hold_until(XK_Return, [&] { return app.grab().count_non_black() > 0; }),
              "no triangle while Enter is held");
      const Image shape = app.grab_stable();
      // The centroid of a convex shape's pixels lies inside it.
      long long sx = 0, sy = 0, n = 0;
      for (int y = 0; y < shape.h; y++)
         for (int x = 0; x < shape.w; x++)
            if (shape.at(x, y) != 0) {
               sx += x;
               sy += y;
               n++;
            }
      if (n < 40000)
         continue;
      const int cx = int(sx / n), cy = int(sy / n);
      app.move(cx, cy);
      const uint32_t before = shape.at(cx, cy);
      if (e2e::wait_for([&] { return app.pixel(cx, cy) != before; }, Ms(1500)))
         return app.grab();
   }
   throw std::runtime_error("no reacting triangle");
}

// overlap_box: the square over the rectangle's top-left corner, green.
Image overlap_box(App &app) {
   const Image start = app.grab_stable();
   int left = start.w, top = start.h;
   for (int y = 0; y < start.h; y++)
      for (int x = 0; x < start.w; x++)
         if (is_red(start.at(x, y))) {
            left = std::min(left, x);
            top = std::min(top, y);
         }
   require(left < start.w, "no rectangle");
   app.move(left - 20, top - 20);
   require(e2e::wait_for([&] { return is_green(app.pixel(left - 20, top - 20)); }),
           "the square does not turn green over the rectangle");
   return app.grab_stable();
}

// pick_pixel: the triangles drawn while Enter was held briefly, and the disc,
// green, over one of them.
Image pick_pixel(App &app) {
   app.move(2, 2);
   press(app, XK_Return);
   const Image layer = app.grab_stable();
   // A point well inside a triangle, away from the disc in the corner.
   auto inside = [&](int x, int y) {
      const uint32_t c = layer.at(x, y);
      if (c == 0)
         return false;
      for (int d = -12; d <= 12; d += 4)
         if (layer.at(x + d, y) != c || layer.at(x, y + d) != c)
            return false;
      return true;
   };
   for (int y = 300; y < 580; y += 7)
      for (int x = 100; x < 700; x += 7)
         if (inside(x, y)) {
            app.move(x, y);
            require(e2e::wait_for([&] { return is_green(app.pixel(x, y)); }),
                    "the disc does not turn green over a triangle");
            return app.grab_stable();
         }
   throw std::runtime_error("no triangle big enough for the disc");
}

// raster_shapes: a few segments (F1), then a few circles (F2). The loop
// draws one shape on every pass, so a key held until the picture changes
// would pile up hundreds: short presses keep the picture readable, and a
// picture that still came out crowded is cleared (Enter) and made again.
Image raster_shapes(App &app) {
   Image picture;
   for (int attempt = 0; attempt < 10; attempt++) {
      require(app.hold_until(XK_Return, [&] { return app.grab().count_non_black() == 0; }),
              "Enter does not clear the window");
      for (int i = 0; i < 4; i++)
         press_release(app, XK_F1);
      for (int i = 0; i < 3; i++)
         press_release(app, XK_F2);
      picture = app.grab_stable();
      if (picture.count_non_black() < 8000)
         break;
   }
   return picture;
}

// probe_shapes: the labels of one captured circle (one F2 keystroke).
Image probe_shapes(App &app) {
   press(app, XK_F2);
   return app.grab_stable();
}

// trace_outline: three triangles (F1 pressed three times), then the outline
// of the first one met along the middle row, traced while F2 is held.
Image trace_outline(App &app) {
   for (int i = 0; i < 3; i++)
      press_release(app, XK_F1);
   require(app.hold_until(XK_F2,
                          [&] {
                             const Image now = app.grab();
                             for (uint32_t p : now.px)
                                if (red(p) > 160 && blue(p) < 64)
                                   return true;
                             return false;
                          }),
           "no outline while F2 is held");
   return app.grab_stable();
}

struct Program {
   const char *name;
   std::string path;
   long long clock; // what time() returns: the seed of srand(time(NULL))
   Image (*script)(App &);
};

// Every program that is built, with its clock and script.
const std::vector<Program> &programs() {
   static const std::vector<Program> all = [] {
      const Program every[] = {
          {"pick_triangle", "", kClock, pick_triangle},
          {"overlap_box", "", kClock, overlap_box},
          {"pick_pixel", "", kClock, pick_pixel},
          {"raster_shapes", "", kClock, raster_shapes},
          {"probe_shapes", "", kClock + 2, probe_shapes},
          {"trace_outline", "", kClock, trace_outline},
      };
      std::vector<Program> built;
      for (Program p : every) {
         p.path = e2e::program_path(DEMO_BUILT_PROGRAMS, p.name);
         if (!p.path.empty())
            built.push_back(p);
      }
      return built;
   }();
   return all;
}

// Runs one program through its script and saves the picture.
void shoot(const Program &p, const std::string &outdir) {
   e2e::XServer x;
   e2e::Options opt;
   opt.fixed_time = p.clock;
   App app(x, p.path, opt);
   require(app.wait_window(), "no window");
   const Image picture = p.script(app);
   require(app.quit() == 0, "Escape does not end it with status 0");
   const std::string file = outdir + "/" + p.name + ".png";
   require(shots::write_png(file, picture), "cannot write " + file);
   std::printf("%s\n", file.c_str());
}

} // namespace

int main(int argc, char **argv) {
   if (argc < 2) {
      std::fprintf(stderr, "usage: %s OUTDIR [PROGRAM...]\n", argv[0]);
      return 2;
   }
   const std::string outdir = argv[1];
   const std::vector<std::string> wanted(argv + 2, argv + argc);
   int failures = 0;
   for (const std::string &w : wanted) {
      bool known = false;
      for (const Program &p : programs())
         known = known || w == p.name;
      if (!known) {
         std::fprintf(stderr, "%s: not built\n", w.c_str());
         failures++;
      }
   }
   for (const Program &p : programs()) {
      bool chosen = wanted.empty();
      for (const std::string &w : wanted)
         chosen = chosen || w == p.name;
      if (!chosen)
         continue;
      try {
         shoot(p, outdir);
      } catch (const std::exception &e) {
         std::fprintf(stderr, "%s: %s\n", p.name, e.what());
         failures++;
      }
   }
   return failures ? 1 : 0;
}
