// picture_mosaic - a picture as terminal cells of quadrant blocks, for a
// screen of text: each cell four "pixels" in two colours.
#pragma once

#include <vector>

struct picture_screen;

struct mosaic_cell {
    char32_t ch;     // a quadrant block (or a space, or the full block)
    int ink, paper;  // Spectrum colours 0..7, 8..15 when bright
};

// The picture scaled to `rows` rows of cells, as wide as the picture's shape
// asks (a cell being twice as high as wide) but at most `columns`: the cells
// row by row; *width gets the row's length.
std::vector<mosaic_cell> picture_mosaic(const picture_screen &screen, int rows, int columns, int *width);
