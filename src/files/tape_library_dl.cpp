// tape_library_dl - loads libspectrum when the first tape is read and finds its calls by name.

#include "files/tape_library.h"

#include "korvel.h"

#include <dlfcn.h>

namespace {

// T is deduced from the table's field, so the untyped address from dlsym is cast to whatever
// pointer type that field declares; a null address counts as a missing call.
template <class T> bool find(void *library, const char *name, T &call) {
    call = reinterpret_cast<T>(dlsym(library, name));
    return call != nullptr;
}

// The chain stops at the first name not found and leaves the later fields unfilled, so the table
// may be used only after a true result.
bool find_all(void *library, tape_library &t) {
    return find(library, "libspectrum_init", t.init) && find(library, "libspectrum_tape_alloc", t.tape_alloc) &&
           find(library, "libspectrum_tape_free", t.tape_free) &&
           find(library, "libspectrum_tape_read", t.tape_read) &&
           find(library, "libspectrum_tape_iterator_init", t.iterator_init) &&
           find(library, "libspectrum_tape_iterator_next", t.iterator_next) &&
           find(library, "libspectrum_tape_block_type", t.block_type) &&
           find(library, "libspectrum_tape_block_data", t.block_data) &&
           find(library, "libspectrum_tape_block_data_length", t.block_data_length) &&
           find(library, "libspectrum_error_function", t.error_function);
}

}  // namespace

const tape_library *tape_library_open(void) {
    static tape_library table;
    static int loaded;  // 0 not tried yet, 1 loaded, -1 failed
    if (loaded == 0) {
        // The name Debian's libspectrum8 installs, then the development link.
        void *library = dlopen("libspectrum.so.8", RTLD_NOW | RTLD_LOCAL);
        if (!library) library = dlopen("libspectrum.so", RTLD_NOW | RTLD_LOCAL);
        // The library stays open after success, because the table's pointers lead into its code.
        loaded = library && find_all(library, table) ? 1 : -1;
    }
    // A failure is remembered too: later calls skip dlopen but come through load_fail again.
    if (loaded < 0) {
        load_fail(LOAD_NO_MEMORY, "libspectrum no se pudo cargar");
        return nullptr;
    }
    return &table;
}
