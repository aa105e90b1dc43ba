// udg_drawings - the UDGs' bitmaps read once at load, each shown as the character it draws.

#include "draw/udg_drawings.h"

#include "draw/glyph_shapes.h"
#include "front/device.h"
#include "korvel.h"

void show_udg_drawings(const uint8_t *data) {
    for (int k = 0; k < UDG_COUNT; k++) {
        char32_t shown = DISPLAY_PLACEHOLDER;
        if (data) {
            uint8_t rows[8];
            for (int r = 0; r < 8; r++) rows[r] = uint8_t(run_byte(data, 8L * k + r, 0));
            char32_t drawn = character_drawn(rows);
            if (drawn) shown = drawn;
        }
        set_udg_char(k, shown);
    }
}
