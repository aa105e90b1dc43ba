// What the game's screen condacts do on a real terminal: PRINTAT, SAVEAT and BACKAT, INK and PAPER, LINE and CLS.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

namespace {

const char *screen_adventure = R"(
/VOC
POS    20 verb
COLOR  21 verb
LINEA  22 verb
CLS    23 verb
X      24 verb
/STX
33 ">"
/MTX
0 "arriba"
1 "abajo"
/LTX
0 "Sala."
/PRO 0
> POS _    SAVEAT PRINTAT 10 20 MES 0 BACKAT MES 1 DONE
> COLOR _  INK 2 PAPER 4 MES 0 NEWLINE DONE
> LINEA _  LINE 3 CLS PRINTAT 0 0 MES 0 PRINTAT 3 0 DONE
> CLS _    CLS DONE
> X _      MES 1 NEWLINE DONE
)";

// Palette indices as the harness reports them.
enum { BLACK = 0, RED = 1, GREEN = 2, WHITE = 7 };

struct game_on_terminal : ::testing::Test {
    std::string snapshot = build_snapshot_file(screen_adventure, ".sna");

    static void type(pty_session &s, const std::string &line) {
        s.send(line + keys::enter);
    }
};

TEST_F(game_on_terminal, PrintatWritesThereAndBackatReturnsToTheSavedPlace) {
    pty_session s({KORVEL_BINARY, snapshot});
    ASSERT_TRUE(s.wait_for_text(">")) << s.screen_text();
    type(s, "pos");
    // curses sends its rows in any order: wait for the whole screen.
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(3) == ">" && !s.row_text(10).empty(); })) << s.screen_text();
    EXPECT_EQ(s.row_text(10), std::string(20, ' ') + "arriba");
    // SAVEAT kept the row below the typed line; BACKAT brought the text back there.
    EXPECT_EQ(s.row_text(1), ">POS");
    EXPECT_EQ(s.row_text(2), "abajo");
}

TEST_F(game_on_terminal, InkAndPaperColourTheTextThatFollows) {
    pty_session s({KORVEL_BINARY, snapshot});
    ASSERT_TRUE(s.wait_for_text(">")) << s.screen_text();
    type(s, "color");
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(3) == ">" && !s.row_text(2).empty(); })) << s.screen_text();
    ASSERT_EQ(s.row_text(2), "arriba");
    for (int column = 0; column < 6; column++) {
        EXPECT_EQ(s.cell(2, column).fg, RED) << column;
        EXPECT_EQ(s.cell(2, column).bg, GREEN) << column;
    }
    // The next turn starts in the adventure's default colours again.
    EXPECT_EQ(s.cell(3, 0).fg, WHITE);
    EXPECT_EQ(s.cell(3, 0).bg, BLACK);
}

TEST_F(game_on_terminal, RowsAboveLineStayWhileTheRestScrollsAndClsClearsAll) {
    pty_session s({KORVEL_BINARY, snapshot});
    ASSERT_TRUE(s.wait_for_text(">")) << s.screen_text();
    type(s, "linea");
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(0) == "arriba"; })) << s.screen_text();
    // Forty more lines of text and prompts scroll the rows from 3 down only.
    for (int i = 0; i < 20; i++) type(s, "x");
    ASSERT_TRUE(s.wait_for([&] {
        return s.row_text(22) == ">X" && s.row_text(23) == "abajo" && s.row_text(24) == ">";
    })) << s.screen_text();
    EXPECT_EQ(s.row_text(0), "arriba");
    EXPECT_EQ(s.row_text(1), "");
    EXPECT_EQ(s.row_text(2), "");
    type(s, "cls");
    // The whole screen is cleared and the text goes on from row 3, LINE's row.
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(0).empty() && s.row_text(3) == ">"; })) << s.screen_text();
    for (int row = 4; row < s.rows(); row++) EXPECT_EQ(s.row_text(row), "") << row;
}

}  // namespace
