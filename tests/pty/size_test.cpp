// Narrow and resized terminals: words wrap one column short of a narrow edge, and a change of size loses nothing.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

namespace {

// Message 33 is the input prompt, and message 34 is the mark the tests see at the cursor, as in
// ">FI_". Message 0 is 30 characters long, which the wrap cases depend on.
const char *const editor_adventure = R"(
/STX
33 ">"
34 "_"
/MTX
0 "El gran reloj preside la sala."
)";

bool shows_row(pty_session &s, int row, const std::string &text) {
    return s.wait_for([&] { return s.row_text(row) == text; });
}

// The expected rows start at row 0 and end with the word that the driver prints after the message.
struct wrap_case {
    const char *name;
    int columns;
    std::vector<std::string> rows;
};

class PtyNarrow : public ::testing::TestWithParam<wrap_case> {};

// The word "fin" is printed on a line of its own after the message, so once it is visible the
// wrapped rows above it are complete and can be read without waiting.
TEST_P(PtyNarrow, WordsBreakAtSpacesOneColumnShortOfTheEdge) {
    const wrap_case &c = GetParam();
    std::string snap = build_snapshot_file(editor_adventure, ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "mess:0", "text:{10}fin", "wait"}, 25, c.columns);
    ASSERT_TRUE(s.wait_for_text("fin")) << s.screen_text();
    for (size_t row = 0; row < c.rows.size(); row++) EXPECT_EQ(s.row_text(int(row)), c.rows[row]) << "row " << row;
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

// At 20 columns "El gran reloj" takes 13, and " preside" would make it 21, so the word moves down.
// At 31 the whole message would need 30, yet its last word still wraps, which pins the limit near
// the edge. At 80 nothing wraps.
INSTANTIATE_TEST_SUITE_P(Pty, PtyNarrow,
                         ::testing::Values(wrap_case{"Columns20", 20, {"El gran reloj", "preside la sala.", "fin"}},
                                           wrap_case{"Columns31", 31, {"El gran reloj preside la", "sala.", "fin"}},
                                           wrap_case{"Columns80", 80, {"El gran reloj preside la sala.", "fin"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// One line is edited through three changes of width, and each step waits for the redrawn row
// before the next key or size, so that every key meets the width it is meant for.
TEST(PtyResize, TheEditedLineKeepsWhatWasTypedAndTakesTheNewWidth) {
    std::string snap = build_snapshot_file(editor_adventure, ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:>", "input", "wait"}, 25, 8);
    ASSERT_TRUE(shows_row(s, 0, ">_")) << s.screen_text();
    s.send("fin");  // 8 columns leave room for two letters
    ASSERT_TRUE(shows_row(s, 0, ">FI_")) << s.screen_text();
    // The n changes nothing that shows: the keys after it prove it was read
    // before the size changes.
    s.send(pty_key::home);
    ASSERT_TRUE(shows_row(s, 0, ">_FI")) << s.screen_text();
    s.send(pty_key::end);
    ASSERT_TRUE(shows_row(s, 0, ">FI_")) << s.screen_text();
    // The letter that found no room was dropped, not held back: the wider line still reads ">FI_",
    // and the n has to be typed again.
    s.resize(25, 80, true);
    ASSERT_TRUE(shows_row(s, 0, ">FI_")) << s.screen_text();
    s.send("n abcdefghij");
    ASSERT_TRUE(shows_row(s, 0, ">FIN ABCDEFGHIJ_")) << s.screen_text();
    s.resize(25, 10, true);  // narrower than the line: its start shows, all of it stays
    ASSERT_TRUE(shows_row(s, 0, ">FIN ABC")) << s.screen_text();
    // Going back to 80 columns shows that the hidden part of the line and the cursor at its end
    // both survived the narrow screen.
    s.resize(25, 80, true);
    ASSERT_TRUE(shows_row(s, 0, ">FIN ABCDEFGHIJ_")) << s.screen_text();
    s.send("k\r");
    // The driver prints the line it received in parentheses. The k lands after the j, so typing
    // went on from the right place and the full text was handed over, not just what had been
    // visible.
    ASSERT_TRUE(shows_row(s, 1, "(FIN ABCDEFGHIJK)")) << s.screen_text();
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(PtyResize, TheScreenIsDrawnAgainAndASizeChangeIsNoKey) {
    std::string snap = build_snapshot_file(editor_adventure, ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:uno{10}dos{10}tres", "wait", "text:{10}>", "input", "wait"});
    ASSERT_TRUE(shows_row(s, 2, "tres")) << s.screen_text();
    s.resize(30, 100, true);
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // screen begins with the three rows, in order and with nothing above them.
    ASSERT_TRUE(s.wait_for([&] { return s.screen_text().rfind("uno\ndos\ntres\n", 0) == 0; })) << s.screen_text();
    // Had the change of size ended the key wait, the x would be typed in the line.
    s.send("x");
    ASSERT_TRUE(shows_row(s, 3, ">_")) << s.screen_text();
    s.send("y\r");
    // Only the y is in the line: the x went to the wait before it, and neither it nor the size
    // change left anything behind.
    ASSERT_TRUE(shows_row(s, 4, "(Y)")) << s.screen_text();
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(PtyResize, AShorterScreenKeepsTheNewestRows) {
    std::string snap = build_snapshot_file(editor_adventure, ".sna");
    std::string rows;
    // Starting at 101 gives every row the same width and a number that tells its place: rows 0 to
    // 19 hold 101 to 120, and the prompt comes on row 20.
    for (int i = 1; i <= 20; i++) rows += "fila " + std::to_string(100 + i) + "{10}";
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:" + rows + ">", "input", "wait"});
    ASSERT_TRUE(shows_row(s, 20, ">_")) << s.screen_text();
    s.send("ab");
    s.resize(10, 80, true);
    // The line being typed and the nine rows above it.
    ASSERT_TRUE(shows_row(s, 9, ">AB_")) << s.screen_text();
    // The nine rows above the input line are the newest ones, 112 to 120; rows 101 to 111 have
    // gone off the top.
    for (int row = 0; row < 9; row++) EXPECT_EQ(s.row_text(row), "fila " + std::to_string(112 + row)) << s.screen_text();
    s.send("c\r");
    ASSERT_TRUE(shows_row(s, 8, "(ABC)")) << s.screen_text();
    // Enter moves the typed line up two rows, from 9 to 7, to make room for the driver's reply on
    // row 8 and the line after it.
    EXPECT_EQ(s.row_text(7), ">ABC");
    EXPECT_EQ(s.row_text(6), "fila 120");
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

const char *const debugger_adventure = R"(
/STX
33 ">"
/LTX
0 "Cueva.\n"
/PRO 1
> _ _ PLUS 100 5
)";

// The number 38 is typed in two halves with a size change between them. If the change ended the
// command, the 3 would count as a whole number and the debugger would show flag 3.
TEST(PtyResize, DebuggerCommandGoesOnAcrossASizeChange) {
    std::string snap = build_snapshot_file(debugger_adventure, ".sna");
    pty_session s({KORVEL_BINARY, snap, "debug"});
    ASSERT_TRUE(s.wait_for_text("F 34=0    >")) << s.screen_text();
    // The first digit must be visible before the size changes; otherwise both digits might be read
    // after it and the test would prove nothing.
    s.send("3");
    ASSERT_TRUE(s.wait_for_text("F 34=0    > 3")) << s.screen_text();
    s.resize(25, 90);
    s.send("8\r");
    ASSERT_TRUE(s.wait_for_text("F 38=0")) << s.screen_text();
    // Seeing flag 38 is not enough: the screen must not show that flag 3 was chosen on the way.
    EXPECT_EQ(s.screen_text().find("F 3=0"), std::string::npos) << s.screen_text();
}

}  // namespace
