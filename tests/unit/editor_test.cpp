// The line editor on the plain stream: keys from input lines, typed letters, the cursor's width, the end of input.

#include "front/device.h"
#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const char *const layout_a_adventure = R"(
/CTL
layout A
/STX
0 "{INK 2}_"
1 "abc"
2 "{CHARSET 1}x{164}{200}{128}"
3 ""
4 "{PAPER 1}{BRIGHT 1}"
5 "{127}"
34 "_"
/MTX
0 "Está aquí."
)";

TEST(Editor, CursorWidthCountsOnlyVisibleCharacters) {
    load_adventure(layout_a_adventure);
    const int widths[] = {1, 3, 1, 0, 0, 1};
    for (int m = 0; m < 6; m++) EXPECT_EQ(grf_enc_len(sysmess[m]), widths[m]) << "message " << m;
}

TEST(Editor, HistorySlotsFormARing) {
    EXPECT_EQ(sig_hist(63), 0);
    EXPECT_EQ(sig_hist(5), 6);
    EXPECT_EQ(ant_hist(0), 63);
    EXPECT_EQ(ant_hist(5), 4);
}

// One edit on the plain stream: the input lines in, the line and what was written out.
struct edit_run {
    std::string line;
    std::string written;
};

edit_run edit_with_input(const std::string &input, int start_column = 0) {
    plain_capture screen(input);
    grf_init();
    grf_gotoxy(start_column, 0);
    grf_printf(">");
    grf_input(input_buffer, sysmess[34]);
    return {input_buffer, screen.on_screen()};
}

struct key_case {
    const char *name;
    std::string input;
    std::string line;  // what the caller gets in input_buffer
    std::string shown; // what the stream shows after the prompt
};

class EditorKeys : public ::testing::TestWithParam<key_case> {};

TEST_P(EditorKeys, InputLineActsAsKeysThenEnter) {
    load_adventure(layout_a_adventure);
    fill_translation_table();
    const key_case &c = GetParam();
    edit_run run = edit_with_input(c.input);
    EXPECT_EQ(run.line, c.line);
    EXPECT_EQ(run.written, ">" + c.shown + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Editor, EditorKeys,
    ::testing::Values(
        key_case{"UpperCased", "look\n", "LOOK", "LOOK"},
        // The codes next to the letters stay as they are.
        key_case{"OnlyLettersUpperCased", "the quick brown fox jumps over a lazy dog `{}~_^@[ 09\n",
                 "THE QUICK BROWN FOX JUMPS OVER A LAZY DOG `{}~_^@[ 09",
                 "THE QUICK BROWN FOX JUMPS OVER A LAZY DOG `{}~_^\u00e1\u00a1 09"},
        key_case{"CarriageReturnDropped", "coge lampara\r\n", "COGE LAMPARA", "COGE LAMPARA"},
        key_case{"EmptyLinesAreSkipped", "\n\r\n$\nabc\n", "ABC", "ABC"},
        key_case{"EscapeClearsWhatCameBefore", "abc def\x1bgh\n", "GH", "GH"},
        key_case{"DollarCutsAtTheCursor", "abc def\x01$\n", "ABC ", "ABC "},
        key_case{"DollarAtTheEndCutsNothing", "abc$def\n", "ABCDEF", "ABCDEF"},
        key_case{"DollarLateInALongerRun", "abcdefghij$k\n", "ABCDEFGHIJK", "ABCDEFGHIJK"},
        key_case{"DollarEarlyInALongRun", "abc$defghijklmnopq\n", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
        key_case{"DollarInTheSecondEightOfALongRun", "abcdefghijk$lmnopqrstu\n", "ABCDEFGHIJKLMNOPQRSTU",
                 "ABCDEFGHIJKLMNOPQRSTU"},
        key_case{"TypedInTheMiddleThenCut", "abc def\x01xy$z\n", "ABC XYZ", "ABC XYZ"},
        key_case{"BackspaceCodes", "abc\x7f\x08x\n", "AX", "AX"},
        key_case{"BackspaceInALongRun", "abcdefgh\x7fijklmnopq\n", "ABCDEFGIJKLMNOPQ", "ABCDEFGIJKLMNOPQ"},
        key_case{"WordLeftAndRight", "one two\x01\x01\x06z\n", "ONE ZTWO", "ONE ZTWO"},
        key_case{"LongLineKeepsItsStart", std::string(100, 'a') + "\n", std::string(74, 'A'), std::string(74, 'A')},
        key_case{"EscapeLateInALongLine", std::string(400, 'a') + "\x1bmira\n", "MIRA", "MIRA"},
        // What lies beyond the first 512 bytes of a line is dropped as it is read.
        key_case{"RestOfAnOverlongLineIsDropped", std::string(5000, 'a') + "\x1bmira\n", std::string(74, 'A'),
                 std::string(74, 'A')},
        key_case{"TypedLettersEnterTheLayoutsCodes", "s\xc3\xad \xc3\x91" "and\xc3\xba\n", "S$ |AND&", "Sí ñANDú"},
        key_case{"LatinOneBytesToo", "\xe1\xbf\n", "@]", "á¿"},
        // A letter that no code up to 128 shows: the code above them that shows it.
        key_case{"PoundSignTakesTheCodeAboveTheText", "\xc2\xa3" "5\n", "\xa3" "5", "£5"},
        key_case{"OtherLettersAreDropped", "caf\xc3\xa0 \xe2\x82\xac\xc3\xa7" "a\n", "CAF A", "CAF A"},
        key_case{"MenuIsReturnedAsTyped", "menu\n", "MENU", "MENU"},
        // An overlong form of the newline is three Latin-1 bytes, none of them a letter of layout A.
        key_case{"OverlongNewlineIsNoNewline", "ab\xe0\x80\x8a" "cd\n", "ABCD", "ABCD"}),
    [](const auto &info) { return std::string(info.param.name); });

struct decode_case {
    const char *bytes;
    char32_t character;
    int length;
};

// What is not a UTF-8 character is its first byte as Latin-1.
TEST(Editor, TypedUtf8IsDecodedOnlyInItsShortestForm) {
    const decode_case cases[] = {
        {"a", U'a', 1},
        {"\xc3\xad", 0xED, 2},
        {"\xe2\x82\xac", 0x20AC, 3},
        {"\xed\x9f\xbf", 0xD7FF, 3},
        {"\xf0\x9f\x98\x80", 0x1F600, 4},
        {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
        {"\xc0\x8a", 0xC0, 1},          // overlong, two bytes
        {"\xe0\x80\x8a", 0xE0, 1},      // overlong newline
        {"\xe0\x9f\xbf", 0xE0, 1},      // overlong, the largest
        {"\xf0\x8f\xbf\xbf", 0xF0, 1},  // overlong, four bytes
        {"\xed\xa0\x80", 0xED, 1},      // a surrogate
        {"\xed\xbf\xbf", 0xED, 1},
        {"\xf4\x90\x80\x80", 0xF4, 1},  // above U+10FFFF
        {"\xe2\x82", 0xE2, 1},          // cut short
    };
    for (const decode_case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        char32_t got = 0;
        int length = utf8_decode(reinterpret_cast<const unsigned char *>(c.bytes), int(strlen(c.bytes)), &got);
        EXPECT_EQ(uint32_t(got), uint32_t(c.character));
        EXPECT_EQ(length, c.length);
    }
}

TEST(Editor, AcceptedLinesGoIntoTheHistory) {
    load_adventure(layout_a_adventure);
    num_hist = -1;
    edit_with_input("norte\n");
    edit_with_input("norte\n");
    EXPECT_STREQ(hist[0], "NORTE");
    EXPECT_STREQ(hist[1], "NORTE");  // a repeated line is stored again
    EXPECT_EQ(num_hist, 2);
}

TEST(Editor, TheLineAfterAnOverlongOneIsReadWhole) {
    load_adventure(layout_a_adventure);
    plain_capture screen(std::string(1 << 20, 'b') + "\r\nmira\r\n");
    grf_init();
    grf_input(input_buffer, sysmess[34]);
    EXPECT_EQ(std::string(input_buffer), std::string(75, 'B'));
    grf_input(input_buffer, sysmess[34]);
    EXPECT_STREQ(input_buffer, "MIRA");
}

// The stream's line buffer still holds the longer line's rest past the shorter one.
TEST(Editor, AShortLineAfterALongerOneIsOnlyItself) {
    load_adventure(layout_a_adventure);
    plain_capture screen(std::string(40, 'b') + "\nmira\n");
    grf_init();
    grf_input(input_buffer, sysmess[34]);
    EXPECT_EQ(std::string(input_buffer), std::string(40, 'B'));
    grf_input(input_buffer, sysmess[34]);
    EXPECT_STREQ(input_buffer, "MIRA");
}

TEST(Editor, NoRoomLeftStartsTheLineOnTheNextRow) {
    load_adventure(layout_a_adventure);
    edit_run run = edit_with_input("abc\n", 78);
    EXPECT_EQ(run.line, "ABC");
    EXPECT_EQ(cy, 2);  // edited on row 1, the writer now below it
}

// The prompt's width sets the room for the line; another adventure's prompt
// at the same place in its database is measured anew.
TEST(Editor, EachAdventuresPromptLeavesItsOwnRoom) {
    const std::string long_line = std::string(100, 'a') + "\n";
    auto with_prompt = [](const char *prompt) {
        std::string source = layout_a_adventure;
        const std::string given = "34 \"_\"";
        return source.replace(source.find(given), given.size(), std::string("34 \"") + prompt + "\"");
    };
    load_adventure(with_prompt("{INK 6}_"));  // three bytes, one of them shown
    const byte *first_prompt = sysmess[34];
    EXPECT_EQ(edit_with_input(long_line).line.size(), 74u);
    load_adventure(with_prompt("___"));
    ASSERT_EQ(sysmess[34], first_prompt);
    EXPECT_EQ(edit_with_input(long_line).line.size(), 72u);
}

TEST(Editor, DebuggerLineIsEchoedAndAnEmptyLineCounts) {
    plain_capture screen("12\n\n");
    grf_init();
    char line[256];
    grf_printf("flag: ");
    grf_read_line(line, sizeof line);
    EXPECT_STREQ(line, "12");
    grf_printf("> ");
    grf_read_line(line, sizeof line);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(screen.on_screen(), "flag: 12\n> \n");
}

// The debugger's buffer holds 255 bytes: a carriage return before the newline
// is dropped only from a line that fits whole, and the next line is read whole.
TEST(Editor, DebuggerLineAtTheEdgeOfItsBuffer) {
    const std::string x254(254, 'x'), x255(255, 'x');
    const struct {
        const char *name;
        std::string typed, kept;
    } cases[] = {
        {"fills the buffer", x254 + "\r\n", x254},
        {"one byte too long", x255 + "y\r\n", x255},
        {"cut after its carriage return", x254 + "\ry\n", x254 + "\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        plain_capture screen(c.typed + "next\r\n");
        grf_init();
        char line[256];
        grf_read_line(line, sizeof line);
        EXPECT_EQ(std::string(line), c.kept);
        grf_read_line(line, sizeof line);
        EXPECT_STREQ(line, "next");
    }
}

// Lines of many lengths, some longer than the buffer, one after another: the
// stream's read-ahead ends at all sorts of places in them, and each line still
// comes back as typed (cut to the buffer's 255 bytes), the next one whole.
TEST(Editor, LinesComeBackWholeWhereverTheStreamsReadAheadEnds) {
    std::string typed;
    std::vector<std::string> kept;
    for (int k = 0; k < 400; k++) {
        std::string line;
        for (int i = 0; i < (k * 37) % 300; i++) line += char('a' + (k + i) % 26);
        typed += line + "\n";
        kept.push_back(line.substr(0, 255));
    }
    plain_capture screen(typed);
    grf_init();
    for (size_t k = 0; k < kept.size(); k++) {
        char line[256];
        grf_read_line(line, sizeof line);
        ASSERT_EQ(std::string(line), kept[k]) << "line " << k;
    }
}

TEST(Editor, DebuggerEchoIsReadableText) {
    plain_capture screen("\x1b[31mX\xc3\xa1\n");
    grf_init();
    char line[256];
    grf_read_line(line, sizeof line);
    EXPECT_STREQ(line, "\x1b[31mX\xc3\xa1");  // the command as typed
    EXPECT_EQ(screen.on_screen(), "[31mXá\n");   // no escape sequence reaches the stream
}

// The driver program on pipes: what a script driving korvel sees.
struct piped_run {
    std::string output;
    int status;
};

piped_run run_driver(const std::string &snapshot, const std::string &steps, const std::string &input) {
    std::string input_path = fixture_path("input.txt");
    write_file_bytes(input_path, std::vector<uint8_t>(input.begin(), input.end()));
    std::string command = std::string(KORVEL_TEST_DRIVER) + " " + snapshot + " " + steps + " < " + input_path;
    FILE *p = popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    int status = pclose(p);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Editor, EndOfInputEndsTheGameWithPendingTextShown) {
    std::string snap = build_snapshot_file(layout_a_adventure, ".sna");
    piped_run run = run_driver(snap, "text:'>' input text:'>' input text:never", "mira\n");
    EXPECT_EQ(run.output, ">MIRA\n(MIRA)\n>\n");
    EXPECT_EQ(run.status, 0);
}

TEST(Editor, KeyWaitConsumesOneLine) {
    std::string snap = build_snapshot_file(layout_a_adventure, ".sna");
    piped_run run = run_driver(snap, "text:'a{10}' wait text:'>' input wait wait", "ignored text\nlook\n\n");
    EXPECT_EQ(run.output, "a\n>LOOK\n(LOOK)\n");
    EXPECT_EQ(run.status, 0);
}

}  // namespace
