// spectrum_font - the Spectrum's own character set, as its ROM draws codes 32 to 127.
#pragma once

#include <cstdint>

constexpr int SPECTRUM_FONT_FIRST = 32;
constexpr int SPECTRUM_FONT_LAST = 127;

// The eight bytes of the ROM's glyph for code (top row first, bit 7 the
// leftmost pixel), or nullptr when code is outside 32..127. Code 96 is the
// pound sign and 127 the copyright sign, as on the Spectrum.
const uint8_t *spectrum_rom_glyph(int code);
