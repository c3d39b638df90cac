#include "triangle.h"

int gauche(int px, int py, int ax, int ay, int bx, int by) {
   // Cross product of the edge with the vector to the point. With y growing
   // downwards a negative value is on the left of the edge, zero on its line.
   int cross = (bx - ax) * (py - ay) - (px - ax) * (by - ay);
   return cross <= 0 ? 1 : 0;
}

int in_triangle(int px, int py, int x1, int y1, int x2, int y2, int x3, int y3) {
   // All three edges are always tested: no early exit.
   int count = 0;
   count += gauche(px, py, x1, y1, x2, y2);
   count += gauche(px, py, x2, y2, x3, y3);
   count += gauche(px, py, x3, y3, x1, y1);
   return count == 3 ? 1 : 0;
}
