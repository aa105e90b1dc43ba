// voc_index.h - the vocabulary read once and kept hashed by letters and by number, so that a lookup takes a few steps.
//
// The word scanner looks up every typed word and the object search checks its
// words; walking the vocabulary entry by entry for each was most of a typed
// line's cost. The image does not change during play, so the entries are read
// once, up to where a walk of the vocabulary ends (an entry starting with 0, or
// one cut off by the image's end), and each lookup gives what the walk would:
// the first entry, in vocabulary order, that matches.
#pragma once

#include "korvel.h"

struct voc_word {
    byte letters[5];  // stored complemented, as the scanner builds its key
    byte number;
    byte type;
};

// The first entry with these five stored letters, or nullptr.
const voc_word *voc_with_letters(const byte letters[5]);
// The first entry with this word number and type, or nullptr.
const voc_word *voc_with_number(int number, int type);
// The image was loaded anew: the next lookup reads the vocabulary again.
void voc_forget(void);
