// plain_writer - the plain front end's text for the screen writer's calls, into any stream.

#include "front/plain/plain_writer.h"

#include "front/device.h"
#include "lookup/sixteen_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr int rule_width = 80;  // the plain front end's width
constexpr int cell_room = int(sizeof(cell_text{}.bytes));  // what copying one cell's text may touch

// The bytes of c: UTF-8, or in the locale's character set (its closest ASCII
// where that set has no such letter).
int encode_char(int in_locale, char32_t c, char *bytes) {
    int length = in_locale ? locale_encode(c, bytes) : utf8_encode(c, bytes);
    if (length == 0) {
        bytes[0] = ascii_fallback(c);
        length = 1;
    }
    return length;
}

// The text of every screen byte, made once for UTF-8 and once for the
// locale: a cell is then a copy.
const cell_text *cell_texts(int in_locale) {
    static cell_text tables[2][256];
    static int made[2];
    static unsigned made_for[2];  // the UDGs' characters they were made with
    cell_text *table = tables[in_locale];
    if (!made[in_locale] || made_for[in_locale] != display_chars_generation) {
        for (int code = 0; code < 256; code++)
            table[code].length = encode_char(in_locale, display_char(uint8_t(code)), table[code].bytes);
        made[in_locale] = 1;
        made_for[in_locale] = display_chars_generation;
    }
    return table;
}

// Out of line: the writing functions then keep no registers for the
// hand-over, which is rare.
[[gnu::noinline, gnu::cold]] void hand_over(plain_writer &w) { plain_writer_flush(w); }

// Where `bytes` more bytes (at most the buffer's size) go: the held text is
// handed over first when the buffer has less room.
char *room_for(plain_writer &w, int bytes) {
    if (w.held + bytes > int(sizeof w.text)) [[unlikely]] hand_over(w);
    return w.text + w.held;
}

// The text from room_for's place up to end is written.
void wrote(plain_writer &w, const char *end) {
    w.held = int(end - w.text);
}

void write_byte(plain_writer &w, char c) {
    *room_for(w, 1) = c;
    wrote(w, w.text + w.held + 1);
}

void write_char(plain_writer &w, char32_t c) {
    if (c < 0x80) {
        write_byte(w, char(c));
        return;
    }
    char bytes[8];
    int length = encode_char(w.in_locale, c, bytes);
    char *out = room_for(w, length);
    memcpy(out, bytes, size_t(length));
    wrote(w, out + length);
}

// How many of the eight codes in v (as loaded from memory) are printable
// ASCII, which is itself in UTF-8 and in every locale. (Where the first byte
// in memory is not the lowest, 0 for any other code: the eight then go one
// by one, as their texts.)
int printable_prefix(uint64_t v) {
    uint64_t marks = eight_outside_32_to_126(v);
    if (!eight_low_first && marks) return 0;
    return eight_unmarked_prefix(marks);
}

char *copy_cell(const cell_text *texts, uint8_t code, char *out) {
    const cell_text &t = texts[code];
    memcpy(out, t.bytes, sizeof t.bytes);
    return out + t.length;
}

// The codes from `codes` to `end`, `width` (8 or 16) at a time while that
// many are left: printable ASCII is copied `width` bytes at once and the text
// of the first other code written over those past it. Moves codes and out on.
// When the `width` codes that end the run are all printable, the last few go
// out as those codes again (the ones before them went out as themselves, one
// byte each, just before out), and codes reaches `end`.
template <int width>
[[gnu::always_inline]] inline void copy_printable(const cell_text *texts, const uint8_t *&codes, const uint8_t *end,
                                                  char *&out) {
    if (end - codes < width) return;
    // Each `width` codes are loaded once, for the copy and the test.
    auto load = [](const uint8_t *p) {
        if constexpr (width == 16) return load_sixteen(p);
        else return load_eight(p);
    };
    auto prefix = [](auto v) {
        if constexpr (width == 16) return sixteen_printable_prefix(v);
        else return printable_prefix(v);
    };
    const uint8_t *last = end - width;  // one compare a step
    while (codes <= last) {
        auto v = load(codes);
        memcpy(out, &v, width);
        int printable = prefix(v);
        out += printable;
        codes += printable;
        if (printable < width) out = copy_cell(texts, *codes++, out);
    }
    auto v = load(last);
    if (codes < end && prefix(v) == width) {
        long rest = end - codes;
        memcpy(out - (width - rest), &v, width);
        out += rest;
        codes = end;
    }
}

// The text of n cells at out, which has room for cell_room bytes per cell;
// returns its end: sixteen at a time, then eight, then one by one.
char *copy_cells(const cell_text *texts, const uint8_t *codes, int n, char *out) {
    const uint8_t *end = codes + n;
    if (eight_low_first) copy_printable<16>(texts, codes, end, out);
    copy_printable<8>(texts, codes, end, out);
    while (codes < end) out = copy_cell(texts, *codes++, out);
    return out;
}

constexpr int most_at_once = int(sizeof plain_writer{}.text) / cell_room;

void write_in_pieces(plain_writer &w, const uint8_t *codes, int count);

// Any count of cells (none for count <= 0).
inline void write_cells(plain_writer &w, const uint8_t *codes, int count) {
    // A newly loaded adventure's UDGs draw other characters.
    if (w.texts_generation != display_chars_generation) [[unlikely]] plain_writer_use_locale(w, w.in_locale);
    if (count > most_at_once) [[unlikely]] {
        write_in_pieces(w, codes, count);
        return;
    }
    if (count > 0) wrote(w, copy_cells(w.texts, codes, count, room_for(w, count * cell_room)));
}

// More cells than the buffer holds at once (never from the screen writer,
// whose runs end at the row's end): a piece at a time.
[[gnu::noinline, gnu::cold]] void write_in_pieces(plain_writer &w, const uint8_t *codes, int count) {
    for (; count > most_at_once; codes += most_at_once, count -= most_at_once) write_cells(w, codes, most_at_once);
    write_cells(w, codes, count);
}

}  // namespace

void plain_writer_reset(plain_writer &w, FILE *stream) {
    w.stream = stream;
    w.line_has_text = 0;
    w.editing = 0;
    w.typed_shown = 0;
    w.newline_shown = 0;
    w.row_start = 0;
    w.prompt_length = 0;
    w.handed = 0;
    w.failed = 0;
    w.held = 0;
    plain_writer_use_locale(w, 0);
}

void plain_writer_use_locale(plain_writer &w, int in_locale) {
    w.in_locale = in_locale;
    w.texts = cell_texts(in_locale ? 1 : 0);
    w.texts_generation = display_chars_generation;
}

int plain_writer_flush(plain_writer &w) {
    size_t n = size_t(w.held);
    w.held = 0;
    w.handed += long(n);
    if (n > 0 && !w.failed && fwrite(w.text, 1, n, w.stream) != n) w.failed = errno ? errno : EIO;
    return w.failed;
}

void plain_write_cell(plain_writer &w, uint8_t code) {
    if (w.editing) return;
    write_cells(w, &code, 1);
    w.line_has_text = 1;
}

void plain_write_cells(plain_writer &w, const uint8_t *codes, int count) {
    if (w.editing || count <= 0) return;
    write_cells(w, codes, count);
    w.line_has_text = 1;
}

void plain_write_new_row(plain_writer &w) {
    if (w.editing) return;
    if (w.newline_shown) {
        w.newline_shown = 0;
        w.row_start = plain_written(w);
        return;
    }
    write_byte(w, '\n');
    w.line_has_text = 0;
    w.row_start = plain_written(w);
}

void plain_write_clear(plain_writer &w) {
    if (w.line_has_text) write_byte(w, '\n');
    w.line_has_text = 0;
    w.row_start = plain_written(w);
}

void plain_write_rule(plain_writer &w) {
    if (w.editing) return;
    if (w.line_has_text) write_byte(w, '\n');
    w.row_start = plain_written(w);
    char *out = room_for(w, rule_width);
    memset(out, '-', rule_width);
    wrote(w, out + rule_width);
    w.line_has_text = 1;
}

// Only at a terminal is the prompt kept: what the row holds since it began,
// as far as the writer still holds it (all of it but after a very long turn).
void plain_write_edit_begin(plain_writer &w) {
    w.editing = 1;
    if (!w.typed_shown) return;
    long from = std::max({w.row_start, w.handed, plain_written(w) - long(sizeof w.prompt)});
    int length = int(plain_written(w) - from);
    memcpy(w.prompt, w.text + (from - w.handed), size_t(length));
    w.prompt_length = length;
}

void plain_write_prompt_again(plain_writer &w) {
    if (!w.typed_shown || w.prompt_length == 0) return;
    char *out = room_for(w, w.prompt_length);
    memcpy(out, w.prompt, size_t(w.prompt_length));
    wrote(w, out + w.prompt_length);
}

void plain_write_input_gone(plain_writer &w) { w.editing = 0; }

void plain_write_edit_end(plain_writer &w, const uint8_t *line, int length) {
    w.editing = 0;
    w.line_has_text = 0;
    if (!w.typed_shown) {
        write_cells(w, line, length);
        write_byte(w, '\n');
    }
    w.row_start = plain_written(w);
}

void plain_write_typed(plain_writer &w, const char *bytes, int length) {
    if (w.typed_shown) {
        w.line_has_text = 0;
        w.newline_shown = 1;
        w.row_start = plain_written(w);
        return;
    }
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes);
    for (int at = 0; at < length;) {
        char32_t c;
        at += utf8_decode(s + at, length - at, &c);
        if (c < 32 || (c >= 127 && c < 160)) continue;
        write_char(w, c);
        w.line_has_text = 1;
    }
}
