// The tests' own prediction of a capture: the same random values drawn in
// the same order, the walkers' points collected independently, and the
// labels drawn with the library's textprintf_ex.
#pragma once

#include <allegro.h>

#include <cstdlib>
#include <vector>

namespace ref {

struct Point {
   int x, y, couleur;
   bool operator==(const Point &o) const {
      return x == o.x && y == o.y && couleur == o.couleur;
   }
};

inline std::vector<Point> &walked() {
   static std::vector<Point> points;
   return points;
}

inline void collect(BITMAP *, int x, int y, int) {
   walked().push_back({x, y, 0});
}

// The points the library's walkers visit, in their order, colours unset.
inline std::vector<Point> line_points(int x1, int y1, int x2, int y2) {
   walked().clear();
   do_line(nullptr, x1, y1, x2, y2, 0, collect);
   return walked();
}

inline std::vector<Point> circle_points(int x, int y, int r) {
   walked().clear();
   do_circle(nullptr, x, y, r, 0, collect);
   return walked();
}

// Three values per point: blue, green, red.
inline void colour(std::vector<Point> &points) {
   for (Point &p : points) {
      int blue = rand() % 64;
      int green = rand() % 128;
      int red = rand() % 255;
      p.couleur = makecol(red, green, blue);
   }
}

// One F1 keystroke over a w x h page: four values for the ends, then three
// per point.
inline std::vector<Point> segment(int w, int h) {
   int x1 = rand() % w;
   int y1 = rand() % h;
   int x2 = rand() % w;
   int y2 = rand() % h;
   std::vector<Point> points = line_points(x1, y1, x2, y2);
   colour(points);
   return points;
}

// One F2 keystroke: one value for the radius, then three per point.
inline std::vector<Point> circle(int w, int h) {
   int r = rand() % (h / 2 - 1) + 1;
   std::vector<Point> points = circle_points(w / 2, h / 2, r);
   colour(points);
   return points;
}

// Labels of points 0, 9, 18, ... on a cleared bitmap.
inline void draw_labels(BITMAP *bmp, const std::vector<Point> &points) {
   clear_bitmap(bmp);
   for (size_t i = 0; i < points.size(); i += 9) {
      const Point &p = points[i];
      textprintf_ex(bmp, font, p.x, p.y, p.couleur, -1, "x=%d, y=%d", p.x, p.y);
   }
}

} // namespace ref
