// device.h - the seam between korvel's screen logic and a terminal.
//
// The screen writer, the line editor, the popup menu and the step debugger
// (p_curses, p_proc) reach the terminal only through `dev`. Two front ends
// implement it: curses (device_curses.cpp) and a plain UTF-8 stream for pipes,
// scripts and screen readers (device_plain.cpp); the web build has the page
// (web/device_web.cpp) in place of curses. One is chosen at start-up.
#pragma once

#include <cstdint>
#include <cstdio>

struct picture_screen;

// Key codes: character codes below 128 as typed, and these. They are korvel's
// own numbers (not curses' KEY_ macros) so that the logic never needs curses.h.
enum {
    KEY_INPUT_GONE = -1,        // standard input ended or the terminal is gone
    DEV_KEY_UP = 0x101,
    DEV_KEY_DOWN,
    DEV_KEY_LEFT,
    DEV_KEY_RIGHT,
    DEV_KEY_HOME,
    DEV_KEY_END,
    DEV_KEY_BACKSPACE,
    DEV_KEY_DC,                 // delete the character under the cursor
    DEV_KEY_OTHER,              // any other key: a function key, a non-Latin-1 letter
    DEV_KEY_RESIZE,             // the screen changed size (never typed input)
    KEY_TYPED_LETTER = 0x10000  // OR a Latin-1 code 160..255 typed as a letter
};

struct korvel_device {
    const char *name;  // "curses", "plain" or "web"
    // Why this front end cannot run on this terminal (one short line for
    // standard error), or nullptr when it can. Left null: it always can.
    const char *(*unusable)(void);
    // Takes the terminal (or stream) for the game, and gives it back as it was.
    void (*open)(void);
    void (*close)(void);
    // The screen's size in character cells, as it is now (it may change).
    int (*columns)(void);
    int (*rows)(void);
    // One cell: the byte the screen writer shows (a Latin-1 code or one of the
    // Spectrum's own codes, see display_char) at row, column in colour pair.
    void (*put)(int row, int column, uint8_t code, int pair);
    // Several cells of one row at once, from row, column on and never past the
    // row's end: what put would do for each. A device may leave it out; the
    // screen writer then calls put for each cell.
    void (*put_cells)(int row, int column, const uint8_t *codes, int count, int pair);
    // For a front end that draws the adventure's own character set (the web
    // page's Spectrum screen): one cell as put would take it, with the
    // adventure's code beside the byte shown (the layout and the UDG rules
    // change one into the other). When set, the screen writer calls it for
    // the game's text in place of put; a character of korvel's own (a space
    // of the line editor) still comes through put.
    void (*put_with_code)(int row, int column, uint8_t code, uint8_t shown, int pair);
    // The writer's cursor went to the start of a new row (a newline or the
    // wrap at the right edge).
    void (*new_row)(void);
    void (*define_pair)(int pair, int ink, int paper);  // curses colour numbers
    void (*clear)(void);  // every cell blank
    // Remove top_row, move the rows below it up. Left null by a front end
    // with no screen to scroll (a stream): nothing is refreshed for it either.
    void (*scroll)(int top_row);
    // A horizontal line over the whole width of row; the writer's cursor
    // does not move.
    void (*rule)(int row, int pair);
    void (*place_cursor)(int row, int column);  // the terminal's visible cursor
    void (*refresh)(void);  // shows what was put since the last refresh
    // One key of the line editor (codes above); KEY_INPUT_GONE when input
    // ended, DEV_KEY_RESIZE after a change of size (the screen is then shown
    // again by the front end, and columns() and rows() give the new size).
    int (*key)(void);
    // The printable ASCII characters (32 to 126) typed next, all at once: a
    // stream front end has the whole typed line at hand. Sets *keys to them
    // and returns how many (each then taken, as key() would have handed it
    // out); 0 when the next key is any other or still to be read. Left null
    // by a front end that hands out keys one by one; the editor asks only
    // while it draws nothing (editing_unseen).
    int (*typed_run)(const char **keys);
    // A key wait (ANYKEY, PAUSE): any key; a stream front end consumes one
    // whole input line. KEY_INPUT_GONE when input ended.
    int (*wait_key)(void);
    // The debugger's echoing line input at the terminal's cursor: at most
    // size - 1 characters, the rest of a longer line dropped, no newline
    // written. Returns 0 when input is gone.
    int (*read_line)(char *buffer, int size);
    // The line editor brackets its drawing with these; a stream front end
    // shows none of it and writes only the accepted line (as the screen
    // writer's display bytes) and a newline. `pair` is the colour pair the
    // editor draws the typed text in.
    void (*edit_begin)(int pair);
    void (*edit_end)(const uint8_t *accepted_line, int length);
    // Set by a front end that never shows the editor's drawing (a stream):
    // the editor then does not draw at all, only edit_end shows the line.
    int editing_unseen;
    // A framed window for the popup menu; window_open returns 0 when the
    // front end has no such windows (then no menu is shown). Text goes in at
    // row, column of the window; window_key waits for one key (codes above);
    // window_close removes it and shows the screen's rows it covered again.
    int (*window_open)(int rows, int columns, int top, int left);
    void (*window_text)(int row, int column, const char *latin1_text, int pair);
    void (*window_frame)(int pair);
    int (*window_key)(void);
    void (*window_close)(int first_row, int row_count);
    // The screen is full: show text (Unicode, at most one row) at the start
    // of the bottom row in curses colours ink on paper, wait for one key,
    // blank that row again. Returns the key, or KEY_INPUT_GONE. Left null by
    // a front end that never pauses.
    int (*pause)(const char32_t *text, int length, int ink, int paper);
    // The editor ignored Enter on an empty line. A front end whose terminal
    // moved to a new row for it (a stream at a terminal) shows the prompt
    // again there; left null by one whose screen still shows it.
    void (*empty_line_ignored)(void);
    // The location picture (the Spectrum's upper screen, draw/picture.h) in
    // the rows above the scrolling area, rows > 0 of them: scaled to them,
    // or clipped to them where the screen shows its pixels. Left null by a
    // front end that never draws (a stream).
    void (*picture)(const picture_screen &screen, int rows);
};

// What the player asked for (command line, environment), set before open.
struct device_settings {
    int colour = 1;  // 0: everything in the terminal's own colours
    int pause = 1;   // 0: never stop when the screen fills
};
extern device_settings dev_settings;

// The front end of this run (choose_device), the plain stream until then.
extern const korvel_device *dev;
extern const korvel_device curses_device;  // the full screen on ncursesw (not in the web build)
extern const korvel_device plain_device;   // the UTF-8 stream, in every build
// The full-screen front end of this build: curses in the terminal, the page
// in the web build.
const korvel_device *screen_device(void);
// The front end for this run: the plain stream when asked for, when standard
// input or output is not a terminal, or when the screen's front end cannot
// drive the terminal (then one line on standard error says why).
const korvel_device *choose_device(int plain_wanted);

// Back to the start: the plain stream on the standard streams (with no
// half-read line) as the device, and the settings at their defaults.
void init_devices(void);

// Test hook: point the plain device at other streams (an input script and a
// capture of the output) and forget any half-read input line. Passing
// nullptr for either keeps standard input or standard output.
void plain_device_streams(FILE *in, FILE *out);

// Writing or flushing the game's output failed (a full disk, a closed
// output, a broken pipe): says so on standard error and ends with status 1.
[[noreturn]] void output_failed(int error);

// The character a front end shows for a byte of the screen writer: ASCII as
// itself, Latin-1 letters from 160 up, quadrant blocks for the Spectrum's
// graphics 128 to 143 (128 blank), the copyright sign for 127, what the
// adventure's UDGs draw for 144 to 159 and for DISPLAY_LAST_UDGS on (see
// set_udg_char), and DISPLAY_PLACEHOLDER for the other codes (controls).
char32_t display_char(uint8_t code);
constexpr char32_t DISPLAY_PLACEHOLDER = 0x2592;  // medium shade
// UDGs 160 to 162 have no byte of their own (those are Latin-1 letters): the
// screen writer hands them over as bytes 1 to 3, which no text shows.
constexpr int UDG_COUNT = 19;
constexpr uint8_t DISPLAY_LAST_UDGS = 1;
// UDG udg (0 for code 144 to 18 for 162) shows c; DISPLAY_PLACEHOLDER until
// set. Each change counts in display_chars_generation, so that a front end
// that keeps each byte's character knows to take them anew.
void set_udg_char(int udg, char32_t c);
extern unsigned display_chars_generation;
// The closest ASCII character to c, for a character set that cannot show it
// (á as a, ¿ as ?, © as c); "#" for graphics and anything without one.
char ascii_fallback(char32_t c);
// Sets the character type from the environment; a C or POSIX locale becomes
// C.UTF-8 where the system has it, since terminals today are UTF-8.
void terminal_locale_setup(void);
// Whether the locale's character set can show c, and its bytes there (at
// least 8 bytes of room; the length, 0 when it cannot).
int locale_encode(char32_t c, char *out);
// The locale's character set is UTF-8.
int locale_is_utf8(void);
// Writes the UTF-8 form of c to out (at least 4 bytes); returns the length.
int utf8_encode(char32_t c, char *out);
// Reads one UTF-8 character from s (len bytes available); returns the bytes
// used (at least 1). A byte that does not start a valid sequence (nor an
// overlong form, a surrogate or a code above U+10FFFF) is taken as a
// Latin-1 character, so Latin-1 input works too.
int utf8_decode(const unsigned char *s, int len, char32_t *c);
// The key code for a typed Unicode character: itself below 128, a typed
// Latin-1 letter from 160 to 255, DEV_KEY_OTHER for anything else.
int key_for_char(char32_t c);
