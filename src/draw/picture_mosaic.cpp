// picture_mosaic - each terminal cell covers a patch of the picture; each of
// its quarters shows the ink when any pixel under it is set, so that thin
// lines survive the scaling. The colours are those of the Spectrum cell at
// the patch's centre.

#include "draw/picture_mosaic.h"

#include "draw/picture.h"
#include "front/device.h"

#include <algorithm>

namespace {

bool any_set(const picture_screen &screen, int x0, int x1, int y0, int y1) {
    for (int row = y0; row < std::max(y1, y0 + 1); row++)
        for (int x = x0; x < std::max(x1, x0 + 1); x++)
            if (screen.pixel(x, row)) return true;
    return false;
}

}  // namespace

std::vector<mosaic_cell> picture_mosaic(const picture_screen &screen, int rows, int columns, int *width) {
    // Cells twice as high as wide: the picture's 256:176 takes 32/11 columns a row.
    int w = std::max(1, std::min(columns, (rows * 32 + 5) / 11));
    *width = w;
    std::vector<mosaic_cell> cells;
    if (rows <= 0 || columns <= 0) return cells;
    for (int r = 0; r < rows; r++) {
        int y0 = r * PICTURE_HEIGHT / rows, y2 = (r + 1) * PICTURE_HEIGHT / rows, y1 = (y0 + y2) / 2;
        for (int c = 0; c < w; c++) {
            int x0 = c * PICTURE_WIDTH / w, x2 = (c + 1) * PICTURE_WIDTH / w, x1 = (x0 + x2) / 2;
            // The Spectrum's block graphics order: bit 0 top right, 1 top left, 2 bottom right, 3 bottom left.
            int q = (any_set(screen, x1, x2, y0, y1) ? 1 : 0) | (any_set(screen, x0, x1, y0, y1) ? 2 : 0) |
                    (any_set(screen, x1, x2, y1, y2) ? 4 : 0) | (any_set(screen, x0, x1, y1, y2) ? 8 : 0);
            int a = screen.attribute_at(std::min((x0 + x2) / 2, PICTURE_WIDTH - 1),
                                        std::min((y0 + y2) / 2, PICTURE_HEIGHT - 1));
            int bright = (a & 0x40) ? 8 : 0;
            cells.push_back({q ? display_char(uint8_t(128 + q)) : U' ', (a & 7) | bright, ((a >> 3) & 7) | bright});
        }
    }
    return cells;
}
