// table_index - each process table's entries listed by verb, read again whenever a new adventure is loaded.

#include "lookup/table_index.h"

namespace {

// Room for the lists of several large tables (positions in it fit 16 bits); a
// table whose lists find no room left is walked entry by entry until the next
// adventure is loaded.
constexpr long pool_size = 65535;
// A shorter table is read faster entry by entry than through lists.
constexpr long fewest_indexed = 16;

uint16_t pool[pool_size];
long pool_used;
table_index indexes[256];

// How long the lists are: each verb's own entries and every wildcard entry,
// and the table's end after each list.
long count_lists(const byte *table, long end, long own[256]) {
    long wildcards = 0;
    for (int v = 0; v < 256; v++) own[v] = 0;
    for (long e = 0; e < end; e++) {
        int verb = table[e * 4];
        if (table_index_is_wildcard(verb)) wildcards++;
        else own[verb]++;
    }
    long total = wildcards + 1;
    for (int v = 0; v < 256; v++)
        if (own[v] != 0) total += own[v] + wildcards + 1;
    return total;
}

// The index, or nullptr when the table is not indexed.
const table_index *build(table_index &index, const byte *table, long whole) {
    long end = 0;
    while (end < whole && table[end * 4] != 0) end++;
    if (end < fewest_indexed) return nullptr;
    long own[256];
    long total = count_lists(table, end, own);
    if (pool_used + total > pool_size) return nullptr;

    uint16_t *entries = pool + pool_used;
    pool_used += total;
    // Each list in table order: the verb's own entries merged with the wildcards.
    long at = 0;
    for (int v = 0; v < 256; v++) {
        if (v != 1 && own[v] == 0) continue;
        index.first[v] = uint16_t(at);
        for (long e = 0; e < end; e++) {
            int verb = table[e * 4];
            if (table_index_is_wildcard(verb) || verb == v) entries[at++] = uint16_t(e);
        }
        index.last[v] = uint16_t(at);
        entries[at++] = uint16_t(end);
    }
    for (int v = 0; v < 256; v++) {
        if (v == 1 || own[v] != 0) continue;
        index.first[v] = index.first[1];
        index.last[v] = index.last[1];
    }
    index.entries = entries;
    return &index;
}

}  // namespace

table_slot<table_index> table_index_slots[256];
unsigned table_index_generation = 1;

const table_index *table_index_read(int np, const byte *table, long whole) {
    table_slot<table_index> &slot = table_index_slots[np & 0xFF];
    slot = {table, table_index_generation, build(indexes[np & 0xFF], table, whole)};
    return slot.made;
}

verb_entries entries_from(verb_entries list, long from) {
    const uint16_t *low = list.next, *high = list.last;
    while (low < high) {
        const uint16_t *mid = low + (high - low) / 2;
        if (*mid < from) low = mid + 1;
        else high = mid;
    }
    list.next = low;
    return list;
}

void table_index_forget(void) {
    table_index_generation++;
    pool_used = 0;
}
