// spectrum_font_test - the Spectrum's character set as korvel takes it from the ROM at build time.

#include "draw/spectrum_font.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Copies the eight rows into an array that EXPECT_EQ can compare whole. A code with no glyph gives
// eight zeros, just as a blank glyph does.
std::array<uint8_t, 8> glyph_of(int code) {
    std::array<uint8_t, 8> bytes{};
    const uint8_t *glyph = spectrum_rom_glyph(code);
    if (glyph)
        for (int row = 0; row < 8; row++) bytes[row] = glyph[row];
    return bytes;
}

}  // namespace

TEST(SpectrumFont, PercentIsTheSpectrumsOwn) {
    EXPECT_EQ(glyph_of('%'), (std::array<uint8_t, 8>{0, 98, 100, 8, 16, 38, 70, 0}));
    EXPECT_EQ(glyph_of(' '), (std::array<uint8_t, 8>{}));
}

TEST(SpectrumFont, EveryGlyphIsTheRomsCharacterSet) {
    std::ifstream in(KORVEL_SPECTRUM_ROM, std::ios::binary);
    ASSERT_TRUE(in) << KORVEL_SPECTRUM_ROM;
    std::vector<uint8_t> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The size keeps the lookups below in bounds: code 127, row 7 reads 0x3D00 + 95 * 8 + 7 =
    // 16383, the last byte.
    ASSERT_EQ(rom.size(), 16384u);
    for (int code = 32; code <= 127; code++) {
        const uint8_t *glyph = spectrum_rom_glyph(code);
        // Fatal, because the row loop dereferences the pointer.
        ASSERT_NE(glyph, nullptr) << code;
        for (int row = 0; row < 8; row++)
            EXPECT_EQ(glyph[row], rom[0x3D00 + (code - 32) * 8 + row]) << "code " << code << " row " << row;
    }
}

TEST(SpectrumFont, CodesOutsideTheSetHaveNoGlyph) {
    // 31 and 128 lie just outside the 32 to 127 range checked above.
    for (int code : {-1, 0, 31, 128, 144, 255}) EXPECT_EQ(spectrum_rom_glyph(code), nullptr) << code;
}
