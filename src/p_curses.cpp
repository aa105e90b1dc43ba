// p_curses - the screen writer, the character translation, the line editor and the popup menu.
//
// It reaches the terminal only through the device (device.h), so the same
// logic drives the curses screen and the plain stream.

#include "korvel.h"
#include "player/layout.h"
#include "draw/font_letters.h"
#include "draw/udg_drawings.h"
#include "front/device.h"
#include "lookup/sixteen_bytes.h"
#include "player/screen_pause.h"
#include "player/picture_showing.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

byte grf_ink = 7, grf_paper = 0, grf_charno = 0;
byte grf_flash;
byte grf_defink = 7, grf_defpaper = 0, grf_defcharno = 0;
byte grf_saveink = 7, grf_savepaper = 0, grf_savecharno = 0;
int grf_line;
int cx, cy;
int savedcx, savedcy;
const byte *charset;
const byte *udg;
int corresp_color[16] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 4, 1, 5, 2, 6, 3, 7};
// The identity map until fill_translation_table builds the adventure's.
#define KORVEL_RUN4(n) n, n + 1, n + 2, n + 3
#define KORVEL_RUN16(n) KORVEL_RUN4(n), KORVEL_RUN4(n + 4), KORVEL_RUN4(n + 8), KORVEL_RUN4(n + 12)
#define KORVEL_RUN64(n) KORVEL_RUN16(n), KORVEL_RUN16(n + 16), KORVEL_RUN16(n + 32), KORVEL_RUN16(n + 48)
byte translation_table[256] = {KORVEL_RUN64(0), KORVEL_RUN64(64), KORVEL_RUN64(128), KORVEL_RUN64(192)};
#undef KORVEL_RUN64
#undef KORVEL_RUN16
#undef KORVEL_RUN4
char hist[64][128];
int num_hist = -1;

// The adventure's character sets and UDGs are registered: a text terminal
// never draws their bitmaps, but a registered UDG set changes how codes 144 to
// 162 are written, and each UDG shows the character its bitmap draws.
void grf_charset(const byte *data) { charset = data; }
void grf_udg(const byte *data) {
    udg = data;
    show_udg_drawings(data);
}

// ===========================================================================
// Screen writer
// ===========================================================================

static int pair;                       // the last colour pair made
static int old_ink = -1, old_paper = -1;  // the colours that pair was made for
// The colour control (16 to 19) whose parameter is still to come, or 0: a
// string may end between the two (only one can wait, since the next
// string's first byte is its parameter).
static int waiting_control;
static const byte blank_bitmap[8] = {0};

enum { CODE_NEWLINE = 10, CODE_INK = 16, CODE_PAPER, CODE_FLASH, CODE_BRIGHT, CODE_END = 31 };

// The top row of the scrolling area on a screen of `rows` rows, kept on the
// screen whatever LINE set.
static int text_top(int rows) {
    int last = rows - 1;
    if (grf_line > last) return last < 0 ? 0 : last;
    return grf_line < 0 ? 0 : grf_line;
}

static void scroll_screen(int rows) {
    if (!dev->scroll && !dev->pause) return;  // a stream: nothing moves, no marks are kept
    int top = text_top(rows);
    if (dev->scroll) {
        dev->refresh();  // the row about to scroll away is shown first
        dev->scroll(top);
    }
    if (dev->pause) pause_note_scroll(top, rows);  // only a front end that pauses keeps the marks
}

// Returns whether the screen scrolled. The size (as everywhere below) is
// asked once: it changes only while the front end reads a key.
static int scroll_into_screen(int rows) {
    int scrolled = 0;
    while (cy >= rows && cy > 0) {
        cy--;
        scroll_screen(rows);
        scrolled = 1;
    }
    return scrolled;
}

// The writer's cursor came to a row's start: at the bottom row, the screen
// may be full of text the player has not seen yet. The front end is asked
// first: a stream never pauses, and its cursor is at the bottom row at every
// row's start from the first screenful on.
static void check_screen_full(int rows) {
    if (dev->pause && cx == 0 && cy == rows - 1) pause_at_bottom(text_top(rows));
}

static void next_row(void) {
    int rows = dev->rows();
    cx = 0;
    dev->new_row();
    // The row below, or, at the bottom row (or below that on a screen that
    // shrank), the bottom row once the screen has scrolled.
    if (cy + 1 < rows) {
        cy++;
    } else if (rows > 0) {
        cy = rows - 1;
        scroll_screen(rows);
    } else {
        cy = rows;  // a screen without rows
    }
    check_screen_full(rows);
}

void grf_init(void) {
    // A fresh screen starts the colour cycle and the control state anew.
    pair = 0;
    old_ink = old_paper = -1;
    waiting_control = 0;
    cx = cy = 0;
    dev->open();
    grf_color_change();
    dev->clear();
    pause_note_clear();
    picture_note_clear();
}

void grf_end(void) {
    grf_ink = 7;
    grf_paper = 0;
    grf_color_change();
    dev->clear();
    dev->refresh();
    dev->close();
}

void grf_cls(void) {
    grf_restore_defaults();
    dev->clear();
    pause_note_clear();
    picture_note_clear();
    cx = 0;
    cy = text_top(dev->rows());
}

void grf_restore_defaults(void) {
    grf_ink = grf_defink;
    grf_paper = grf_defpaper;
    grf_flash = 0;
    grf_color_change();
}

void grf_save_defaults(void) {
    grf_defink = grf_ink;
    grf_defpaper = grf_paper;
    grf_defcharno = grf_charno;
    grf_color_change();
}

void grf_save(void) {
    grf_saveink = grf_ink;
    grf_savepaper = grf_paper;
    grf_savecharno = grf_charno;
}

void grf_restore(void) {
    grf_ink = grf_saveink;
    grf_paper = grf_savepaper;
    grf_charno = grf_savecharno;
    grf_color_change();
}

// Pairs are used in turn, never looked up: the same colours made twice take
// two pair numbers, and after 32 changes pair 1 is redefined.
void grf_color_change(void) {
    if (grf_ink == old_ink && grf_paper == old_paper) return;
    old_ink = grf_ink;
    old_paper = grf_paper;
    if (pair == 32) pair = 0;
    pair++;
    dev->define_pair(pair, corresp_color[grf_ink & 15], corresp_color[grf_paper & 15]);
}

void grf_scroll(void) { scroll_screen(dev->rows()); }

void grf_gotoxy(int x, int y) {
    cx = x < 0 ? 0 : x;
    cy = y < 0 ? 0 : y;
    int rows = dev->rows();
    if (scroll_into_screen(rows)) check_screen_full(rows);
}

// A screen that shrank keeps the cursor on its last row. Out of line and
// cold: the run path then keeps no register for it.
[[gnu::noinline, gnu::cold]] static void keep_cursor_on_screen(int rows) { cy = rows > 0 ? rows - 1 : 0; }

// One character at the cursor on a screen of this size (put_printable_run
// below keeps the same rules for a whole run).
// `code` is the adventure's, `shown` the byte the screen shows for it.
static void put_char(byte code, byte shown, int columns, int rows) {
    // A column beyond the edge (after a far PRINTAT) starts the next row.
    if (cx >= columns) next_row();
    if (cy >= rows) keep_cursor_on_screen(rows);
    if (dev->put_with_code) dev->put_with_code(cy, cx, code, shown, pair);
    else dev->put(cy, cx, shown, pair);
    pause_note_text(cy);
    cx++;
    if (cx >= columns) next_row();
}

// One printable code of the adventure at the cursor.
static void put_code(byte code, int columns, int rows) { put_char(code, grf_shown_byte(code), columns, rows); }

void grf_char(const byte *bitmap, byte code) {
    (void)bitmap;  // the front end draws the character from its code
    put_char(code, code, dev->columns(), dev->rows());
}

static void apply_control(int code, int p) {
    switch (code) {
    case CODE_INK:
        if (p == 254) grf_save_defaults();
        else if (p == 255) grf_restore_defaults();
        else {
            grf_ink = byte(p);
            grf_color_change();
        }
        break;
    case CODE_PAPER:
        grf_paper = byte(p);
        grf_color_change();
        break;
    case CODE_FLASH:
        grf_flash = byte(p & 1);  // kept for a front end that draws it; a text terminal does not flash
        break;
    case CODE_BRIGHT:
        // Only the ink carries the bright bits; the colours repeat from 8 up.
        grf_ink = byte(p * 8 | (grf_ink & 7));
        grf_color_change();
        break;
    }
}

// The byte that the writer hands to the screen for a printable code.
byte grf_shown_byte(byte code) {
    if (code <= 128) return translation_table[code];  // text: the common case first
    // A registered UDG shows what its bitmap draws. UDGs 160 to 162 would
    // read as Latin-1 letters: they go to the screen as bytes of their own.
    if (code >= 160 && code <= 162 && udg) return byte(code - 160 + DISPLAY_LAST_UDGS);
    if (code >= 144 && code <= 162 && udg) return code;
    if (code >= 129 && code <= 143) return code;
    return translation_table[code];
}

// The codes that grf_puts writes as characters (UDGs 144 to 162 among them).
static int is_shown(byte c) { return c >= 32 && c <= 163; }

// Whether the translation table shows every letter and the space as itself
// (both layouts change punctuation only): then those codes are copied as they
// are. Set by translation_table_changed; the identity table starts it.
static int letters_as_themselves = 1;

// With them, sixteen at a time, the run of codes around the dot that the
// table shows as themselves: most of a text's punctuation and its digits
// ("'" to "?" in layout A). Set with letters_as_themselves; the identity
// table starts it at 32 to 127.
static sixteen_run same_run = make_sixteen_run(32, 127 - 32);

// The byte the screen shows for code c, if it is a character; -1 if not.
static int shown_or_none(byte c) {
    if (c >= 32 && c <= 128) return translation_table[c];  // text, as grf_shown_byte gives it
    return is_shown(c) ? grf_shown_byte(c) : -1;
}

// The bytes the screen shows for the characters at p, at most n, up to the
// first code that is not one; returns how many. One by one.
static long translate_each(const byte *p, long n, byte *cells) {
    long k = 0;
    for (; k < n; k++) {
        int shown = shown_or_none(p[k]);
        if (shown < 0) break;
        cells[k] = byte(shown);
    }
    return k;
}

// The eight codes at p + k are in cells as they are: those marked are looked
// up. Returns where the first marked code that is no character is, or -1.
[[gnu::always_inline]] inline static long look_up_marked(const byte *p, long k, uint64_t marks, byte *cells) {
    const byte *from = p + k;
    byte *to = cells + k;
    for (; marks; marks &= marks - 1) {
        unsigned i = unsigned(std::countr_zero(marks)) / 8;
        int shown = shown_or_none(from[i]);
        if (shown < 0) return k + i;
        to[i] = byte(shown);
    }
    return -1;
}

// Marks of eight codes kept for the first `wanted` of them (none for 0 or less).
static uint64_t first_marks(uint64_t marks, long wanted) {
    if (wanted <= 0) return 0;
    return wanted >= 8 ? marks : marks & ((uint64_t(1) << 8 * wanted) - 1);
}

// The eight codes at p + k copied into cells as they are, then those of the
// first `wanted` that are no letter or space looked up. Returns where a code
// that is no character stopped it, or -1.
[[gnu::always_inline]] inline static long translate_eight(const byte *p, long k, byte *cells, long wanted) {
    uint64_t v = load_eight(p + k);
    store_eight(cells + k, v);
    return look_up_marked(p, k, first_marks(eight_not_letter_or_space(v), wanted), cells);
}

// The same for sixteen codes (`wanted` 1 to 16), those of the run `same`
// copied as they are as well.
[[gnu::always_inline]] inline static long translate_sixteen(const byte *p, long k, byte *cells, long wanted,
                                                            const sixteen_run &same) {
    sixteen_bytes codes = load_sixteen(p + k);
    store_sixteen(cells + k, codes);
    unsigned marks = sixteen_not_letter_space_or_in(codes, same);
    if (wanted < 16) marks &= (1u << wanted) - 1;
    for (; marks; marks &= marks - 1) {
        unsigned i = unsigned(std::countr_zero(marks));
        int shown = shown_or_none(p[k + i]);
        if (shown < 0) return k + i;
        cells[k + i] = byte(shown);
    }
    return -1;
}

// As translate_each, sixteen (or eight) at a time while letters and spaces
// are shown as themselves: copied as they are, then the others looked up
// (sixteen at a time, those of the dot's run not either).
// When n is no multiple of the step, the first step's codes are copied but
// only the first n % step of them looked up: whole steps begin there.
// Inlined where it is called: the run's vectors come made, and a call for
// each run would cost more than loading the tests' constants there.
[[gnu::always_inline]] inline static long translate_characters(const byte *p, long n, byte *cells) {
    if (!eight_low_first || !letters_as_themselves || n < 8) return translate_each(p, n, cells);
    long stop;
    if (n < 16) {  // eight at a time: the first few, then eight
        long k = n % 8;
        if (k > 0 && (stop = translate_eight(p, 0, cells, k)) >= 0) return stop;
        stop = translate_eight(p, k, cells, 8);
        return stop >= 0 ? stop : n;
    }
    long k = n % 16;
    const sixteen_run same = same_run;  // in registers: the stores to cells could change it
    if (k > 0 && (stop = translate_sixteen(p, 0, cells, k, same)) >= 0) return stop;
    for (; k < n; k += 16)
        if ((stop = translate_sixteen(p, k, cells, 16, same)) >= 0) return stop;
    return n;
}

// Writes the characters at p, at most `most` of them, up to the row's end or
// the first code that is not one, as put_char would write them one by one;
// returns where it stopped.
static const byte *put_printable_run(const byte *p, long most, int columns, int rows) {
    if (cx >= columns) next_row();
    if (cy >= rows) keep_cursor_on_screen(rows);
    byte cells[256];
    long room = columns - cx;
    if (room < 1) {  // a screen without columns: as put_char does it
        put_code(*p, columns, rows);
        return p + 1;
    }
    if (room > (long)sizeof cells) room = (long)sizeof cells;
    if (room > most) room = most;
    long n = translate_characters(p, room, cells);
    dev->put_cells(cy, cx, cells, (int)n, pair);
    pause_note_text(cy);
    cx += (int)n;
    if (cx >= columns) next_row();
    return p + n;
}

// Takes the byte at p as the parameter of a control that is waiting for it
// (the output ring hands a control and its parameter over in two calls).
// Returns whether there was one.
static int take_waiting_parameter(const byte *p) {
    int code = waiting_control;
    if (!code) return 0;
    waiting_control = 0;
    apply_control(code, *p);
    return 1;
}

// Writes the characters from p on, at most `most`, up to the first code that
// is not one; returns where it stopped. Only grf_put_characters calls it
// (grf_puts too goes through that), so it is inlined there.
static const byte *put_characters(const byte *p, long most, int columns, int rows) {
    while (most > 0 && is_shown(*p)) {
        const byte *next = p + 1;
        if (dev->put_cells) next = put_printable_run(p, most, columns, rows);
        else put_code(*p, columns, rows);
        most -= next - p;
        p = next;
    }
    return p;
}

int grf_put_characters(const byte *p, int length) {
    if (length <= 0) return 0;
    const byte *start = p;
    if (take_waiting_parameter(p)) p++;
    // The screen's size, asked once for the run.
    int columns = dev->columns(), rows = dev->rows();
    return (int)(put_characters(p, length - (p - start), columns, rows) - start);
}

void grf_puts(const byte *txt) {
    const byte *p = txt;
    if (take_waiting_parameter(p)) {
        byte param = *p++;
        if (param == 0 || param == CODE_END) return;
    }
    while (*p != 0 && *p != CODE_END) {
        if (is_shown(*p)) {
            int run = 1;  // its characters, never read past the string's end
            while (is_shown(p[run])) run++;
            p += grf_put_characters(p, run);  // no control waits here: all of them
            continue;
        }
        byte c = *p++;
        if (c == CODE_NEWLINE) {
            next_row();
        } else if (c >= 1 && c <= n_charsets) {
            grf_charno = byte(c - 1);
        } else if (c >= CODE_INK && c <= CODE_BRIGHT) {
            if (*p == CODE_END) {
                waiting_control = c;
                return;
            }
            if (*p == 0) return;  // nothing may be read past the end byte
            apply_control(c, *p++);
        }
    }
}

void grf_printf(const char *format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    grf_puts((const byte *)buffer);
}

// One code as the string it makes alone: a control waiting for its parameter
// takes it.
static void put_as_string(byte c) {
    byte s[2] = {c, CODE_END};
    grf_puts(s);
}

void grf_putchar(int c) {
    // Most calls bring one printable code with no control waiting for its
    // parameter: it goes to the screen as grf_puts would write it.
    if (is_shown(byte(c)) && !waiting_control) {
        put_code(byte(c), dev->columns(), dev->rows());
        return;
    }
    if (c == CODE_NEWLINE) {
        grf_newline();
        return;
    }
    put_as_string(byte(c));
}

void grf_newline(void) {
    if (!waiting_control) {  // every line the ring ends
        next_row();
        return;
    }
    put_as_string(CODE_NEWLINE);
}

void grf_put_control(int code, int parameter) {
    // With no other control waiting, the first call would only make this one
    // wait and the second apply it, whatever the parameter.
    if (!waiting_control) {
        apply_control(code, parameter);
        return;
    }
    grf_putchar(code);
    grf_putchar(parameter);
}

void grf_separator(void) {
    if (cx > 0) grf_putchar(CODE_NEWLINE);
    byte ink = grf_ink, paper = grf_paper;
    grf_ink = 7;
    grf_paper = 1;
    grf_color_change();
    dev->rule(cy, pair);
    pause_note_text(cy);
    grf_putchar(CODE_NEWLINE);
    grf_ink = ink;
    grf_paper = paper;
    grf_color_change();
}

int grf_getch(void) {
    int key = dev->wait_key();
    if (key == KEY_INPUT_GONE) input_ended();
    pause_note_key();
    return key;
}

void grf_read_line(char *buffer, int size) {
    dev->place_cursor(cy, cx);
    if (!dev->read_line(buffer, size)) input_ended();
    pause_note_key();
    grf_putchar(CODE_NEWLINE);
}

// ===========================================================================
// Character translation
// ===========================================================================

void desenc_message(const byte *m, char *out, int len) {
    int n = 0;
    for (long i = 0;; i++) {
        int b = run_byte(m, i, 0xE0);
        if (b == 0xE0) break;
        if (b <= 0x5B) {
            // An abbreviation token: its characters, the last with bit 7 set.
            const byte *abb = abbindex[(255 - b) - 164];
            for (long j = 0;; j++) {
                int a = run_byte(abb, j, -1);
                if (a < 0) break;
                if (n >= len) goto done;
                out[n++] = char(a & 0x7F);
                if (a & 0x80) break;
            }
        } else {
            if (n >= len) break;
            out[n++] = char(255 - b);
        }
    }
done:
    out[n] = 0;
}

// Does the upper-cased text hold `word` followed by a non-alphanumeric? The
// start of a match is not tested, so TEST@ holds EST@.
static int text_holds_word(const char *text, const char *word) {
    const byte *t = (const byte *)text;
    const byte *w = (const byte *)word;
    while (*t) {
        if (ascii_upper(*t) != w[0]) {
            t++;
            continue;
        }
        int k = 0;
        while (w[k] && *t && ascii_upper(*t) == w[k]) {
            t++;
            k++;
        }
        if (!w[k] && !ascii_alnum(*t)) return 1;
        // The character where the comparison stopped may start the next try.
    }
    return 0;
}

int word_exists(const char *word) {
    char text[1024];
    for (int m = 0; m < n_mess && m < 256; m++) {
        desenc_message(mess[m], text, 1020);
        if (text_holds_word(text, word)) return 1;
    }
    return 0;
}

struct layout_entry {
    byte code, latin1;
};

// Layout A writes á as @, layout B as &.
static const layout_entry layout_a[] = {
    {35, 233}, {36, 237}, {37, 243}, {38, 250}, {64, 225},
    {91, 161}, {93, 191}, {124, 241}, {151, 42},
};
static const layout_entry layout_b[] = {
    {38, 225}, {42, 233}, {43, 243}, {45, 250},
    {91, 161}, {93, 191}, {94, 237}, {124, 241},
};

// What the character set in use at the start draws for codes 32 to 127 as
// accented letters and marks (font_letters); returns how many it found, 0
// when the adventure has no character sets. A start with the Spectrum's own
// set reads the adventure's first set, which its texts switch to.
static int start_font_letters(byte shown[96]) {
    for (int i = 0; i < 96; i++) shown[i] = 0;
    if (n_charsets <= 0 || !charsets) return 0;
    int set = grf_defcharno < n_charsets ? grf_defcharno : 0;
    byte glyphs[768];
    for (int i = 0; i < 768; i++) glyphs[i] = byte(run_byte(charsets, 768L * set + i, 0));
    return font_letters(glyphs, shown);
}

// The font's letters when it draws enough of them; otherwise the probe for
// ESTÁ in each layout, and when it finds neither, the adventure's words.
static layout_choice probed_layout(int font_found) {
    if (font_found >= FONT_LETTERS_NEEDED) return LAYOUT_FONT;
    if (word_exists("EST@") || word_exists("EST@S")) return LAYOUT_A;
    if (word_exists("EST&") || word_exists("EST&S")) return LAYOUT_B;
    return layout_of_adventure();
}

layout_choice shown_layout_choice = LAYOUT_NONE;

void fill_translation_table(void) {
    for (int i = 0; i < 256; i++) translation_table[i] = byte(i);
    byte font_shown[96];
    int font_found = start_font_letters(font_shown);
    layout_choice layout = forced_layout == LAYOUT_PROBE ? probed_layout(font_found) : forced_layout;
    if (layout == LAYOUT_A) {
        for (const layout_entry &e : layout_a) translation_table[e.code] = e.latin1;
    } else if (layout == LAYOUT_B) {
        for (const layout_entry &e : layout_b) translation_table[e.code] = e.latin1;
    } else if (layout == LAYOUT_FONT) {
        for (int code = 32; code <= 127; code++)
            if (font_shown[code - 32]) translation_table[code] = font_shown[code - 32];
    }
    shown_layout_choice = layout;
    translation_table_changed();
}

// Takes anew which codes the table shows as themselves: the letters and the
// space, and the run within 32 to 127 around the dot (the space alone if the
// table changes the dot).
void init_curses(void) {
    grf_ink = grf_defink = grf_saveink = 7;
    grf_paper = grf_defpaper = grf_savepaper = 0;
    grf_charno = grf_defcharno = grf_savecharno = 0;
    grf_line = 0;
    savedcx = savedcy = 0;
    charset = nullptr;
    grf_udg(nullptr);  // and every UDG shows the placeholder again
    for (int i = 0; i < 256; i++) translation_table[i] = byte(i);
    translation_table_changed();
    memset(hist, 0, sizeof hist);
    num_hist = -1;
    grf_forget_prompt();
}

void translation_table_changed(void) {
    letters_as_themselves = translation_table[' '] == ' ';
    for (int c = 'A'; c <= 'Z'; c++)
        if (translation_table[c] != c || translation_table[c + 32] != c + 32) letters_as_themselves = 0;
    int from = ' ', to = ' ';
    if (translation_table['.'] == '.') {
        from = to = '.';
        while (from > 32 && translation_table[from - 1] == from - 1) from--;
        while (to < 127 && translation_table[to + 1] == to + 1) to++;
    }
    same_run = make_sixteen_run(byte(from), byte(to - from));
}

// ===========================================================================
// Line editor
// ===========================================================================

enum { EDIT_WIDEST_LINE = 127 };  // a history slot holds 127 characters and the 0

int sig_hist(int n) { return (n + 1) & 63; }
int ant_hist(int n) { return (n + 63) & 63; }

int grf_enc_len(const byte *ptr) {
    int width = 0;
    for (long i = 0;; i++) {
        int b = run_byte(ptr, i, 0xE0);
        if (b == 0xE0) break;
        int c = 255 - b;
        if (c >= CODE_INK && c <= CODE_BRIGHT) {
            if (run_byte(ptr, ++i, 0xE0) == 0xE0) break;  // the parameter
        } else if (c >= 32 && c <= 127) {
            width++;
        }
    }
    return width;
}

// The database does not change during play: a prompt's width is worked out
// once, and forgotten when an adventure is loaded.
static const byte *measured_prompt;
static int measured_width = -1;

static int prompt_width(const byte *prompt) {
    if (prompt != measured_prompt || measured_width < 0) {
        measured_width = grf_enc_len(prompt);
        measured_prompt = prompt;
    }
    return measured_width;
}

void grf_forget_prompt(void) { measured_width = -1; }

void grf_enc_puts(const byte *ptr) {
    for (long i = 0;; i++) {
        int b = run_byte(ptr, i, 0xE0);
        if (b == 0xE0) break;
        int c = 255 - b;
        // A control without its parameter would take the next text's first
        // byte as one: it is dropped instead.
        if (c >= CODE_INK && c <= CODE_BRIGHT && run_byte(ptr, i + 1, 0xE0) == 0xE0) break;
        grf_putchar(c);
    }
}

// The code that a typed Latin-1 letter enters: the first code 32 to 163 that
// the screen shows as that letter (an upper-case letter that no code shows
// is lowered: neither layout has them), or -1.
static int typed_letter_code(int latin1) {
    // Up to 128 the screen shows a code as the table has it: one search. A
    // font may draw a capital of its own.
    const void *found = memchr(translation_table + 32, latin1, 128 - 32 + 1);
    if (found) return int(static_cast<const byte *>(found) - translation_table);
    if (latin1 >= 192 && latin1 <= 222 && latin1 != 215) latin1 += 32;
    found = memchr(translation_table + 32, latin1, 128 - 32 + 1);
    if (found) return int(static_cast<const byte *>(found) - translation_table);
    for (int code = 129; code <= 163; code++)
        if (grf_shown_byte(byte(code)) == latin1) return code;
    return -1;
}

// The drawing and the history take the line by value (and give it back):
// with its address never taken, the editor keeps it in registers while keys
// are typed.
struct edit_line {
    char *buffer;  // the characters, then the end marker 31
    int ilen, blen, bpos;
    int modificado;
    int ver_hist;
};

static void edit_insert(edit_line &e, int code) {
    if (e.blen >= e.ilen) return;
    if (e.bpos == e.blen) e.buffer[e.bpos + 1] = CODE_END;  // typed at the end: only the end marker moves
    else memmove(e.buffer + e.bpos + 1, e.buffer + e.bpos, e.blen - e.bpos + 1);
    e.buffer[e.bpos++] = char(code);
    e.blen++;
    e.modificado = 1;
}

static void edit_backspace(edit_line &e) {
    if (e.bpos == 0) return;
    memmove(e.buffer + e.bpos - 1, e.buffer + e.bpos, e.blen - e.bpos + 1);
    e.bpos--;
    e.blen--;
    e.modificado = 1;
}

static void edit_delete(edit_line &e) {
    if (e.bpos >= e.blen) return;
    memmove(e.buffer + e.bpos, e.buffer + e.bpos + 1, e.blen - e.bpos);
    e.blen--;
    e.modificado = 1;
}

static void edit_word_left(edit_line &e) {
    if (e.bpos > 0 && e.buffer[e.bpos - 1] == ' ')
        while (e.bpos > 0 && e.buffer[e.bpos - 1] == ' ') e.bpos--;
    while (e.bpos > 0 && e.buffer[e.bpos - 1] != ' ') e.bpos--;
}

static void edit_word_right(edit_line &e) {
    while (e.bpos < e.blen && e.buffer[e.bpos] == ' ') e.bpos++;
    while (e.bpos < e.blen && e.buffer[e.bpos] != ' ') e.bpos++;
    while (e.bpos < e.blen && e.buffer[e.bpos] == ' ') e.bpos++;
}

// A line into a history slot or the edit buffer: at most the widest line,
// then its end byte.
static void copy_line(char *to, const char *from, size_t length) {
    if (length > EDIT_WIDEST_LINE) length = EDIT_WIDEST_LINE;
    memcpy(to, from, length);
    to[length] = 0;
}

// KEY_UP and KEY_DOWN. An edited line is kept in the slot of the line being
// typed, never in the slot it was recalled from.
static edit_line edit_browse(edit_line e, int back) {
    if (e.modificado) copy_line(hist[num_hist], e.buffer, size_t(e.blen));
    e.modificado = 0;
    if (back) {
        if (hist[ant_hist(e.ver_hist)][0]) e.ver_hist = ant_hist(e.ver_hist);
    } else {
        int next = sig_hist(e.ver_hist);
        if (hist[next][0] || next == num_hist) e.ver_hist = next;
    }
    copy_line(e.buffer, hist[e.ver_hist], strlen(hist[e.ver_hist]));
    e.blen = e.bpos = int(strlen(e.buffer));
    e.buffer[e.blen] = CODE_END;
    return e;
}

// The typed line no longer fits its row (the screen narrowed): its start is
// shown, as much as the row holds, and all of it is kept.
static void edit_draw_cut(const edit_line e, int ix, int iy, const byte *prompt) {
    int room = dev->columns() - 1 - ix - grf_enc_len(prompt);
    grf_gotoxy(ix, iy);
    int shown = 0;
    for (int i = 0; i <= e.blen && shown < room; i++) {
        if (i == e.bpos) grf_enc_puts(prompt);
        if (i == e.blen) break;
        put_code(byte(e.buffer[i]), dev->columns(), dev->rows());
        shown++;
    }
    // The rest of the row is blanked, its last cell too (without the wrap a
    // write there would bring): it may hold what the row showed before.
    while (cy == iy && cx < dev->columns() - 1) grf_char(blank_bitmap, ' ');
    if (cy == iy && cx == dev->columns() - 1) dev->put(iy, cx, ' ', pair);
    grf_gotoxy(ix, iy);
    dev->place_cursor(iy, ix + (e.bpos < shown ? e.bpos : shown));
}

// Out of line: it runs only where the editor draws, and inlined it made the
// key loop slower where nothing is drawn.
[[gnu::noinline]] static void edit_draw(const edit_line e, int ix, int iy, const byte *prompt) {
    if (e.blen > e.ilen) {
        edit_draw_cut(e, ix, iy, prompt);
        return;
    }
    grf_gotoxy(ix, iy);
    char under_cursor = e.buffer[e.bpos];
    e.buffer[e.bpos] = CODE_END;
    grf_puts((const byte *)e.buffer);
    e.buffer[e.bpos] = under_cursor;
    grf_enc_puts(prompt);
    grf_puts((const byte *)e.buffer + e.bpos);
    for (int i = e.blen; i < e.ilen; i++) grf_char(blank_bitmap, ' ');
    grf_gotoxy(ix, iy);
    dev->place_cursor(iy, ix + e.bpos);
}

// Room for the line at column ix: never none, never more than a history slot.
static int edit_room(int columns, int ix, int cursor_width) {
    int ilen = columns - cursor_width - ix - 4;
    if (ilen < 1) ilen = 1;
    return ilen > EDIT_WIDEST_LINE ? EDIT_WIDEST_LINE : ilen;
}

// '$': the line ends at the cursor.
static void edit_cut_at_cursor(edit_line &e) {
    e.buffer[e.bpos] = CODE_END;
    e.blen = e.bpos;
}

// Printable ASCII characters typed at once, each as edit_key takes it.
static void edit_type(edit_line &e, const char *keys, int n) {
    int i = 0;
    if (e.bpos == e.blen) {
        // At the line's end, where a stream types: the characters before a
        // '$' go on the end at once (eight at a time, then one by one), as
        // many as there is room for.
        int most = e.ilen - e.blen < n ? e.ilen - e.blen : n;
        char *end = e.buffer + e.blen;
        const uint8_t *typed = (const uint8_t *)keys;
        for (uint64_t v; i + 8 <= most && !eight_equal(v = load_eight(typed + i), '$'); i += 8)
            store_eight((uint8_t *)end + i, eight_printable_upper(v));
        if (i < most && most >= 8 && i + 8 > most) {
            // The last few as the eight that ends them: those before them in
            // it were found without a '$' and go again as they went.
            uint64_t v = load_eight(typed + most - 8);
            if (!eight_equal(v, '$')) {
                store_eight((uint8_t *)end + most - 8, eight_printable_upper(v));
                i = most;
            }
        }
        while (i < most && keys[i] != '$') {
            end[i] = char(ascii_upper(keys[i]));
            i++;
        }
        if (i > 0) {
            e.blen = e.bpos = e.blen + i;
            e.buffer[e.blen] = CODE_END;
            e.modificado = 1;
        }
    }
    for (; i < n; i++) {
        if (keys[i] == '$') edit_cut_at_cursor(e);
        else edit_insert(e, ascii_upper(keys[i]));
    }
}

// Acts on one key; returns 1 when Enter accepts the line.
static int edit_key(edit_line &e, int key) {
    // Most keys are printable ASCII, and of those only '$' edits.
    if (key >= 32 && key < 127 && key != '$') {
        edit_insert(e, ascii_upper(key));
        return 0;
    }
    if (key == CODE_NEWLINE) return e.blen > 0;  // the key that ends every line
    if (key == 8 || key == 127) key = DEV_KEY_BACKSPACE;  // what backspace sends on most terminals
    if (key & KEY_TYPED_LETTER) {
        int code = typed_letter_code(key & 0xFF);
        if (code >= 0) edit_insert(e, code);
        return 0;
    }
    if (key >= 0 && key < 256) key = ascii_upper(key);
    switch (key) {
    case DEV_KEY_LEFT: if (e.bpos > 0) e.bpos--; break;
    case DEV_KEY_RIGHT: if (e.bpos < e.blen) e.bpos++; break;
    case DEV_KEY_HOME: e.bpos = 0; break;
    case DEV_KEY_END: e.bpos = e.blen; break;
    case DEV_KEY_BACKSPACE: edit_backspace(e); break;
    case DEV_KEY_DC: edit_delete(e); break;
    case DEV_KEY_UP: e = edit_browse(e, 1); break;
    case DEV_KEY_DOWN: e = edit_browse(e, 0); break;
    case 1: edit_word_left(e); break;   // Ctrl-A
    case 6: edit_word_right(e); break;  // Ctrl-F
    case 27:
    case 31:
        e.blen = e.bpos = 0;
        e.buffer[0] = CODE_END;
        break;
    case '$': edit_cut_at_cursor(e); break;
    default:
        if (key >= 32 && key <= 163) edit_insert(e, key);
        break;
    }
    return 0;
}

static const char menu_options[] =
    "Opci\xf3" "n 1\0Opci\xf3" "n 2\0Opci\xf3" "n 3\0Opci\xf3" "n 4";

void grf_input(char *buffer, const byte *prompt) {
    int ix = cx, iy = cy;
    edit_line e = {buffer, 0, 0, 0, 0, 0};
    if (num_hist == -1) {
        num_hist = 0;
        memset(hist, 0, sizeof hist);
    }
    hist[num_hist][0] = 0;
    hist[sig_hist(num_hist)][0] = 0;
    e.ver_hist = num_hist;

    // A line always has room: with none left on this row it starts on the
    // next; and it never outgrows a history slot.
    int cursor_width = prompt_width(prompt);
    const int columns = dev->columns();
    if (columns - cursor_width - ix - 4 < 1 && ix > 0) {
        grf_gotoxy(0, cy + 1);
        ix = cx;
        iy = cy;
    }
    e.ilen = edit_room(columns, ix, cursor_width);
    buffer[0] = CODE_END;
    grf_defcharno = grf_charno;

    dev->edit_begin(pair);
    const int drawn = !dev->editing_unseen;
    // With nothing drawn between keys, a run of typed characters is taken at once.
    int (*const typed_run)(const char **) = drawn ? nullptr : dev->typed_run;
    for (;;) {
        if (drawn) edit_draw(e, ix, iy, prompt);
        int key = dev->key();
        if (key == KEY_INPUT_GONE) input_ended();
        if (key == DEV_KEY_RESIZE) {
            // The width limit follows the screen; what was typed stays.
            if (iy >= dev->rows()) iy = dev->rows() > 0 ? dev->rows() - 1 : 0;
            e.ilen = edit_room(dev->columns(), ix, cursor_width);
            continue;
        }
        pause_note_key();  // a key makes all that is shown seen
        if (edit_key(e, key)) break;
        if (key == CODE_NEWLINE && dev->empty_line_ignored) dev->empty_line_ignored();
        if (typed_run) {
            const char *keys;
            int n = typed_run(&keys);
            edit_type(e, keys, n);
        }
    }

    buffer[e.blen] = CODE_END;
    if (drawn && e.blen > e.ilen) {
        // The accepted line is drawn again without the cursor, cut as it was.
        int bpos = e.bpos;
        e.bpos = e.blen + 1;
        edit_draw_cut(e, ix, iy, nullptr);
        e.bpos = bpos;
    } else if (drawn) {
        // The accepted line is drawn again without the cursor.
        grf_gotoxy(ix, iy);
        grf_puts((const byte *)buffer);
        for (int i = dev->columns() - 2 - ix - e.blen; i > 0; i--) grf_char(blank_bitmap, ' ');
    }
    // Every code the editor puts on the line is one the screen shows.
    uint8_t shown[EDIT_WIDEST_LINE];
    dev->edit_end(shown, int(translate_characters((const byte *)buffer, e.blen, shown)));
    pause_note_key();  // the typed line is the player's own
    grf_gotoxy(0, iy + 1);

    buffer[e.blen] = 0;  // the characters hold no 0: blen is the line's length
    copy_line(hist[num_hist], buffer, size_t(e.blen));
    num_hist = sig_hist(num_hist);

    grf_charno = grf_defcharno;
    grf_restore_defaults();
    if (e.blen == 4 && memcmp(buffer, "MENU", 4) == 0) grf_menu(menu_options, 9, 4);
}

// ===========================================================================
// Popup menu
// ===========================================================================

enum { MENU_MOST_ROWS = 10, MENU_PAIR_FRAME = 32, MENU_PAIR_SELECTED = 33 };

void grf_menu(const char *options, int option_size, int option_count) {
    if (option_count <= 0 || option_size <= 0) return;
    int menu_size = option_count < MENU_MOST_ROWS ? option_count : MENU_MOST_ROWS;
    int max_option_len = 0;
    for (int i = 0; i < option_count; i++) {
        int len = int(strnlen(options + i * option_size, option_size));
        if (len > max_option_len) max_option_len = len;
    }
    int columns = dev->columns(), rows = dev->rows();
    int menu_width = max_option_len + 8;
    if (menu_width > columns - 10) menu_width = columns - 10;
    if (menu_width < 8) menu_width = 8;  // room for the marker and one letter
    int top_row = (rows - menu_size - 2) / 2;
    if (!dev->window_open(menu_size + 2, menu_width, top_row, (columns - menu_width) / 2)) return;

    char format[32];
    snprintf(format, sizeof format, " %%c  %%-%ds ", menu_width - 7);
    dev->define_pair(MENU_PAIR_FRAME, 7, 4);
    dev->define_pair(MENU_PAIR_SELECTED, 7, 0);

    int selected = 0, top = 0;
    for (;;) {
        // The shown rows follow the selection, so a choice past the tenth is seen.
        if (selected < top) top = selected;
        if (selected >= top + menu_size) top = selected - menu_size + 1;
        dev->window_frame(MENU_PAIR_FRAME);
        for (int i = top; i < top + menu_size; i++) {
            char row[256];
            char option[256];
            snprintf(option, sizeof option, "%.*s", option_size, options + i * option_size);
            snprintf(row, sizeof row, format, i == selected ? '>' : ' ', option);
            if (menu_width - 2 < int(sizeof row)) row[menu_width - 2] = 0;  // a long option stops at the frame
            dev->window_text(i - top + 1, 1, row, i == selected ? MENU_PAIR_SELECTED : MENU_PAIR_FRAME);
        }
        int key = dev->window_key();
        pause_note_key();
        if (key == KEY_INPUT_GONE) {
            dev->window_close(top_row, menu_size + 2);
            input_ended();
        }
        if (key == DEV_KEY_DOWN && selected < option_count - 1) selected++;
        if (key == DEV_KEY_UP && selected > 0) selected--;
        if (key == DEV_KEY_HOME) selected = 0;
        if (key == DEV_KEY_END) selected = option_count - 1;
        if (key == CODE_NEWLINE) break;
    }
    dev->window_close(top_row, menu_size + 2);
}

// ===========================================================================
// Chance
// ===========================================================================

// Never seeded, so every run draws the same sequence.
int x_random(int max) { return max > 0 ? rand() % max : 0; }
