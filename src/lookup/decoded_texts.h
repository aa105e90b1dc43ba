// decoded_texts.h - the texts' stretches as the output ring holds them,
// decoded on their first print and kept until a new adventure is loaded.
//
// A text's stored bytes are complemented and full of abbreviation tokens;
// turning them into the ring's bytes was most of the message printer's work,
// done again at every print of the same description. The image does not
// change during play, so each stretch (from a text's start, or from just
// after a control or "_", up to the next such byte) is decoded once, keyed
// by where it starts; a print copies it.
#pragma once

#include "korvel.h"

#include <cstdint>

struct decoded_text {
    const byte *text;     // where its stored bytes start
    unsigned generation;  // a slot of an older generation is free
    uint32_t length;      // its bytes in the ring's form
    uint32_t stop;        // how many stored bytes it takes
    uint32_t at;          // where its bytes are in the pool
};

constexpr unsigned decoded_slot_bits = 11;  // room for the stretches of a large adventure
extern decoded_text decoded_slots[1u << decoded_slot_bits];
extern unsigned decoded_generation;
extern byte decoded_pool[];

inline unsigned decoded_slot_of(const byte *text) {
    return unsigned((uint64_t(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15u) >>
                    (64 - decoded_slot_bits));
}

// The kept stretch starting at `text`, or nullptr if there is none yet.
inline const decoded_text *decoded_text_of(const byte *text) {
    for (unsigned i = decoded_slot_of(text);; i = (i + 1) & ((1u << decoded_slot_bits) - 1)) {
        const decoded_text &d = decoded_slots[i];
        if (d.generation != decoded_generation) return nullptr;  // a slot is always left free
        if (d.text == text) return &d;
    }
}

inline const byte *decoded_bytes(const decoded_text *d) { return decoded_pool + d->at; }

// Where a new stretch's bytes go: `room` free bytes from there (at most
// `most`), or nullptr when the pool or the slots are full.
byte *decoded_room(long most, long *room);
// Keeps the stretch starting at `text`, just written at decoded_room's place.
const decoded_text *decoded_keep(const byte *text, long length, long stop);

// The image was loaded anew: every text is decoded again when next printed.
void decoded_texts_forget(void);
