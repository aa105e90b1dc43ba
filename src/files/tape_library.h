// tape_library.h - the libspectrum calls of the tape reader, reached through one table.
//
// libspectrum brings glib and a dozen more libraries; linked to korvel, loading
// and relocating them was most of every start-up, although most games come as
// snapshots. So korvel loads it when the first tape is read
// (tape_library_dl.cpp); the web page links it in and fills the table at once
// (web/tape_library_static.cpp).
#pragma once

#include <libspectrum.h>

struct tape_library {
    decltype(&libspectrum_init) init;
    decltype(&libspectrum_tape_alloc) tape_alloc;
    decltype(&libspectrum_tape_free) tape_free;
    decltype(&libspectrum_tape_read) tape_read;
    decltype(&libspectrum_tape_iterator_init) iterator_init;
    decltype(&libspectrum_tape_iterator_next) iterator_next;
    decltype(&libspectrum_tape_block_type) block_type;
    decltype(&libspectrum_tape_block_data) block_data;
    decltype(&libspectrum_tape_block_data_length) block_data_length;
    libspectrum_error_function_t *error_function;  // libspectrum's own error hook
};

// The table, or nullptr (with load_detail saying why) when libspectrum cannot be loaded.
const tape_library *tape_library_open(void);
