// cell_glyphs_test - the glyphs of the cells that the adventure does not draw: the ROM's, its letters with their
// marks, the block graphics; and the attribute byte of the writer's colours.

#include "draw/cell_glyphs.h"
#include "draw/spectrum_font.h"
#include "korvel.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using glyph = std::array<uint8_t, 8>;

glyph of_character(char32_t c) {
    glyph g{};
    character_glyph(c, g.data());
    return g;
}

glyph rom(int code) {
    glyph g{};
    const uint8_t *bytes = spectrum_rom_glyph(code);
    for (int i = 0; i < 8; i++) g[i] = bytes[i];
    return g;
}

// The ROM's glyph with its top two rows replaced.
glyph with_top(glyph g, uint8_t row0, uint8_t row1) {
    g[0] = row0;
    g[1] = row1;
    return g;
}

}  // namespace

TEST(CellGlyphs, CharactersWithoutTheAdventuresDrawing) {
    glyph e_capital = rom('E');
    for (int i = 7; i > 0; i--) e_capital[i] = e_capital[i - 1];  // a capital comes down a row for its mark
    glyph c_cedilla = rom('c');
    c_cedilla[7] = 0x10;
    glyph inverted_question{};
    for (int i = 0; i < 8; i++) inverted_question[i] = rom('?')[7 - i];
    const struct {
        char32_t c;
        glyph expected;
    } cases[] = {
        {U'A', rom('A')},
        {U'£', rom(96)},
        {U'©', rom(127)},
        {U'á', with_top(rom('a'), 0x08, 0x10)},
        {U'í', with_top(rom('i'), 0x08, 0x10)},  // the dot goes under the accent
        {U'ñ', with_top(rom('n'), 0x14, 0x28)},
        {U'ü', with_top(rom('u'), 0x00, 0x28)},
        {U'É', with_top(e_capital, 0x08, 0x10)},
        {U'ç', c_cedilla},
        {U'¿', inverted_question},
        {0x259D, {0x0F, 0x0F, 0x0F, 0x0F, 0, 0, 0, 0}},  // ▝, the Spectrum's 129
        {0x2588, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x4E2D, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},  // nothing like it: the shade
    };
    for (const auto &c : cases) EXPECT_EQ(of_character(c.c), c.expected) << "U+" << std::hex << uint32_t(c.c);
}

TEST(CellGlyphs, ShownBytesDrawTheSpectrumsOwnGlyphs) {
    glyph g{};
    shown_glyph(96, g.data());  // the text shows it as `, the Spectrum draws £
    EXPECT_EQ(g, rom(96));
    shown_glyph(137, g.data());  // block graphic: top right and bottom left
    EXPECT_EQ(g, (glyph{0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0}));
}

TEST(CellGlyphs, AttributeOfTheWritersColours) {
    EXPECT_EQ(attribute_of(7, 0), 0x07);
    EXPECT_EQ(attribute_of(2, 1), 0x0A);
    EXPECT_EQ(attribute_of(12, 1), 0x4C);  // BRIGHT lives in the ink's bit 3 and lights the cell
    byte ink = grf_ink, paper = grf_paper, flash = grf_flash;
    grf_ink = 6, grf_paper = 2, grf_flash = 1;
    EXPECT_EQ(current_attribute(), 0x96);
    grf_ink = ink, grf_paper = paper, grf_flash = flash;
}
