// condact_lists - each table's entries and each condact list decoded once, read again whenever a new adventure is loaded.

#include "lookup/condact_lists.h"

#include <cstring>

const decoded_condact *condact_list_at[65536];
table_slot<decoded_entry> decoded_table_slots[256];
unsigned decoded_tables_generation = 1;

namespace {

// 65,535 records hold every list of an image whose lists do not overlap
// (each takes at most one record per byte, its end marker's included).
decoded_condact condact_records[65535];
long pool_used;
// Set when a list found no room: later lists are not tried until the next
// adventure is loaded, so a full pool costs nothing per run.
bool pool_full;

// The most entries a table can have: every four bytes of the image, and the end.
constexpr long most_table_entries = 65536 / 4 + 1;
// Room for every table of an image whose tables do not overlap (an entry is
// four bytes); a table that finds no room left is read anew at each walk,
// into the room kept for its walk's level.
decoded_entry table_entries[most_table_entries];
long entries_used;
decoded_entry spare_entries[most_walks][most_table_entries];

// Reads the table's entries into `out`, which has room for `room` of them;
// how many it took, or 0 when they do not fit.
long read_table(const byte *table, decoded_entry *out, long room) {
    for (long n = 0; n < room; n++) {
        // An entry cut by the image's end ends the table like its end marker.
        const byte *b = run_bytes(table, n * 4, 4);
        if (b == nullptr || b[0] == 0) {
            out[n] = {nullptr, 0, 0, 0};
            return n + 1;
        }
        unsigned address = unsigned(b[2]) | unsigned(b[3]) << 8;
        out[n] = {decoded_list(address), uint16_t(address), b[0], b[1]};
    }
    return 0;
}

}  // namespace

const decoded_condact *decode_list(unsigned address) {
    if (pool_full) return nullptr;
    const byte *at = img_ptr(address);
    long start = pool_used;
    for (long next = start;; next++) {
        if (next == long(sizeof condact_records / sizeof condact_records[0])) {
            pool_full = true;
            return nullptr;
        }
        decoded_condact &d = condact_records[next];
        if (!read_condact(at, d)) {
            d = {nullptr, 0xFF, 0, 0, 0};
            pool_used = next + 1;
            break;
        }
    }
    condact_list_at[address] = condact_records + start;
    return condact_records + start;
}

const decoded_entry *decode_table(int np, const byte *table, int depth) {
    table_slot<decoded_entry> &slot = decoded_table_slots[np & 0xFF];
    if (slot.generation != decoded_tables_generation || slot.table != table) {
        long room = long(sizeof table_entries / sizeof table_entries[0]) - entries_used;
        long taken = read_table(table, table_entries + entries_used, room);
        slot = {table, decoded_tables_generation, taken ? table_entries + entries_used : nullptr};
        entries_used += taken;
        if (slot.made) return slot.made;
    }
    decoded_entry *spare = spare_entries[depth];
    read_table(table, spare, most_table_entries);
    return spare;
}

void decoded_lists_forget(void) {
    decoded_tables_generation++;
    entries_used = 0;
    // Only a run that loads a second adventure has anything to clear.
    if (pool_used > 0) memset(condact_list_at, 0, sizeof condact_list_at);
    pool_used = 0;
    pool_full = false;
}
