// device_web - the web page front end: the Spectrum's screen (or a grid of text cells) in the page, keys from the browser.
//
// Built with emscripten only. Every drawing call goes straight to the page's
// screen object (web/korvel-page.js, handed to the module as korvelScreen)
// with the cell's text, its colour pair, and what the Spectrum would draw
// there: eight rows of pixels and an attribute byte. The page chooses its
// size (32 by 24 cells of the Spectrum or 80 by 25 of text) and may change
// it while a key is awaited. The blocking waits (a key, a debugger line)
// suspend the interpreter through Asyncify until the page has a key, so the
// game's loop stays as it is.

#include "draw/cell_glyphs.h"
#include "front/device.h"
#include "korvel.h"

#include <emscripten.h>
#include <sys/stat.h>

namespace {

// The page marks a typed character this way, so that a character such as
// U+0101 is never taken for one of the editing keys' codes.
constexpr int typed_character = 0x1000000;
// The pause's own colour pair, beyond the writer's cycle and the menu's.
constexpr int pause_pair = 34;
// The Spectrum's colour for each curses colour number the writer hands over.
constexpr int spectrum_colour[8] = {0, 2, 4, 6, 1, 3, 5, 7};

// Emscripten's C library starts with a umask of 0777, which gives every saved
// game the mode 0 and makes it unreadable; the page's files get the usual 022.
[[maybe_unused]] const mode_t usual_umask = umask(022);

// clang-format off
EM_JS(void, page_open, (unsigned database_hash, int border), { Module.korvelScreen.open(database_hash, border); });
EM_JS(int, page_columns, (void), { return Module.korvelScreen.columnsWanted(); });
EM_JS(int, page_rows, (void), { return Module.korvelScreen.rowsWanted(); });
EM_JS(void, page_close, (void), { Module.korvelScreen.close(); });
EM_JS(void, page_put, (int row, int column, int character, int pair, int attribute, const uint8_t *glyph),
      { Module.korvelScreen.put(row, column, character, pair, attribute, HEAPU8.slice(glyph, glyph + 8)); });
EM_JS(void, page_define_pair, (int pair, int ink, int paper), { Module.korvelScreen.definePair(pair, ink, paper); });
EM_JS(void, page_clear, (int attribute), { Module.korvelScreen.clear(attribute); });
EM_JS(void, page_scroll, (int top_row, int attribute), { Module.korvelScreen.scroll(top_row, attribute); });
EM_JS(void, page_rule, (int row, int pair, int attribute), { Module.korvelScreen.rule(row, pair, attribute); });
EM_JS(void, page_place_cursor, (int row, int column), { Module.korvelScreen.placeCursor(row, column); });
EM_JS(void, page_refresh, (void), { Module.korvelScreen.refresh(); });
EM_ASYNC_JS(int, page_key, (void), { return await Module.korvelScreen.nextKey(); });
EM_ASYNC_JS(void, page_read_line, (char *buffer, int size), {
    stringToUTF8(await Module.korvelScreen.readLine(size - 1), buffer, size);
});
EM_JS(void, page_window_open, (int rows, int columns, int top, int left),
      { Module.korvelScreen.windowOpen(rows, columns, top, left); });
EM_JS(void, page_window_put, (int row, int column, int character, int pair, const uint8_t *glyph),
      { Module.korvelScreen.windowPut(row, column, character, pair, HEAPU8.slice(glyph, glyph + 8)); });
EM_JS(void, page_window_frame, (int pair), { Module.korvelScreen.windowFrame(pair); });
EM_JS(void, page_window_close, (void), { Module.korvelScreen.windowClose(); });
// clang-format on

// The saved games of one adventure are kept apart from another's: the page
// files them under this number, the FNV-1a hash of the database's part of the
// image (from the UDGs on), the same for every form of the game's file.
unsigned database_hash(void) {
    unsigned hash = 2166136261u;
    for (unsigned address = 0x9300; address < sizeof zxmem; address++) hash = (hash ^ zxmem[address]) * 16777619u;
    return hash;
}

// Shows the screen and waits for the page's next key. The page's input never
// ends: a game there ends only by its own END.
int next_key(void) {
    page_refresh();
    int key = page_key();
    return (key & typed_character) ? key_for_char(char32_t(key & ~typed_character)) : key;
}

// A key for a wait that has no use for a change of size (ANYKEY, the menu,
// the pause): the new size is taken and the wait goes on.
int wait_for_key(void) {
    for (;;) {
        int key = next_key();
        if (key != DEV_KEY_RESIZE) return key;
    }
}

void web_open(void) { page_open(database_hash(), grf_defpaper & 7); }
void web_close(void) { page_close(); }
// The page's size is asked each time: the player may switch screens while
// a key is awaited.
int web_columns_fn(void) { return page_columns(); }
int web_rows_fn(void) { return page_rows(); }

void put_glyph(int row, int column, uint8_t shown, int pair, const uint8_t glyph[8]) {
    page_put(row, column, int(display_char(shown)), pair, current_attribute(), glyph);
}

void web_put(int row, int column, uint8_t code, int pair) {
    uint8_t glyph[8];
    shown_glyph(code, glyph);
    put_glyph(row, column, code, pair, glyph);
}

void web_put_with_code(int row, int column, uint8_t code, uint8_t shown, int pair) {
    uint8_t glyph[8];
    adventure_glyph(code, shown, glyph);
    put_glyph(row, column, shown, pair, glyph);
}

void web_new_row(void) {}

void web_define_pair(int pair, int ink, int paper) { page_define_pair(pair, ink, paper); }
void web_clear(void) { page_clear(current_attribute()); }
void web_scroll(int top_row) { page_scroll(top_row, current_attribute()); }
void web_rule(int row, int pair) { page_rule(row, pair, current_attribute()); }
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
    for (const char *p = latin1_text; *p; p++) {
        char32_t c = display_char(uint8_t(*p));
        uint8_t glyph[8];
        character_glyph(c, glyph);
        page_window_put(row, column++, int(c), pair, glyph);
    }
}

void web_window_frame(int pair) { page_window_frame(pair); }

void web_window_close(int, int) {
    page_window_close();
    page_refresh();
}

void put_on_bottom_row(int column, char32_t c, int attribute) {
    uint8_t glyph[8];
    character_glyph(c, glyph);
    page_put(web_rows_fn() - 1, column, int(c), pause_pair, attribute, glyph);
}

void blank_bottom_row(void) {
    for (int column = 0, columns = web_columns_fn(); column < columns; column++) put_on_bottom_row(column, ' ', current_attribute());
}

// The screen is full: the prompt on the bottom row until a key is pressed.
int web_pause(const char32_t *text, int length, int ink, int paper) {
    page_define_pair(pause_pair, ink, paper);
    int attribute = attribute_of(spectrum_colour[ink & 7], spectrum_colour[paper & 7]);
    int columns = web_columns_fn();
    blank_bottom_row();
    for (int i = 0; i < length && i < columns; i++) put_on_bottom_row(i, text[i], attribute);
    page_place_cursor(web_rows_fn() - 1, length < columns ? length : columns - 1);
    int key = wait_for_key();
    blank_bottom_row();
    page_refresh();
    return key;
}

}  // namespace

// The page's switch of the pause, as --no-pause, for the game that runs.
extern "C" EMSCRIPTEN_KEEPALIVE void korvel_page_pause(int on) { dev_settings.pause = on ? 1 : 0; }

extern const korvel_device web_device = {
    .name = "web",
    .open = web_open,
    .close = web_close,
    .columns = web_columns_fn,
    .rows = web_rows_fn,
    .put = web_put,
    .put_cells = nullptr,
    .put_with_code = web_put_with_code,
    .new_row = web_new_row,
    .define_pair = web_define_pair,
    .clear = web_clear,
    .scroll = web_scroll,
    .rule = web_rule,
    .place_cursor = web_place_cursor,
    .refresh = web_refresh,
    .key = next_key,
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
