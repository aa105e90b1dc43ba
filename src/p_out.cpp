// p_out - the message printer, the output ring with its word wrap, and line input.

#include "korvel.h"
#include "lookup/decoded_texts.h"
#include "front/device.h"
#include "lookup/sixteen_bytes.h"

#include <cstring>

byte rb[4096];
byte *rb_ptr = rb;
byte *rb_out = rb;
int rb_col;
int nocaps;
int showingdebug;

// Wrapped lines never hold more than 79 characters; on a narrower screen they
// end one column short of its edge, so that words break at spaces there too.
static const int widest_line = 79;

// Worked out again only when the screen's width changes: the scan then
// takes it as a value kept in memory, which its loop handles better than the
// sums and bounds worked out at every call.
static int wrap_width(void) {
    static int columns_seen = -1, width_seen;
    int columns = dev->columns();
    if (columns != columns_seen) {
        int width = columns - 1;
        width_seen = width > widest_line ? widest_line : width > 1 ? width : 1;
        columns_seen = columns;
    }
    return width_seen;
}
static const int stored_end = 0xE0;  // the stored byte that ends an encoded text

// ---------------------------------------------------------------------------
// The ring: positions are kept as pointers into rb, walked with these helpers
// so that every step past the last byte continues at the first.
// ---------------------------------------------------------------------------

static const long ring_size = sizeof rb;

static byte *ring_next(byte *p) { return p + 1 == rb + ring_size ? rb : p + 1; }

// Bytes from `from` up to, not including, `to`, in ring order.
static long ring_distance(const byte *from, const byte *to) {
    long d = to - from;  // both lie in the ring
    return d < 0 ? d + ring_size : d;
}

// Where the bytes to read from `from` on stop being one run in memory: at the
// write position, at the ring's last byte, or after `most` bytes.
static byte *readable_end(byte *from, long most) {
    byte *end = from <= rb_ptr ? rb_ptr : rb + ring_size;
    return end - from > most ? from + most : end;
}

// The position after `p`, where a run that reached the ring's last byte goes on.
static byte *wrapped(byte *p) { return p == rb + ring_size ? rb : p; }

static int ring_empty(void) { return rb_out == rb_ptr; }
static int ring_full(void) { return ring_next(rb_ptr) == rb_out; }

static int is_colour_control(int c) { return c >= 16 && c <= 19; }
static int is_charset_switch(int c) { return c >= 1 && c <= 5; }

// A colour control is complete only once its parameter byte is in the ring;
// until then the scan and the display stop in front of it.
static int control_complete(const byte *p) { return ring_distance(p, rb_ptr) >= 2; }

enum control_pass { NOT_A_CONTROL, CONTROL_PASSED, CONTROL_INCOMPLETE };

// Where the wrap scan stands: the items scanned and not yet shown, and the
// last space that can take the break.
struct scan_state {
    int diff;           // items scanned and not yet shown
    int lastword_diff;  // diff when the last space was scanned
    // Whether a space scanned on this line can take the break. A space that
    // opens a line the wrap began is none (breaking there would leave an empty
    // line); one that opens the pending text of a line already holding text
    // is one: that text ends the line and the space is dropped.
    int have_break;
};

// Where the last wrap scan stopped, when it showed nothing: the scan of the
// unfinished line is the same from the read position up to there as long as
// nothing is shown, the line's column and the width stay put and the ring only
// grows, so the next scan goes on from there instead of starting again.
struct kept_scan {
    int valid;
    byte *scan;
    scan_state state;
    int col, line_width;
};
static kept_scan kept;

static void forget_scan(void) { kept.valid = 0; }

// Passes the control at the read position (with its parameter) to the screen.
// Items are left where they are, and so is a colour control whose parameter
// has not arrived yet.
static control_pass pass_control(void) {
    int c = *rb_out;
    if (is_colour_control(c)) {
        if (!control_complete(rb_out)) return CONTROL_INCOMPLETE;
        byte *parameter = ring_next(rb_out);
        grf_put_control(c, *parameter);
        rb_out = ring_next(parameter);
        return CONTROL_PASSED;
    }
    if (is_charset_switch(c)) {
        grf_putchar(c);
        rb_out = ring_next(rb_out);
        return CONTROL_PASSED;
    }
    return NOT_A_CONTROL;
}

// Passes the controls at the read position to the screen, stopping at the
// first item (or at a control still waiting for its parameter).
static void show_leading_controls(void) {
    forget_scan();
    while (!ring_empty() && pass_control() == CONTROL_PASSED) {
    }
}

// The writers never check for room; this does it for them, so that text not
// yet shown is never overwritten. Finished lines go first; if the unfinished
// line alone fills the ring (it can hold any number of controls), its
// controls and then its items are shown early, one at a time.
[[gnu::noinline]] static void make_room(void) {  // out of line: the writers' store stays short
    rb_check();
    if (!ring_full()) return;
    show_leading_controls();
    while (ring_full()) rb_display(1);
}

// The kept wrap scan points into the ring: an emptied ring must forget it.
void rb_reset(void) {
    rb_ptr = rb_out = rb;
    rb_col = 0;
    forget_scan();
}

void init_out(void) {
    memset(rb, 0, sizeof rb);
    rb_reset();
    kept = kept_scan{};
    nocaps = 0;
    showingdebug = 0;
}

void rb_putchar(int c) {
    byte *next = ring_next(rb_ptr);
    if (next == rb_out) make_room();  // it moves only the read position
    *rb_ptr = (byte)c;
    rb_ptr = next;
}

void rb_puts(const char *s) {
    for (; *s; s++) rb_putchar((byte)*s);
    rb_check();
}

void rb_nextline(void) {
    grf_newline();
    rb_col = 0;
}

// Codes that the screen writer always prints, whatever comes before them.
static int is_printable(int c) { return c >= 32 && c <= 163; }

// Shows up to `most` printable items from the read position: the screen
// writer takes each piece of them that lies in one run of memory at once.
static int show_printable_run(int most) {
    int n = 0;
    while (n < most && !ring_empty()) {
        byte *at = rb_out, *end = readable_end(at, most - n);
        int k = grf_put_characters(at, (int)(end - at));
        rb_out = wrapped(at + k);
        rb_col += k;
        n += k;
        if (at + k != end) break;  // at a code that is no character
    }
    return n;
}

void rb_display(int numchars) {
    forget_scan();
    if (showingdebug && !ring_empty()) {
        grf_separator();
        showingdebug = 0;
    }
    int shown = 0;
    while (shown < numchars && !ring_empty()) {
        int c = *rb_out;
        if (is_printable(c)) {  // most often
            shown += show_printable_run(numchars - shown);
            continue;
        }
        if (c == 7) {  // every line the ring ends: no control
            rb_nextline();
        } else {
            control_pass control = pass_control();
            if (control == CONTROL_INCOMPLETE) return;
            if (control == CONTROL_PASSED) continue;
            rb_col++;
            grf_putchar(c);
        }
        rb_out = ring_next(rb_out);
        shown++;
    }
}

// The line is full at a space: show the items before it, then drop the break's
// space and the spaces right after it. Controls between the shown items and
// the space reach the screen first, so the new line never starts with the
// space. Spaces the scan has not reached yet are skipped with the scan
// position instead of being taken off `diff`, which so never goes below 0.
static void break_at_space(byte *&scan, int &diff, int lastword_diff, int line_width) {
    if (lastword_diff > 0) rb_display(lastword_diff);
    show_leading_controls();
    for (int dropped = 0; dropped < line_width && !ring_empty() && *rb_out == ' '; dropped++) {
        int scanned = rb_out != scan;
        rb_out = ring_next(rb_out);
        if (scanned)
            diff--;
        else
            scan = rb_out;
    }
    diff -= lastword_diff;
}

// The line is full with no space to break at: cut it so that it ends by
// column 79. A line that already held text when the scan began (PRINTAT,
// BACKAT, an unfinished line left on the screen) takes only what still fits;
// the rest of the scanned items stay counted in `diff` for the next line.
static void cut_line(int &diff, int line_width) {
    int room = line_width - rb_col;
    if (room < 0) room = 0;
    if (room > diff) room = diff;
    if (room > 0) rb_display(room);
    diff -= room;
}

// The scan's loop below, sixteen bytes at a time where a machine tests them
// at once and sixteen bytes lie before `end` (a full line's text is one run
// of seventy-odd): stops at a code below the space, or at `end`, the last
// sixteen read with some before them again; `space` is the last space before
// where it stopped.
static byte *scan_sixteen_at_a_time(byte *p, byte *end, byte *&space) {
    if (!sixteen_at_once || end - p < 16) return p;
    byte *last = end - 16;
    for (;;) {
        if (p > last) p = last;
        unsigned below, spaces;
        sixteen_below_and_equal(p, ' ', below, spaces);
        if (below) {
            unsigned stop = unsigned(std::countr_zero(below));
            spaces &= (1u << stop) - 1;
            if (spaces) space = p + highest_set_bit(spaces);
            return p + stop;
        }
        if (spaces) space = p + highest_set_bit(spaces);
        p += 16;
        if (p == end) return p;
    }
}

// Counts the characters and spaces from `scan` on while the line stays short
// of full, as the scan's loop would one by one; returns where it stopped (at
// the write position, at a control or line break, or where the next item
// would fill the line).
static byte *skip_plain(byte *scan, scan_state &st, int col, int line_width) {
    int fits = line_width - col;
    while (scan != rb_ptr && st.diff + 1 < fits) {
        byte *end = readable_end(scan, fits - 1 - st.diff), *p = scan, *space = nullptr;
        p = scan_sixteen_at_a_time(p, end, space);
#pragma GCC unroll 4
        for (; p != end; p++) {
            if (*p > ' ') continue;
            if (*p != ' ') break;
            space = p;
        }
        // The last space counts: it can take the break unless it opens a
        // line the wrap began (then it is the first item, with none before).
        if (space) {
            int at = st.diff + (int)(space - scan);
            if (at > 0 || col > 0) {
                st.lastword_diff = at;
                st.have_break = 1;
            }
        }
        st.diff += (int)(p - scan);
        scan = wrapped(p);
        if (p != end) break;
    }
    return scan;
}

void rb_check(void) {
    if (ring_empty()) return;
    int line_width = wrap_width();
    byte *scan = rb_out;
    scan_state st = {0, 0, 0};
    if (kept.valid && kept.col == rb_col && kept.line_width == line_width) {
        if (kept.scan == rb_ptr) return;  // nothing new since that scan
        scan = kept.scan;
        st = kept.state;
    }
    int showed = 0;  // then the state at the end is not that of a scan from the start
    while (scan != rb_ptr) {
        // Items that leave the line short of full are only counted: the loop
        // below would do no more with them.
        scan = skip_plain(scan, st, rb_col, line_width);
        if (scan == rb_ptr) break;
        int c = *scan;
        if (is_colour_control(c)) {
            if (!control_complete(scan)) break;
            scan = ring_next(ring_next(scan));
            continue;
        }
        if (is_charset_switch(c)) {
            scan = ring_next(scan);
            continue;
        }
        if (c == 7) {
            showed = 1;
            rb_display(st.diff + 1);
            st = {0, 0, 0};
            scan = ring_next(scan);
        } else {
            if (c == ' ' && (st.diff > 0 || rb_col > 0)) {
                st.lastword_diff = st.diff;
                st.have_break = 1;
            }
            st.diff++;
            scan = ring_next(scan);
        }
        if (rb_col + st.diff < line_width) continue;
        showed = 1;
        if (st.have_break)
            break_at_space(scan, st.diff, st.lastword_diff, line_width);
        else
            cut_line(st.diff, line_width);
        rb_nextline();
        st.lastword_diff = 0;
        st.have_break = 0;
    }
    kept = {!showed, scan, st, rb_col, line_width};
}

void rb_update(void) {
    rb_check();
    if (ring_empty()) forget_scan();  // often so, after a scan that showed it all: all rb_display would do
    else rb_display(wrap_width());
}

void rb_update_nextline(void) {
    rb_update();
    if (rb_col != 0) rb_nextline();
}

void out_newline(void) {
    rb_putchar(7);
    rb_check();
}

// ---------------------------------------------------------------------------
// The message printer
// ---------------------------------------------------------------------------

// An entry that a table does not hold (or a table not built yet) is the empty text.
static const byte *text_of(const byte *const *table, int no) {
    const byte *t = table ? table[no & 0xFF] : nullptr;
    return t ? t : empty_text;
}

// Stored byte i of a text, or the end marker if it would lie outside the image.
static int stored(const byte *text, long i) { return run_byte(text, i, stored_end); }

// Inlined in the message printer's byte-by-byte way.
[[gnu::always_inline]] static inline void put_abbreviation(int no) {
    const byte *a = (no >= 0 && no < 256) ? abbindex[no] : nullptr;
    if (!a) return;
    for (long i = 0;; i++) {
        // An abbreviation that runs to the image's end just stops there.
        int b = run_byte(a, i, -1);
        if (b < 0) return;
        if (b & 0x80) {
            rb_putchar(b & 0x7F);
            return;
        }
        rb_putchar(b);
    }
}

void out_abb(int no) { put_abbreviation(no); }

// Plain characters are stored as they are: not "_", no token, no control.
static constexpr int is_plain_char(int v) { return v >= 32 && v < 164 && v != '_'; }

// The character that each stored byte of a text stores plainly, or 0.
struct plain_chars {
    byte of[256];
    constexpr plain_chars() : of() {
        for (int b = 0; b < 256; b++) of[b] = is_plain_char(255 - b) ? byte(255 - b) : 0;
    }
};
static constexpr plain_chars plain_char;

// Whether a stored byte is an abbreviation token (values 164 to 255).
static int is_stored_token(byte b) { return b <= 255 - 164; }

// The abbreviation that token b stands for (abbreviation 91 - b), or nullptr.
static const byte *abbreviation_of_token(byte b) { return (abbindex + 255 - 164)[-long(b)]; }

// An abbreviation that ends within eight bytes, all in the image, is copied
// with one eight-byte store to `at` (where eight bytes are free); returns where
// its bytes end in the ring, or nullptr for any other.
static byte *copy_short_abbreviation(const byte *a, byte *at) {
    // The image's bounds tested inline in one comparison: tokens come by the dozen a line.
    unsigned long in_image = (unsigned long)(reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(zxmem));
    if (!eight_low_first || in_image > sizeof zxmem - 8) return nullptr;
    uint64_t v = load_eight(a), last = v & eight_high_bits;
    if (!last) return nullptr;
    store_eight(at, v & ~eight_high_bits);
    return at + (unsigned)std::countr_zero(last) / 8 + 1;
}

// Copies the abbreviation at a to `at` if it ends before `stop` and before the
// image's end; returns where its bytes end in the ring, or nullptr. The bytes
// from `at` to `stop` are free: what is copied past its end does no harm.
static byte *copy_abbreviation(const byte *a, byte *at, const byte *stop) {
    if (stop - at >= 8)
        if (byte *after = copy_short_abbreviation(a, at)) return after;
    long n = run_bytes_in_image(a, 0);
    if (n > stop - at) n = stop - at;
    for (long k = 0; k < n; k++) {
        byte c = a[k];
        at[k] = c & 0x7F;
        if (c & 0x80) return at + k + 1;
    }
    return nullptr;
}

// Copies eight stored bytes from p to `at` (free bytes), complemented; returns
// how many of them are plain ASCII characters before the first that is not:
// the ring keeps those.
static int copy_plain_ascii(const byte *p, byte *at) {
    uint64_t v = ~load_eight(p);
    store_eight(at, v);
    return eight_unmarked_prefix(eight_outside_32_to_127(v) | eight_equal(v, '_'));
}

// Where a quick stretch from p must end: every step in it reads eight stored
// bytes and writes eight free ones, and each stored byte it takes adds at most
// eight bytes to the ring, so no step there needs to check either.
static const byte *quick_end(const byte *p, const byte *end, const byte *at, const byte *stop) {
    long steps = (long)((unsigned long)(stop - at) / 8), readable = end - p - 7;
    if (readable < steps) steps = readable;
    return steps > 0 ? p + steps : p;
}

// Whether a stored byte is a control or the text's end (both above every
// plain character's).
static int is_stored_control(byte b) { return b > 255 - 32; }

// The plain ASCII characters and short abbreviations from p up to `until`
// (see quick_end) go into the ring; stops early at anything else. Returns
// whether it stopped at the text's end.
[[gnu::always_inline]] static inline int put_quick_stretch(const byte *&p, byte *&at, const byte *until) {
    while (p < until) {
        byte b = *p;
        if (is_stored_token(b)) {
            if (const byte *a = abbreviation_of_token(b)) {
                byte *after = copy_short_abbreviation(a, at);
                if (!after) return 0;
                at = after;
            }
            p++;
            continue;
        }
        if (is_stored_control(b)) return b == stored_end;
        int k = copy_plain_ascii(p, at);
        if (!k) return 0;
        p += k;
        at += k;
        while (k == 8 && p < until) {  // a long run goes on eight at a time
            k = copy_plain_ascii(p, at);
            p += k;
            at += k;
        }
    }
    return 0;
}

// Stores the plain characters, abbreviations, line breaks and character set
// switches of a text from byte i on in the ring's form at `at`, as rb_putchar
// would one by one, while they lie in the image and fit in the free bytes up
// to `stop`; moves `at` past them and returns where it stopped in the text.
// Anything else is left to the caller's byte-by-byte way.
static long decode_straight(const byte *text, long i, byte *&at, const byte *stop) {
    const byte *p = text + i, *end = p + run_bytes_in_image(text, i);
    while (p != end) {
        if (put_quick_stretch(p, at, quick_end(p, end, at, stop)) || p == end) break;
        // One item with every check: near the image's end or the ring's
        // stop, a long abbreviation, a character that is not ASCII, a control.
        byte b = *p;
        if (is_stored_token(b)) {
            if (const byte *a = abbreviation_of_token(b)) {
                byte *after = copy_abbreviation(a, at, stop);
                if (!after) break;
                at = after;
            }
            p++;
            continue;
        }
        byte c = plain_char.of[b];
        if (is_stored_control(b)) {
            // A line break or a character set switch is a byte of the ring
            // like a character; other controls are the caller's.
            c = byte(~b);
            if (c != 7 && !is_charset_switch(c)) break;
        }
        if (!c || at == stop) break;
        *at++ = c;
        p++;
    }
    return p - text;
}

// decode_straight into the ring, up to its last byte or the byte before the
// read position (one always stays free).
static long put_straight(const byte *text, long i) {
    byte *at = rb_ptr, *ring_end = rb + ring_size;
    byte *stop = rb_out > at ? rb_out - 1 : rb_out == rb ? ring_end - 1 : ring_end;
    i = decode_straight(text, i, at, stop);
    rb_ptr = wrapped(at);
    return i;
}

static long ring_free(void) { return ring_size - 1 - ring_distance(rb_out, rb_ptr); }

// Copies n bytes to the write position; they fit in the free bytes.
static void ring_write(const byte *from, long n) {
    long to_end = rb + ring_size - rb_ptr;
    if (n < to_end) {
        memcpy(rb_ptr, from, n);
        rb_ptr += n;
        return;
    }
    memcpy(rb_ptr, from, to_end);
    memcpy(rb, from + to_end, n - to_end);
    rb_ptr = rb + (n - to_end);
}

// The stretch of stored bytes from `from` on, decoded into the pool the
// first time; nullptr if the pool is full.
static const decoded_text *decoded(const byte *from) {
    if (const decoded_text *d = decoded_text_of(from)) return d;
    long room;
    byte *start = decoded_room(ring_size - 1, &room);  // a longer stretch never fits the ring
    if (!start) return nullptr;
    byte *at = start;
    long stop = decode_straight(from, 0, at, start + room);
    return decoded_keep(from, at - start, stop);
}

// put_straight through the stretch's decoded copy, when it fits in the free
// bytes. Whatever the room, put_straight would store the same bytes up to the
// same place (each item goes in whole or the stretch ends), and where it
// stops at the ring's last byte the caller's way goes on with the same bytes.
static long put_decoded(const byte *text, long i) {
    const decoded_text *d = decoded(text + i);
    if (!d || d->length > ring_free()) return put_straight(text, i);
    ring_write(decoded_bytes(d), d->length);
    return i + d->stop;
}

void out_text(const byte *const *table, int no) {
    static int looping_obj = 0;
    const byte *text = text_of(table, no);
    for (long i = 0;; i++) {
        if (!nocaps) i = put_decoded(text, i);
        int b = stored(text, i);
        if (b == stored_end) break;
        int v = (byte)~b;
        if (nocaps) {
            v = ascii_lower(v);
            nocaps = 0;
        }
        if (v >= 164) {
            put_abbreviation(v - 164);
        } else if (v == 7 || is_charset_switch(v)) {
            rb_putchar(v);
        } else if (is_colour_control(v)) {
            // A control standing last, without its parameter, is dropped.
            if (stored(text, i + 1) == stored_end) break;
            rb_putchar(v);
            rb_putchar((byte)~stored(text, ++i));
        } else if (v == '_' && !looping_obj) {
            looping_obj = 1;
            nocaps = i != 0;
            out_text(objname, flag[51]);
            looping_obj = 0;
        } else if (v >= 32) {
            rb_putchar(v);
        }
        // 0, 6, 8 to 15 and 20 to 31 print nothing.
    }
    if (!looping_obj) rb_check();
}

void out_colors(const byte *const *table, int no) {
    const byte *text = text_of(table, no);
    for (long i = 0; stored(text, i) != stored_end; i++) {
        int v = (byte)~stored(text, i);
        if (v != 0 && v <= n_charsets) {
            rb_putchar(v);
        } else if (is_colour_control(v)) {
            if (stored(text, i + 1) == stored_end) break;
            rb_putchar(v);
            rb_putchar((byte)~stored(text, ++i));
        }
    }
}

// ---------------------------------------------------------------------------
// Line input
// ---------------------------------------------------------------------------

void input(void) {
    rb_update();
    grf_input(input_buffer, text_of(sysmess, 34));
    // The editor leaves the cursor at the start of the next row.
    rb_col = 0;
}
