// device_plain - the stream front end: the screen as UTF-8 text on standard output, keys from input lines.
//
// For pipes, scripts, screen readers and tests. What the screen writer puts on
// the screen is written in order, as the character the curses front end shows
// for it; colours, cursor moves and the line editor's drawing are not written.
// Each input line is handed to the line editor as its keys followed by Enter.

#include "device.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int plain_columns = 80;
// The stream has no height limit; the writer still needs a row count, and
// scrolling writes nothing.
constexpr int plain_rows = 25;

FILE *in_stream;   // nullptr: standard input
FILE *out_stream;  // nullptr: standard output

int line_has_text;  // the last line written is not yet ended by "\n"
int editing;        // between edit_begin and edit_end: the editor's drawing is not shown

// The input line being handed out as keys, whole: an Escape or "$" late in a
// long line still acts on what came before it.
std::string pending;
size_t pending_pos;
int have_pending;

FILE *in() { return in_stream ? in_stream : stdin; }
FILE *out() { return out_stream ? out_stream : stdout; }

void write_char(char32_t c) {
    char utf8[4];
    fwrite(utf8, 1, utf8_encode(c, utf8), out());
}

// One line of input without its "\n" (and a "\r" before it). Returns 0 when
// input has ended before any character of a new line.
int read_input_line(std::string &line) {
    fflush(out());
    if (out() != stdout) fflush(stdout);
    line.clear();
    int c = 0, any = 0;
    while ((c = getc(in())) != EOF && c != '\n') {
        any = 1;
        line += char(c);
    }
    if (c == EOF && !any) return 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 1;
}

const unsigned char *line_bytes(const std::string &line, size_t from) {
    return reinterpret_cast<const unsigned char *>(line.data()) + from;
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
        if (!read_input_line(pending)) {
            editing = 0;  // what is still to be shown goes out before the game ends
            return KEY_INPUT_GONE;
        }
        have_pending = 1;
        pending_pos = 0;
    }
    if (pending_pos < pending.size()) {
        char32_t c;
        pending_pos += utf8_decode(line_bytes(pending, pending_pos), int(pending.size() - pending_pos), &c);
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
    std::string ignored;
    return read_input_line(ignored) ? 10 : KEY_INPUT_GONE;
}

// The debugger's command line: its bytes as typed, cut to the buffer, and
// echoed as the terminal's echo shows what it kept: readable UTF-8, with
// control characters left out.
int plain_read_line(char *buffer, int size) {
    std::string line;
    have_pending = 0;
    if (!read_input_line(line)) return 0;
    size_t kept = line.size() < size_t(size - 1) ? line.size() : size_t(size - 1);
    memcpy(buffer, line.data(), kept);
    buffer[kept] = 0;
    for (size_t at = 0; at < kept;) {
        char32_t c;
        at += utf8_decode(line_bytes(line, at), int(kept - at), &c);
        if (c < 32 || (c >= 127 && c < 160)) continue;
        write_char(c);
        line_has_text = 1;
    }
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
    pending.clear();
    pending_pos = 0;
}

extern const korvel_device plain_device = {
    .name = "plain",
    .open = plain_open,
    .close = plain_close,
    .columns = plain_columns_fn,
    .rows = plain_rows_fn,
    .put = plain_put,
    .new_row = plain_new_row,
    .define_pair = plain_define_pair,
    .clear = plain_clear,
    .scroll = plain_scroll,
    .rule = plain_rule,
    .place_cursor = plain_place_cursor,
    .refresh = plain_refresh,
    .key = plain_key,
    .wait_key = plain_wait_key,
    .read_line = plain_read_line,
    .edit_begin = plain_edit_begin,
    .edit_end = plain_edit_end,
    .window_open = plain_window_open,
    .window_text = plain_window_text,
    .window_frame = plain_window_frame,
    .window_key = plain_window_key,
    .window_close = plain_window_close,
};
