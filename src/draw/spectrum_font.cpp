// spectrum_font - the accessor of the ROM's character set, whose bytes are generated at build time.

#include "draw/spectrum_font.h"

extern const uint8_t spectrum_rom_font[96][8];

const uint8_t *spectrum_rom_glyph(int code) {
    if (code < SPECTRUM_FONT_FIRST || code > SPECTRUM_FONT_LAST) return nullptr;
    return spectrum_rom_font[code - SPECTRUM_FONT_FIRST];
}
