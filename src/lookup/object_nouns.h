// object_nouns.h - the objects of each noun, in object order, read once when an adventure is loaded.
//
// The object search looks for the first object of a noun at a position; going
// through every object for it made DOALL, which searches once for each object
// it visits, cost the square of the number of objects.
#pragma once

#include "korvel.h"

struct noun_objects {
    const byte *first, *end;  // object numbers, lowest first
};

// Reads objwords (all 256, those from n_obj on being 0) into the lists.
void object_nouns_read(void);
// The objects whose noun is `noun` (0 to 255), lowest first; objects from
// n_obj on may be among them, and a search leaves them out.
noun_objects objects_of_noun(int noun);
