// voc_index - the vocabulary hashed by letters and sorted by number, read again whenever `voc` or the image changes.

#include "voc_index.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr long entry_size = 7;
constexpr long most_entries = 65536 / entry_size + 1;

// One entry, and where it stands in the vocabulary (for the first of equals).
struct row {
    uint64_t key;
    long entry;
    voc_word word;
};

// The letters' table: open addressing, at least twice as many slots as words,
// so a lookup ends at the first empty slot after a step or two.
struct letters_slot {
    uint64_t key;  // 0: empty (a word's letters are never all 0: a first 0 ends the vocabulary)
    voc_word word;
};
constexpr long most_slots = 32768;  // a power of two, at least twice most_entries
static_assert(most_slots >= 2 * most_entries, "room for every word");

letters_slot by_letters[most_slots];
unsigned long letters_mask;  // the slots in use, less one
row by_number[most_entries];
long number_rows;
const byte *indexed_voc;
int indexed;

// The five letters as one number (only ever compared for equality); 0 only
// when all five are 0.
uint64_t letters_key(const byte *letters) {
    uint64_t key = 0;
    memcpy(&key, letters, 5);
    return key;
}

unsigned long first_slot(uint64_t key) { return (unsigned long)((key * 0x9E3779B97F4A7C15ull) >> 40) & letters_mask; }

// The slot that holds `key`, or the empty one where it would go.
letters_slot &slot_for(uint64_t key) {
    unsigned long i = first_slot(key);
    while (by_letters[i].key != 0 && by_letters[i].key != key) i = (i + 1) & letters_mask;
    return by_letters[i];
}

// Sized for n words; the first word with a key keeps its slot.
void hash_letters(const row *words, long n) {
    long slots = 2;
    while (slots < 2 * n) slots *= 2;
    letters_mask = (unsigned long)slots - 1;
    memset(by_letters, 0, size_t(slots) * sizeof by_letters[0]);
    for (long i = 0; i < n; i++) {
        letters_slot &slot = slot_for(words[i].key);
        if (slot.key == 0) slot = {words[i].key, words[i].word};
    }
}

uint64_t number_key(int number, int type) { return uint64_t(number & 0xFF) << 8 | uint64_t(type & 0xFF); }

int compare_rows(const void *a, const void *b) {
    const row &x = *static_cast<const row *>(a), &y = *static_cast<const row *>(b);
    if (x.key != y.key) return x.key < y.key ? -1 : 1;
    return x.entry < y.entry ? -1 : x.entry > y.entry;
}

// Sorts the rows and keeps only the first entry of each key.
long sort_keeping_first(row *table, long n) {
    qsort(table, size_t(n), sizeof *table, compare_rows);
    long kept = 0;
    for (long i = 0; i < n; i++)
        if (kept == 0 || table[kept - 1].key != table[i].key) table[kept++] = table[i];
    return kept;
}

void read_vocabulary(void) {
    long n = 0;
    for (; n < most_entries; n++) {
        const byte *e = run_bytes(voc, n * entry_size, entry_size);
        if (!e || e[0] == 0) break;
        voc_word w;
        memcpy(w.letters, e, 5);
        w.number = e[5];
        w.type = e[6];
        // by_number holds them in vocabulary order until it is sorted.
        by_number[n] = {letters_key(w.letters), n, w};
    }
    hash_letters(by_number, n);
    for (long i = 0; i < n; i++) by_number[i].key = number_key(by_number[i].word.number, by_number[i].word.type);
    number_rows = sort_keeping_first(by_number, n);
    indexed_voc = voc;
    indexed = 1;
}

const voc_word *find(const row *table, long n, uint64_t key) {
    long low = 0, high = n;
    while (low < high) {
        long mid = low + (high - low) / 2;
        if (table[mid].key < key) low = mid + 1;
        else high = mid;
    }
    return low < n && table[low].key == key ? &table[low].word : nullptr;
}

void ensure_read(void) {
    if (indexed && indexed_voc == voc) return;
    read_vocabulary();
}

}  // namespace

void voc_forget(void) { indexed = 0; }

const voc_word *voc_with_letters(const byte letters[5]) {
    ensure_read();
    uint64_t key = letters_key(letters);
    if (key == 0) return nullptr;  // no word starts with 0; 0 marks an empty slot
    letters_slot &slot = slot_for(key);
    return slot.key != 0 ? &slot.word : nullptr;
}

const voc_word *voc_with_number(int number, int type) {
    ensure_read();
    return find(by_number, number_rows, number_key(number, type));
}
