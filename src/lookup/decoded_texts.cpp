// decoded_texts - the texts' decoded stretches, made again whenever a new adventure is loaded.

#include "lookup/decoded_texts.h"

namespace {

// Room for every text of a large adventure in the ring's form; a text
// printed when it is full is decoded at every print, as before. Untouched
// pages cost no memory.
constexpr long pool_size = 1L << 17;
constexpr unsigned slot_count = 1u << decoded_slot_bits;
constexpr unsigned most_kept = slot_count * 3 / 4;  // the lookup needs a free slot

long pool_used;
unsigned kept;

}  // namespace

decoded_text decoded_slots[slot_count];
unsigned decoded_generation = 1;  // the zeroed slots are free
byte decoded_pool[pool_size];

byte *decoded_room(long most, long *room) {
    if (kept >= most_kept || pool_used >= pool_size) return nullptr;
    long left = pool_size - pool_used;
    *room = left < most ? left : most;
    return decoded_pool + pool_used;
}

const decoded_text *decoded_keep(const byte *text, long length, long stop) {
    unsigned i = decoded_slot_of(text);
    while (decoded_slots[i].generation == decoded_generation) i = (i + 1) & (slot_count - 1);
    decoded_slots[i] = {text, decoded_generation, uint32_t(length), uint32_t(stop), uint32_t(pool_used)};
    pool_used += length;
    kept++;
    return &decoded_slots[i];
}

void decoded_texts_forget(void) {
    decoded_generation++;
    pool_used = 0;
    kept = 0;
}
