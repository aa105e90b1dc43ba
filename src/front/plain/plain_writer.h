// plain_writer.h - what the plain front end writes for the screen writer's calls, into any stream.
//
// The plain device writes it to standard output; a transcript writes the same
// text to its file. Colours, cursor moves and the line editor's drawing are
// not written: each cell as the character the curses front end shows for it,
// "\n" where the writer's cursor starts a new row, a line of dashes for a rule,
// and each accepted line after its prompt.
//
// The text is gathered in the writer's own buffer and handed to the stream
// in one piece when the buffer fills and at plain_writer_flush: the owner
// decides when text must go out (before a read that could wait, say).
#pragma once

#include <cstdint>
#include <cstdio>

// The bytes of one screen byte's character in the stream's character set.
struct cell_text {
    char bytes[8];
    int length;
};

struct plain_writer {
    FILE *stream;
    int line_has_text;  // the last line written is not yet ended by "\n"
    int editing;        // between edit_begin and edit_end: the editor's drawing is not shown
    // Set by the plain device at a terminal (a fresh writer has both off):
    int in_locale;      // text in the locale's character set, not UTF-8
    int typed_shown;    // the terminal has shown each typed line and its newline
    int newline_shown;  // the newline after the debugger's line is the terminal's
    long row_start;     // plain_written() where the current row began
    // With typed_shown: the current row's text when the editor began (its
    // prompt), to be shown again after an ignored empty line.
    int prompt_length;
    char prompt[160];
    long handed;        // bytes handed to the stream so far
    int failed;         // the errno of a hand-over to the stream that failed, or 0
    const cell_text *texts;  // the text of every screen byte for in_locale
    unsigned texts_generation;  // the UDG characters (display_chars_generation) they hold
    int held;           // bytes of `text` not yet handed to the stream
    char text[8192];
};

// Bytes written so far (a write adds only to `held`).
inline long plain_written(const plain_writer &w) { return w.handed + w.held; }

// A fresh writer on stream (nothing written yet, not editing).
void plain_writer_reset(plain_writer &w, FILE *stream);
// Text from now on in the locale's character set (once the locale is set
// up) or, with in_locale 0, in UTF-8.
void plain_writer_use_locale(plain_writer &w, int in_locale);
// Hands the text held so far to the stream (stdio's fwrite; the stream is
// not flushed). Returns 0, or the errno when the stream failed (also kept
// in w.failed).
int plain_writer_flush(plain_writer &w);

void plain_write_cell(plain_writer &w, uint8_t code);
void plain_write_cells(plain_writer &w, const uint8_t *codes, int count);
void plain_write_new_row(plain_writer &w);
void plain_write_clear(plain_writer &w);
void plain_write_rule(plain_writer &w);
void plain_write_edit_begin(plain_writer &w);
// Input ended while the editor waited: what is still to come before the game
// ends is shown.
void plain_write_input_gone(plain_writer &w);
// The editor ignored an empty line: at a terminal, whose echo of it moved to
// a new row, the prompt row is written again (elsewhere nothing).
void plain_write_prompt_again(plain_writer &w);
// The line editor accepted a line (as the screen writer's display bytes): it
// is written after its prompt and ended by "\n", unless typed_shown.
void plain_write_edit_end(plain_writer &w, const uint8_t *line, int length);
// The step debugger's command line as typed: readable UTF-8, control
// characters left out, as the terminal's echo shows it (unless typed_shown).
void plain_write_typed(plain_writer &w, const char *bytes, int length);
