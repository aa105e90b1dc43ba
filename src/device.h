// device.h - the seam between korvel's screen logic and a terminal.
//
// The screen writer, the line editor, the popup menu and the step debugger
// (p_curses, p_proc) reach the terminal only through `dev`. Two front ends
// implement it: curses (device_curses.cpp) and a plain UTF-8 stream for pipes,
// scripts and screen readers (device_plain.cpp). One is chosen at start-up.
#pragma once

#include <cstdint>

// Key codes are the curses ones (KEY_LEFT and the rest, from <curses.h>),
// plain character codes below 256, and these two:
enum {
    KEY_INPUT_GONE = -1,       // standard input ended or the terminal is gone
    KEY_TYPED_LETTER = 0x10000 // OR a Latin-1 code 160..255 typed as a letter
};

struct korvel_device {
    const char *name;
    void (*open)(void);
    void (*close)(void);
    int (*columns)(void);
    int (*rows)(void);
    // One cell: the byte the screen writer shows (a Latin-1 code or one of the
    // Spectrum's own codes, see display_char) at row, column in colour pair.
    void (*put)(int row, int column, uint8_t code, int pair);
    // The writer's cursor went to the start of a new row (a newline or the
    // wrap at the right edge).
    void (*new_row)(void);
    void (*define_pair)(int pair, int ink, int paper);  // curses colour numbers
    void (*clear)(void);
    void (*scroll)(int top_row);   // remove top_row, move the rows below it up
    void (*rule)(int row, int pair);
    void (*place_cursor)(int row, int column);
    void (*refresh)(void);
    int (*key)(void);
    // The debugger's echoing line input: at most size - 1 characters, the rest
    // of a longer line dropped. Returns 0 when input is gone.
    int (*read_line)(char *buffer, int size);
    // The line editor brackets its drawing with these; a stream front end
    // shows none of it and writes only the accepted line.
    void (*edit_begin)(void);
    void (*edit_end)(const char *accepted_line);
    // A framed window for the popup menu; window_open returns 0 when the
    // front end has no such windows (then no menu is shown).
    int (*window_open)(int rows, int columns, int top, int left);
    void (*window_text)(int row, int column, const char *latin1_text, int pair);
    void (*window_frame)(int pair);
    int (*window_key)(void);
    void (*window_close)(int first_row, int row_count);
};

extern const korvel_device *dev;
extern const korvel_device curses_device;
extern const korvel_device plain_device;

// The character a front end shows for a byte of the screen writer: Latin-1
// letters from 160 up, quadrant blocks for the Spectrum's graphics 128 to 143,
// the copyright sign for 127 and a middle dot for codes without a glyph.
char32_t display_char(uint8_t code);
// Appends the UTF-8 form of c to out (at least 4 bytes); returns the length.
int utf8_encode(char32_t c, char *out);
