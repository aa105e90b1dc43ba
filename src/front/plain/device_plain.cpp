// device_plain - the stream front end: the screen as UTF-8 text on standard output, keys from input lines.
//
// For pipes, scripts, screen readers and tests. What the screen writer puts on
// the screen is written in order, as the character the curses front end shows
// for it; colours, cursor moves and the line editor's drawing are not written.
// Each input line is handed to the line editor as its keys followed by Enter.

#include "front/device.h"
#include "lookup/sixteen_bytes.h"
#include "front/plain/plain_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int plain_columns = 80;
// The stream has no height limit; the writer still needs a row count, and
// scrolling writes nothing.
constexpr int plain_rows = 25;

FILE *in_stream;  // a test's input stream, or nullptr: standard input
int in_descriptor;  // the input's descriptor, looked up with the streams (look_at_streams)
// On standard output until the streams are looked at (plain_open).
plain_writer writer_on_stdout(void) {
    plain_writer w;
    plain_writer_reset(w, stdout);
    return w;
}
plain_writer screen = writer_on_stdout();
// A test's capture of the output is read at any time: each call's text is
// handed to it at once. Standard output gets a turn's text in few writes.
int hand_over_each_call;

// An input line keeps what the editor can use: its longest line (127
// characters) in UTF-8, some editing keys among them. The rest of a longer
// line is read and dropped, so that no line, however long, grows memory.
constexpr size_t kept_line_bytes = 512;

// The input line being handed out as keys; a line is pending while its
// length is not 0 (an empty line is handed out as Enter at once).
char pending[kept_line_bytes];
size_t pending_length, pending_pos;

// A turn that writes this much without reading input (a database that
// describes itself for ever) ends the game, so that a script or a server
// never fills its disk.
constexpr long turn_output_limit = 16L << 20;
long written_at_input;  // plain_written(screen) when input was last read
long written_at_check;  // and when the output's error flag was last looked at
long next_look;         // plain_written(screen) at which look_at_written is due

// Every few kilobytes written, and in every call while each call's text is
// handed over: a failed hand-over of the writer's text to the stream (or the
// stream's error flag) ends the game without waiting for input, so that a
// full disk or a broken pipe is noticed; and the turn's share is counted.
void look_at_written(void) {
    if (hand_over_each_call) plain_writer_flush(screen);
    if (screen.failed) output_failed(screen.failed);
    if (plain_written(screen) - written_at_check >= 4096) {
        written_at_check = plain_written(screen);
        if (ferror(screen.stream)) output_failed(EIO);
    }
    if (plain_written(screen) - written_at_input > turn_output_limit) {
        plain_writer_flush(screen);
        fflush(screen.stream);
        fputs("korvel: un turno ha escrito más de 16 MB sin leer nada; el juego termina\n", stderr);
        exit(1);
    }
    next_look = hand_over_each_call ? 0 : std::min(written_at_check + 4096, written_at_input + turn_output_limit + 1);
}

// After each write. (A read moves written_at_check and written_at_input
// forward, so next_look can only be early.)
void check_written(void) {
    if (plain_written(screen) >= next_look) look_at_written();
}

// Reading now cannot block: input from a file or a pipe waits on the
// stream's descriptor (or has ended). Then what was written need not be
// flushed first. (A terminal's reader is always shown the text at once.)
int input_waiting(void) {
    if (screen.typed_shown) return 0;
    struct pollfd p = {in_descriptor, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// What was written goes out before korvel waits; failing that, the game ends.
void flush_output(void) {
    if (plain_writer_flush(screen)) output_failed(screen.failed);
    int failed = fflush(screen.stream) != 0;
    int error = errno;
    if (screen.stream != stdout) fflush(stdout);
    if (failed || ferror(screen.stream)) output_failed(failed ? error : EIO);
}

const unsigned char *line_bytes(const char *line, size_t from) {
    return reinterpret_cast<const unsigned char *>(line) + from;
}

// Copies the first `look` bytes at `from` to `to` sixteen at a time, while
// sixteen more are there, up to the first "\n" (which sets *newline);
// returns how many came before it, or how many were copied. The sixteen
// that hold the "\n" go whole: `to` has room for `look` bytes.
size_t copy_sixteens_to_newline(const char *from, char *to, size_t look, int *newline) {
    size_t taken = 0;
    for (; taken + 16 <= look; taken += 16) {
        const uint8_t *p = line_bytes(from, taken);
        store_sixteen(reinterpret_cast<uint8_t *>(to) + taken, load_sixteen(p));
        unsigned below, equal;
        sixteen_below_and_equal(p, '\n', below, equal);
        if (equal) {
            *newline = 1;
            return taken + unsigned(std::countr_zero(equal));
        }
    }
    return taken;
}

// Standard input's bytes, read with read(2) into korvel's own buffer: a
// line that the buffer already holds whole is taken without a system call.
char held[4096];
size_t held_at, held_end;
// The end of input was read (or reading failed). Standard input stays at
// its end; a test's stream may be given more lines (and its end forgotten).
int input_over;

// Waits until the non-blocking descriptor has something to read (or its
// end, or an error, which the next read reports).
void wait_for_input(void) {
    struct pollfd p = {in_descriptor, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// The next bytes of standard input, at least one, waiting for them; 0 at
// the end of input. A descriptor left non-blocking by whoever opened it
// makes korvel wait as a blocking one would: only a real end ends input.
size_t read_descriptor(char *to, size_t room) {
    for (;;) {
        ssize_t got = read(in_descriptor, to, room);
        if (got >= 0) return size_t(got);
        if (errno == EAGAIN || errno == EWOULDBLOCK) wait_for_input();
        else if (errno != EINTR) return 0;  // input is gone
    }
}

// A test's stream: up to its next "\n", so that what follows is still the
// stream's own to read (or to rewind).
size_t read_stream_line(char *to, size_t room) {
    size_t got = 0;
    for (int c; got < room && (c = getc_unlocked(in_stream)) != EOF;) {
        to[got++] = char(c);
        if (c == '\n') break;
    }
    return got;
}

// Refills the empty buffer; 0 when input is over.
[[gnu::noinline]] int refill_held(void) {
    if (input_over && !in_stream) return 0;
    held_at = 0;
    held_end = in_stream ? read_stream_line(held, sizeof held) : read_descriptor(held, sizeof held);
    input_over = held_end == 0;
    return !input_over;
}

// Copies the held bytes up to the line's "\n" (which it takes, setting
// *newline) or `room` bytes, to `to`; returns how many it copied. A typed
// line is short: sixteen bytes at a time first, without calls.
[[gnu::always_inline]] inline size_t take_held(char *to, size_t room, int *newline) {
    *newline = 0;
    const char *at = held + held_at;
    size_t look = std::min(held_end - held_at, room);
    size_t taken = sixteen_at_once ? copy_sixteens_to_newline(at, to, look, newline) : 0;
    if (!*newline) {
        const char *line_end = static_cast<const char *>(memchr(at + taken, '\n', look - taken));
        size_t rest = line_end ? size_t(line_end - (at + taken)) : look - taken;
        memcpy(to + taken, at + taken, rest);
        taken += rest;
        *newline = line_end != nullptr;
    }
    held_at += taken + (*newline ? 1 : 0);
    return taken;
}

// Drops the rest of a line longer than the caller keeps; returns whether
// anything but its "\n" was there.
int drop_rest_of_line(void) {
    int cut = 0;
    while (held_at < held_end || refill_held()) {
        const char *at = held + held_at;
        const char *line_end = static_cast<const char *>(memchr(at, '\n', held_end - held_at));
        if (line_end != at) cut = 1;
        if (line_end) {
            held_at = size_t(line_end - held) + 1;
            return cut;
        }
        held_at = held_end;
    }
    return cut;
}

// A line's "\r" before its "\n" is not part of it.
long without_return(const char *line, size_t kept) {
    return long(kept > 0 && line[kept - 1] == '\r' ? kept - 1 : kept);
}

// The rest of a line that the buffer did not hold whole, `kept` bytes of
// it already in line: as read_input_line.
[[gnu::noinline]] long read_rest_of_line(char *line, size_t size, size_t kept) {
    int newline = 0;
    while (!newline && kept < size) {
        if (!refill_held()) return kept == 0 ? -1 : without_return(line, kept);
        kept += take_held(line + kept, size - kept, &newline);
    }
    if (!newline && drop_rest_of_line()) return long(kept);  // a longer line, cut
    if (!newline && input_over && kept == 0) return -1;
    return without_return(line, kept);
}

// One line of input without its "\n" (and a "\r" before it), its first
// `size` bytes kept in line. Returns the bytes kept, or -1 when input has
// ended before any character of a new line.
// Out of line, and not copied for one caller's size (such a copy ran slower).
[[gnu::noinline, gnu::noclone]] long read_input_line(char *line, size_t size) {
    int newline = 0;
    size_t kept = take_held(line, size, &newline);
    // A line held whole is read without waiting (a terminal's reader is
    // still shown the text at once).
    if ((!newline || screen.typed_shown) && !input_waiting()) flush_output();
    else if (ferror_unlocked(screen.stream)) output_failed(EIO);
    written_at_input = written_at_check = plain_written(screen);
    if (!newline) return read_rest_of_line(line, size, kept);
    return without_return(line, kept);
}

// At a terminal the text follows the locale's character set, and the
// terminal itself shows the typed lines; to pipes and files, UTF-8 and the
// lines written back.
void look_at_streams(void) {
    in_descriptor = in_stream ? fileno(in_stream) : 0;
    screen.typed_shown = isatty(in_descriptor);
    int at_terminal = isatty(fileno(screen.stream));
    // Not a write per line at a terminal either: what a turn writes goes out
    // at once, before the read that waits for the player.
    if (at_terminal && screen.stream == stdout) setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    if (at_terminal) terminal_locale_setup();
    plain_writer_use_locale(screen, at_terminal);
}

void plain_open(void) { look_at_streams(); }
void plain_close(void) { flush_output(); }
int plain_columns_fn(void) { return plain_columns; }
int plain_rows_fn(void) { return plain_rows; }

void plain_put(int, int, uint8_t code, int) {
    plain_write_cell(screen, code);
    check_written();
}

void plain_put_cells(int, int, const uint8_t *codes, int count, int) {
    plain_write_cells(screen, codes, count);
    check_written();
}

void plain_new_row(void) {
    plain_write_new_row(screen);
    check_written();
}

void plain_define_pair(int, int, int) {}

void plain_clear(void) {
    plain_write_clear(screen);
    check_written();
}

void plain_rule(int, int) {
    plain_write_rule(screen);
    check_written();
}

void plain_place_cursor(int, int) {}
void plain_refresh(void) {}

// No line pending: its position is 0 too, so that a key of a pending line
// is found with one test.
void drop_pending(void) { pending_length = pending_pos = 0; }

int plain_key(void);

// At the end of the pending line, Enter; with none pending, the first key of
// the next line (or KEY_INPUT_GONE). Out of line, as is the decoding below,
// so that plain_key's common case needs no stack frame.
[[gnu::noinline]] int key_at_line_edge(void) {
    if (pending_length > 0) {
        drop_pending();
        return 10;
    }
    long kept = read_input_line(pending, sizeof pending);
    if (kept < 0) {
        plain_write_input_gone(screen);
        return KEY_INPUT_GONE;
    }
    if (kept == 0) return 10;  // an empty line: Enter alone
    pending_length = size_t(kept);
    pending_pos = 0;
    return plain_key();
}

[[gnu::noinline]] int decoded_key(void) {
    char32_t c;
    pending_pos += utf8_decode(line_bytes(pending, pending_pos), int(pending_length - pending_pos), &c);
    return key_for_char(c);
}

int plain_key(void) {
    if (pending_pos >= pending_length) return key_at_line_edge();
    unsigned char lead = line_bytes(pending, pending_pos)[0];
    if (lead >= 0x80) return decoded_key();
    pending_pos++;  // ASCII, most of what is typed: its own key
    return lead;
}

int plain_typed_run(const char **keys) {
    size_t from = pending_pos, to = from;
    // Sixteen characters at a time while they are all printable (where the
    // first byte in memory is the lowest), then one by one. The bytes past
    // the line are the buffer's own, only looked at: the run stops at the
    // line's end.
    while (eight_low_first && to < pending_length && to + 16 <= sizeof pending) {
        int printable = sixteen_printable_prefix(load_sixteen(line_bytes(pending, to)));
        to = std::min(to + size_t(printable), pending_length);
        if (printable < 16) break;
    }
    while (to < pending_length && (unsigned char)(pending[to] - 32) < 95) to++;
    *keys = pending + from;
    pending_pos = to;
    return int(to - from);
}

int plain_wait_key(void) {
    if (pending_length > 0) {
        drop_pending();
        return 10;
    }
    char ignored[1];
    return read_input_line(ignored, 0) >= 0 ? 10 : KEY_INPUT_GONE;
}

// The debugger's command line: its bytes as typed, cut to the buffer, and
// echoed as the terminal's echo shows what it kept: readable UTF-8, with
// control characters left out.
int plain_read_line(char *buffer, int size) {
    drop_pending();
    long kept = read_input_line(buffer, size_t(size - 1));
    if (kept < 0) return 0;
    buffer[kept] = 0;
    plain_write_typed(screen, buffer, int(kept));
    check_written();
    return 1;
}

void plain_edit_begin(int) { plain_write_edit_begin(screen); }
void plain_edit_end(const uint8_t *line, int length) {
    plain_write_edit_end(screen, line, length);
    check_written();
}

void plain_empty_line_ignored(void) { plain_write_prompt_again(screen); }

int plain_window_open(int, int, int, int) { return 0; }
void plain_window_text(int, int, const char *, int) {}
void plain_window_frame(int) {}
int plain_window_key(void) { return 10; }
void plain_window_close(int, int) {}

}  // namespace

void plain_device_streams(FILE *in, FILE *out) {
    in_stream = in;
    plain_writer_reset(screen, out ? out : stdout);
    hand_over_each_call = out != nullptr;
    look_at_streams();
    drop_pending();
    held_at = held_end = 0;
    input_over = 0;
    written_at_input = written_at_check = next_look = 0;
}

extern const korvel_device plain_device = {
    .name = "plain",
    .unusable = nullptr,  // runs anywhere
    .open = plain_open,
    .close = plain_close,
    .columns = plain_columns_fn,
    .rows = plain_rows_fn,
    .put = plain_put,
    .put_cells = plain_put_cells,
    .put_with_code = nullptr,  // the text is the same whatever the adventure draws
    .new_row = plain_new_row,
    .define_pair = plain_define_pair,
    .clear = plain_clear,
    .scroll = nullptr,  // nothing to scroll: a new row is a newline
    .rule = plain_rule,
    .place_cursor = plain_place_cursor,
    .refresh = plain_refresh,
    .key = plain_key,
    .typed_run = plain_typed_run,
    .wait_key = plain_wait_key,
    .read_line = plain_read_line,
    .edit_begin = plain_edit_begin,
    .edit_end = plain_edit_end,
    .editing_unseen = 1,
    .window_open = plain_window_open,
    .window_text = plain_window_text,
    .window_frame = plain_window_frame,
    .window_key = plain_window_key,
    .window_close = plain_window_close,
    .pause = nullptr,  // never pauses
    .empty_line_ignored = plain_empty_line_ignored,
    .picture = nullptr,  // never draws
};
