// The step debugger's stepping view on a real terminal: its columns, the echoed command and the cursor.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char *const debugger_adventure = R"(
/VOC
MIRAR 30 verb
FIN   31 verb
/STX
13 "Otra vez?"
31 "N"
33 ">"
/MTX
0 "Hola."
/LTX
0 "Cueva.\n"
/PRO 0
> MIRAR _ MES 0 DONE
> FIN _   END
/PRO 1
> _ _ PLUS 100 5 MES 0
)";

bool shows_row(pty_session &s, int row, const std::string &text) {
    return s.wait_for([&] { return s.row_text(row) == text; });
}

TEST(DebuggerScreen, SteppingViewColumnsAndTheEchoedCommand) {
    std::string snap = build_snapshot_file(debugger_adventure, ".sna");
    pty_session s({KORVEL_BINARY, snap, "debug"});

    const std::string first_prompt = "*       *       PLUS    100     5       F 34=0    >";
    ASSERT_TRUE(shows_row(s, 3, first_prompt)) << s.screen_text();
    EXPECT_EQ(s.row_text(0), "Cueva.");
    EXPECT_EQ(s.row_text(2), std::string(40, ' ') + "PROC  1");
    EXPECT_NE(s.row_text(1), "");  // the separator rule
    EXPECT_EQ(s.cursor_row(), 3);
    EXPECT_EQ(s.cursor_column(), 52);  // the command is typed after "> "

    s.send("38\r");
    const std::string again = std::string(16, ' ') + "PLUS    100     5       F 38=0    >";
    ASSERT_TRUE(shows_row(s, 4, again)) << s.screen_text();
    EXPECT_EQ(s.row_text(3), first_prompt + " 38");  // the typed command stays on the screen
    EXPECT_EQ(s.cursor_row(), 4);
    EXPECT_EQ(s.cursor_column(), 52);

    s.send("\r");
    ASSERT_TRUE(shows_row(s, 5, std::string(16, ' ') + "MES     0               F 38=0    >")) << s.screen_text();

    s.send("G\r");  // runs freely from here: the game's prompt follows the shown text
    ASSERT_TRUE(s.wait_for_text("Hola.")) << s.screen_text();
    s.send("fin\r");
    ASSERT_TRUE(s.wait_for_text("Otra vez?")) << s.screen_text();
    s.send("n\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// The echoed command shows white on black, also after the game's own line
// editor has typed in yellow.
TEST(DebuggerScreen, EchoedCommandIsWhiteAfterAYellowTypedLine) {
    std::string adventure = debugger_adventure;
    adventure.replace(adventure.find("33 \">\""), 6, "33 \">\"\n34 \"{INK 6}_\"");
    std::string snap = build_snapshot_file(adventure, ".sna");
    pty_session s({KORVEL_BINARY, snap});
    ASSERT_TRUE(s.wait_for_text(">_")) << s.screen_text();
    s.send("debug\r");
    ASSERT_TRUE(s.wait_for_text("Debug esta activo.")) << s.screen_text();
    s.send("mirar\r");
    ASSERT_TRUE(s.wait_for([&] { return s.screen_text().find("MES     0") != std::string::npos; })) << s.screen_text();
    int typed = 0;  // the row of the typed line, which shows in yellow
    while (typed < s.rows() && s.row_text(typed).find("MIRAR") == std::string::npos) typed++;
    ASSERT_LT(typed, s.rows()) << s.screen_text();
    int at = (int)s.row_text(typed).find("MIRAR");
    EXPECT_EQ(s.cell(typed, at).fg, 3);
    s.send("38");
    ASSERT_TRUE(s.wait_for([&] { return s.cursor_column() > 1 && s.cell(s.cursor_row(), s.cursor_column() - 1).ch == U'8'; }))
        << s.screen_text();
    int row = s.cursor_row(), column = s.cursor_column();
    EXPECT_EQ(s.cell(row, column - 2).ch, U'3');
    EXPECT_EQ(s.cell(row, column - 2).fg, 7);
    EXPECT_EQ(s.cell(row, column - 2).bg, 0);
    EXPECT_EQ(s.cell(row, column - 1).fg, 7);
    EXPECT_EQ(s.cell(row, column - 1).bg, 0);
}

}  // namespace
