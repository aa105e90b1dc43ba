// tape.h - tape images (.tap and .tzx) as a source of PAWS databases, and the choice among them.
//
// A tape is walked block by block as LOAD "" CODE would: every CODE header and
// the data block after it put their bytes into one image. Each time the blocks
// placed since the last database have covered the database's header and its
// pointer table and the signature is there, that image is one more database.
#pragma once

#include "korvel.h"

#include <string>
#include <vector>

enum tape_form { TAPE_NONE, TAPE_TAP, TAPE_TZX };

// TZX by its signature; TAP when the name ends in .tap (any case) and the bytes
// read as a TAP to the last one. Anything else is for the snapshot rules.
tape_form tape_form_of(const byte *data, size_t size, const char *name);

// Puts the chosen database of the tape (wanted_database, or the default) into
// zxmem and fills found_databases; the detail says what went wrong.
load_failure read_tape(const byte *data, size_t size, tape_form form);

// Why these bytes, named as a TAP, are not one: LOAD_BAD_TAPE with the
// tape's reason and the detail set.
load_failure tape_fault(const byte *data, size_t size);

// The tape's blocks that carry data, in order, each as the ROM reads it (flag,
// payload, checksum); false, with the detail set, when the bytes are no such tape.
bool read_tape_blocks(const byte *data, size_t size, tape_form form, std::vector<std::vector<byte>> &blocks);
// Why the last read_tape_blocks returned false: LOAD_BAD_TAPE for the tape's
// own damage (its message set), LOAD_BAD_FORMAT when libspectrum cannot be used.
load_failure tape_blocks_failure(void);

// Whether `name` ends in `extension`, in any case.
bool name_ends_with(const std::string &name, const char *extension);

// Which database to play: 0 for the default, N (from 1) for number N.
extern int wanted_database;
// Back to the start: the default database wanted, no tape's databases found.
void init_tape_databases(void);

struct found_database {
    std::vector<std::string> blocks;  // the names of the blocks that made it
    int locations, objects, messages;
    bool after_program;  // found after the tape's first BASIC program
    bool is_default;     // the one played without --database
    unsigned pages_used;     // of a 128K database, bit p for page p; 0 for a 48K one
    unsigned pages_present;  // the pages the tape holds for it (page 0 always)
};
// The databases of the last tape loaded (none after a snapshot).
extern std::vector<found_database> found_databases;

// Writes one line per database of the file (a snapshot has one) on standard
// output. The result is the exit status: 0, or 1 when the file does not load.
int list_databases(const char *name);
