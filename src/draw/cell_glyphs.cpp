// cell_glyphs - the eight rows of pixels the Spectrum draws in a screen cell.

#include "draw/cell_glyphs.h"

#include "draw/spectrum_font.h"
#include "front/device.h"
#include "korvel.h"

#include <cstring>

namespace {

constexpr int charset_size = 768;  // codes 32 to 127, eight bytes each
constexpr uint8_t shade[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

void copy_rom(int code, uint8_t glyph[8]) {
    const uint8_t *rom = spectrum_rom_glyph(code);
    if (rom) memcpy(glyph, rom, 8);
    else memcpy(glyph, shade, 8);
}

// Eight bytes of the image from p on; what lies past its end is blank.
void copy_image(const byte *p, long at, uint8_t glyph[8]) {
    for (int i = 0; i < 8; i++) glyph[i] = uint8_t(run_byte(p, at + i, 0));
}

// The block graphics: bit 0 the top right quarter, bit 1 the top left, bit 2
// the bottom right, bit 3 the bottom left.
void block_glyph(int bits, uint8_t glyph[8]) {
    uint8_t top = uint8_t((bits & 2 ? 0xF0 : 0) | (bits & 1 ? 0x0F : 0));
    uint8_t bottom = uint8_t((bits & 8 ? 0xF0 : 0) | (bits & 4 ? 0x0F : 0));
    for (int i = 0; i < 8; i++) glyph[i] = i < 4 ? top : bottom;
}

// The marks of the Latin-1 letters 192 to 223 (and 224 to 255 for the small
// ones): ` grave, ' acute, ^ circumflex, ~ tilde, " diaeresis, o ring,
// , cedilla, - none that can be drawn.
constexpr char latin1_marks[] = "`'^~\"o-,`'^\"`'^\"-~`'^~\"--`'^\"'--";
static_assert(sizeof latin1_marks == 33, "one mark for each of 32 letters");

// The two rows of a mark above a small letter.
void put_mark(char mark, uint8_t glyph[8]) {
    switch (mark) {
    case '`': glyph[0] = 0x10, glyph[1] = 0x08; break;
    case '\'': glyph[0] = 0x08, glyph[1] = 0x10; break;
    case '^': glyph[0] = 0x10, glyph[1] = 0x28; break;
    case '~': glyph[0] = 0x14, glyph[1] = 0x28; break;
    case '"': glyph[0] = 0x00, glyph[1] = 0x28; break;
    case 'o': glyph[0] = 0x10, glyph[1] = 0x28; break;
    }
}

// A Latin-1 letter: the ROM's letter with its mark. A capital comes down a
// row (the ROM's capitals fill rows 1 to 6) to leave the mark room.
void letter_glyph(char32_t c, uint8_t glyph[8]) {
    char base = ascii_fallback(c);
    copy_rom(base, glyph);
    char mark = latin1_marks[(c - 0xC0) & 31];
    if (mark == ',') {
        glyph[7] = 0x10;  // ç's tail under the ROM's c
        return;
    }
    if (mark == '-') return;
    if (base >= 'A' && base <= 'Z') {
        memmove(glyph + 1, glyph, 7);
        glyph[0] = 0;
    }
    glyph[0] = glyph[1] = 0;  // the dot of i goes
    put_mark(mark, glyph);
}

// A glyph turned upside down (¡ and ¿ from ! and ?).
void upside_down(int code, uint8_t glyph[8]) {
    uint8_t rows[8];
    copy_rom(code, rows);
    for (int i = 0; i < 8; i++) glyph[i] = rows[7 - i];
}

// The glyphs of the ordinal marks º and ª.
constexpr uint8_t masculine_ordinal[8] = {0x00, 0x38, 0x44, 0x44, 0x38, 0x00, 0x7C, 0x00};
constexpr uint8_t feminine_ordinal[8] = {0x00, 0x38, 0x04, 0x3C, 0x44, 0x3C, 0x00, 0x7C};
constexpr uint8_t down_triangle[8] = {0x00, 0x00, 0xFE, 0x7C, 0x38, 0x10, 0x00, 0x00};
constexpr uint8_t horizontal_line[8] = {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00};

// The Unicode block elements display_char gives for 128 to 143, by their bits.
int block_bits(char32_t c) {
    static const char32_t blocks[16] = {U' ', 0x259D, 0x2598, 0x2580, 0x2597, 0x2590, 0x259A, 0x259C,
                                        0x2596, 0x259E, 0x258C, 0x259B, 0x2584, 0x259F, 0x2599, 0x2588};
    for (int bits = 1; bits < 16; bits++)
        if (blocks[bits] == c) return bits;
    return -1;
}

}  // namespace

void character_glyph(char32_t c, uint8_t glyph[8]) {
    if (c >= 32 && c <= 127) return copy_rom(int(c), glyph);
    if (c == 0xA3) return copy_rom(96, glyph);   // £
    if (c == 0xA9) return copy_rom(127, glyph);  // ©
    if (c == 0xA1) return upside_down('!', glyph);
    if (c == 0xBF) return upside_down('?', glyph);
    if (c == 0xBA) return (void)memcpy(glyph, masculine_ordinal, 8);
    if (c == 0xAA) return (void)memcpy(glyph, feminine_ordinal, 8);
    if (c == 0xA0) return copy_rom(' ', glyph);
    if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) return letter_glyph(c, glyph);
    if (c >= 0xA0 && c <= 0xFF) return copy_rom(ascii_fallback(c), glyph);
    if (c == 0x25BC) return (void)memcpy(glyph, down_triangle, 8);
    if (c == 0x2500) return (void)memcpy(glyph, horizontal_line, 8);
    int bits = block_bits(c);
    if (bits >= 0) return block_glyph(bits, glyph);
    memcpy(glyph, shade, 8);
}

void shown_glyph(uint8_t shown, uint8_t glyph[8]) {
    // The ROM draws 94 and 96 as ↑ and £, which the text shows as ^ and `.
    if (shown >= 32 && shown <= 127) return copy_rom(shown, glyph);
    if (shown >= 128 && shown <= 143) return block_glyph(shown - 128, glyph);
    character_glyph(display_char(shown), glyph);
}

void adventure_glyph(uint8_t code, uint8_t shown, uint8_t glyph[8]) {
    if (code >= 144 && code <= 162 && udg) return copy_image(udg, (code - 144) * 8L, glyph);
    if (code >= 32 && code <= 127 && charset && grf_charno < n_charsets)
        return copy_image(charset, long(grf_charno) * charset_size + (code - 32) * 8L, glyph);
    shown_glyph(shown, glyph);
}

uint8_t attribute_of(int ink, int paper) {
    int bright = (ink >> 3) & 1;  // BRIGHT sets the ink's bit 3; on the Spectrum it lights the paper too
    return uint8_t(bright << 6 | (paper & 7) << 3 | (ink & 7));
}

uint8_t current_attribute(void) { return uint8_t((grf_flash & 1) << 7 | attribute_of(grf_ink, grf_paper)); }
