// glyph_shapes - which character an 8×8 bitmap draws, chosen by its shape from korvel's reference set.
#pragma once

#include <cstdint>

// An 8×8 bitmap packed into 64 bits: row r (0 the top) in byte r, bit 7 of
// each row byte the leftmost pixel, as the Spectrum keeps its glyphs.
using glyph_bits = uint64_t;
glyph_bits pack_glyph(const uint8_t rows[8]);

// The character that the bitmap draws: the closest shape of the reference set
// (the Spectrum's printable ASCII, the Latin-1 letters of Spanish, box
// drawing, block elements and shades, triangles, arrows and common symbols),
// allowing a one-pixel shift and a pixel or two of difference in a larger
// drawing. A blank bitmap is a space; 0 when the bitmap is close to nothing
// in the set.
char32_t character_drawn(const uint8_t rows[8]);

// Which of the characters of `wanted` (a string ending in 0) the bitmap
// draws, by the same measure, or 0 when it draws none of them.
char32_t character_drawn_among(const uint8_t rows[8], const char32_t *wanted);

// Shape helpers shared with the font reader.
int ink_count(glyph_bits g);
// The glyph moved dx pixels right and dy down (each -1..1 or more); pixels
// moved past an edge are lost.
glyph_bits shift_glyph(glyph_bits g, int dx, int dy);
// The glyph turned upside down (half a turn: ¿ from ?).
glyph_bits turn_glyph(glyph_bits g);
// Row r of the glyph, bit 7 its leftmost pixel.
inline unsigned glyph_row(glyph_bits g, int r) { return unsigned(g >> (8 * r)) & 0xFF; }
