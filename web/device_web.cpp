// device_web - the web page front end: the screen as a grid of text cells in the page, keys from the browser.
//
// Built with emscripten only. Every drawing call goes straight to the page's
// screen object (web/korvel-page.js, handed to the module as korvelScreen);
// the blocking waits (a key, a debugger line) suspend the interpreter through
// Asyncify until the page has a key, so the game's loop stays as it is.

#include "front/device.h"

#include <emscripten.h>
#include <sys/stat.h>

namespace {

constexpr int web_columns = 80;
constexpr int web_rows = 25;
// The page marks a typed character this way, so that a character such as
// U+0101 is never taken for one of the editing keys' codes.
constexpr int typed_character = 0x1000000;
// The pause's own colour pair, beyond the writer's cycle and the menu's.
constexpr int pause_pair = 34;

// Emscripten's C library starts with a umask of 0777, which gives every saved
// game the mode 0 and makes it unreadable; the page's files get the usual 022.
[[maybe_unused]] const mode_t usual_umask = umask(022);

// clang-format off
EM_JS(void, page_open, (int rows, int columns), { Module.korvelScreen.open(rows, columns); });
EM_JS(void, page_close, (void), { Module.korvelScreen.close(); });
EM_JS(void, page_put, (int row, int column, int character, int pair),
      { Module.korvelScreen.put(row, column, character, pair); });
EM_JS(void, page_define_pair, (int pair, int ink, int paper), { Module.korvelScreen.definePair(pair, ink, paper); });
EM_JS(void, page_clear, (void), { Module.korvelScreen.clear(); });
EM_JS(void, page_scroll, (int top_row), { Module.korvelScreen.scroll(top_row); });
EM_JS(void, page_rule, (int row, int pair), { Module.korvelScreen.rule(row, pair); });
EM_JS(void, page_place_cursor, (int row, int column), { Module.korvelScreen.placeCursor(row, column); });
EM_JS(void, page_refresh, (void), { Module.korvelScreen.refresh(); });
EM_ASYNC_JS(int, page_key, (void), { return await Module.korvelScreen.nextKey(); });
EM_ASYNC_JS(void, page_read_line, (char *buffer, int size), {
    stringToUTF8(await Module.korvelScreen.readLine(size - 1), buffer, size);
});
EM_JS(void, page_window_open, (int rows, int columns, int top, int left),
      { Module.korvelScreen.windowOpen(rows, columns, top, left); });
EM_JS(void, page_window_put, (int row, int column, int character, int pair),
      { Module.korvelScreen.windowPut(row, column, character, pair); });
EM_JS(void, page_window_frame, (int pair), { Module.korvelScreen.windowFrame(pair); });
EM_JS(void, page_window_close, (void), { Module.korvelScreen.windowClose(); });
// clang-format on

// Shows the screen and waits for the page's next key. The page's input never
// ends: a game there ends only by its own END.
int wait_for_key(void) {
    page_refresh();
    int key = page_key();
    return (key & typed_character) ? key_for_char(char32_t(key & ~typed_character)) : key;
}

void web_open(void) { page_open(web_rows, web_columns); }
void web_close(void) { page_close(); }
int web_columns_fn(void) { return web_columns; }
int web_rows_fn(void) { return web_rows; }

void web_put(int row, int column, uint8_t code, int pair) { page_put(row, column, int(display_char(code)), pair); }
void web_new_row(void) {}

void web_define_pair(int pair, int ink, int paper) { page_define_pair(pair, ink, paper); }
void web_clear(void) { page_clear(); }
void web_scroll(int top_row) { page_scroll(top_row); }
void web_rule(int row, int pair) { page_rule(row, pair); }
void web_place_cursor(int row, int column) { page_place_cursor(row, column); }
void web_refresh(void) { page_refresh(); }

// The page echoes the line on the grid as it is typed.
int web_read_line(char *buffer, int size) {
    page_refresh();
    page_read_line(buffer, size);
    return 1;
}

void web_edit_begin(int) {}
void web_edit_end(const uint8_t *, int) {}

int web_window_open(int rows, int columns, int top, int left) {
    page_window_open(rows, columns, top, left);
    return 1;
}

void web_window_text(int row, int column, const char *latin1_text, int pair) {
    for (const char *p = latin1_text; *p; p++) page_window_put(row, column++, int(display_char(uint8_t(*p))), pair);
}

void web_window_frame(int pair) { page_window_frame(pair); }

void web_window_close(int, int) {
    page_window_close();
    page_refresh();
}

void blank_bottom_row(void) {
    for (int column = 0; column < web_columns; column++) page_put(web_rows - 1, column, ' ', 0);
}

// The screen is full: the prompt on the bottom row until a key is pressed.
int web_pause(const char32_t *text, int length, int ink, int paper) {
    page_define_pair(pause_pair, ink, paper);
    blank_bottom_row();
    for (int i = 0; i < length && i < web_columns; i++) page_put(web_rows - 1, i, int(text[i]), pause_pair);
    page_place_cursor(web_rows - 1, length < web_columns ? length : web_columns - 1);
    int key = wait_for_key();
    blank_bottom_row();
    page_refresh();
    return key;
}

}  // namespace

extern const korvel_device web_device = {
    .name = "web",
    .open = web_open,
    .close = web_close,
    .columns = web_columns_fn,
    .rows = web_rows_fn,
    .put = web_put,
    .put_cells = nullptr,
    .new_row = web_new_row,
    .define_pair = web_define_pair,
    .clear = web_clear,
    .scroll = web_scroll,
    .rule = web_rule,
    .place_cursor = web_place_cursor,
    .refresh = web_refresh,
    .key = wait_for_key,
    .typed_run = nullptr,  // keys one by one
    .wait_key = wait_for_key,
    .read_line = web_read_line,
    .edit_begin = web_edit_begin,
    .edit_end = web_edit_end,
    .editing_unseen = 0,
    .window_open = web_window_open,
    .window_text = web_window_text,
    .window_frame = web_window_frame,
    .window_key = wait_for_key,
    .window_close = web_window_close,
    .pause = web_pause,
    .empty_line_ignored = nullptr,  // the page still shows the prompt
    .picture = nullptr,  // not drawn on the page yet
};

const korvel_device *screen_device(void) { return &web_device; }
