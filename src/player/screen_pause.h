// screen_pause.h - the pause when the screen fills: text never scrolls away before the player has seen it.
//
// The screen writer tells it what happens to the rows (text written, a
// scroll, a clear) and when the player has pressed a key; when the writer's
// cursor comes to the start of the bottom row while the top row of the
// scrolling area holds text not seen yet, it shows system message 32 there
// and waits for a key. Front ends without the pause service never pause.
#pragma once

#include "front/device.h"

// pause_note_text's own work, for a front end that pauses.
void pause_mark_row(int row);
// The writer put text on row. Inline: a front end without the pause keeps
// no marks, and the writer tells this after every run of text.
inline void pause_note_text(int row) {
    if (dev->pause) pause_mark_row(row);
}
// top_row went away, the rows below moved up, on a screen of screen_rows rows
void pause_note_scroll(int top_row, int screen_rows);
void pause_note_clear(void);         // the screen was cleared
void pause_note_key(void);           // a key or a line: all that is shown counts as seen
// The writer's cursor came to the start of the bottom row; top_row is the
// top row of the scrolling area.
void pause_at_bottom(int top_row);
