// condact_lists - each condact list decoded once, read again whenever a new adventure is loaded.

#include "condact_lists.h"

#include <cstring>

const decoded_condact *condact_list_at[65536];

namespace {

// 65,535 records hold every list of an image whose lists do not overlap
// (each takes at most one record per byte, its end marker's included).
decoded_condact condact_records[65535];

long pool_used;
// Set when a list found no room: later lists are not tried until the next
// adventure is loaded, so a full pool costs nothing per run.
bool pool_full;

}  // namespace

const decoded_condact *decode_list(unsigned address) {
    if (pool_full) return nullptr;
    const byte *at = img_ptr(address);
    const byte *const image_end = zxmem + sizeof zxmem;
    long start = pool_used;
    for (long next = start;; next++) {
        if (next == long(sizeof condact_records / sizeof condact_records[0])) {
            pool_full = true;
            return nullptr;
        }
        decoded_condact &d = condact_records[next];
        d = {nullptr, 0xFF, 0, 0};
        if (at >= image_end || *at > 107) {
            pool_used = next + 1;
            break;
        }
        int code = *at++;
        int params = condact[code].params;
        if (params > image_end - at) {
            pool_used = next + 1;
            break;
        }
        d = {condact[code].execute, byte(code), params >= 1 ? at[0] : byte(0), params >= 2 ? at[1] : byte(0)};
        at += params;
    }
    condact_list_at[address] = condact_records + start;
    return condact_records + start;
}

void decoded_lists_forget(void) {
    // Only a run that loads a second adventure has anything to clear.
    if (pool_used > 0) memset(condact_list_at, 0, sizeof condact_list_at);
    pool_used = 0;
    pool_full = false;
}
