// cell_glyphs - the eight rows of pixels the Spectrum draws in a screen cell.
//
// A glyph is eight bytes, the top row first, bit 7 the leftmost pixel: the
// form of the Spectrum's own character sets, its UDGs and its screen.
#pragma once

#include <cstdint>

// The glyph of a character the adventure writes: `code` is its own byte,
// `shown` the byte the screen writer shows for it. A UDG (144 to 162) is
// the adventure's bitmap while it registered some; 32 to 127 come from the
// adventure's character set in use (grf_charno) when it has that set; the
// rest is shown_glyph(shown). Every read of the image is bounded.
void adventure_glyph(uint8_t code, uint8_t shown, uint8_t glyph[8]);

// The glyph of a character without the adventure's drawing: printable ASCII
// and 127 as the ROM draws them (94 and 96 as its arrow and pound sign), the
// block graphics 128 to 143, the Latin-1 letters as the ROM's letter with
// its mark, the Unicode block elements, ▼ and ─; the medium shade for
// anything else.
void character_glyph(char32_t c, uint8_t glyph[8]);

// The same for a byte of the screen writer: display_char(shown), except that
// 94 and 96 are the ROM's own and a UDG code without UDGs is the shade.
void shown_glyph(uint8_t shown, uint8_t glyph[8]);

// The attribute byte of the Spectrum for the screen writer's colours now:
// FLASH in bit 7, BRIGHT in bit 6, the paper in bits 3 to 5, the ink in 0 to 2.
uint8_t current_attribute(void);
// The same for ink and paper as the screen writer keeps them (BRIGHT in the
// ink's bit 3), without FLASH.
uint8_t attribute_of(int ink, int paper);
