// screen_pause - the pause when the screen fills, with system message 32 as its prompt.

#include "player/screen_pause.h"

#include "front/device.h"
#include "korvel.h"

#include <cstring>

namespace {

// Rows holding text written since the player last pressed a key. Rows past
// the end are never marked (a screen that tall has room enough).
constexpr int most_rows = 1024;
unsigned char unseen[most_rows];
int rows_marked;  // no row from here on is marked: a key clears only those before

constexpr int pause_message = 32;
constexpr char32_t pause_mark = 0x25BC;  // ▼, when the adventure has no prompt of its own

// The prompt as the screen shows it: the printable characters of message 32
// (abbreviations expanded, colours and character sets left out, since it is
// shown in the default colours), on one row: its first line that has any.
int pause_text(char32_t *text, int room) {
    char decoded[256];
    const byte *message = pause_message < n_sysmess ? sysmess[pause_message] : nullptr;
    desenc_message(message ? message : empty_text, decoded, sizeof decoded - 1);
    int length = 0;
    for (const char *p = decoded; *p && length < room; p++) {
        byte code = byte(*p);
        if (code >= 16 && code <= 19) {
            if (!*++p) break;  // the control's parameter
            continue;
        }
        if (code == 7 || code == 10) {  // the text's newline, or one written as a raw code
            if (length > 0) break;
            continue;  // a newline before the prompt's words: they still show
        }
        if (code < 32 || code > 163) continue;
        text[length++] = display_char(grf_shown_byte(code));
    }
    if (length == 0 && room > 0) text[length++] = pause_mark;
    return length;
}

// Only a front end that pauses needs to know which rows hold unseen text.
bool may_pause(void) { return dev_settings.pause && dev->pause; }

}  // namespace

void pause_mark_row(int row) {
    if (row < 0 || row >= most_rows || !may_pause()) return;
    unseen[row] = 1;
    if (row >= rows_marked) rows_marked = row + 1;
}

void pause_note_scroll(int top_row, int screen_rows) {
    if (!may_pause()) return;
    int rows = screen_rows < most_rows ? screen_rows : most_rows;
    if (top_row < 0 || top_row >= rows) return;
    memmove(unseen + top_row, unseen + top_row + 1, size_t(rows - 1 - top_row));
    unseen[rows - 1] = 0;
}

void pause_note_key(void) {
    if (rows_marked == 0) return;  // most keys: nothing shown since the last one
    memset(unseen, 0, size_t(rows_marked));
    rows_marked = 0;
}
void pause_note_clear(void) { pause_note_key(); }

void pause_at_bottom(int top_row) {
    if (!may_pause()) return;
    if (top_row < 0 || top_row >= most_rows || !unseen[top_row]) return;
    char32_t text[256];
    int room = dev->columns() - 1;
    int length = pause_text(text, room < 256 ? room : 256);
    int key = dev->pause(text, length, corresp_color[grf_defink & 15], corresp_color[grf_defpaper & 15]);
    if (key == KEY_INPUT_GONE) input_ended();
    pause_note_key();
}
