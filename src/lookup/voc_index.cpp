// voc_index - the vocabulary hashed by letters and by number, read again whenever `voc` or the image changes.

#include "lookup/voc_index.h"

#include <cstring>

namespace {

constexpr long entry_size = 7;
constexpr long most_entries = 65536 / entry_size + 1;

// Open addressing, at least twice as many slots as words, so that a lookup
// ends at the first empty slot after a step or two.
struct word_slot {
    uint64_t key;  // 0: empty
    voc_word word;
};
constexpr long most_slots = 32768;  // a power of two, at least twice most_entries
static_assert(most_slots >= 2 * most_entries, "room for every word");

struct word_table {
    word_slot slots[most_slots];
    unsigned long mask;  // the slots in use, less one
};

word_table by_letters, by_number;
// The vocabulary the tables were read from; a byte of its own when none was
// read yet (voc, in the image or null, is never that byte).
const byte not_read_yet = 0;
const byte *indexed_voc = &not_read_yet;

// The five letters as one number (only ever compared for equality); 0 only
// when all five are 0, which no word is: a first 0 ends the vocabulary.
uint64_t letters_key(const byte *letters) {
    // Four bytes and one, in registers (a 5-byte copy goes through memory).
    uint32_t first_four;
    memcpy(&first_four, letters, 4);
    return first_four | uint64_t(letters[4]) << 32;
}

// Never 0.
uint64_t number_key(int number, int type) {
    return uint64_t(1) << 16 | uint64_t(number & 0xFF) << 8 | uint64_t(type & 0xFF);
}

// The slot that holds `key`, or the empty one where it would go.
word_slot &slot_for(word_table &table, uint64_t key) {
    unsigned long i = (unsigned long)((key * 0x9E3779B97F4A7C15ull) >> 40) & table.mask;
    while (table.slots[i].key != 0 && table.slots[i].key != key) i = (i + 1) & table.mask;
    return table.slots[i];
}

// Emptied and sized for n words.
void make_room(word_table &table, long n) {
    long slots = 2;
    while (slots < 2 * n) slots *= 2;
    table.mask = (unsigned long)slots - 1;
    memset(table.slots, 0, size_t(slots) * sizeof table.slots[0]);
}

// The first word with a key keeps its slot, as a walk of the vocabulary finds it first.
void keep_first(word_table &table, uint64_t key, const voc_word &word) {
    word_slot &slot = slot_for(table, key);
    if (slot.key == 0) slot = {key, word};
}

const voc_word *find(word_table &table, uint64_t key) {
    word_slot &slot = slot_for(table, key);
    return slot.key != 0 ? &slot.word : nullptr;
}

// Entry n of the vocabulary, or nullptr where the walk of it ends.
const byte *vocabulary_entry(long n) {
    const byte *e = n < most_entries ? run_bytes(voc, n * entry_size, entry_size) : nullptr;
    return e && e[0] != 0 ? e : nullptr;
}

void read_vocabulary(void) {
    long n = 0;
    while (vocabulary_entry(n)) n++;
    make_room(by_letters, n);
    make_room(by_number, n);
    for (long i = 0; i < n; i++) {
        const byte *e = vocabulary_entry(i);
        voc_word w;
        memcpy(w.letters, e, 5);
        w.number = e[5];
        w.type = e[6];
        keep_first(by_letters, letters_key(w.letters), w);
        keep_first(by_number, number_key(w.number, w.type), w);
    }
    indexed_voc = voc;
}

void ensure_read(void) {
    if (indexed_voc == voc) return;
    read_vocabulary();
}

}  // namespace

void voc_forget(void) { indexed_voc = &not_read_yet; }

const voc_word *voc_with_letters(const byte letters[5]) {
    ensure_read();
    // Five zero letters, whose key marks an empty slot, find none: their
    // search stops at the first empty slot, and one is always left.
    return find(by_letters, letters_key(letters));
}

const voc_word *voc_with_number(int number, int type) {
    ensure_read();
    return find(by_number, number_key(number, type));
}
