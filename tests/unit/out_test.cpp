// out_test.cpp - the message printer: adventure texts decoded into the output ring and onto the plain screen.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One character set, so that {CHARSET 1} is a set of the adventure and
// {CHARSET 2} is not.
std::string printer_adventure() {
    return R"(
/ABB
0 "Oro "
1 "Castillo de piedra "
/OBJ
0 1 _ _ 1 "Lampara"
1 1 _ _ 1 "{164}fino"
2 1 _ _ 1 "caja_roja"
3 1 _ _ 1 ""
/MTX
0 ""
1 "_ brilla."
2 "Ves _."
3 "a{13}b{8}c{15}d{9}e{12}"
4 "{INK 164}{PAPER 95}{BRIGHT 7}x"
5 "ab{16}"
6 "cd"
7 "{INK 2}ab{CHARSET 1}c\n{CHARSET 2}{PAPER 5}_{164}"
8 "Ves _Xyz"
9 "x{INK 2}{17}"
10 "Mira _"
11 "Dos"
12 "{164}!"
13 "{164}{164}abc{164}def"
14 "{165}y{164}{130}abcdefghij_"
/CHR
)" + std::string(1536, '0') + "\n";
}

class OutPrinter : public PlainScreen {
protected:
    void SetUp() override {
        reset_and_load(printer_adventure());
        flag[51] = 0;
    }
};

std::vector<int> bytes_of(const std::string &s) { return std::vector<int>(s.begin(), s.end()); }

}  // namespace

TEST_F(OutPrinter, EmptyTextStillRunsTheWrapScan) {
    for (int i = 0; i < 80; i++) rb_putchar('a');
    EXPECT_EQ(on_screen(), "");
    out_text(mess, 0);
    EXPECT_EQ(on_screen(), std::string(79, 'a') + "\n");
    EXPECT_EQ(ring_pending(), bytes_of("a"));
}

TEST_F(OutPrinter, PlaceholderPrintsTheCurrentObjectsName) {
    struct row {
        int object;  // flag 51
        int message;
        const char *expected;
    };
    const row rows[] = {
        {0, 1, "Lampara brilla."},  // the placeholder opens the text: the capital stays
        {0, 2, "Ves lampara."},     // inside the text: the first letter is lowered
        {1, 2, "Ves Oro fino."},    // a name that opens with a token is not lowered
        {2, 2, "Ves caja_roja."},   // a placeholder inside a name is a plain "_"
        {4, 2, "Ves ."},            // the first number beyond the objects: the empty text
        {200, 2, "Ves ."},
        {3, 8, "Ves xyz"},          // an empty name leaves the lowering to the next byte
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.expected);
        TearDown();
        SetUp();
        flag[51] = (byte)r.object;
        out_text(mess, r.message);
        EXPECT_EQ(shown(), r.expected);
        EXPECT_EQ(nocaps, 0);
    }
}

TEST_F(OutPrinter, LoweringLeftSetByAnEmptyNameCarriesToTheNextText) {
    flag[51] = 3;
    out_text(mess, 10);
    EXPECT_EQ(nocaps, 1);
    out_text(mess, 11);
    EXPECT_EQ(nocaps, 0);
    EXPECT_EQ(shown(), "Mira dos");
}

TEST_F(OutPrinter, ValuesEightToFifteenPrintNothing) {
    out_text(mess, 3);
    EXPECT_EQ(ring_pending(), bytes_of("abcde"));
    EXPECT_EQ(shown(), "abcde");
}

TEST_F(OutPrinter, ControlParameterIsNeverACharacter) {
    // 164 is a token, 95 the placeholder and 7 the line break as values of a
    // text; as parameters they are data.
    out_text(mess, 4);
    EXPECT_EQ(ring_pending(), (std::vector<int>{16, 164, 17, 95, 19, 7, 'x'}));
    EXPECT_EQ(shown(), "x");
}

TEST_F(OutPrinter, ColourControlAsTheLastValueStopsAtTheEndMarker) {
    // Had the lone control reached the ring, it would eat the next text's "c".
    out_text(mess, 5);
    out_text(mess, 6);
    EXPECT_EQ(ring_pending(), bytes_of("abcd"));
    EXPECT_EQ(shown(), "abcd");

    rb_ptr = rb_out = rb;
    out_colors(mess, 9);
    EXPECT_EQ(ring_pending(), (std::vector<int>{16, 2}));
}

TEST_F(OutPrinter, OutColorsCopiesOnlyColourAndCharacterSetControls) {
    ASSERT_EQ(n_charsets, 1);
    struct row {
        int message;
        std::vector<int> ring;
    };
    const row rows[] = {
        {6, {}},                      // plain text: nothing at all
        {1, {}},                      // the placeholder is not expanded
        {12, {}},                     // nor is a token
        {7, {16, 2, 1, 17, 5}},       // set 2 is beyond the adventure's one set
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.message);
        rb_ptr = rb_out = rb;
        nocaps = 1;
        out_colors(mess, r.message);
        EXPECT_EQ(ring_pending(), r.ring);
        EXPECT_EQ(nocaps, 1);  // out_colors leaves the lowering alone
    }
    EXPECT_EQ(on_screen(), "");  // and runs no wrap scan
}

TEST_F(OutPrinter, TextKeepsItsInBandBytesInOrder) {
    out_text(mess, 7);
    std::vector<int> expected = {16, 2, 'a', 'b', 1, 'c', 7, 2, 17, 5};
    for (char c : std::string("lampara")) expected.push_back(c);
    for (char c : std::string("Oro ")) expected.push_back(c);
    // The line break sent the first line to the screen; the rest waits.
    EXPECT_EQ(on_screen(), "abc\n");
    EXPECT_EQ(ring_pending(), std::vector<int>(expected.begin() + 7, expected.end()));
}

TEST_F(OutPrinter, AbbreviationPrintsItsBytesUnchanged) {
    out_abb(0);
    EXPECT_EQ(ring_pending(), bytes_of("Oro "));
}

TEST_F(OutPrinter, AbbreviationRunningToTheImageEndStopsThere) {
    // Damage one field: abbreviation 0 now starts two bytes before the end of
    // the image, and neither byte has bit 7 set.
    zxmem[0xFFFE] = 'A';
    zxmem[0xFFFF] = 'B';
    abbindex[0] = zxmem + 0xFFFE;
    out_text(mess, 12);
    EXPECT_EQ(ring_pending(), bytes_of("AB!"));
    EXPECT_EQ(shown(), "AB!");
}

TEST_F(OutPrinter, LongAbbreviationsAndRunsWithOtherCodesKeepTheirOrder) {
    out_text(mess, 14);
    std::vector<int> expected = bytes_of("Castillo de piedra yOro ");
    expected.push_back(130);
    for (char c : std::string("abcdefghijlampara")) expected.push_back(c);
    EXPECT_EQ(ring_pending(), expected);
}

TEST_F(OutPrinter, TextReachesTheScreenInOrderAcrossTheRingsEndAndFromAFullRing) {
    // Across the end: the first abbreviation already reaches past it.
    rb_ptr = rb_out = rb + sizeof rb - 3;
    out_text(mess, 13);
    EXPECT_EQ(ring_pending(), bytes_of("Oro Oro abcOro def"));
    EXPECT_EQ(shown(), "Oro Oro abcOro def");
    // Full: colour controls that no scan can show leave three bytes free.
    rb_reset();
    for (int i = 0; i < 2046; i++) {
        rb_putchar(16);
        rb_putchar(3);
    }
    out_text(mess, 13);
    EXPECT_EQ(shown(), "Oro Oro abcOro defOro Oro abcOro def");
    EXPECT_EQ(grf_ink, 3);
    // Full again, with the read position ahead of the write position.
    rb_reset();
    rb_ptr = rb_out = rb + 100;
    for (int i = 0; i < 2046; i++) {
        rb_putchar(16);
        rb_putchar(3);
    }
    ASSERT_LT(rb_ptr, rb_out);
    out_text(mess, 13);
    EXPECT_EQ(shown(), "Oro Oro abcOro defOro Oro abcOro defOro Oro abcOro def");
    EXPECT_EQ(grf_ink, 3);
}

TEST_F(OutPrinter, TextThatJustFitsOrOneByteShortOfTheRingsRoomKeepsItsOrder) {
    const std::string text = "Oro Oro abcOro def";  // message 13: 18 bytes in the ring
    // Ending at the ring's last byte, then going on from its first.
    rb_ptr = rb_out = rb + sizeof rb - text.size();
    out_text(mess, 13);
    EXPECT_EQ(ring_pending(), bytes_of(text));
    out_text(mess, 13);
    EXPECT_EQ(ring_pending(), bytes_of(text + text));
    EXPECT_EQ(shown(), text + text);
    // 17 bytes free: one short, since a byte always stays free.
    rb_reset();
    for (int i = 0; i < 2039; i++) {
        rb_putchar(16);
        rb_putchar(3);
    }
    out_text(mess, 13);
    EXPECT_EQ(shown(), text + text + text);
    EXPECT_EQ(grf_ink, 3);
}

TEST_F(OutPrinter, TextPrintedAgainAfterAnotherAdventureLoadsIsReadAnew) {
    out_text(mess, 11);
    EXPECT_EQ(shown(), "Dos");
    // Another adventure whose message 11 is stored at the same place.
    const byte *dos_at = mess[11];
    std::string other = printer_adventure();
    other.replace(other.find("\"Dos\""), 5, "\"Uno\"");
    reset_and_load(other);
    ASSERT_EQ(mess[11], dos_at);
    out_text(mess, 11);
    EXPECT_EQ(shown(), "Uno");
}

TEST_F(PlainScreen, TextsBeyondTheRoomForDecodedCopiesPrintTheSame) {
    // 255 different texts of 535 to 537 characters, more than the decoded
    // copies have room for: the later ones are decoded at every print, one
    // of them partly.
    std::string source = "/ABB\n0 \"" + std::string(89, 'x') + "\"\n/MTX\n";
    for (int m = 0; m < 255; m++) source += std::to_string(m) + " \"{164}{164}{164}{164}{164}{164}" + std::to_string(m) + "\"\n";
    reset_and_load(source);
    std::string expected;
    for (int round = 0; round < 2; round++)
        for (int m = 0; m < 255; m++) {
            out_text(mess, m);
            out_newline();
            // No space to break at: the line is cut at column 79.
            std::string text = std::string(534, 'x') + std::to_string(m);
            for (size_t at = 0; at < text.size(); at += 79) expected += text.substr(at, 79) + "\n";
        }
    EXPECT_EQ(shown(), expected);
}

TEST_F(PlainScreen, TextsPartlyDecodedPrintWholeFromARingWithRoom) {
    // As above, each text printed into an emptied ring, so that every print
    // takes what was decoded of it: the text that found only part of the
    // room, and those that found less than an abbreviation's.
    std::string source = "/ABB\n0 \"" + std::string(89, 'x') + "\"\n/MTX\n";
    for (int m = 0; m < 255; m++) source += std::to_string(m) + " \"{164}{164}{164}{164}{164}{164}" + std::to_string(m) + "\"\n";
    reset_and_load(source);
    std::string expected;
    for (int round = 0; round < 2; round++)
        for (int m = 0; m < 255; m++) {
            out_text(mess, m);
            out_newline();
            rb_update();
            std::string text = std::string(534, 'x') + std::to_string(m);
            for (size_t at = 0; at < text.size(); at += 79) expected += text.substr(at, 79) + "\n";
        }
    EXPECT_EQ(on_screen(), expected);
}
