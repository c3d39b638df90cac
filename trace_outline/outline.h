// Outline following on the raster: eight-neighbour boundary walk.
#pragma once

#include <allegro.h>

// The background colour: pixels holding it are outside every shape.
extern int CFOND;

// 1 when the pixel at (x, y) of bmp is background, else 0. A point outside
// the bitmap reads as -1 and so is never background.
int endehors(BITMAP *bmp, int x, int y);

// Walks the outline of the shape that holds the start pixel (x, y), painting
// every position it stands on in couleur, until it stands on the start pixel
// again. dir (0 to 7) names the neighbour the walk counts itself as having
// come from. Neighbour i of (x, y): 0 right, then each next index one eighth
// of a turn further counter-clockwise on the screen (1 up-right, 2 up, ...,
// 7 down-right). A start pixel with no shape around it is painted alone.
void contour(BITMAP *bmp, int x, int y, int dir, int couleur);
