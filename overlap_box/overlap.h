// Overlap test of two axis-aligned rectangles.
#pragma once

// A block of pixels from (x, y) to (x + w, y + h), both far edges included:
// exactly what rectfill paints when given those two corners. The library's
// drawing function rect hides this name, so users write struct rect.
struct rect {
   int x; // left column
   int y; // top row
   int w; // extent in x: the right column is x + w
   int h; // extent in y: the bottom row is y + h
};

// 1 when the blocks of a and b share at least one pixel (touching counts),
// 0 when they do not. Symmetric in a and b.
int collision_rect(const struct rect *a, const struct rect *b);
