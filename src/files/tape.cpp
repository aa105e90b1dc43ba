// tape - reads a TAP or TZX image into its data blocks with libspectrum (the only file that uses it, through tape_library).

#include "files/tape.h"

#include "files/tape_library.h"

#include <cstdarg>
#include <cstring>
#include <memory>

// libspectrum reports its errors through a global hook; they become the detail
// of the load failure instead of going to standard error on their own.
static libspectrum_error keep_as_detail(libspectrum_error error, const char *format, va_list args) {
    vsnprintf(load_detail, sizeof load_detail, format, args);
    return error;
}

struct tape_deleter {
    const tape_library *spectrum;
    void operator()(libspectrum_tape *tape) const { spectrum->tape_free(tape); }
};

// The blocks that carry bytes the ROM could load; pauses, groups and texts carry none.
static bool carries_bytes(const tape_library *spectrum, libspectrum_tape_block *block) {
    switch (spectrum->block_type(block)) {
    case LIBSPECTRUM_TAPE_BLOCK_ROM:
    case LIBSPECTRUM_TAPE_BLOCK_TURBO:
    case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA: return true;
    default: return false;
    }
}

// libspectrum would first decompress a bzip2, gzip or zip file, and a damaged
// bzip2 one ("BZh" alone) makes it spin for ever. A tape is read as it stands.
static bool compressed(const byte *data, size_t size) {
    return (size >= 3 && memcmp(data, "BZh", 3) == 0) || (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) ||
           (size >= 4 && memcmp(data, "PK\x03\x04", 4) == 0);
}

static load_failure blocks_failure = LOAD_BAD_FORMAT;

load_failure tape_blocks_failure(void) { return blocks_failure; }

bool read_tape_blocks(const byte *data, size_t size, tape_form form, std::vector<std::vector<byte>> &blocks) {
    blocks_failure = LOAD_BAD_FORMAT;
    if (compressed(data, size)) {
        load_fail(LOAD_BAD_FORMAT, "a compressed file (bzip2, gzip or zip)");
        blocks_failure = tape_fail("es un fichero comprimido (bzip2, gzip o zip)");
        return false;
    }
    const tape_library *spectrum = tape_library_open();
    if (!spectrum) return false;
    static int ready = spectrum->init() == LIBSPECTRUM_ERROR_NONE;
    if (!ready) {
        load_fail(LOAD_NO_MEMORY, "libspectrum could not start");
        return false;
    }
    std::unique_ptr<libspectrum_tape, tape_deleter> tape(spectrum->tape_alloc(), tape_deleter{spectrum});
    libspectrum_error_function_t before = *spectrum->error_function;
    *spectrum->error_function = keep_as_detail;
    load_detail[0] = 0;
    libspectrum_id_t type = form == TAPE_TZX ? LIBSPECTRUM_ID_TAPE_TZX : LIBSPECTRUM_ID_TAPE_TAP;
    libspectrum_error error = spectrum->tape_read(tape.get(), data, size, type, nullptr);
    *spectrum->error_function = before;
    if (error != LIBSPECTRUM_ERROR_NONE) {
        if (!load_detail[0]) load_fail(LOAD_BAD_FORMAT, "libspectrum error %d", (int)error);
        blocks_failure = form == TAPE_TAP ? tape_fail("no es una cinta TAP hasta su último byte")
                                          : tape_fail("sus bloques no se pueden leer");
        return false;
    }
    blocks.clear();
    libspectrum_tape_iterator at;
    for (libspectrum_tape_block *block = spectrum->iterator_init(&at, tape.get()); block;
         block = spectrum->iterator_next(&at)) {
        if (!carries_bytes(spectrum, block)) continue;
        const byte *bytes = spectrum->block_data(block);
        blocks.emplace_back(bytes, bytes + spectrum->block_data_length(block));
    }
    return true;
}
