// backslash_commands.h - korvel's own commands: typed lines that start with "\", never seen by the game.
#pragma once

// The line just accepted at the game's prompt. A line that starts with "\"
// is korvel's own command: it is carried out here and 1 comes back, so the
// parser reads another line (after \undo, `must_desc` is set instead: the
// location is described again before the next line). Any other line belongs
// to the game: the state it may change is kept for \undo, and 0 comes back.
int backslash_command(const char *line);

// Forgets every line that \undo could take back (a fresh run, a test).
void backslash_reset(void);
