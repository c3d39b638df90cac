// Capture of the points that the library's line and circle walkers visit.
#pragma once

#include <allegro.h>

// One captured point and the colour of its label.
struct POINT_REC {
   int x;
   int y;
   int couleur;
};

// Room for far more points than any shape on an 800 x 600 page gives
// (at most 1692, for the largest circle).
constexpr int REC_CAPACITY = 10000;

// The point store: entries 0 to nb - 1 hold the points of the last shape,
// in the order the walker delivered them; every entry from nb on is zero.
struct POINT_STORE {
   int nb;
   POINT_REC pts[REC_CAPACITY];
};

extern POINT_STORE REC;

// Walker callback (the form do_line and do_circle take): appends (x, y) to
// REC with a random colour. Draws nothing. When the store is full the point
// is dropped and nothing is counted.
void grab_point(BITMAP *bmp, int x, int y, int d);

// Captures one random segment over bmp into REC.
void test_grab_ligne(BITMAP *bmp);

// Captures one circle of random radius about the centre of bmp into REC.
void test_grab_cercle(BITMAP *bmp);

// Clears bmp, labels points 0, 9, 18, ... of REC with their coordinates in
// their colours, then copies bmp to the screen.
void affiche(BITMAP *bmp);
