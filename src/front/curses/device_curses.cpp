// device_curses - the full-screen front end on ncursesw, with wide characters and colour pairs.

#define NCURSES_WIDECHAR 1
#include "front/device.h"
#include "draw/picture.h"
#include "draw/picture_mosaic.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <curses.h>
#include <cstring>
#include <cwchar>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

// device_curses_check.cpp: kept apart, since terminfo's header defines
// macros named like everyday words.
const char *curses_unusable(void);

namespace {

int screen_open;
WINDOW *menu_window;

// The terminal is given back however korvel ends: a signal, an exit from an
// error path, or the game's own end.
void restore_terminal(void) {
    if (screen_open) endwin();
    screen_open = 0;
}

void restore_and_die(int sig) {
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Every signal whose default action ends the process. A signal ignored from
// the start (nohup) stays ignored; curses' own handlers for some of them are
// replaced, so that korvel ends by the signal itself, with its usual status.
const int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSTKFLT};
// A fault's handler is taken only when there is none yet: a sanitizer's
// report of the fault is worth more than the terminal's state.
const int fault_signals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

void restore_on(int sig, const struct sigaction &action, bool only_default) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    if (only_default && old.sa_handler != SIG_DFL) return;
    sigaction(sig, &action, nullptr);
}

void install_restore_handlers(void) {
    static int installed;
    if (installed) return;
    installed = 1;
    atexit(restore_terminal);
    struct sigaction action = {};
    action.sa_handler = restore_and_die;
    sigemptyset(&action.sa_mask);
    for (int sig : ending_signals) restore_on(sig, action, false);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) restore_on(sig, action, false);
    for (int sig : fault_signals) restore_on(sig, action, true);
}

// The character each screen byte shows as: its glyph where the locale's
// character set has it, else the closest ASCII.
char32_t glyph[256];
int colour_on;
// The pause's own colour pair, beyond the writer's cycle and the menu's.
constexpr int pause_pair = 34;
// White on black, the colours pair 0 starts with, for the debugger's echo:
// pair 0 itself may take the line editor's colours (see stand_in).
constexpr int echo_pair = 35;
// The screen writer's 32 in turn, the menu's two (32, 33), the pause's and the echo's.
constexpr int most_pairs = echo_pair;

char32_t shown_char(char32_t c) {
    char bytes[8];
    return locale_encode(c, bytes) ? c : char32_t(ascii_fallback(c));
}

// The UDGs' characters that glyph holds (display_chars_generation).
unsigned glyphs_generation;

void make_glyphs(void) {
    for (int code = 0; code < 256; code++) glyph[code] = shown_char(display_char(uint8_t(code)));
    glyphs_generation = display_chars_generation;
}

// Changes of size are korvel's to handle (curses only takes over SIGWINCH
// when nobody has), so that a shorter screen can keep its newest rows. The
// signal is held back except while korvel waits for input (wait_for_input),
// so it can never come just before a wait and leave it unanswered.
volatile sig_atomic_t size_changed;
sigset_t waiting_mask;  // the signal mask during that wait: SIGWINCH let in
int scroll_top;         // the top row of the writer's last scroll: rows above it stay put

void note_size_change(int) { size_changed = 1; }

void watch_size_changes(void) {
    struct sigaction action = {};
    action.sa_handler = note_size_change;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
    sigset_t winch;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &waiting_mask);
    sigdelset(&waiting_mask, SIGWINCH);
}

// Until a key can be read or the size changed: the screen is brought up to
// date first, as curses does before it reads.
void wait_for_input(WINDOW *window) {
    if (size_changed) return;
    wrefresh(window);
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    ppoll(&p, 1, nullptr, &waiting_mask);
}

// A byte that curses holds already, or ERR: one given back by korvel, or one
// curses read after an Escape while it looked for a function key's sequence.
// Such bytes are no longer in standard input, so waiting there would leave
// them unread until the next key.
int byte_at_hand(WINDOW *window) {
    wtimeout(window, 0);
    int b = wgetch(window);
    wtimeout(window, -1);
    return b;
}

// The next byte of input, or KEY_RESIZE once the size changed.
int next_input(WINDOW *window) {
    if (size_changed) return KEY_RESIZE;
    int b = byte_at_hand(window);
    if (b != ERR) return b;
    wait_for_input(window);
    return size_changed ? KEY_RESIZE : wgetch(window);
}

void curses_open(void) {
    // Curses alone needs the terminal's character type to show Latin-1 letters
    // on a UTF-8 (or Latin-1) terminal; korvel's own case rules stay ASCII.
    terminal_locale_setup();
    make_glyphs();
    colour_on = dev_settings.colour;
    watch_size_changes();
    initscr();
    if (colour_on) start_color();
    // curses grows its colour-pair tables the first time each pair is made;
    // made here once, the pairs cost no allocation during play.
    for (int p = 1; colour_on && p <= most_pairs; p++) init_pair(short(p), COLOR_WHITE, COLOR_BLACK);
    nl();  // Enter reads as 10
    noecho();
    cbreak();
    keypad(stdscr, TRUE);
    scrollok(stdscr, FALSE);  // the screen writer scrolls by itself
    set_escdelay(25);         // Escape clears the line at once
    screen_open = 1;
    install_restore_handlers();
}

void curses_close(void) { restore_terminal(); }
int curses_columns(void) { return COLS; }
int curses_rows(void) { return LINES; }

void make_cell(cchar_t *cell, char32_t c, int pair) {
    wchar_t text[2] = {wchar_t(c), 0};
    setcchar(cell, text, A_NORMAL, short(pair), nullptr);
}

// The line editor's cells, drawn in pair 0 while a line is typed.
//
// curses ends every update of the terminal by going back to its normal
// attribute, pair 0, and a typed key is an update of its own: drawn in the
// editor's pair, each key would cost the terminal a reset and the editor's
// colours again, some 34 bytes for a letter. So while the editor's paper is
// black, the paper of pair 0 and of every empty cell, pair 0 takes the
// editor's ink and stands in for the editor's pair, and a key costs only its
// letter and the cursor. When the line ends, every cell drawn that way takes
// the editor's pair again, so that the screen holds what it would have held
// (text in a pair still changes colour when the writer's cycle redefines it).
// Only the ink of empty cells, which nobody sees, follows pair 0's.
namespace stand_in {

constexpr int widest = 1024, highest = 256;  // cells beyond these keep their pair
int pair = -1;                               // the editor's pair, while pair 0 stands in for it
short normal_ink = COLOR_WHITE;              // pair 0's ink now
uint8_t drawn[highest][widest / 8];          // the cells drawn in pair 0 for the editor
int first_row = highest, last_row = -1;

void begin(int editor_pair) {
    if (!colour_on || !has_colors() || COLOR_PAIRS <= most_pairs) return;
    short ink, paper;
    if (editor_pair < 1 || editor_pair > most_pairs || pair_content(short(editor_pair), &ink, &paper) == ERR) return;
    if (paper != COLOR_BLACK) return;
    if (ink != normal_ink) {
        normal_ink = ink;
        assume_default_colors(normal_ink, COLOR_BLACK);
    }
    pair = editor_pair;
}

// Whether the cell, to be drawn in `cell_pair`, is drawn in pair 0 instead
// (and noted, to take its pair back at the end).
bool takes(int row, int column, int cell_pair) {
    if (cell_pair != pair || row < 0 || row >= highest || column < 0 || column >= widest) return false;
    drawn[row][column / 8] |= uint8_t(1 << (column % 8));
    if (row < first_row) first_row = row;
    if (row > last_row) last_row = row;
    return true;
}

// Every cell drawn in pair 0 takes the editor's pair again; the cursor stays.
void end(void) {
    if (pair < 0) return;
    int row = getcury(stdscr), column = getcurx(stdscr);
    for (int r = first_row; r <= last_row && r < LINES; r++) {
        for (int c = 0; c < COLS && c < widest; c++) {
            if (!(drawn[r][c / 8] & (1 << (c % 8)))) continue;
            cchar_t cell;
            wchar_t text[CCHARW_MAX + 1];
            attr_t attrs;
            short cell_pair;
            if (mvin_wch(r, c, &cell) == ERR || getcchar(&cell, text, &attrs, &cell_pair, nullptr) == ERR) continue;
            if (cell_pair != 0) continue;  // drawn over since
            setcchar(&cell, text, attrs, short(pair), nullptr);
            mvadd_wch(r, c, &cell);
        }
        memset(drawn[r], 0, sizeof drawn[r]);
    }
    first_row = highest;
    last_row = -1;
    pair = -1;
    move(row, column);
}

}  // namespace stand_in

// With colour off every cell takes pair 0, the terminal's own colours.
int shown_pair(int pair) { return colour_on ? pair : 0; }

// The pair a cell at row and column is drawn in.
int cell_pair(int row, int column, int pair) {
    return colour_on && !stand_in::takes(row, column, pair) ? pair : 0;
}

void curses_put(int row, int column, uint8_t code, int pair) {
    if (glyphs_generation != display_chars_generation) [[unlikely]] make_glyphs();
    cchar_t cell;
    make_cell(&cell, glyph[code], cell_pair(row, column, pair));
    mvadd_wch(row, column, &cell);
}

void curses_new_row(void) {}

void curses_define_pair(int pair, int ink, int paper) {
    if (!colour_on) return;
    if (pair == stand_in::pair) stand_in::end();  // its cells take the new colours with it
    init_pair(short(pair), short(ink), short(paper));
}
// The picture that shows, drawn again at a new size; rows 0 when none shows.
picture_screen shown_picture;
int shown_picture_rows;
void draw_mosaic(const picture_screen &screen, int rows);

void curses_clear(void) {
    clear();
    shown_picture_rows = 0;
}

void curses_scroll(int top_row) {
    stand_in::end();  // the rows move up
    scroll_top = top_row;
    move(top_row, 0);
    deleteln();
}

void curses_rule(int row, int pair) {
    move(row, 0);
    for (int i = 0; i < COLS; i++) addch(ACS_HLINE | COLOR_PAIR(shown_pair(pair)));
}

void curses_place_cursor(int row, int column) { move(row, column); }
void curses_refresh(void) { refresh(); }

// A read error counts as input gone once the terminal has hung up (and, so
// that a broken terminal can never spin for ever, after many in a row).
int input_closed(int errors) {
    struct pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return 1;
    return errors > 100;
}

int function_key(wint_t k) {
    switch (k) {
    case KEY_UP: return DEV_KEY_UP;
    case KEY_DOWN: return DEV_KEY_DOWN;
    case KEY_LEFT: return DEV_KEY_LEFT;
    case KEY_RIGHT: return DEV_KEY_RIGHT;
    case KEY_HOME: return DEV_KEY_HOME;
    case KEY_END: return DEV_KEY_END;
    case KEY_BACKSPACE: return DEV_KEY_BACKSPACE;
    case KEY_DC: return DEV_KEY_DC;
    case KEY_ENTER: return 10;
    default: return DEV_KEY_OTHER;
    }
}

// The rest of a UTF-8 character whose first byte is lead. Bytes that do not
// continue it go back to the input, and lead counts as a Latin-1 letter, so
// that no byte can leave the editor waiting for the rest of a character.
char32_t utf8_typed(WINDOW *window, int lead) {
    unsigned char bytes[4] = {(unsigned char)lead};
    int follow = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    int have = 1;
    wtimeout(window, 200);  // the rest of a character comes with it
    while (have <= follow) {
        int b = wgetch(window);
        if (b == ERR) break;
        if ((b & 0xC0) != 0x80 || b > 0xFF) {
            ungetch(b);
            break;
        }
        bytes[have++] = (unsigned char)b;
    }
    wtimeout(window, -1);
    char32_t c;
    int used = utf8_decode(bytes, have, &c);
    for (int i = have - 1; i >= used; i--) ungetch(bytes[i]);
    return c;
}

// The character a typed byte starts, in the locale's character set: bytes are
// read one by one and decoded here, never by curses' own wide reading, which
// waits for ever on a byte that the locale cannot decode.
char32_t typed_char(WINDOW *window, int byte) {
    if (byte < 0x80) return char32_t(byte);
    if (MB_CUR_MAX == 1) {  // Latin-1 and the other one-byte sets
        char b = char(byte);
        wchar_t w;
        mbstate_t state = {};
        if (mbrtowc(&w, &b, 1, &state) == 1) return char32_t(w);
    }
    // UTF-8, or an ASCII locale on what is most likely a UTF-8 terminal.
    return utf8_typed(window, byte);
}

// After a change of size the whole screen is sent again, as curses holds it.
void show_again(WINDOW *window) {
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    if (window != stdscr) {
        touchwin(window);
        wnoutrefresh(window);
    }
    doupdate();
}

// The screen takes the terminal's new size. When it has fewer rows than the
// cursor's, the rows of the scrolling area move up first, as a scroll would
// move them: the newest text and the line being typed stay on the screen (the
// writer, finding its row past the new bottom, goes on at the bottom row).
void take_new_size(void) {
    size_changed = 0;
    struct winsize size = {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
    int rows = size.ws_row, columns = size.ws_col;
    stand_in::end();  // rows may move: the cells take their pair before they do
    int row = getcury(stdscr), column = getcurx(stdscr);
    int lost = row - (rows - 1);
    if (lost > 0 && scroll_top + lost <= row) {
        for (int i = 0; i < lost; i++) {
            move(scroll_top, 0);
            deleteln();
        }
        row -= lost;
    }
    resizeterm(rows, columns);
    move(row < rows ? row : rows - 1, column < columns ? column : columns - 1);
    if (shown_picture_rows) draw_mosaic(shown_picture, shown_picture_rows);
}

// curses says nothing when the terminal cannot take its output (a terminal
// that is gone, with SIGHUP ignored); a write of no bytes then fails. Looked
// at before each wait for a key, the game ends instead of playing on unseen.
void fail_if_output_gone(void) {
    if (write(STDOUT_FILENO, "", 0) < 0) output_failed(errno);
}

// One key in korvel's codes; a change of size is DEV_KEY_RESIZE when
// report_resize is set and otherwise no key at all.
int read_key(WINDOW *window, int report_resize) {
    for (int errors = 0;;) {
        fail_if_output_gone();
        int k = next_input(window);
        if (k == ERR) {
            if (input_closed(++errors)) return KEY_INPUT_GONE;
            continue;
        }
        if (k == KEY_RESIZE) {
            if (size_changed) take_new_size();
            show_again(window);
            if (report_resize) return DEV_KEY_RESIZE;
            continue;
        }
        if (k >= KEY_MIN) return function_key(k);
        return key_for_char(typed_char(window, k));
    }
}

int curses_key(void) { return read_key(stdscr, 1); }
int curses_wait_key(void) { return read_key(stdscr, 0); }

// White on black: pair 0 as long as it keeps those colours (always so where
// the terminal has too few pairs for the stand-in), else the echo's own.
int echo_cell_pair(void) { return stand_in::normal_ink == COLOR_WHITE ? 0 : shown_pair(echo_pair); }

void echo_char(char32_t c) {
    cchar_t cell;
    make_cell(&cell, shown_char(c), echo_cell_pair());
    add_wch(&cell);
}

// The debugger's command line, echoed as typed. A change of size is no
// input: the line goes on.
int curses_read_line(char *buffer, int size) {
    int length = 0;
    for (;;) {
        int key = read_key(stdscr, 0);
        if (key == KEY_INPUT_GONE) return 0;
        if (key == 10) break;
        if (key == DEV_KEY_BACKSPACE || key == 8 || key == 127) {
            if (length == 0) continue;
            length--;
            int row, column;
            getyx(stdscr, row, column);
            mvaddch(row, column - 1, ' ');
            move(row, column - 1);
            continue;
        }
        int c = key & KEY_TYPED_LETTER ? key & 0xFF : key;
        if (c < 32 || c > 255 || (c >= 127 && c < 160) || length >= size - 1) continue;
        buffer[length++] = char(c);
        echo_char(char32_t(c));
    }
    buffer[length] = 0;
    return 1;
}

void curses_edit_begin(int pair) { stand_in::begin(pair); }
void curses_edit_end(const uint8_t *, int) { stand_in::end(); }

int curses_window_open(int rows, int columns, int top, int left) {
    menu_window = newwin(rows, columns, top, left);
    if (!menu_window) return 0;
    keypad(menu_window, TRUE);
    syncok(menu_window, TRUE);
    werase(menu_window);
    return 1;
}

void curses_window_text(int row, int column, const char *latin1_text, int pair) {
    wmove(menu_window, row, column);
    for (const char *p = latin1_text; *p; p++) {
        cchar_t cell;
        make_cell(&cell, glyph[uint8_t(*p)], shown_pair(pair));
        wadd_wch(menu_window, &cell);
    }
}

void curses_window_frame(int pair) {
    wattrset(menu_window, COLOR_PAIR(shown_pair(pair)));
    box(menu_window, ACS_VLINE, ACS_HLINE);
}

int curses_window_key(void) {
    wrefresh(menu_window);
    return read_key(menu_window, 0);
}

void curses_window_close(int first_row, int row_count) {
    werase(menu_window);
    delwin(menu_window);
    menu_window = nullptr;
    wredrawln(stdscr, first_row, row_count);
    refresh();
}

void draw_pause(const char32_t *text, int length, int pair) {
    int row = LINES - 1;
    move(row, 0);
    clrtoeol();
    for (int i = 0; i < length && i < COLS; i++) {
        cchar_t cell;
        make_cell(&cell, shown_char(text[i]), pair);
        mvadd_wch(row, i, &cell);
    }
}

int curses_pause(const char32_t *text, int length, int ink, int paper) {
    int pair = colour_on && COLOR_PAIRS > pause_pair ? pause_pair : 0;
    if (pair) init_pair(short(pair), short(ink), short(paper));
    int key;
    for (;;) {
        int row = LINES - 1;
        draw_pause(text, length, pair);
        key = read_key(stdscr, 1);
        if (key != DEV_KEY_RESIZE) break;
        if (row < LINES - 1) {  // the screen grew: the old bottom row is blanked
            move(row, 0);
            clrtoeol();
        }
    }
    move(LINES - 1, 0);
    clrtoeol();
    return key;
}

// The picture's pairs come after the writer's, the menu's, the pause's and
// the echo's: one for each ink and paper, made the first time it is drawn.
constexpr int first_picture_pair = most_pairs + 1;

// The curses colour of a Spectrum colour (bright ones from 8, where the
// terminal has sixteen colours).
short terminal_colour(int spectrum) {
    static const short curses_order[8] = {COLOR_BLACK, COLOR_BLUE,  COLOR_RED,    COLOR_MAGENTA,
                                          COLOR_GREEN, COLOR_CYAN, COLOR_YELLOW, COLOR_WHITE};
    short c = curses_order[spectrum & 7];
    return (spectrum & 8) && COLORS >= 16 ? short(c + 8) : c;
}

int picture_pair(int ink, int paper) {
    if (!colour_on || !has_colors()) return 0;
    static bool made[256];
    bool sixteen = COLORS >= 16 && COLOR_PAIRS >= first_picture_pair + 256;
    if (!sixteen) {
        ink &= 7;
        paper &= 7;
        if (COLOR_PAIRS < first_picture_pair + 64) return 0;
    }
    int index = ink * 16 + paper;
    if (!made[index]) {
        init_pair(short(first_picture_pair + index), terminal_colour(ink), terminal_colour(paper));
        made[index] = true;
    }
    return first_picture_pair + index;
}

// The picture as a mosaic of quadrant blocks in the rows above the text,
// centred; the columns beside it are blank.
void draw_mosaic(const picture_screen &screen, int rows) {
    rows = std::min(rows, LINES);
    int width;
    std::vector<mosaic_cell> cells = picture_mosaic(screen, rows, COLS, &width);
    int left = (COLS - width) / 2;
    int y = getcury(stdscr), x = getcurx(stdscr);
    for (int r = 0; r < rows; r++) {
        move(r, 0);
        clrtoeol();
        for (int c = 0; c < width; c++) {
            const mosaic_cell &m = cells[size_t(r * width + c)];
            cchar_t cell;
            make_cell(&cell, shown_char(m.ch), picture_pair(m.ink, m.paper));
            mvadd_wch(r, left + c, &cell);
        }
    }
    move(y, x);
}

void curses_picture(const picture_screen &screen, int rows) {
    shown_picture = screen;
    shown_picture_rows = rows;
    draw_mosaic(screen, rows);
}

}  // namespace

extern const korvel_device curses_device = {
    .name = "curses",
    .unusable = curses_unusable,
    .open = curses_open,
    .close = curses_close,
    .columns = curses_columns,
    .rows = curses_rows,
    .put = curses_put,
    .put_cells = nullptr,
    .put_with_code = nullptr,  // a terminal shows the text, not the adventure's glyphs
    .new_row = curses_new_row,
    .define_pair = curses_define_pair,
    .clear = curses_clear,
    .scroll = curses_scroll,
    .rule = curses_rule,
    .place_cursor = curses_place_cursor,
    .refresh = curses_refresh,
    .key = curses_key,
    .typed_run = nullptr,  // keys one by one
    .wait_key = curses_wait_key,
    .read_line = curses_read_line,
    .edit_begin = curses_edit_begin,
    .edit_end = curses_edit_end,
    .editing_unseen = 0,
    .window_open = curses_window_open,
    .window_text = curses_window_text,
    .window_frame = curses_window_frame,
    .window_key = curses_window_key,
    .window_close = curses_window_close,
    .pause = curses_pause,
    .empty_line_ignored = nullptr,  // the screen still shows the prompt
    .picture = curses_picture,
};

const korvel_device *screen_device(void) { return &curses_device; }
