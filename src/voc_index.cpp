// voc_index - the vocabulary sorted by letters and by number, read again whenever `voc` or the image changes.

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

row by_letters[most_entries];
row by_number[most_entries];
long letters_rows, number_rows;
const byte *indexed_voc;
int indexed;

uint64_t letters_key(const byte *letters) {
    uint64_t key = 0;
    for (int i = 0; i < 5; i++) key = key << 8 | letters[i];
    return key;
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
        by_letters[n] = {letters_key(w.letters), n, w};
        by_number[n] = {number_key(w.number, w.type), n, w};
    }
    letters_rows = sort_keeping_first(by_letters, n);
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
    return find(by_letters, letters_rows, letters_key(letters));
}

const voc_word *voc_with_number(int number, int type) {
    ensure_read();
    return find(by_number, number_rows, number_key(number, type));
}
