// Point-in-triangle test from three orientation tests.
#pragma once

// 1 when (px, py) lies on the left of the directed line from (ax, ay) to
// (bx, by) as seen on the screen (y grows downwards), or on that line; else 0.
int gauche(int px, int py, int ax, int ay, int bx, int by);

// 1 when (px, py) lies on the left of, or on, each of the directed edges
// corner 1 -> corner 2, corner 2 -> corner 3 and corner 3 -> corner 1; else 0.
int in_triangle(int px, int py, int x1, int y1, int x2, int y2, int x3, int y3);
