// tape_none - the web build's tape reader while libspectrum is not built for it: a tape is refused with its reason.

#include "tape.h"

bool read_tape_blocks(const byte *, size_t, tape_form, std::vector<std::vector<byte>> &) {
    load_fail(LOAD_BAD_FORMAT, "this build of korvel reads no tapes");
    return false;
}
