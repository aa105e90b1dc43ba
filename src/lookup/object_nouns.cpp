// object_nouns - the objects of each noun, in object order, read again whenever an adventure is loaded.

#include "lookup/object_nouns.h"

namespace {

byte members[256];          // the objects, grouped by noun
unsigned short start[257];  // noun n's objects: members[start[n]] to members[start[n + 1] - 1]

}  // namespace

void object_nouns_read(void) {
    unsigned short count[256] = {};
    for (int i = 0; i < 256; i++) count[objwords[i].noun]++;
    start[0] = 0;
    for (int n = 0; n < 256; n++) start[n + 1] = (unsigned short)(start[n] + count[n]);
    unsigned short at[256];
    for (int n = 0; n < 256; n++) at[n] = start[n];
    for (int i = 0; i < 256; i++) members[at[objwords[i].noun]++] = byte(i);
}

noun_objects objects_of_noun(int noun) {
    int n = noun & 0xFF;
    return {members + start[n], members + start[n + 1]};
}
