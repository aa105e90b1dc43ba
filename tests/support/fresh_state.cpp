// fresh_state.cpp - korvel's global state put back to what a fresh run has before it loads a snapshot.

#include "fresh_state.h"

#include "korvel.h"

void reset_korvel_globals() {
    init_korvel();  // every module's globals, and the plain device on the standard streams
    grf_init();     // the screen writer started on it, as a run starts it on its device
}
