// glyph_test - the character an 8×8 bitmap draws, and the letters a character set draws with its own letters.

#include "draw/font_letters.h"
#include "draw/glyph_shapes.h"
#include "draw/spectrum_font.h"
#include "front/device.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using bitmap = std::array<uint8_t, 8>;

// Eight rows of '#' (ink) and '.' (paper).
bitmap drawn(const std::array<const char *, 8> &rows) {
    // Starts as all paper because the loop below only ever sets ink bits and never clears one.
    bitmap b{};
    // Column 0 is the leftmost pixel and the top bit of its byte, so "...#...." becomes 0x80 >> 3,
    // which is 0x10. Each string must hold eight characters, since columns 0 to 7 are read without
    // looking for the terminator.
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++)
            if (rows[r][c] == '#') b[r] |= uint8_t(0x80 >> c);
    return b;
}

bitmap rom(int code) {
    bitmap b;
    for (int r = 0; r < 8; r++) b[r] = spectrum_rom_glyph(code)[r];
    return b;
}

// Shifts the drawing by whole pixels, right for positive dx and down for positive dy. Ink pushed
// over an edge is lost rather than wrapped round, and the rows and columns left free are paper.
bitmap moved(bitmap b, int dx, int dy) {
    bitmap out{};
    for (int r = 0; r < 8; r++) {
        // Each output row looks back at its source row. With dy = -1, row 0 takes row 1, while row
        // 7 would need row 8, so it is skipped and keeps the zero it was given above.
        int from = r - dy;
        if (from < 0 || from > 7) continue;
        // The direction is chosen first because a shift by a negative count is undefined. The
        // shift works on an int, so the cast is what drops ink moved off the left edge: 0x81 << 1
        // is 0x102, and 0x02 is kept.
        out[r] = uint8_t(dx >= 0 ? b[from] >> dx : b[from] << -dx);
    }
    return out;
}

// Encodes one code point in one to three bytes, which is enough up to U+FFFF; there is no
// four-byte form, so test characters must stay below that. The pound sign, U+00A3, takes the
// middle branch and gives C2 A3.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) s += char(c);
    else if (c < 0x800) s += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
    else s += {char(0xE0 | c >> 12), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    return s;
}

// Zero is the answer for a bitmap that matches no character. Giving it a word lets the table
// expect it like any other result and keeps a NUL out of failure messages.
std::string shown(char32_t c) { return c == 0 ? "(placeholder)" : utf8(c); }

struct bitmap_case {
    const char *what;
    bitmap rows;
    const char *character;  // "(placeholder)" for none
};

}  // namespace

TEST(GlyphShapes, BitmapsGiveTheCharactersTheyDraw) {
    // Rows given as numbers have the same form as the drawn ones, top row first and leftmost pixel
    // in the top bit, so 0xAA is "#.#.#.#.". The shifted and altered ROM glyphs check that a match
    // need not be exact, and the last case that a match is not forced.
    const bitmap_case cases[] = {
        {"a blank bitmap", bitmap{}, " "},
        {"a copy of the Spectrum's %", {0, 98, 100, 8, 16, 38, 70, 0}, "%"},
        {"the Spectrum's A one pixel to the right", moved(rom('A'), 1, 0), "A"},
        {"the Spectrum's g one pixel up", moved(rom('g'), 0, -1), "g"},
        {"the Spectrum's 7 with a pixel more", [] { bitmap b = rom('7'); b[7] |= 0x10; return b; }(), "7"},
        {"the Spectrum's pound sign", rom(96), "£"},
        {"the Spectrum's copyright sign", rom(127), "©"},
        {"a thin line across the middle",
         drawn({"........", "........", "........", "########", "........", "........", "........", "........"}), "─"},
        {"a thick line across, lower",
         drawn({"........", "........", "........", "........", "########", "########", "........", "........"}), "─"},
        {"a line down the middle",
         drawn({"...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#...."}), "│"},
        {"a corner going right and down",
         drawn({"........", "........", "........", "...#####", "...#....", "...#....", "...#....", "...#...."}), "┌"},
        {"a corner going left and down, lines of two",
         drawn({"........", "........", "........", "#####...", "#####...", "...##...", "...##...", "...##..."}), "┐"},
        {"a corner going right and up",
         drawn({"....#...", "....#...", "....#...", "....#...", "....####", "........", "........", "........"}), "└"},
        {"a corner going left and up",
         drawn({"...#....", "...#....", "...#....", "####....", "........", "........", "........", "........"}), "┘"},
        {"a tee to the right",
         drawn({"...#....", "...#....", "...#....", "...#####", "...#....", "...#....", "...#....", "...#...."}), "├"},
        {"a cross",
         drawn({"...#....", "...#....", "...#....", "########", "...#....", "...#....", "...#....", "...#...."}), "┼"},
        {"a full block", drawn({"########", "########", "########", "########", "########", "########", "########", "########"}), "█"},
        {"the upper half",
         drawn({"########", "########", "########", "########", "........", "........", "........", "........"}), "▀"},
        {"the bottom row, as the Spectrum's underscore",
         drawn({"........", "........", "........", "........", "........", "........", "........", "########"}), "_"},
        {"the top row", drawn({"########", "........", "........", "........", "........", "........", "........", "........"}), "▔"},
        {"a checker", {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, "▒"},
        {"a light shade", {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}, "░"},
        {"a dark shade", {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}, "▓"},
        {"the lower right triangle",
         drawn({".......#", "......##", ".....###", "....####", "...#####", "..######", ".#######", "########"}), "◢"},
        {"the lower left triangle",
         drawn({"#.......", "##......", "###.....", "####....", "#####...", "######..", "#######.", "########"}), "◣"},
        {"the upper left triangle",
         drawn({"#######.", "######..", "#####...", "####....", "###.....", "##......", "#.......", "........"}), "◤"},
        {"the upper right triangle",
         drawn({"########", ".#######", "..######", "...#####", "....####", ".....###", "......##", ".......#"}), "◥"},
        {"an arrow to the right",
         drawn({"........", ".....#..", ".....##.", "########", ".....##.", ".....#..", "........", "........"}), "→"},
        {"a heart",
         drawn({"........", ".##.##..", "#######.", "#######.", ".#####..", "..###...", "...#....", "........"}), "♥"},
        {"an n with a tilde above",
         drawn({"..##..#.", ".#..##..", ".####...", ".#...#..", ".#...#..", ".#...#..", ".#...#..", "........"}), "ñ"},
        {"an a with an acute accent",
         drawn({"....#...", "...#....", "..###...", ".....#..", "..####..", ".#...#..", "..#####.", "........"}), "á"},
        {"the Spectrum's ? upside down",
         drawn({"........", "...#....", "........", "...#....", "..#.....", ".#....#.", "..####..", "........"}), "¿"},
        {"a pot", drawn({"..####..", "...##...", ".######.", "########", "########", "########", ".######.", "..####.."}), "●"},
        {"a scatter of pixels like nothing",
         drawn({"#.....#.", "...#....", ".#....##", "....#...", "#......#", "..##....", ".....#..", "#..#...."}),
         "(placeholder)"},
    };
    // Both sides are compared as UTF-8 text, so a failure prints the characters themselves, and
    // the case's description tells which bitmap it was.
    for (const bitmap_case &c : cases) EXPECT_EQ(shown(character_drawn(c.rows.data())), c.character) << c.what;
}

TEST(GlyphShapes, EveryPrintableRomGlyphIsItsOwnCharacter) {
    // Starts at 33 because the space has no ink; the blank bitmap in the table above covers it.
    for (int code = 33; code <= 126; code++) {
        // Here the expected character is the code itself, which would be ^ for 94 and a backtick
        // for 96. The arrow is checked after the loop, the pound sign in the table above.
        if (code == 94 || code == 96) continue;  // the Spectrum's arrow and pound, below
        EXPECT_EQ(shown(character_drawn(rom(code).data())), utf8(char32_t(code))) << "code " << code;
    }
    EXPECT_EQ(shown(character_drawn(rom(94).data())), "↑");
}

// Several drawings may share one ASCII character: a corner and a cross both become +, a full block
// and a checker both become #. The lower triangles take the slash that follows their sloping edge.
TEST(GlyphShapes, DrawingsHaveTheirClosestAsciiForTerminalsWithoutThem) {
    const std::pair<char32_t, char> cases[] = {
        {U'─', '-'}, {U'│', '|'}, {U'┌', '+'}, {U'┼', '+'}, {U'◢', '/'}, {U'◣', '\\'},
        {U'→', '>'}, {U'↓', 'v'}, {U'●', 'o'}, {U'█', '#'}, {U'▒', '#'}, {U'¿', '?'},
    };
    for (const auto &[c, ascii] : cases) EXPECT_EQ(ascii_fallback(c), ascii) << utf8(c);
}
