// What only a terminal shows of the screen writer: wrap, scroll, colours, letters, the rule.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

namespace {

// Palette indices as the terminal reports them (curses' ANSI numbering).
enum { BLACK = 0, RED = 1, GREEN = 2, YELLOW = 3, BLUE = 4, MAGENTA = 5, CYAN = 6, WHITE = 7 };

const char *const plain_adventure = R"(
/CTL
ink 7
paper 0
colour 0x07
/MTX
0 "Hola."
)";

std::string snapshot(const char *source) { return build_snapshot_file(source, ".sna"); }

std::vector<std::string> driver(const std::string &snap, std::vector<std::string> steps) {
    std::vector<std::string> argv = {KORVEL_TEST_DRIVER, snap};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return argv;
}

TEST(PtyScreen, WrapsAtTheLastColumnAndScrollsOnlyBelowTheTextTop) {
    std::string snap = snapshot(plain_adventure);
    std::string a20(20, 'A');
    pty_session s(driver(snap, {"text:FIJA", "line:2", "goto:0,2", "text:" + a20 + "B", "wait",
                                "text:{10}L4{10}L5{10}L6{10}L7{10}L8{10}L9", "wait"}),
                  8, 20);
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(3) == "B"; })) << s.screen_text();
    EXPECT_EQ(s.row_text(2), a20);  // the 20th character fills the row; the 21st starts the next
    s.send("x");
    // L4 to L8 fill the scrolling rows with text not seen yet: the screen
    // waits with its mark on the bottom row before L4 would scroll away.
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(7) == "▼"; })) << s.screen_text();
    EXPECT_EQ(s.row_text(2), "L4");
    EXPECT_EQ(s.row_text(6), "L8");
    s.send("x");
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(7) == "L9"; })) << s.screen_text();
    const char *expected[] = {"FIJA", "", "L4", "L5", "L6", "L7", "L8", "L9"};
    for (int row = 0; row < 8; row++) EXPECT_EQ(s.row_text(row), expected[row]) << "row " << row;
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(PtyScreen, InkPaperAndBrightShowInTheirColours) {
    std::string snap = snapshot(plain_adventure);
    pty_session s(driver(snap, {"text:N{16}{2}R{17}{6}P{19}{1}B{16}{255}D{16}{5}{17}{1}C", "wait"}));
    ASSERT_TRUE(s.wait_for_text("NRPBDC")) << s.screen_text();
    struct {
        int column;
        char32_t ch;
        int fg, bg;
    } cases[] = {
        {0, U'N', WHITE, BLACK}, {1, U'R', RED, BLACK},   {2, U'P', RED, YELLOW},
        {3, U'B', RED, YELLOW},  {4, U'D', WHITE, BLACK}, {5, U'C', CYAN, BLUE},
    };
    for (const auto &c : cases) {
        pty_cell cell = s.cell(0, c.column);
        EXPECT_EQ(cell.ch, c.ch) << "column " << c.column;
        EXPECT_EQ(cell.fg, c.fg) << "column " << c.column;
        EXPECT_EQ(cell.bg, c.bg) << "column " << c.column;
    }
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(PtyScreen, SeparatorIsAWhiteOnBlueRuleOnARowOfItsOwn) {
    std::string snap = snapshot(plain_adventure);
    pty_session s(driver(snap, {"text:abc", "sep", "text:x", "wait"}));
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(2) == "x"; })) << s.screen_text();
    EXPECT_EQ(s.row_text(0), "abc");
    for (int column = 0; column < 80; column++) {
        pty_cell cell = s.cell(1, column);
        ASSERT_EQ(cell.ch, U'\u2500') << "column " << column;
        ASSERT_EQ(cell.fg, WHITE);
        ASSERT_EQ(cell.bg, BLUE);
    }
    EXPECT_EQ(s.cell(2, 0).fg, WHITE);  // the colours it had before
    EXPECT_EQ(s.cell(2, 0).bg, BLACK);
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(PtyScreen, EveryCodeTakesOneCell) {
    std::string snap = snapshot(plain_adventure);
    pty_session s(driver(snap, {"text:<{128}{129}{131}{134}{143}{127}{150}{161}{163}{200}>", "wait"}));
    ASSERT_TRUE(s.wait_for_text(">")) << s.screen_text();
    // Block graphics, the copyright sign, UDGs as what they draw (this
    // adventure's are blank: spaces; 161 too, which would otherwise read as a
    // Latin-1 letter), Latin-1; 200 is a token code and writes nothing.
    EXPECT_EQ(s.row_text(0), "< ▝▀▚█©  £>");
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(PtyScreen, FarColumnsAndTextTopsStayOnTheScreen) {
    std::string snap = snapshot(plain_adventure);
    pty_session s(driver(snap, {"goto:200,3", "text:X", "line:40", "cls", "text:Y{10}Z", "wait"}), 10, 40);
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(9) == "Z"; })) << s.screen_text();
    EXPECT_EQ(s.row_text(8), "");  // Y scrolled away with the last row, the only one that scrolls
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A Spanish adventure in each layout: its accented letters, in its own colours.
struct layout_case {
    const char *layout;
    int ink, paper;
};

class PtyLayout : public ::testing::TestWithParam<layout_case> {};

TEST_P(PtyLayout, AccentedLettersShowOnAUtf8Terminal) {
    const layout_case &c = GetParam();
    char source[1024];
    snprintf(source, sizeof source, R"(
/CTL
layout %s
ink %d
paper %d
colour %d
/VOC
MIRAR 1 verb
/STX
33 ">"
/MTX
0 "Aquí está."
/LTX
0 "¡Canción! ¿Qué? áéíóúñ"
/PRO 0
/PRO 1
/PRO 2
)",
             c.layout, c.ink, c.paper, c.paper * 16 + c.ink);
    std::string snap = build_snapshot_file(source, ".sna");
    pty_session s({KORVEL_BINARY, snap});
    ASSERT_TRUE(s.wait_for_text("¡Canción! ¿Qué? áéíóúñ")) << s.screen_text();
    const int curses_of[8] = {BLACK, BLUE, RED, MAGENTA, GREEN, CYAN, YELLOW, WHITE};
    for (int column = 0; column < 22; column++) {
        EXPECT_EQ(s.cell(0, column).fg, curses_of[c.ink]) << "column " << column;
        EXPECT_EQ(s.cell(0, column).bg, curses_of[c.paper]) << "column " << column;
    }
    kill(s.pid(), SIGTERM);
    EXPECT_NE(s.wait_exit(), -1);
}

INSTANTIATE_TEST_SUITE_P(Pty, PtyLayout,
                         ::testing::Values(layout_case{"A", 6, 1}, layout_case{"B", 4, 0}),
                         [](const auto &info) { return std::string("Layout") + info.param.layout; });

}  // namespace
