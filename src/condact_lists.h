// condact_lists.h - each condact list read once, on its first run, into records
// that hold the handler and both parameters.
//
// A walk runs the same few lists every turn; reading them byte by byte meant
// checking each code, its parameter count and the image's end every time. The
// image does not change during play, so a list is read once, the way the walk
// reads it, and kept until a new adventure is loaded. The records end where
// the walk of the bytes would end the entry: at 0xFF, at a code above 107, or
// where the image ends before a condact's last parameter byte.
#pragma once

#include "korvel.h"

#include <cstdint>

struct decoded_condact {
    void (*execute)(void);  // nullptr: the list ends here
    byte code, p1, p2;      // p1 and p2 are 0 when the condact has fewer parameters
};

// Where each list address's records start (nullptr: not read yet).
extern const decoded_condact *condact_list_at[65536];
const decoded_condact *decode_list(unsigned address);

// The records of the list at `address`, or nullptr when the pool has no room
// left for it (the walk then reads the bytes).
inline const decoded_condact *decoded_list(unsigned address) {
    const decoded_condact *list = condact_list_at[address & 0xFFFF];
    return list != nullptr ? list : decode_list(address & 0xFFFF);
}

// The image was loaded anew: every list is read again when next run.
void decoded_lists_forget(void);
