// The line editor and the popup menu on a real terminal: keys, history, MENU.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

namespace {

// The cursor (message 34) is an underscore; the typed text shows after ">".
const char *const editor_adventure = R"(
/CTL
layout A
/STX
33 ">"
34 "_"
/MTX
0 "Está aquí."
)";

class PtyEditor : public ::testing::Test {
protected:
    // A session that reads `lines` lines, each after the prompt ">".
    std::unique_ptr<pty_session> start(int lines, std::vector<std::string> before = {}, int columns = 80) {
        std::string snap = build_snapshot_file(editor_adventure, ".sna");
        std::vector<std::string> argv = {KORVEL_TEST_DRIVER, snap};
        argv.insert(argv.end(), before.begin(), before.end());
        for (int i = 0; i < lines; i++) {
            argv.push_back("text:>");
            argv.push_back("input");
        }
        argv.push_back("wait");
        return std::make_unique<pty_session>(argv, 25, columns);
    }
    static bool shows_row(pty_session &s, int row, const std::string &text) {
        return s.wait_for([&] { return s.row_text(row) == text; });
    }
    static void finish(pty_session &s) {
        s.send("x");
        EXPECT_EQ(s.wait_exit(), 0);
    }
};

TEST_F(PtyEditor, TypedLineIsUpperCasedAndAcceptedWithEnter) {
    auto s = start(1);
    ASSERT_TRUE(shows_row(*s, 0, ">_")) << s->screen_text();
    s->send("look");
    ASSERT_TRUE(shows_row(*s, 0, ">LOOK_")) << s->screen_text();
    EXPECT_EQ(s->cursor_row(), 0);
    EXPECT_EQ(s->cursor_column(), 5);  // on the drawn cursor
    s->send(keys::enter);
    ASSERT_TRUE(shows_row(*s, 1, "(LOOK)")) << s->screen_text();
    EXPECT_EQ(s->row_text(0), ">LOOK");  // drawn again without the cursor
    finish(*s);
}

TEST_F(PtyEditor, EnterOnAnEmptyLineDoesNothing) {
    auto s = start(1);
    ASSERT_TRUE(shows_row(*s, 0, ">_"));
    s->send(pty_key::enter);
    s->send("ab");
    ASSERT_TRUE(shows_row(*s, 0, ">AB_")) << s->screen_text();
    s->send(pty_key::escape);
    ASSERT_TRUE(shows_row(*s, 0, ">_")) << s->screen_text();
    s->send(pty_key::enter);
    s->send("z");
    s->send(pty_key::enter);
    ASSERT_TRUE(shows_row(*s, 1, "(Z)")) << s->screen_text();
    finish(*s);
}

TEST_F(PtyEditor, EscapeClearsAndDollarCutsAtTheCursor) {
    auto s = start(2);
    ASSERT_TRUE(shows_row(*s, 0, ">_"));
    s->send("abc def");
    ASSERT_TRUE(shows_row(*s, 0, ">ABC DEF_"));
    s->send(pty_key::escape);
    ASSERT_TRUE(shows_row(*s, 0, ">_")) << s->screen_text();
    s->send("gh" + keys::enter);
    ASSERT_TRUE(shows_row(*s, 1, "(GH)")) << s->screen_text();
    s->send("abc def");
    for (int i = 0; i < 4; i++) s->send(pty_key::left);
    s->send("$");
    ASSERT_TRUE(shows_row(*s, 2, ">ABC_")) << s->screen_text();
    s->send(keys::enter);
    ASSERT_TRUE(shows_row(*s, 3, "(ABC)")) << s->screen_text();
    finish(*s);
}

// An Escape and the key right behind it arrive together (as Alt and a letter
// do): curses has read the second one already while it looked for a function
// key, and it must be typed at once, not when the next key comes.
TEST_F(PtyEditor, AKeyArrivingWithAnEscapeIsTypedAtOnce) {
    auto s = start(1);
    ASSERT_TRUE(shows_row(*s, 0, ">_"));
    s->send("ab");
    ASSERT_TRUE(shows_row(*s, 0, ">AB_")) << s->screen_text();
    s->send("\x1b" "c");
    ASSERT_TRUE(shows_row(*s, 0, ">C_")) << s->screen_text();
    s->send(keys::enter);
    ASSERT_TRUE(shows_row(*s, 1, "(C)")) << s->screen_text();
    finish(*s);
}

TEST_F(PtyEditor, FullLineIgnoresLettersButStillEdits) {
    auto s = start(1);
    ASSERT_TRUE(shows_row(*s, 0, ">_"));
    // 80 columns, the prompt and the cursor: room for 80 - 1 - 1 - 4 = 74.
    s->send(std::string(80, 'a'));
    ASSERT_TRUE(shows_row(*s, 0, ">" + std::string(74, 'A') + "_")) << s->screen_text();
    s->send(pty_key::backspace);
    s->send("b" + keys::enter);
    ASSERT_TRUE(shows_row(*s, 1, "(" + std::string(73, 'A') + "B)")) << s->screen_text();
    finish(*s);
}

TEST_F(PtyEditor, LineNeverOutgrowsAHistorySlot) {
    auto s = start(1, {}, 200);
    ASSERT_TRUE(shows_row(*s, 0, ">_"));
    s->send(std::string(150, 'w'));
    ASSERT_TRUE(shows_row(*s, 0, ">" + std::string(127, 'W') + "_")) << s->screen_text();
    s->send(keys::enter);
    ASSERT_TRUE(shows_row(*s, 1, "(" + std::string(127, 'W') + ")")) << s->screen_text();
    finish(*s);
}

TEST_F(PtyEditor, CtrlAAndCtrlFMoveByWords) {
    auto s = start(1);
    ASSERT_TRUE(shows_row(*s, 0, ">_"));
    s->send("one two three" + keys::ctrl_a + "x");
    ASSERT_TRUE(shows_row(*s, 0, ">ONE TWO X_THREE")) << s->screen_text();
    s->send(pty_key::home);
    s->send(keys::ctrl_f + "y");
    ASSERT_TRUE(shows_row(*s, 0, ">ONE Y_TWO XTHREE")) << s->screen_text();
    s->send(keys::ctrl_a + keys::ctrl_a);
    s->send(pty_key::del);
    ASSERT_TRUE(shows_row(*s, 0, ">_NE YTWO XTHREE")) << s->screen_text();
    s->send(keys::enter);
    ASSERT_TRUE(shows_row(*s, 1, "(NE YTWO XTHREE)")) << s->screen_text();
    finish(*s);
}

TEST_F(PtyEditor, HistoryKeepsAnEditedRecalledLineApart) {
    auto s = start(3);
    ASSERT_TRUE(shows_row(*s, 0, ">_"));
    s->send("first" + keys::enter);
    ASSERT_TRUE(shows_row(*s, 2, ">_"));
    s->send("second" + keys::enter);
    ASSERT_TRUE(shows_row(*s, 4, ">_"));
    s->send(pty_key::up);
    ASSERT_TRUE(shows_row(*s, 4, ">SECOND_")) << s->screen_text();
    s->send("x");
    ASSERT_TRUE(shows_row(*s, 4, ">SECONDX_"));
    s->send(pty_key::up);
    ASSERT_TRUE(shows_row(*s, 4, ">FIRST_")) << s->screen_text();
    s->send(pty_key::up);  // nothing older: the oldest stays
    s->send(pty_key::down);
    ASSERT_TRUE(shows_row(*s, 4, ">SECOND_")) << s->screen_text();  // its own slot is unchanged
    s->send(pty_key::down);
    ASSERT_TRUE(shows_row(*s, 4, ">SECONDX_")) << s->screen_text();
    s->send(keys::enter);
    ASSERT_TRUE(shows_row(*s, 5, "(SECONDX)")) << s->screen_text();
    finish(*s);
}

TEST_F(PtyEditor, TypedAccentedLettersEnterTheAdventuresCodes) {
    auto s = start(1);
    ASSERT_TRUE(shows_row(*s, 0, ">_"));
    // í is code 36 in layout A, which as a key would cut the line; Ñ is lowered.
    s->send("s\xc3\xad \xc3\x91" "and\xc3\xba \xe2\x82\xac!" + keys::enter);
    ASSERT_TRUE(shows_row(*s, 1, "(Sí ñANDú !)")) << s->screen_text();
    finish(*s);
}

TEST_F(PtyEditor, MenuOpensAFramedWindowAndLeavesTheScreenIntact) {
    std::vector<std::string> before;
    std::vector<std::string> rows;
    for (int r = 0; r < 16; r++) {
        std::string text = "fila " + std::to_string(100 + r) + " ";
        while (text.size() < 78) text += char('a' + text.size() % 26);
        rows.push_back(text);
        before.push_back("text:" + text + "{10}");
    }
    auto s = start(1, before);
    ASSERT_TRUE(shows_row(*s, 16, ">_")) << s->screen_text();
    s->send("menu" + keys::enter);
    // 4 options of 8 letters on 80 by 25: 6 rows by 16 columns at row 9, column 32.
    ASSERT_TRUE(s->wait_for([&] { return s->cell(14, 47).ch == U'┘' && s->row_text(13).find("Opción 4") != std::string::npos; }))
        << s->screen_text();
    EXPECT_EQ(s->cell(9, 32).ch, U'┌');
    EXPECT_EQ(s->cell(9, 47).ch, U'┐');
    EXPECT_EQ(s->cell(14, 32).ch, U'└');
    EXPECT_EQ(s->cell(14, 47).ch, U'┘');
    EXPECT_NE(s->row_text(10).find("│ >  Opción 1  │"), std::string::npos) << s->row_text(10);
    EXPECT_NE(s->row_text(11).find("│    Opción 2  │"), std::string::npos) << s->row_text(11);
    EXPECT_EQ(s->cell(10, 35).bg, 0);  // the selected option: white on black
    EXPECT_EQ(s->cell(11, 35).bg, 4);  // the others: white on blue
    EXPECT_EQ(s->cell(11, 35).fg, 7);
    s->send(pty_key::end);
    ASSERT_TRUE(s->wait_for([&] { return s->row_text(13).find("│ >  Opción 4  │") != std::string::npos; }))
        << s->screen_text();
    s->send(pty_key::home);
    ASSERT_TRUE(s->wait_for([&] { return s->row_text(10).find("│ >  Opción 1  │") != std::string::npos; }));
    s->send(keys::enter);
    ASSERT_TRUE(shows_row(*s, 17, "(MENU)")) << s->screen_text();
    for (int r = 0; r < 16; r++) EXPECT_EQ(s->row_text(r), rows[r]) << "row " << r;
    finish(*s);
}

// A typed key is sent to the terminal as its letter and the cursor, without
// colours again, and the typed text keeps the editor's colours: while the
// line is typed, and afterwards, when the writer's cycle redefines the
// editor's pair and all text in that pair takes the new colours.
TEST_F(PtyEditor, TypedKeysCostNoColoursAndKeepTheEditorsPair) {
    std::string snap = build_snapshot_file(editor_adventure, ".sna");
    std::string changes;  // more changes of ink than the cycle has pairs, none yellow
    for (int i = 0; i < 40; i++) changes += "{16}{" + std::to_string(i % 6) + "}";
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:{16}{6}X>", "input", "text:" + changes + "Y", "wait"});
    ASSERT_TRUE(shows_row(s, 0, "X>_")) << s.screen_text();
    s.send("a");
    ASSERT_TRUE(shows_row(s, 0, "X>A_")) << s.screen_text();
    size_t before = s.received().size();
    s.send("b");
    ASSERT_TRUE(shows_row(s, 0, "X>AB_")) << s.screen_text();
    std::string update = s.received().substr(before);
    EXPECT_EQ(update.find("m"), std::string::npos) << "no colours or attributes: " << update;
    for (int column : {2, 3, 4}) {
        EXPECT_EQ(s.cell(0, column).fg, 3) << "column " << column;  // yellow
        EXPECT_EQ(s.cell(0, column).bg, 0) << "column " << column;
    }
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for_text("Y")) << s.screen_text();
    int redefined = s.cell(0, 0).fg;  // X, drawn in the editor's pair before the line
    EXPECT_NE(redefined, 3);
    EXPECT_EQ(s.cell(0, 2).fg, redefined);
    EXPECT_EQ(s.cell(0, 3).fg, redefined);
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A line typed in one ink keeps it while the next line is typed in another.
TEST_F(PtyEditor, ALineTypedEarlierKeepsItsInkWhileTheNextIsTypedInAnother) {
    std::string snap = build_snapshot_file(editor_adventure, ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:{16}{6}X>", "input", "text:{16}{5}Y>", "input", "wait"});
    ASSERT_TRUE(shows_row(s, 0, "X>_")) << s.screen_text();
    s.send("ab");
    ASSERT_TRUE(shows_row(s, 0, "X>AB_")) << s.screen_text();
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for_text("Y>_")) << s.screen_text();
    s.send("c");
    ASSERT_TRUE(s.wait_for_text("Y>C_")) << s.screen_text();
    int row = s.cursor_row();
    EXPECT_EQ(s.cell(row, s.cursor_column() - 1).fg, 6);  // cyan
    EXPECT_EQ(s.cell(0, 2).fg, 3);  // yellow, as typed
    EXPECT_EQ(s.cell(0, 3).fg, 3);
    s.send(keys::enter);
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
