// ring_test.cpp - the output ring and its word wrap, checked on the captured plain screen.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes into the ring as the writers put them: no scan.
void put(const std::string &bytes) {
    for (char c : bytes) rb_putchar((byte)c);
}

class RingWrap : public PlainScreen {
protected:
    void SetUp() override {
        reset_and_load("/MTX\n0 \"x\"\n");
        grf_ink = 7;
        grf_color_change();
    }
    // A fresh screen for the next case of a table.
    void start_over() {
        TearDown();
        SetUp();
    }
    // What a fresh screen shows for these ring bytes once the ring is flushed.
    std::string flushed(const std::string &ring) {
        start_over();
        put(ring);
        rb_update();
        return on_screen();
    }
};

std::string repeat(const std::string &s, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += s;
    return out;
}

const std::string ink2 = "\x10\x02";

}  // namespace

TEST_F(RingWrap, LinesBreakAtTheLastSpaceThatFits) {
    struct row {
        const char *what;
        std::string ring;
        std::string screen;
    };
    const std::string a77(77, 'a'), a78(78, 'a'), a79(79, 'a'), a70(70, 'a');
    const row rows[] = {
        {"78 letters, a space and a word", a78 + " word", a78 + "\nword"},
        {"79 letters, then a space and a word", a79 + " word", a79 + "\n word"},
        {"exactly 79 letters and a line break", a79 + "\x07", a79 + "\n\n"},
        {"a word longer than a line is cut", std::string(200, 'a'), a79 + "\n" + a79 + "\n" + std::string(42, 'a')},
        {"a colour control inside a word", a70 + " bbbb" + ink2 + "bbbbbb ccc", a70 + "\nbbbbbbbbbb ccc"},
        {"a break inside a run of spaces", a77 + "   word", a77 + " \nword"},
        {"spaces after the break not yet scanned", a78 + "    " + std::string(85, 'b'),
         a78 + "\n" + std::string(79, 'b') + "\n" + std::string(6, 'b')},
        {"at most 79 spaces are dropped", a78 + std::string(100, ' ') + "x", a78 + "\n" + std::string(21, ' ') + "x"},
        {"a colour control before the break's space", a78 + ink2 + " word", a78 + "\nword"},
        {"a character-set switch before the break's space", a78 + "\x01 word", a78 + "\nword"},
        {"line breaks end lines", "uno\x07\x07" "dos", "uno\n\ndos"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(flushed(r.ring), r.screen);
        EXPECT_EQ(rb_out, rb_ptr);
    }
}

TEST_F(RingWrap, BreaksAndLineEndsAreFoundAtEveryColumn) {
    // The scan reads a line's text in groups: a space or a line break at each
    // column, before and after the last space, lands where it belongs.
    for (int n = 1; n <= 77; n++) {
        SCOPED_TRACE(n);
        const std::string a(n, 'a');
        EXPECT_EQ(flushed(a + " " + std::string(79 - n, 'b')), a + "\n" + std::string(79 - n, 'b'));
        if (n < 77) {
            EXPECT_EQ(flushed(a + " c " + std::string(77 - n, 'b')), a + " c\n" + std::string(77 - n, 'b'));
        }
        EXPECT_EQ(flushed(a + "\x07" + std::string(90, 'b')),
                  a + "\n" + std::string(79, 'b') + "\n" + std::string(11, 'b'));
    }
}

TEST_F(RingWrap, ASpaceJustAfterAControlIsNoBreakBeforeIt) {
    // A group of the scan that stops at a control holds spaces after it too:
    // those are the next scan's, and one that opens a line takes no break.
    for (const std::string &control : {ink2, std::string("\x01")}) {
        SCOPED_TRACE(int(control[0]));
        EXPECT_EQ(flushed(control + " " + std::string(100, 'b')),
                  " " + std::string(78, 'b') + "\n" + std::string(22, 'b'));
        EXPECT_EQ(flushed("x\x07" + control + " " + std::string(100, 'b')),
                  "x\n " + std::string(78, 'b') + "\n" + std::string(22, 'b'));
    }
}

TEST_F(RingWrap, TheLastOfSeveralSpacesBeforeAControlTakesTheBreak) {
    // Two spaces and a control in one group of the scan, at every place.
    for (int n = 36; n <= 74; n++) {
        SCOPED_TRACE(n);
        const std::string a(n, 'a'), d(40, 'd');
        EXPECT_EQ(flushed(a + " b c" + ink2 + d), a + " b\nc" + d);
    }
}

TEST_F(RingWrap, ScanKeepsTheUnfinishedLinePending) {
    put(std::string(78, 'a') + " uno dos");
    rb_check();
    EXPECT_EQ(on_screen(), std::string(78, 'a') + "\n");
    EXPECT_EQ(rb_col, 0);
    rb_update();
    EXPECT_EQ(on_screen(), std::string(78, 'a') + "\nuno dos");
    EXPECT_EQ(rb_col, 7);
}

TEST_F(RingWrap, BreakFoundByAnEarlierScanTakesTheWrap) {
    // The first scan leaves the line unfinished; the space it saw still
    // takes the break when the next scan fills the line.
    put(std::string(70, 'a') + " bb");
    rb_check();
    put(std::string(10, 'b'));
    rb_check();
    EXPECT_EQ(on_screen(), std::string(70, 'a') + "\n");
    rb_update();
    EXPECT_EQ(on_screen(), std::string(70, 'a') + "\n" + std::string(12, 'b'));
}

TEST_F(RingWrap, ColourControlReachesTheScreenInsideItsWord) {
    put(std::string(70, 'a') + " bbbb" + ink2 + "bbbbbb");
    rb_check();
    EXPECT_EQ(grf_ink, 7);  // still pending with the rest of its word
    rb_update();
    EXPECT_EQ(grf_ink, 2);
    EXPECT_EQ(on_screen(), std::string(70, 'a') + "\nbbbbbbbbbb");
}

TEST_F(RingWrap, ColourControlWhileTheScreenWaitsForAParameterIsThatParameter) {
    const byte ink_alone[] = {16, 31};
    grf_puts(ink_alone);
    byte paper = grf_paper;
    put("\x11(A");  // a paper control, then 40 and A
    rb_update();
    EXPECT_EQ(grf_ink, 17);
    EXPECT_EQ(grf_paper, paper);
    EXPECT_EQ(on_screen(), "(A");
}

TEST_F(RingWrap, CharacterWhileTheScreenWaitsForAParameterIsThatParameter) {
    const byte ink_alone[] = {16, 31};
    grf_puts(ink_alone);
    put("CDE");  // the first letter is the parameter
    rb_update();
    EXPECT_EQ(grf_ink, 'C');
    EXPECT_EQ(on_screen(), "DE");
}

TEST_F(RingWrap, TextAcrossTheEndOfTheRingIsShownInOrder) {
    // The control at the last byte of the ring has its parameter at the first.
    rb_ptr = rb_out = rb + sizeof rb - 5;
    put("Hola" + ink2 + " mundo\x07" "adios");
    EXPECT_LT(rb_ptr, rb + 16);
    rb_update();
    EXPECT_EQ(on_screen(), "Hola mundo\nadios");
    EXPECT_EQ(grf_ink, 2);
}

TEST_F(RingWrap, PendingTextLongerThanTheRingIsNeverLost) {
    // 5000 bytes written without a scan: 1000 words of four letters. A line
    // takes 15 of them (74 columns); the 16th word would end at column 79.
    put(repeat("abcd ", 1000));
    rb_update();
    std::string expected;
    for (int line = 0; line < 66; line++) expected += repeat("abcd ", 14) + "abcd\n";
    expected += repeat("abcd ", 10);
    EXPECT_EQ(on_screen(), expected);
}

TEST_F(RingWrap, ControlsBeyondTheRingsSizeAreNeverLost) {
    struct row {
        const char *what;
        std::string ring;
        std::string screen;
    };
    const row rows[] = {
        {"controls alone", repeat("\x10\x03", 5000) + "hola", "hola"},
        {"a control after every letter", repeat("a\x10\x03", 3000),
         repeat(std::string(79, 'a') + "\n", 37) + std::string(77, 'a')},
        {"one line holding more controls than the ring", "a" + repeat("\x10\x03", 3000) + "b", "ab"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(flushed(r.ring), r.screen);
        EXPECT_EQ(grf_ink, 3);
    }
}

TEST_F(RingWrap, UpdateNextlineEndsOnlyAnUnfinishedLine) {
    struct row {
        const char *ring;
        const char *screen;
    };
    const row rows[] = {
        {"hola\x07", "hola\n"},
        {"hola", "hola\n"},
        {"", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.screen);
        start_over();
        put(r.ring);
        rb_update_nextline();
        EXPECT_EQ(on_screen(), r.screen);
        EXPECT_EQ(rb_col, 0);
    }
}

TEST_F(RingWrap, OutNewlineAndRbPutsRunTheScan) {
    rb_puts("Puntos: 12");
    out_newline();
    EXPECT_EQ(on_screen(), "Puntos: 12\n");
    EXPECT_EQ(rb_out, rb_ptr);
}

TEST_F(RingWrap, SeparatorStandsBetweenDebuggerOutputAndGameText) {
    grf_printf("paso 1\n");
    showingdebug = 1;
    rb_display(5);  // an empty ring draws no separator
    EXPECT_EQ(showingdebug, 1);
    EXPECT_EQ(on_screen(), "paso 1\n");

    put("hola");
    rb_update();
    EXPECT_EQ(on_screen(), "paso 1\n" + std::string(80, '-') + "\nhola");
    EXPECT_EQ(showingdebug, 0);

    put(" y adios");
    rb_update();
    EXPECT_EQ(on_screen(), "paso 1\n" + std::string(80, '-') + "\nhola y adios");
}

TEST_F(RingWrap, LineAlreadyHoldingTextEndsByColumn79) {
    struct row {
        const char *what;
        int column;              // rb_col when the scan begins
        std::string on_line;     // text already shown on that line (flushed earlier)
        std::string ring;
        std::string screen;      // what the scan adds
    };
    const row rows[] = {
        {"a long word after ten columns", 10, "0123456789", std::string(150, 'x'),
         std::string(69, 'x') + "\n" + std::string(79, 'x') + "\n" + std::string(2, 'x')},
        {"a space opening the pending text is a break", 10, "0123456789", " " + std::string(80, 'x'),
         "\n" + std::string(79, 'x') + "\nx"},
        {"a space within the pending text", 10, "0123456789", "uno " + std::string(70, 'x'),
         "uno\n" + std::string(70, 'x')},
        {"column 78 after PRINTAT", 78, "", "ab cd", "a\nb cd"},
        {"a column beyond 79", 85, "", "abc", "\nabc"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        start_over();
        if (!r.on_line.empty()) {
            put(r.on_line);
            rb_update();
        }
        rb_col = r.column;
        std::string before = on_screen();
        put(r.ring);
        rb_update();
        EXPECT_EQ(on_screen(), before + r.screen);
    }
}

TEST_F(RingWrap, InputFlushesThePromptAndStartsTheNextLineAtColumnZero) {
    type("mira\n");
    put("Y ahora?\x07>");
    input();
    EXPECT_STREQ(input_buffer, "MIRA");
    EXPECT_EQ(rb_col, 0);
    EXPECT_EQ(on_screen(), "Y ahora?\n>MIRA\n");
}
