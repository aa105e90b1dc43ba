// tape_library_static - the web page links libspectrum in: its calls are known at once.

#include "files/tape_library.h"

const tape_library *tape_library_open(void) {
    static const tape_library table = {
        libspectrum_init,
        libspectrum_tape_alloc,
        libspectrum_tape_free,
        libspectrum_tape_read,
        libspectrum_tape_iterator_init,
        libspectrum_tape_iterator_next,
        libspectrum_tape_block_type,
        libspectrum_tape_block_data,
        libspectrum_tape_block_data_length,
        &libspectrum_error_function,
    };
    return &table;
}
