// device_curses - the full-screen front end on ncursesw, with wide characters and colour pairs.

#define NCURSES_WIDECHAR 1
#include "device.h"

#include <clocale>
#include <initializer_list>
#include <csignal>
#include <cstdlib>
#include <curses.h>
#include <poll.h>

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

void install_restore_handlers(void) {
    static int installed;
    if (installed) return;
    installed = 1;
    atexit(restore_terminal);
    struct sigaction action = {};
    action.sa_handler = restore_and_die;
    sigemptyset(&action.sa_mask);
    // A signal ignored from the start (nohup) stays ignored.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

void curses_open(void) {
    // Curses alone needs the terminal's character type to show Latin-1 letters
    // on a UTF-8 (or Latin-1) terminal; korvel's own case rules stay ASCII.
    setlocale(LC_CTYPE, "");
    initscr();
    start_color();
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

void curses_put(int row, int column, uint8_t code, int pair) {
    cchar_t cell;
    make_cell(&cell, display_char(code), pair);
    mvadd_wch(row, column, &cell);
}

void curses_new_row(void) {}
void curses_define_pair(int pair, int ink, int paper) { init_pair(short(pair), short(ink), short(paper)); }
void curses_clear(void) { clear(); }

void curses_scroll(int top_row) {
    move(top_row, 0);
    deleteln();
}

void curses_rule(int row, int pair) {
    move(row, 0);
    for (int i = 0; i < COLS; i++) addch(ACS_HLINE | COLOR_PAIR(pair));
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

int read_key(WINDOW *window) {
    for (int errors = 0;;) {
        wint_t k;
        int kind = wget_wch(window, &k);
        if (kind == ERR) {
            if (input_closed(++errors)) return KEY_INPUT_GONE;
            continue;
        }
        if (kind == KEY_CODE_YES) {
            if (k == KEY_RESIZE) continue;
            return function_key(k);
        }
        return key_for_char(char32_t(k));
    }
}

int curses_key(void) { return read_key(stdscr); }

int curses_read_line(char *buffer, int size) {
    echo();
    int result = getnstr(buffer, size - 1);
    noecho();
    return result != ERR;
}

void curses_edit_begin(void) {}
void curses_edit_end(const uint8_t *, int) {}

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
        make_cell(&cell, display_char(uint8_t(*p)), pair);
        wadd_wch(menu_window, &cell);
    }
}

void curses_window_frame(int pair) {
    wattrset(menu_window, COLOR_PAIR(pair));
    box(menu_window, ACS_VLINE, ACS_HLINE);
}

int curses_window_key(void) {
    wrefresh(menu_window);
    return read_key(menu_window);
}

void curses_window_close(int first_row, int row_count) {
    werase(menu_window);
    delwin(menu_window);
    menu_window = nullptr;
    wredrawln(stdscr, first_row, row_count);
    refresh();
}

}  // namespace

extern const korvel_device curses_device = {
    .name = "curses",
    .open = curses_open,
    .close = curses_close,
    .columns = curses_columns,
    .rows = curses_rows,
    .put = curses_put,
    .new_row = curses_new_row,
    .define_pair = curses_define_pair,
    .clear = curses_clear,
    .scroll = curses_scroll,
    .rule = curses_rule,
    .place_cursor = curses_place_cursor,
    .refresh = curses_refresh,
    .key = curses_key,
    .wait_key = curses_key,
    .read_line = curses_read_line,
    .edit_begin = curses_edit_begin,
    .edit_end = curses_edit_end,
    .window_open = curses_window_open,
    .window_text = curses_window_text,
    .window_frame = curses_window_frame,
    .window_key = curses_window_key,
    .window_close = curses_window_close,
};
