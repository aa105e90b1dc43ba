// drawn_letters_test - what the adventure draws, as the player sees it: its character set's letters and its UDGs.

#include "draw/font_letters.h"
#include "draw/spectrum_font.h"
#include "fixture.h"
#include "run_binary.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using glyph = std::array<uint8_t, 8>;

// Returns a copy, so the helpers below can change the glyph without touching the ROM's own rows.
glyph rom(int code) {
    glyph g;
    for (int r = 0; r < 8; r++) g[r] = spectrum_rom_glyph(code)[r];
    return g;
}

// Eight rows of '#' and '.'.
glyph art(const std::array<const char *, 8> &rows) {
    // Starts from zero because the loop only sets bits. Column 0 is the top bit, so "....##.."
    // becomes 0x0C.
    glyph g{};
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++)
            if (rows[r][c] == '#') g[r] |= uint8_t(0x80 >> c);
    return g;
}

// A pixel in the rightmost column falls off; nothing wraps round to the left.
glyph moved_right(glyph g) {
    for (uint8_t &row : g) row = uint8_t(row >> 1);
    return g;
}

glyph moved_down(glyph g) {
    // From the bottom up, so that each row is read before it is overwritten; the other way round,
    // row 0 would fill the whole glyph. The old row 7 is lost.
    for (int r = 7; r > 0; r--) g[r] = g[r - 1];
    g[0] = 0;
    return g;
}

// The top rows lean right, the bottom ones left: an italic letter.
glyph leaning(glyph g) {
    // Rows 3 and 4 stay in place. The cast drops the bit that a left shift pushes out of the byte.
    for (int r = 0; r < 8; r++) g[r] = uint8_t(r < 3 ? g[r] >> 1 : r > 4 ? g[r] << 1 : g[r]);
    return g;
}

// A half turn, not a mirror image: rows and columns both swap ends, so the top right pixel (row 0,
// bit 0) lands at the bottom left (row 7, 0x80).
glyph turned(glyph g) {
    glyph t{};
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++)
            if (g[r] & (1 << b)) t[7 - r] |= uint8_t(0x80 >> b);
    return t;
}

glyph with_dot_off(glyph g) {  // the ROM's i: its dot is row 1
    // marked() only adds pixels and clears none, so this row is emptied before an accent goes
    // there.
    g[1] = 0;
    return g;
}

// A letter with a mark in the two rows above it.
glyph marked(glyph letter, const char *top, const char *below) {
    glyph mark = art({top, below, "........", "........", "........", "........", "........", "........"});
    letter[0] |= mark[0];
    letter[1] |= mark[1];
    return letter;
}

// Rows 0 and 1 of each mark, in the order marked() takes them.
const char *const acute[2] = {"....##..", "...##..."};
const char *const tilde[2] = {"..##.#..", ".#.##..."};

// The reverse of art(). Each row has a space before it, so the text can follow a character code
// directly, as in "60 ....##.. ...##...".
std::string art_of(const glyph &g) {
    std::string s;
    for (uint8_t row : g) {
        s += ' ';
        for (int b = 0; b < 8; b++) s += (row & (0x80 >> b)) ? '#' : '.';
    }
    return s;
}

// A character set as builder source: the Spectrum's own, with these glyphs drawn over it.
std::string chr_section(const std::map<int, glyph> &drawn) {
    std::string s = "/CHR\nrom\n";
    for (const auto &[code, g] : drawn) s += std::to_string(code) + art_of(g) + "\n";
    return s;
}

// Builds the set in memory: 96 glyphs of 8 bytes, 768 in all, with code c at (c - 32) * 8, so 'A'
// (65) starts at byte 264.
std::vector<uint8_t> set_bytes(const std::map<int, glyph> &drawn, glyph (*style)(glyph) = nullptr) {
    std::vector<uint8_t> set;
    for (int code = 32; code <= 127; code++) {
        glyph g = rom(code);
        if (style) g = style(g);
        // Comes after the style, which therefore touches only the ROM's letters. The italic glyphs
        // already lean and would otherwise lean twice.
        if (drawn.count(code)) g = drawn.at(code);
        set.insert(set.end(), g.begin(), g.end());
    }
    return set;
}

// A Spanish game's set, with its letters where neither layout has them: the
// set's own letters with a mark above, one of them a pixel to the right, its
// "?" and "!" upside down.
std::map<int, glyph> spanish_glyphs() {
    // The N moves down a row to make room for its mark, which is a single row with nothing in the
    // row below.
    return {
        {'<', marked(rom('a'), acute[0], acute[1])},
        {'=', marked(rom('e'), acute[0], acute[1])},
        {'{', marked(with_dot_off(rom('i')), acute[0], acute[1])},
        {'}', marked(moved_right(rom('o')), acute[0], acute[1])},
        {'~', marked(rom('u'), acute[0], acute[1])},
        {'|', marked(rom('n'), tilde[0], tilde[1])},
        {'\\', marked(moved_down(rom('N')), ".####...", "........")},
        {'^', moved_down(turned(rom('?')))},
        {'[', turned(rom('!'))},
    };
}

// The same letters from a set whose every letter leans.
std::map<int, glyph> italic_glyphs() {
    // The mark goes on before the leaning, so it shifts with the letter's top rows: 0x0C becomes
    // 0x06.
    return {
        {'#', leaning(marked(rom('a'), acute[0], acute[1]))},
        {'$', leaning(marked(with_dot_off(rom('i')), acute[0], acute[1]))},
        {'%', leaning(marked(rom('o'), acute[0], acute[1]))},
        {'&', leaning(marked(rom('n'), tilde[0], tilde[1]))},
    };
}

// Latin-1 ends at 0xFF, so two bytes are enough: ó (0xF3) gives 0xC3 0xB3.
std::string latin1_utf8(int c) {
    if (c < 0x80) return std::string(1, char(c));
    return {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
}

// What font_letters reads: "code=letter" for each code it shows.
std::string letters_of(const std::vector<uint8_t> &set, int *found) {
    // One entry for each code from 32 to 127; a zero entry means no letter for that code, and the
    // text leaves it out.
    uint8_t shown[96];
    *found = font_letters(set.data(), shown);
    std::string out;
    for (int code = 32; code <= 127; code++)
        if (shown[code - 32]) out += std::string(out.empty() ? "" : " ") + char(code) + "=" + latin1_utf8(shown[code - 32]);
    return out;
}

}  // namespace

TEST(FontLetters, SetsGiveTheLettersTheyDraw) {
    struct row {
        const char *what;
        std::vector<uint8_t> set;
        const char *letters;  // in code order
        int found;
    };
    // The count leaves out £ and ©: the Spanish set lists eleven codes but counts nine, and the
    // Spectrum's own set lists two and counts none. In the italic set neither of the two is
    // listed.
    const row rows[] = {
        {"a Spanish game's set", set_bytes(spanish_glyphs()), "<=á ==é [=¡ \\=Ñ ^=¿ `=£ {=í |=ñ }=ó ~=ú \x7f=©", 9},
        {"an italic set", set_bytes(italic_glyphs(), leaning), "#=á $=í %=ó &=ñ", 4},
        {"the Spectrum's own set, as an English game has it", set_bytes({}), "`=£ \x7f=©", 0},
    };
    for (const row &r : rows) {
        int found;
        // letters_of() fills in found, so this check has to come before the one on the count.
        EXPECT_EQ(letters_of(r.set, &found), r.letters) << r.what;
        EXPECT_EQ(found, r.found) << r.what;
    }
}

namespace {

std::string spanish_font_game() {
    // Table 1 prints message 0 after the location's text, and table 0 answers the typed sentence
    // with message 1.
    return "/CTL\nlayout font\n" + chr_section(spanish_glyphs()) + R"(
/VOC
CAMIÓN 20 noun
MIRA 30 verb
/STX
33 ">"
/MTX
0 "¿Qué haces aquí? ¡Está oscuro, señor!\n"
1 "El camión es de Ñandú.\n"
/LTX
0 "Sala.\n"
/PRO 0
> MIRA CAMIÓN  MESSAGE 1  DONE
/PRO 1
> _ _  MES 0
)";
}

// Message 0 uses codes that carry letters in the sets above (| [ ^ ~ in the Spanish one, # $ % &
// in the italic one); here they must stay symbols.
std::string english_game() {
    return R"(
/CHR
rom
/STX
33 ">"
/MTX
0 "Prices: 50% off, $5 for #3 & more @ the shop | [now] ^~^\n"
/LTX
0 "Shop.\n"
/PRO 1
> _ _  MES 0
)";
}

run_result played(const std::vector<std::string> &args, const std::string &typed = "") {
    // With nothing typed, the game still gets an input, one of no bytes, and ends at its first
    // prompt.
    std::vector<uint8_t> input(typed.begin(), typed.end());
    return run_korvel_binary(args, &input);
}

}  // namespace

TEST(FontLetters, TheSetsOwnLettersShowAndTypedOnesMatch) {
    std::string spanish = build_snapshot_file(spanish_font_game(), ".sna");
    std::string english = build_snapshot_file(english_game(), ".sna");
    struct row {
        const char *what;
        std::vector<std::string> args;
        std::string typed;
        const char *out;
    };
    // The echo has a small ó among capitals because the set draws no Ó, and EL is missing from the
    // vocabulary without spoiling the match. With no table, the stored codes show through: é is
    // '=', í is '{'.
    const row rows[] = {
        {"the font's letters, and a typed ó", {"--plain", spanish}, "mira el cami\xc3\xb3n\n",
         "Sala.\n¿Qué haces aquí? ¡Está oscuro, señor!\n>MIRA EL CAMIóN\nEl camión es de Ñandú.\n\n>\n"},
        {"forced", {"--layout", "font", "--plain", spanish}, "", "Sala.\n¿Qué haces aquí? ¡Está oscuro, señor!\n>\n"},
        {"no table at all", {"--layout", "none", "--plain", spanish}, "", "Sala.\n^Qu= haces aqu{? [Est< oscuro, se|or!\n>\n"},
        {"an English set: its symbols as they are", {"--plain", english}, "",
         "Shop.\nPrices: 50% off, $5 for #3 & more @ the shop | [now] ^~^\n>\n"},
    };
    for (const row &r : rows) {
        run_result result = played(r.args, r.typed);
        EXPECT_EQ(result.status, 0) << r.what << "\n" << result.err;
        EXPECT_EQ(result.out, r.out) << r.what;
    }
}

TEST(FontLetters, TheListingWritesTheFontsLetters) {
    std::string spanish = build_snapshot_file(spanish_font_game(), ".sna");
    run_result listed = run_korvel_binary({"--list", spanish});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\nlayout font\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\"¿Qué haces aquí? ¡Está oscuro, señor!\\n\""), std::string::npos) << listed.out;
    // The word comes back as five letters, with the source's Ó as the small ó that the set draws.
    EXPECT_NE(listed.out.find("CAMIó   20 noun"), std::string::npos) << listed.out;
}

namespace {

// An English game of frames and rules drawn with UDGs, its prompt a little pot.
const char *const udg_game = R"(
/UDG
144 ..####.. ...##... .######. ######## ######## ######## .######. ..####..
145 ........ ........ ........ ...##### ...#.... ...#.... ...#.... ...#....
146 ........ ........ ........ ######## ........ ........ ........ ........
147 ........ ........ ........ #####... ....#... ....#... ....#... ....#...
148 ...#.... ...#.... ...#.... ...#.... ...#.... ...#.... ...#.... ...#....
149 ...#.... ...#.... ...#.... ...##### ........ ........ ........ ........
150 ....#... ....#... ....#... #####... ........ ........ ........ ........
151 0 98 100 8 16 38 70 0
152 .......# ......## .....### ....#### ...##### ..###### .####### ########
153 #....... ##...... ###..... ####.... #####... ######.. #######. ########
154 ######## #######. ######.. #####... ####.... ###..... ##...... #.......
155 ######## .####### ..###### ...##### ....#### .....### ......## .......#
156 170 85 170 85 170 85 170 85
157 255 255 255 255 255 255 255 255
160 ...#.... ...#.... ...#.... ######## ...#.... ...#.... ...#.... ...#....
161 ........ .....#.. .....##. ######## .....##. .....#.. ........ ........
162 #.....#. ...#.... .#....## ....#... #......# ..##.... .....#.. #..#....
/STX
33 "{144}"
/MTX
0 "{145}{146}{146}{147}\n{148}{151}{158}{148}\n{149}{146}{146}{150}\n{152}{153}{154}{155} {156}{157} {160}{161}{162}\n"
/LTX
0 "Frames.\n"
/PRO 1
> _ _  MES 0
)";

// The same with a blank prompt.
const char *const blank_prompt_game = R"(
/UDG
150 ........ ........ ........ ######## ........ ........ ........ ........
/STX
33 "{158}"
/MTX
0 "{150}{150}{150}\n"
/LTX
0 "Rule.\n"
/PRO 1
> _ _  MES 0
)";

}  // namespace

TEST(UdgDrawings, EachUdgShowsWhatItDraws) {
    std::string frames = build_snapshot_file(udg_game, ".sna");
    // UDG 150 is a corner in the first game and a rule in this one, so the character has to follow
    // the drawing and not the code.
    std::string rule = build_snapshot_file(blank_prompt_game, ".sna");
    run_result shown = played({"--plain", frames});
    EXPECT_EQ(shown.status, 0) << shown.err;
    // UDG 158 has no drawing and shows as a space, while 151 has the shape of a percent sign. The
    // scattered pixels of 162 form no known shape and give the same ▒ as the chequered 156.
    EXPECT_EQ(shown.out, "Frames.\n┌──┐\n│% │\n└──┘\n◢◣◤◥ ▒█ ┼→▒\n●\n");
    // The transcript gets the same characters.
    std::string transcript = fixture_path("frames.txt");
    run_result copied = played({"--plain", "--transcript", transcript, frames});
    EXPECT_EQ(copied.out, shown.out);
    std::vector<uint8_t> kept = read_file_bytes(transcript);
    // Looks for the message alone; whatever else the transcript holds is not checked.
    EXPECT_NE(std::string(kept.begin(), kept.end()).find("┌──┐\n│% │\n└──┘\n◢◣◤◥ ▒█ ┼→▒\n"), std::string::npos);
    run_result blank = played({"--plain", rule});
    // The blank prompt still takes up its one column, hence the space on the last line.
    EXPECT_EQ(blank.out, "Rule.\n───\n \n");
}
