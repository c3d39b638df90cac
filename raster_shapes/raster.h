// Integer line and circle rasterisers that hand every pixel to putpixel.
#pragma once

#include <allegro.h>

// Plots the segment from (x1, y1) to (x2, y2), both ends included, start
// first and end last: 1 + max(|dx|, |dy|) pixels, each an 8-neighbour of the
// one before, the minor coordinate of pixel k being k * minor / major
// truncated towards the start. Clips nothing; putpixel skips what is off the
// bitmap.
void droite(BITMAP *bmp, int x1, int y1, int x2, int y2, int couleur);

// Plots the outline of the circle of radius r about (xc, yc): a 4-connected
// walk over one quarter, from directly below the centre to directly right of
// it, each point plotted with its three mirror images. A negative radius
// plots nothing. Clips nothing; putpixel skips what is off the bitmap.
void cercle(BITMAP *bmp, int xc, int yc, int r, int couleur);
