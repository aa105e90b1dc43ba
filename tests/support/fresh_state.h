// fresh_state.h - korvel's globals as a fresh run has them, for the tests and the fuzz targets.
#pragma once

// The image and the database tables (empty), the flags, objects and word
// buffer, the ring, the screen writer, the translation table, the line
// editor's history, the parser's memory of earlier sentences, the engine's
// control variables, the debugger, the RAMSAVE copy, the random numbers and
// the plain device on the standard streams.
void reset_korvel_globals();
