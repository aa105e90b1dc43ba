// transcript.h - --transcript FILE: a copy of the plain front end's text in a file, in either front end.
#pragma once

// Opens name for appending and sets the transcript between the screen logic
// and the chosen device (`dev`), which goes on as before. Call it after the
// device is chosen and before the screen opens. A file that cannot be opened
// is said on standard error and the game is played without a transcript.
void transcript_start(const char *name);

// Ends the transcript, if there is one: its file is flushed and closed. (For
// a process that plays many runs afresh: the tests and the fuzz targets.)
void transcript_stop(void);
