// device_plain - the stream front end: the screen as UTF-8 text on standard output, keys from input lines.
//
// For pipes, scripts, screen readers and tests. What the screen writer puts on
// the screen is written in order, as the character the curses front end shows
// for it; colours, cursor moves and the line editor's drawing are not written.
// Each input line is handed to the line editor as its keys followed by Enter.

#include "device.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int plain_columns = 80;
// The stream has no height limit; the writer still needs a row count, and
// scrolling writes nothing.
constexpr int plain_rows = 25;

FILE *in_stream;   // nullptr: standard input
FILE *out_stream;  // nullptr: standard output

int line_has_text;  // the last line written is not yet ended by "\n"
int editing;        // between edit_begin and edit_end: the editor's drawing is not shown

// The input line being handed out as keys. Longer lines keep their first
// bytes; the editor keeps at most 127 characters of them anyway.
unsigned char pending[4096];
int pending_len, pending_pos;
int have_pending;

FILE *in() { return in_stream ? in_stream : stdin; }
FILE *out() { return out_stream ? out_stream : stdout; }

void write_char(char32_t c) {
    char utf8[4];
    fwrite(utf8, 1, utf8_encode(c, utf8), out());
}

// One line of input without its "\n" (and a "\r" before it). Returns 0 when
// input has ended before any character of a new line.
int read_input_line(unsigned char *buffer, int size, int *length) {
    fflush(out());
    if (out() != stdout) fflush(stdout);
    int n = 0, c = 0, any = 0;
    while ((c = getc(in())) != EOF && c != '\n') {
        any = 1;
        if (n < size) buffer[n++] = (unsigned char)c;
    }
    if (c == EOF && !any) return 0;
    if (n > 0 && buffer[n - 1] == '\r') n--;
    *length = n;
    return 1;
}

void plain_open(void) {}
void plain_close(void) { fflush(out()); }
int plain_columns_fn(void) { return plain_columns; }
int plain_rows_fn(void) { return plain_rows; }

void plain_put(int, int, uint8_t code, int) {
    if (editing) return;
    write_char(display_char(code));
    line_has_text = 1;
}

void plain_new_row(void) {
    if (editing) return;
    fputc('\n', out());
    line_has_text = 0;
}

void plain_define_pair(int, int, int) {}

void plain_clear(void) {
    if (line_has_text) fputc('\n', out());
    line_has_text = 0;
}

void plain_scroll(int) {}

void plain_rule(int, int) {
    if (editing) return;
    if (line_has_text) fputc('\n', out());
    for (int i = 0; i < plain_columns; i++) fputc('-', out());
    line_has_text = 1;
}

void plain_place_cursor(int, int) {}
void plain_refresh(void) {}

int plain_key(void) {
    if (!have_pending) {
        if (!read_input_line(pending, sizeof pending, &pending_len)) {
            editing = 0;  // what is still to be shown goes out before the game ends
            return KEY_INPUT_GONE;
        }
        have_pending = 1;
        pending_pos = 0;
    }
    if (pending_pos < pending_len) {
        char32_t c;
        pending_pos += utf8_decode(pending + pending_pos, pending_len - pending_pos, &c);
        return key_for_char(c);
    }
    have_pending = 0;
    return 10;
}

int plain_wait_key(void) {
    if (have_pending) {
        have_pending = 0;
        return 10;
    }
    unsigned char ignored[256];
    int length;
    return read_input_line(ignored, sizeof ignored, &length) ? 10 : KEY_INPUT_GONE;
}

int plain_read_line(char *buffer, int size) {
    int length;
    have_pending = 0;
    if (!read_input_line((unsigned char *)buffer, size - 1, &length)) return 0;
    buffer[length] = 0;
    fwrite(buffer, 1, length, out());
    if (length > 0) line_has_text = 1;
    return 1;
}

void plain_edit_begin(void) { editing = 1; }

void plain_edit_end(const uint8_t *line, int length) {
    editing = 0;
    for (int i = 0; i < length; i++) write_char(display_char(line[i]));
    fputc('\n', out());
    line_has_text = 0;
}

int plain_window_open(int, int, int, int) { return 0; }
void plain_window_text(int, int, const char *, int) {}
void plain_window_frame(int) {}
int plain_window_key(void) { return 10; }
void plain_window_close(int, int) {}

}  // namespace

void plain_device_streams(FILE *in, FILE *out) {
    in_stream = in;
    out_stream = out;
    line_has_text = 0;
    editing = 0;
    have_pending = 0;
    pending_len = pending_pos = 0;
}

extern const korvel_device plain_device = {
    "plain",
    plain_open,
    plain_close,
    plain_columns_fn,
    plain_rows_fn,
    plain_put,
    plain_new_row,
    plain_define_pair,
    plain_clear,
    plain_scroll,
    plain_rule,
    plain_place_cursor,
    plain_refresh,
    plain_key,
    plain_wait_key,
    plain_read_line,
    plain_edit_begin,
    plain_edit_end,
    plain_window_open,
    plain_window_text,
    plain_window_frame,
    plain_window_key,
    plain_window_close,
};
