// table_index.h - each process table's entries listed by verb, and by verb
// and noun, read once, so that a walk for a sentence passes over the entries
// of other words at once.
//
// A walk for a typed sentence runs only the entries whose verb and noun are
// the sentence's or a wildcard (1 or 255); in a response table of a hundred
// entries, reading the others was most of the walk, and in one of a thousand
// the entries of the sentence's own verb are too many to read one by one. The
// image does not change during play, so a table's words are read once (on
// its first such walk) and kept until a new adventure is loaded. The lists
// only say which entries a sentence may run: the walk still reads and tests
// every entry it runs.
#pragma once

#include "korvel.h"

#include <cstdint>

// The entries of one verb and noun: entries[first] to entries[last - 1], and
// then the entry that ends the table.
struct noun_list {
    uint16_t first, last;
    uint8_t noun;
};

struct table_index {
    const uint16_t *entries;  // the lists, in the pool
    // Verb v's list: entries[first[v]] to entries[last[v] - 1], and then, at
    // entries[last[v]], the entry that ends the table; a verb with no entries
    // of its own shares the wildcards' list (kept as verb 1).
    uint16_t first[256];
    uint16_t last[256];
    // A long list of verb v is also split by noun: nouns[noun_first[v]] to
    // nouns[noun_first[v + 1] - 1], by noun, hold the entries of each noun
    // that an entry of v names with it, and any_noun[v] the entries for every
    // other noun. A noun that an entry with a wildcard verb names is left out
    // (and so not_split): such a sentence takes the verb's whole list.
    const noun_list *nouns;
    uint16_t noun_first[257];
    noun_list any_noun[256];
    uint64_t not_split[4];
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
// The list of `noun` among verb v's nouns, or v's list for any other noun.
const noun_list &noun_list_of(const table_index *index, int v, int noun);

// The entries for a sentence of `verb` and `noun` from entry `from` on.
// Inline for a walk's start, which takes the list's first entry without a
// search.
inline verb_entries entries_for_sentence(const table_index *index, int verb, int noun, long from) {
    // A wildcard has no entries of its own: its list is the wildcards' own.
    int v = verb & 0xFF, n = noun & 0xFF;
    verb_entries found;
    if (index->noun_first[v] == index->noun_first[v + 1] || (index->not_split[n >> 6] >> (n & 63) & 1)) {
        found = {index->entries + index->first[v], index->entries + index->last[v]};
    } else {
        const noun_list &list = noun_list_of(index, v, n);
        found = {index->entries + list.first, index->entries + list.last};
    }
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
