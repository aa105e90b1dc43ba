// table_index.h - each process table's entries listed by verb, read once, so
// that a walk for a sentence passes over the other verbs' entries at once.
//
// A walk for a typed sentence runs only the entries whose verb is the
// sentence's or a wildcard (1 or 255); in a response table of a hundred
// entries, reading the others was most of the walk. The image does not change
// during play, so a table's verbs are read once (on its first such walk) and
// kept until a new adventure is loaded. The lists only say which entries a
// verb may run: the walk still reads and tests every entry it runs.
#pragma once

#include "korvel.h"

#include <cstdint>

struct table_index {
    const uint16_t *entries;  // the lists, in the pool
    // Verb v's list: entries[first[v]] to entries[last[v] - 1], and then, at
    // entries[last[v]], the entry that ends the table; a verb with no entries
    // of its own shares the wildcards' list (kept as verb 1).
    uint16_t first[256];
    uint16_t last[256];
};

// What is known of a table number: the table that was read for it, in which
// generation (a slot of an older one is read again), and what was made of it
// (nullptr when nothing could be).
template <class T>
struct table_slot {
    const byte *table;
    unsigned generation;
    const T *made;
};
// Each table number's index.
extern table_slot<table_index> table_index_slots[256];
extern unsigned table_index_generation;
const table_index *table_index_read(int np, const byte *table, long whole);

// The index of table np, at `table` (made from the entries that lie whole in
// the image); nullptr for a short table, read as fast entry by entry, and for
// one that does not fit in the space kept for indexes.
inline const table_index *table_index_of(int np, const byte *table) {
    const table_slot<table_index> &slot = table_index_slots[np & 0xFF];
    if (slot.generation == table_index_generation && slot.table == table) return slot.made;
    return table_index_read(np, table, run_bytes_in_image(table, 0) / 4);
}

// The entries that a verb may run, in table order, from `next` up to `last`,
// where the entry that ends the table follows them.
struct verb_entries {
    const uint16_t *next, *last;
};
// 1 and 255 in an entry answer to any verb.
inline int table_index_is_wildcard(int verb) { return verb == 1 || verb == 255; }

// The entries of `list` from entry `from` on, found by a binary search.
verb_entries entries_from(verb_entries list, long from);
// The entries for `verb` from entry `from` on. Inline for a walk's start,
// which takes the list's first entry without a search.
inline verb_entries entries_for_verb(const table_index *index, int verb, long from) {
    // A wildcard has no entries of its own: its list is the wildcards' own.
    int v = verb & 0xFF;
    verb_entries found = {index->entries + index->first[v], index->entries + index->last[v]};
    if (*found.next >= from) return found;
    return entries_from(found, from);
}
// The first of them from entry `from` on (the walk moves forward, so this
// seldom steps more than once), or the table's end; `from` is never past the
// table's end, which a walk never goes beyond.
inline long next_entry(verb_entries &v, long from) {
    while (*v.next < from) v.next++;
    return *v.next;
}

// The image was loaded anew: every table is read again when next walked.
void table_index_forget(void);
