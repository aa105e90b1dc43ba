// fresh_state.cpp - korvel's global state put back to what a fresh run has before it loads a snapshot.

#include "fresh_state.h"

#include "player/backslash_commands.h"
#include "front/device.h"
#include "korvel.h"
#include "player/layout.h"
#include "files/tape.h"
#include "front/plain/transcript.h"

#include <cstdlib>
#include <cstring>

namespace {

void reset_image_and_database() {
    memset(zxmem, 0, sizeof zxmem);
    n_obj = n_loc = n_mess = n_sysmess = n_pro = n_charsets = 0;
    for (int i = 0; i < 256; i++) {
        objname[i] = locdesc[i] = mess[i] = sysmess[i] = locexits[i] = pro[i] = nullptr;
        abbindex[i] = nullptr;
    }
    pro_base = voc = abbtable = charsets = nullptr;
    memset(objinitpos, 0, sizeof objinitpos);
    memset(objwords, 0, sizeof objwords);
    memset(objweight, 0, sizeof objweight);
}

void reset_game() {
    memset(objpos, 0, sizeof objpos);
    memset(flag, 0, sizeof flag);
    memset(saved_flag, 0, sizeof saved_flag);
    memset(saved_objpos, 0, sizeof saved_objpos);
    saved = 0;
}

void reset_parser() {
    memset(input_buffer, 0, sizeof input_buffer);
    memset(word_buffer, 0, sizeof word_buffer);
    words_in_buffer = 0;
    memset(flag_quoted, 0, sizeof flag_quoted);
    has_quoted = 0;
    current_noun = last_noun = no_input = last_verb = 0;
    backslash_reset();
}

void reset_engine_and_debugger() {
    continue_response = continue_process = continue_game = 0;
    must_desc = notdone = must_match = 0;
    is_doall = doall_loc = current_proc = 0;
    looping = 0;
    p1 = p2 = 0;
    debug = 0;
    f = 34;
    autodebug = 0;
}

void reset_ring() {
    memset(rb, 0, sizeof rb);
    rb_reset();
    nocaps = 0;
    showingdebug = 0;
}

void reset_screen_writer() {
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
    dev = &plain_device;
    plain_device_streams(nullptr, nullptr);
    // The writer's colour-pair count and half-read controls are its own;
    // grf_init starts them anew (and cx, cy). The plain device writes nothing
    // for it: no line holds text yet.
    grf_init();
}

// What the command line's options set.
void reset_options() {
    transcript_stop();
    dev_settings = device_settings{};
    wanted_database = 0;
    forced_layout = LAYOUT_PROBE;
}

}  // namespace

void reset_korvel_globals() {
    reset_options();
    reset_image_and_database();
    reset_game();
    reset_parser();
    reset_engine_and_debugger();
    reset_ring();
    reset_screen_writer();
    srand(1);  // the sequence a program has before any srand
}
