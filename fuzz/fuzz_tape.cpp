// fuzz_tape.cpp - libFuzzer target: fuzzed tape images through korvel's tape reader, the choice of a database, and every walk of the one chosen.
//
// Input: a first byte, then the tape's bytes.
//   bit 0 of the first byte: the file is named game.tap (set) or game.tzx,
//         as the form is decided from the bytes and the name;
//   bits 1 and 2: the database asked for (0 the default, else its number).
// The tape is read as a file would be, into the image; a database that
// loads is then walked as the snapshot target walks one (exercise.cpp).

#include "exercise.h"

#include "front/device.h"
#include "korvel.h"
#include "files/tape.h"
#include "lookup/pages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const char *name = (data[0] & 1) ? "game.tap" : "game.tzx";
    const byte *tape = data + 1;
    size_t tape_size = size - 1;
    tape_form form = tape_form_of(tape, tape_size, name);
    if (form == TAPE_NONE) {
        tape_fault(tape, tape_size);
        return 0;
    }
    std::vector<std::vector<byte>> blocks;
    read_tape_blocks(tape, tape_size, form, blocks);
    exercise_fresh_start();
    wanted_database = (data[0] >> 1) & 3;
    load_failure why = read_tape(tape, tape_size, form);
    if (why != LOAD_OK || zxmem[0x9437] != 16) return 0;
    // A 128K database's pages see the 48K memory below them, as the loader makes them.
    pages_complete();
    load_zxmem();
    grf_init();
    exercise_database();
    grf_end();
    return 0;
}
