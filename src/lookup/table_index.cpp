// table_index - each process table's entries listed by verb and by verb and noun, read again whenever a new adventure is loaded.

#include "lookup/table_index.h"

namespace {

// Room for the lists of several large tables (positions in it fit 16 bits); a
// table whose lists find no room left is walked entry by entry until the next
// adventure is loaded.
constexpr long pool_size = 65535;
// A shorter table is read faster entry by entry than through lists.
constexpr long fewest_indexed = 16;

// A verb's list as long as this is split by noun as well.
constexpr long fewest_split = 16;
// Room for the nouns of the split lists (positions fit 16 bits).
constexpr long noun_pool_size = 16384;

uint16_t pool[pool_size];
long pool_used;
noun_list noun_pool[noun_pool_size];
long noun_pool_used;
table_index indexes[256];

bool entry_answers(const byte *entry, int verb, int noun) {
    int v = entry[0], n = entry[1];
    return (v == verb || table_index_is_wildcard(v)) && (n == noun || table_index_is_wildcard(n));
}

// Adds to the pool, in table order, the entries that a sentence of verb and
// noun may run (any noun that no entry names when noun is -1), then the end.
// False when they find no room.
bool add_list(const byte *table, long end, int verb, int noun, uint16_t &first, uint16_t &last) {
    long at = pool_used;
    for (long e = 0; e < end; e++) {
        const byte *entry = table + e * 4;
        if (noun < 0 ? (entry[0] == verb || table_index_is_wildcard(entry[0])) && table_index_is_wildcard(entry[1])
                     : entry_answers(entry, verb, noun)) {
            if (at >= pool_size - 1) return false;
            pool[at++] = uint16_t(e);
        }
    }
    first = uint16_t(pool_used);
    last = uint16_t(at);
    pool[at++] = uint16_t(end);
    pool_used = at;
    return true;
}

// Splits the long lists of each verb by the nouns that its entries name;
// a verb whose lists find no room keeps its whole list.
void split_by_noun(table_index &index, const byte *table, long end) {
    for (int w = 0; w < 4; w++) index.not_split[w] = 0;
    for (long e = 0; e < end; e++) {
        int v = table[e * 4], n = table[e * 4 + 1];
        if (table_index_is_wildcard(v) && !table_index_is_wildcard(n)) index.not_split[n >> 6] |= uint64_t(1) << (n & 63);
    }
    long base = noun_pool_used;
    index.nouns = noun_pool + base;
    for (int v = 0; v < 256; v++) {
        index.noun_first[v] = uint16_t(noun_pool_used - base);
        if (v == 1 || v == 255 || index.last[v] - index.first[v] < fewest_split || index.first[v] == index.first[1]) continue;
        bool named[256] = {};
        for (long e = 0; e < end; e++)
            if (table[e * 4] == v) named[table[e * 4 + 1]] = true;
        long pool_mark = pool_used, nouns_mark = noun_pool_used;
        bool room = add_list(table, end, v, -1, index.any_noun[v].first, index.any_noun[v].last);
        for (int n = 0; room && n < 256; n++) {
            if (!named[n] || table_index_is_wildcard(n) || (index.not_split[n >> 6] >> (n & 63) & 1)) continue;
            if (noun_pool_used >= noun_pool_size) room = false;
            else {
                noun_list &list = noun_pool[noun_pool_used++];
                list.noun = byte(n);
                room = add_list(table, end, v, n, list.first, list.last);
            }
        }
        if (!room) {
            pool_used = pool_mark;
            noun_pool_used = nouns_mark;
        }
    }
    index.noun_first[256] = uint16_t(noun_pool_used - base);
}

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
    // The split lists' positions count from the same start as the verbs'.
    index.entries = pool;
    for (int v = 0; v < 256; v++) {
        index.first[v] = uint16_t(index.first[v] + (entries - pool));
        index.last[v] = uint16_t(index.last[v] + (entries - pool));
    }
    split_by_noun(index, table, end);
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

const noun_list &noun_list_of(const table_index *index, int v, int noun) {
    const noun_list *low = index->nouns + index->noun_first[v], *high = index->nouns + index->noun_first[v + 1];
    while (low < high) {
        const noun_list *mid = low + (high - low) / 2;
        if (mid->noun < noun) low = mid + 1;
        else high = mid;
    }
    return low != index->nouns + index->noun_first[v + 1] && low->noun == noun ? *low : index->any_noun[v];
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
    noun_pool_used = 0;
}
