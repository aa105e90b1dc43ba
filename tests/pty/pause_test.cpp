// The pause when the screen fills: no text scrolls away before the player has seen it.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

namespace {

// Joins count items with the two characters backslash and n, the adventure source's own line
// break, so numbered("L", 3) gives L01\nL02\nL03. No break follows the last item, so the cursor
// stays on its row. The zero padding must match the format in expect_lines.
std::string numbered(const char *prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; i++) {
        char line[16];
        snprintf(line, sizeof line, "%s%02d", prefix, i);
        text += (i > 1 ? "\\n" : "") + std::string(line);
    }
    return text;
}

// LARGO prints 60 lines in red, CORTO 10; the default colours are yellow on blue.
std::string long_turn_adventure() {
    return "/CTL\ncolour 0x16\n/VOC\nLARGO 30 verb\nCORTO 31 verb\n"
           "/STX\n32 \"Pulsa una tecla...\"\n33 \">\"\n"
           "/MTX\n0 \"{INK 2}" + numbered("L", 60) + "\"\n1 \"" + numbered("C", 10) + "\"\n"
           "/LTX\n0 \"Sala.\"\n/PRO 0\n> LARGO _ MES 0 DONE\n> CORTO _ MES 1 DONE\n";
}

// The game runs in its own process and draws when it is ready, so a row has to be waited for. The
// whole row must equal the text, not just contain it.
bool shows_row(pty_session &s, int row, const std::string &text) {
    return s.wait_for([&] { return s.row_text(row) == text; });
}

// Rows first..last hold the lines prefix+from, prefix+from+1, ...
void expect_lines(pty_session &s, int first, int last, const char *prefix, int from) {
    // Both ends are inclusive: rows 3 to 23 with from 1 expect L01 to L21. The rows are read at
    // once without waiting, so callers first wait for something that is drawn after them, such as
    // the pause prompt.
    for (int row = first; row <= last; row++) {
        char line[16];
        snprintf(line, sizeof line, "%s%02d", prefix, from + row - first);
        EXPECT_EQ(s.row_text(row), line) << "row " << row << "\n" << s.screen_text();
    }
}

// Of the 25 rows the last goes to the prompt, which leaves 24 lines for each stop: L01 to L24,
// then L25 to L48. The remaining 12 lines need no third stop.
TEST(PtyPause, LongTurnWaitsTwiceWithAScreenfulEachTimeAndATurnThatFitsNever) {
    std::string snap = build_snapshot_file(long_turn_adventure(), ".sna");
    pty_session s({KORVEL_BINARY, snap});
    ASSERT_TRUE(shows_row(s, 1, ">")) << s.screen_text();
    s.send("largo\r");
    ASSERT_TRUE(shows_row(s, 24, "Pulsa una tecla...")) << s.screen_text();
    expect_lines(s, 0, 23, "L", 1);
    EXPECT_EQ(s.cell(0, 0).fg, 1);   // the text in its red
    EXPECT_EQ(s.cell(24, 0).fg, 3);  // the prompt in the default yellow on blue
    EXPECT_EQ(s.cell(24, 0).bg, 4);
    s.send("x");
    // The prompt was already on row 24 before the key, so waiting for it alone could succeed on
    // the old screen. L25 on the top row proves that the next screenful has come.
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(0) == "L25" && s.row_text(24) == "Pulsa una tecla..."; }))
        << s.screen_text();
    expect_lines(s, 0, 23, "L", 25);
    s.send(" ");
    // The rest fits: the prompt follows at once, and the key was no typed input.
    ASSERT_TRUE(shows_row(s, 24, ">")) << s.screen_text();
    // All 60 lines end just above the input prompt, so the 24 visible ones start at 60 - 24 + 1 =
    // 37.
    expect_lines(s, 0, 23, "L", 37);
    s.send("corto\r");
    ASSERT_TRUE(shows_row(s, 23, "C10")) << s.screen_text();
    ASSERT_TRUE(shows_row(s, 24, ">")) << s.screen_text();
    // Ten lines and a new prompt push the typed line up from row 24 by 11 rows, to row 13; C01 to
    // C10 take rows 14 to 23.
    EXPECT_EQ(s.row_text(13), ">CORTO");
}

// The name becomes the last part of the test's name; the option goes on the command line before
// the snapshot.
struct no_pause_case {
    const char *name;
    const char *option;
};

class PtyNoPause : public ::testing::TestWithParam<no_pause_case> {};

// No key is sent after the command, so a pause at L24 would keep L60 from ever appearing. Finding
// L60 with the prompt right below it is already half the proof; the search for the pause text is
// the other half.
TEST_P(PtyNoPause, LongTurnRunsToThePrompt) {
    std::string snap = build_snapshot_file(long_turn_adventure(), ".sna");
    pty_session s({KORVEL_BINARY, GetParam().option, snap});
    ASSERT_TRUE(s.wait_for_text("Sala.")) << s.screen_text();
    s.send("largo\r");
    ASSERT_TRUE(s.wait_for_text("L60\n>")) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("Pulsa"), std::string::npos) << s.screen_text();
}

INSTANTIATE_TEST_SUITE_P(Pty, PtyNoPause,
                         ::testing::Values(no_pause_case{"Option", "--no-pause"},
                                           no_pause_case{"PlainFrontEnd", "--plain"}),
                         [](const auto &info) { return std::string(info.param.name); });

// With the top three rows kept, a screenful is rows 3 to 23, or 21 lines: L01 to L21, then L22 to
// L42. The last 18 fit without another stop.
TEST(PtyPause, LineKeepsTheTopRowsWhileTheRestWaits) {
    std::string source = "/STX\n32 \"Sigue...\"\n/MTX\n0 \"" + numbered("L", 60) + "\"\n";
    std::string snap = build_snapshot_file(source, ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:ARRIBA 01{10}ARRIBA 02{10}ARRIBA 03", "line:3", "goto:0,3",
                   "mess:0", "wait"});
    ASSERT_TRUE(shows_row(s, 24, "Sigue...")) << s.screen_text();
    expect_lines(s, 3, 23, "L", 1);
    s.send("x");
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(3) == "L22" && s.row_text(24) == "Sigue..."; }))
        << s.screen_text();
    expect_lines(s, 3, 23, "L", 22);
    expect_lines(s, 0, 2, "ARRIBA ", 1);
    s.send("x");
    // The message has no final line break, so its last line rests on the bottom row, where the
    // pause prompt stood.
    ASSERT_TRUE(shows_row(s, 24, "L60")) << s.screen_text();
    expect_lines(s, 0, 2, "ARRIBA ", 1);
    s.send("x");  // the key the driver waits for: no third pause took it
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(PtyPause, AnAdventureWithoutAPromptShowsAMark) {
    std::string snap = build_snapshot_file("/MTX\n0 \"" + numbered("L", 30) + "\"\n", ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "mess:0", "wait"});
    ASSERT_TRUE(shows_row(s, 24, "▼")) << s.screen_text();
    expect_lines(s, 0, 23, "L", 1);
    s.send("x");
    ASSERT_TRUE(shows_row(s, 24, "L30")) << s.screen_text();
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Only one row is free for the prompt: the first line of message 32 that
// holds text.
TEST(PtyPause, ThePromptIsTheFirstLineOfItsMessage) {
    std::string source = "/STX\n32 \"\\nSigue\\n(pulsa)\"\n/MTX\n0 \"" + numbered("L", 30) + "\"\n";
    std::string snap = build_snapshot_file(source, ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "mess:0", "wait"});
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(0) == "L01" && !s.row_text(24).empty(); })) << s.screen_text();
    // The wait above accepts any text on row 24, so that a wrong choice of line fails here and
    // shows what was printed instead.
    EXPECT_EQ(s.row_text(24), "Sigue") << s.screen_text();
    expect_lines(s, 0, 23, "L", 1);
    s.send("x");
    ASSERT_TRUE(shows_row(s, 24, "L30")) << s.screen_text();
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
