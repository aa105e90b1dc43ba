// The screen writer's rules that need no terminal: wrap, scroll, controls across calls, colour pairs, the plain stream.

#include "front/device.h"
#include "korvel.h"
#include "player/layout.h"
#include "plain_screen.h"
#include "front/plain/plain_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A screen in memory: a device that keeps every cell and every colour pair,
// so the writer's own bookkeeping can be read back.
struct grid_cell {
    int code = ' ';
    int pair = 0;
};
int grid_rows = 25, grid_columns = 80;
std::vector<std::vector<grid_cell>> grid;
int pair_ink[64], pair_paper[64];
int pairs_defined;

void grid_clear(void) { grid.assign(grid_rows, std::vector<grid_cell>(grid_columns)); }
void grid_open(void) { grid_clear(); }
void nothing(void) {}
int grid_columns_fn(void) { return grid_columns; }
int grid_rows_fn(void) { return grid_rows; }
void grid_put(int row, int column, uint8_t code, int pair) {
    ASSERT_TRUE(row >= 0 && row < grid_rows && column >= 0 && column < grid_columns)
        << "outside the screen: " << row << "," << column;
    grid[row][column] = {code, pair};
}
void grid_define_pair(int pair, int ink, int paper) {
    pair_ink[pair] = ink;
    pair_paper[pair] = paper;
    pairs_defined++;
}
void grid_scroll(int top) {
    grid.erase(grid.begin() + top);
    grid.push_back(std::vector<grid_cell>(grid_columns));
}
void grid_rule(int row, int pair) {
    for (grid_cell &c : grid[row]) c = {'-', pair};
}
void grid_place(int, int) {}
int no_key(void) { return KEY_INPUT_GONE; }
int no_line(char *, int) { return 0; }
void edit_end(const uint8_t *, int) {}
int no_window(int, int, int, int) { return 0; }
void window_text(int, int, const char *, int) {}
void window_frame(int) {}
void window_close(int, int) {}

const korvel_device grid_device = {
    .name = "grid",
    .unusable = nullptr,  // runs anywhere
    .open = grid_open,
    .close = nothing,
    .columns = grid_columns_fn,
    .rows = grid_rows_fn,
    .put = grid_put,
    .put_cells = nullptr,
    .put_with_code = nullptr,
    .new_row = nothing,
    .define_pair = grid_define_pair,
    .clear = grid_clear,
    .scroll = grid_scroll,
    .rule = grid_rule,
    .place_cursor = grid_place,
    .refresh = nothing,
    .key = no_key,
    .typed_run = nullptr,  // keys one by one
    .wait_key = no_key,
    .read_line = no_line,
    .edit_begin = [](int) {},
    .edit_end = edit_end,
    .editing_unseen = 0,
    .window_open = no_window,
    .window_text = window_text,
    .window_frame = window_frame,
    .window_key = no_key,
    .window_close = window_close,
    .pause = nullptr,  // never pauses
    .empty_line_ignored = nullptr,
    .picture = nullptr,
};

std::string row_text(int row) {
    std::string s;
    for (const grid_cell &c : grid[row]) s += char(c.code);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void puts_bytes(std::initializer_list<int> bytes) {
    std::vector<byte> s(bytes.begin(), bytes.end());
    s.push_back(31);
    grf_puts(s.data());
}

class ScreenWriter : public ::testing::Test {
protected:
    // korvel's own state is fresh (reset_korvel_state); the grid is this file's.
    void SetUp() override {
        grid_rows = 25;
        grid_columns = 80;
        pairs_defined = 0;
        dev = &grid_device;
        grf_init();
    }
    int current_pair() {
        grf_putchar('#');
        int column = cx == 0 ? grid_columns - 1 : cx - 1;
        int row = cx == 0 ? cy - 1 : cy;
        return grid[row][column].pair;
    }
};

TEST_F(ScreenWriter, OpeningMakesPairOneFromTheAdventuresColours) {
    grf_ink = 2;
    grf_paper = 6;
    grf_init();
    EXPECT_EQ(current_pair(), 1);
    EXPECT_EQ(pair_ink[1], 1);    // red
    EXPECT_EQ(pair_paper[1], 3);  // yellow
}

TEST_F(ScreenWriter, TheEightiethCharacterWrapsAndTheLastRowScrollsBelowTheTextTop) {
    grf_gotoxy(0, 24);
    grf_printf("%s", std::string(79, 'a').c_str());
    EXPECT_EQ(cx, 79);
    grf_gotoxy(0, 0);
    grf_printf("top");
    grf_line = 5;
    grf_gotoxy(0, 5);
    grf_printf("gone");
    grf_gotoxy(79, 24);
    grf_putchar('z');
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 24);  // stays on the last row
    EXPECT_EQ(row_text(0), "top");
    EXPECT_EQ(row_text(5), "");  // row 5 scrolled away, row 6 came up
    EXPECT_EQ(row_text(23), std::string(79, 'a') + "z");
    EXPECT_EQ(row_text(24), "");
}

TEST_F(ScreenWriter, GotoxyScrollsARowBeyondTheBottom) {
    grf_printf("keep\nmove");
    grf_line = 1;
    grf_gotoxy(3, 26);
    EXPECT_EQ(cy, 24);
    EXPECT_EQ(cx, 3);
    EXPECT_EQ(row_text(0), "keep");
    EXPECT_EQ(row_text(1), "");  // "move" went up and out twice over
}

TEST_F(ScreenWriter, ANewRowOnAScreenThatShrankIsItsLastRowAfterOneScroll) {
    grf_printf("top\nnext");
    grf_gotoxy(0, 24);
    grid_rows = 20;  // the terminal lost five rows below the cursor
    grf_newline();
    EXPECT_EQ(cy, 19);
    EXPECT_EQ(row_text(0), "next");  // one row went up
    grf_newline();
    EXPECT_EQ(cy, 19);
    EXPECT_EQ(row_text(0), "");
}

TEST_F(ScreenWriter, ClampsAColumnBeyondTheEdgeAndATextTopBeyondTheLastRow) {
    grf_gotoxy(500, 3);
    grf_putchar('x');
    EXPECT_EQ(row_text(4), "x");
    grf_line = 200;
    grf_cls();
    EXPECT_EQ(cy, 24);
    grf_printf("a\nb");
    EXPECT_EQ(row_text(24), "b");
}

struct control_case {
    const char *name;
    std::vector<std::vector<int>> calls;  // each a grf_puts string without its end byte
    int ink, paper;
    std::string shown;
};

class ScreenControls : public ScreenWriter, public ::testing::WithParamInterface<control_case> {};

TEST_P(ScreenControls, ControlsApplyAcrossCalls) {
    const control_case &c = GetParam();
    grf_defink = 3;
    grf_defpaper = 5;
    for (const std::vector<int> &call : c.calls) {
        std::vector<byte> s(call.begin(), call.end());
        s.push_back(31);
        grf_puts(s.data());
    }
    EXPECT_EQ(grf_ink, c.ink);
    EXPECT_EQ(grf_paper, c.paper);
    EXPECT_EQ(row_text(0), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Screen, ScreenControls,
    ::testing::Values(control_case{"InkInTwoCalls", {{16}, {2}}, 2, 0, ""},
                      control_case{"InkWaitThenRestore", {{16}, {255, 'A'}}, 3, 5, "A"},
                      control_case{"PaperInTwoCalls", {{17}, {4, 'P'}}, 7, 4, "P"},
                      control_case{"BrightKeepsTheColour", {{16, 2, 19, 1}}, 10, 0, ""},
                      control_case{"BrightInTwoCalls", {{19}, {1, 'B'}}, 15, 0, "B"},
                      control_case{"FlashConsumesItsParameter", {{18, 'X', 'Y'}}, 7, 0, "Y"},
                      control_case{"FlashAcrossCalls", {{18}, {'X', 'Y'}}, 7, 0, "Y"},
                      control_case{"WaitingParameterMayBeTheEndByte", {{16}, {}, {'Z'}}, 31, 0, "Z"},
                      control_case{"TokenCodesWriteNothing", {{'a', 164, 200, 255, 'b'}}, 7, 0, "ab"},
                      control_case{"ControlBeforeZeroReadsNoFurther", {{'a', 16, 0, 'b'}}, 7, 0, "a"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScreenWriter, InkTwoFiftyFourMakesTheCurrentColoursTheDefaults) {
    puts_bytes({16, 4, 17, 1, 16, 254, 16, 2});
    EXPECT_EQ(grf_defink, 4);
    EXPECT_EQ(grf_defpaper, 1);
    EXPECT_EQ(grf_ink, 2);
    puts_bytes({16, 255});
    EXPECT_EQ(grf_ink, 4);
    EXPECT_EQ(grf_paper, 1);
    grf_ink = 6;
    grf_cls();
    EXPECT_EQ(grf_ink, 4);
}

TEST_F(ScreenWriter, ColourPairsCycleThroughThirtyTwo) {
    EXPECT_EQ(current_pair(), 1);
    for (int i = 0; i < 31; i++) {
        grf_ink = byte(i % 2 ? 7 : 2);
        grf_color_change();
    }
    EXPECT_EQ(current_pair(), 32);
    EXPECT_EQ(pairs_defined, 32);
    grf_ink = 4;
    grf_color_change();
    EXPECT_EQ(current_pair(), 1);  // pair 1 redefined
    EXPECT_EQ(pair_ink[1], 2);
    grf_color_change();
    grf_ink = 4;
    grf_color_change();
    EXPECT_EQ(pairs_defined, 33);  // the same colours again make no pair
}

TEST_F(ScreenWriter, UdgCodesAreTheirOwnOnlyWhileASetIsRegistered) {
    translation_table[151] = '*';
    translation_table_changed();
    puts_bytes({151, 128, 163});
    EXPECT_EQ(grid[0][0].code, '*');
    EXPECT_EQ(grid[0][1].code, 128);
    EXPECT_EQ(grid[0][2].code, 163);
    static const byte some_udg[8] = {0};
    udg = some_udg;
    puts_bytes({151, 129});
    EXPECT_EQ(grid[0][3].code, 151);
    EXPECT_EQ(grid[0][4].code, 129);
}

TEST_F(ScreenWriter, CharacterSetCodesOnlySelectTheSet) {
    n_charsets = 3;
    puts_bytes({3, 'a', 10, 'b'});
    EXPECT_EQ(grf_charno, 2);
    EXPECT_EQ(row_text(0), "a");
    EXPECT_EQ(row_text(1), "b");
    n_charsets = 0;
}

TEST_F(ScreenWriter, SeparatorTakesARowOfItsOwnAndKeepsTheColours) {
    grf_ink = 2;
    grf_color_change();
    grf_separator();
    EXPECT_EQ(cy, 1);
    EXPECT_EQ(grid[0][0].code, '-');
    grf_printf("x");
    grf_separator();
    EXPECT_EQ(grid[2][79].code, '-');
    int rule_pair = grid[2][0].pair;
    EXPECT_EQ(pair_ink[rule_pair], 7);
    EXPECT_EQ(pair_paper[rule_pair], 4);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 3);
    EXPECT_EQ(grf_ink, 2);
}

TEST_F(ScreenWriter, PrintfCutsAtTwoHundredFiftyFiveCharacters) {
    grf_printf("%s", std::string(300, 'q').c_str());
    EXPECT_EQ(cy * 80 + cx, 255);
}

// The plain stream, as korvel --plain shows it.
class ScreenPlain : public PlainScreen {
protected:
    void SetUp() override {
        open_screen();
        grf_init();
    }
    std::string written() { return on_screen(); }
};

TEST_F(ScreenPlain, WritesUtf8AndNothingElse) {
    translation_table['@'] = 225;
    translation_table['|'] = 241;
    translation_table_changed();
    puts_bytes({16, 2, 'E', 's', 't', '@', 17, 3, ' ', '|', 127, 129, 143, 150});
    EXPECT_EQ(written(), "Está ñ©▝█▒");
}

// Runs of every length up to 20, all ASCII or with a character of two or
// three bytes at each place: every cell is written as its character,
// whether it goes out eight at a time, among the run's last few, or alone.
TEST_F(ScreenPlain, EveryCellOfARunIsWrittenAsItsCharacterWhereverItStands) {
    translation_table['@'] = 225;
    translation_table_changed();
    struct special {
        byte code;
        const char *text;
    };
    const special specials[] = {{'@', "á"}, {127, "©"}, {129, "▝"}};
    std::string expected;
    for (int length = 1; length <= 20; length++) {
        for (int at = 0; at <= length; at++) {  // at == length: no special character
            const special &s = specials[(length + at) % 3];
            std::vector<byte> run;
            for (int i = 0; i < length; i++) {
                run.push_back(i == at ? s.code : byte('a' + i));
                expected += i == at ? std::string(s.text) : std::string(1, char('a' + i));
            }
            run.push_back(10);
            run.push_back(31);
            expected += "\n";
            grf_puts(run.data());
        }
    }
    EXPECT_EQ(written(), expected);
}

// Runs of every length up to 40 handed over as the output ring hands them
// (a code that is no character may end them early): a code to look up, or
// one that is no character, at each place; letters, spaces and the dot
// around it. What is taken and written is what one code at a time gives.
TEST_F(ScreenPlain, ARunStopsAtItsFirstCodeThatIsNoCharacterWhereverItStands) {
    translation_table['@'] = 225;
    translation_table_changed();
    const char filler[] = "Ab c.";
    std::string expected;
    for (int length = 1; length <= 40; length++) {
        for (int at = 0; at < length; at++) {
            for (byte odd : {byte('@'), byte(7), byte(200)}) {
                std::vector<byte> run;
                for (int i = 0; i < length; i++) run.push_back(i == at ? odd : byte(filler[(i + length) % 5]));
                int stop = odd == '@' ? length : at;
                for (int i = 0; i < stop; i++) expected += i == at ? std::string("á") : std::string(1, char(run[i]));
                EXPECT_EQ(grf_put_characters(run.data(), length), stop) << "length " << length << ", at " << at;
                grf_putchar(10);
                expected += "\n";
            }
        }
    }
    EXPECT_EQ(written(), expected);
}

// The codes just outside the letters in either case ('@' and '[', '`' and
// '{') are looked up like any other, wherever they stand in a run.
TEST_F(ScreenPlain, CodesNextToTheLettersAreLookedUpWhereverTheyStand) {
    struct special {
        byte code, latin1;
        const char *text;
    };
    const special specials[] = {{'@', 225, "á"}, {'[', 161, "¡"}, {'`', 233, "é"}, {'{', 243, "ó"}};
    for (const special &s : specials) translation_table[s.code] = s.latin1;
    translation_table_changed();
    std::string expected;
    for (int length = 1; length <= 40; length++) {
        for (int at = 0; at < length; at++) {
            const special &s = specials[(length + at) % 4];
            std::vector<byte> run;
            for (int i = 0; i < length; i++) {
                byte letter = byte((i % 2 ? 'A' : 'a') + (i * 7) % 26);
                run.push_back(i == at ? s.code : letter);
                expected += i == at ? std::string(s.text) : std::string(1, char(letter));
            }
            EXPECT_EQ(grf_put_characters(run.data(), length), length) << "length " << length << ", at " << at;
            grf_putchar(10);
            expected += "\n";
        }
    }
    EXPECT_EQ(written(), expected);
}

// In either layout's table and in none, every code from 32 to 127 at each
// place of a long run of letters is shown as its table entry says: the codes
// a layout changes are looked up, the run around the dot that it leaves is
// copied as it is, and nothing in between is taken for either.
TEST_F(ScreenPlain, EveryCodeInALongRunIsShownAsItsLayoutShowsIt) {
    std::string expected;
    for (layout_choice layout : {LAYOUT_A, LAYOUT_B, LAYOUT_NONE}) {
        forced_layout = layout;
        fill_translation_table();
        for (int code = 32; code <= 127; code++) {
            char shown[8];
            std::string text(shown, size_t(utf8_encode(display_char(translation_table[code]), shown)));
            for (int at = 0; at < 40; at += 3) {
                std::vector<byte> run;
                for (int i = 0; i < 40; i++) {
                    byte letter = byte('a' + (i * 7) % 26);
                    run.push_back(i == at ? byte(code) : letter);
                    expected += i == at ? text : std::string(1, char(letter));
                }
                grf_put_characters(run.data(), 40);
                grf_putchar(10);
                expected += "\n";
            }
        }
    }
    forced_layout = LAYOUT_PROBE;
    EXPECT_EQ(written(), expected);
}

TEST_F(ScreenPlain, WrapsAfterEightyColumnsAndMovesNothing) {
    grf_printf("%s", std::string(81, 'w').c_str());
    grf_gotoxy(10, 0);
    grf_printf("z");
    EXPECT_EQ(written(), std::string(80, 'w') + "\nwz");
}

TEST_F(ScreenPlain, ClearEndsOnlyALineThatHoldsText) {
    grf_cls();
    EXPECT_EQ(written(), "");
    grf_printf("a");
    grf_cls();
    grf_cls();
    grf_printf("b\n");
    grf_cls();
    grf_printf("c");
    grf_end();
    EXPECT_EQ(written(), "a\nb\nc\n");
}

TEST_F(ScreenPlain, SeparatorIsOneLineOfEightyDashes) {
    std::string rule = std::string(80, '-') + "\n";
    grf_separator();
    grf_printf("x");
    grf_separator();
    grf_gotoxy(0, 3);  // a moved cursor does not join the rule to the text
    grf_printf("y");
    grf_separator();
    EXPECT_EQ(written(), rule + "x\n" + rule + "y\n" + rule);
}

// More cells in one call than the writer's buffer holds (the screen writer
// never sends so many; another caller may): every cell once, in order.
TEST(PlainWriter, MoreCellsInOneCallThanItsBufferHoldsAreWrittenWhole) {
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    static plain_writer w;  // static: its buffer is large
    plain_writer_reset(w, file);
    std::vector<uint8_t> cells;
    std::string expected;
    for (int i = 0; i < 10000; i++) {
        int letter = i % 7 == 3;
        cells.push_back(letter ? 225 : uint8_t('a' + i % 26));
        expected += letter ? "á" : std::string(1, char('a' + i % 26));
    }
    plain_write_cells(w, cells.data(), int(cells.size()));
    ASSERT_EQ(plain_writer_flush(w), 0);
    rewind(file);
    std::string text(expected.size() + 1, '\0');
    text.resize(fread(text.data(), 1, text.size(), file));
    fclose(file);
    EXPECT_EQ(text, expected);
}

}  // namespace
