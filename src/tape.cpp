// tape - reads a TAP or TZX image into its data blocks with libspectrum (the only file that uses it).

#include "tape.h"

#include <libspectrum.h>

#include <cstdarg>
#include <memory>

// libspectrum reports its errors through a global hook; they become the detail
// of the load failure instead of going to standard error on their own.
static libspectrum_error keep_as_detail(libspectrum_error error, const char *format, va_list args) {
    vsnprintf(load_detail, sizeof load_detail, format, args);
    return error;
}

struct tape_deleter {
    void operator()(libspectrum_tape *tape) const { libspectrum_tape_free(tape); }
};

// The blocks that carry bytes the ROM could load; pauses, groups and texts carry none.
static bool carries_bytes(libspectrum_tape_block *block) {
    switch (libspectrum_tape_block_type(block)) {
    case LIBSPECTRUM_TAPE_BLOCK_ROM:
    case LIBSPECTRUM_TAPE_BLOCK_TURBO:
    case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA: return true;
    default: return false;
    }
}

bool read_tape_blocks(const byte *data, size_t size, tape_form form, std::vector<std::vector<byte>> &blocks) {
    static int ready = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
    if (!ready) {
        load_fail(LOAD_NO_MEMORY, "libspectrum could not start");
        return false;
    }
    std::unique_ptr<libspectrum_tape, tape_deleter> tape(libspectrum_tape_alloc());
    libspectrum_error_function_t before = libspectrum_error_function;
    libspectrum_error_function = keep_as_detail;
    load_detail[0] = 0;
    libspectrum_id_t type = form == TAPE_TZX ? LIBSPECTRUM_ID_TAPE_TZX : LIBSPECTRUM_ID_TAPE_TAP;
    libspectrum_error error = libspectrum_tape_read(tape.get(), data, size, type, nullptr);
    libspectrum_error_function = before;
    if (error != LIBSPECTRUM_ERROR_NONE) {
        if (!load_detail[0]) load_fail(LOAD_BAD_FORMAT, "libspectrum error %d", (int)error);
        return false;
    }
    blocks.clear();
    libspectrum_tape_iterator at;
    for (libspectrum_tape_block *block = libspectrum_tape_iterator_init(&at, tape.get()); block;
         block = libspectrum_tape_iterator_next(&at)) {
        if (!carries_bytes(block)) continue;
        const byte *bytes = libspectrum_tape_block_data(block);
        blocks.emplace_back(bytes, bytes + libspectrum_tape_block_data_length(block));
    }
    return true;
}
