// plain_writer - the plain front end's text for the screen writer's calls, into any stream.

#include "plain_writer.h"

#include "device.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int rule_width = 80;  // the plain front end's width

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

// One character at a time without the stream's lock: korvel has one thread.
void write_byte(plain_writer &w, char c) {
    putc_unlocked(c, w.stream);
    w.written++;
}

void write_char(plain_writer &w, char32_t c) {
    if (c < 0x80) {
        write_byte(w, char(c));
        return;
    }
    char bytes[8];
    int length = encode_char(w.in_locale, c, bytes);
    for (int i = 0; i < length; i++) write_byte(w, bytes[i]);
}

// The text of every screen byte, made once (for UTF-8 and for the locale): a
// cell is then a copy.
struct cell_text {
    char bytes[8];
    int length;
};

const cell_text *cell_texts(const plain_writer &w) {
    static cell_text tables[2][256];
    static int made[2];
    int in_locale = w.in_locale ? 1 : 0;
    cell_text *table = tables[in_locale];
    if (!made[in_locale]) {
        for (int code = 0; code < 256; code++)
            table[code].length = encode_char(in_locale, display_char(uint8_t(code)), table[code].bytes);
        made[in_locale] = 1;
    }
    return table;
}

}  // namespace

void plain_writer_reset(plain_writer &w, FILE *stream) {
    w.stream = stream;
    w.line_has_text = 0;
    w.editing = 0;
    w.in_locale = 0;
    w.typed_shown = 0;
    w.newline_shown = 0;
    w.written = 0;
}

static void write_cell_text(plain_writer &w, uint8_t code) {
    const cell_text &t = cell_texts(w)[code];
    for (int i = 0; i < t.length; i++) write_byte(w, t.bytes[i]);
}

void plain_write_cell(plain_writer &w, uint8_t code) {
    if (w.editing) return;
    write_cell_text(w, code);
    w.line_has_text = 1;
}

// How many of the n codes are ASCII, which is itself in UTF-8 and in every
// locale, before the first that is not.
static int ascii_run(const uint8_t *codes, int n) {
    int k = 0;
    while (k < n && codes[k] >= 32 && codes[k] < 127) k++;
    return k;
}

void plain_write_cells(plain_writer &w, const uint8_t *codes, int count) {
    if (w.editing || count <= 0) return;
    const cell_text *texts = cell_texts(w);
    char text[64 * sizeof texts[0].bytes];  // the text of up to 64 cells, written at once
    for (int k = 0; k < count;) {
        int n = 0;
        while (k < count && n <= int(sizeof text - sizeof texts[0].bytes)) {
            int ascii = ascii_run(codes + k, std::min(count - k, int(sizeof text) - n));
            if (ascii > 0) {  // copied as it is
                memcpy(text + n, codes + k, size_t(ascii));
                n += ascii;
                k += ascii;
                continue;
            }
            const cell_text &t = texts[codes[k++]];
            memcpy(text + n, t.bytes, sizeof t.bytes);
            n += t.length;
        }
        fwrite(text, 1, size_t(n), w.stream);
        w.written += n;
    }
    w.line_has_text = 1;
}

void plain_write_new_row(plain_writer &w) {
    if (w.editing) return;
    if (w.newline_shown) {
        w.newline_shown = 0;
        return;
    }
    write_byte(w, '\n');
    w.line_has_text = 0;
}

void plain_write_clear(plain_writer &w) {
    if (w.line_has_text) write_byte(w, '\n');
    w.line_has_text = 0;
}

void plain_write_rule(plain_writer &w) {
    if (w.editing) return;
    if (w.line_has_text) write_byte(w, '\n');
    for (int i = 0; i < rule_width; i++) write_byte(w, '-');
    w.line_has_text = 1;
}

void plain_write_edit_begin(plain_writer &w) { w.editing = 1; }

void plain_write_input_gone(plain_writer &w) { w.editing = 0; }

void plain_write_edit_end(plain_writer &w, const uint8_t *line, int length) {
    w.editing = 0;
    w.line_has_text = 0;
    if (w.typed_shown) return;
    for (int i = 0; i < length; i++) write_cell_text(w, line[i]);
    write_byte(w, '\n');
}

void plain_write_typed(plain_writer &w, const char *bytes, int length) {
    if (w.typed_shown) {
        w.line_has_text = 0;
        w.newline_shown = 1;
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
