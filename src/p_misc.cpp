// p_misc - the world queries (objects, weights, connections) and the debugger's word lookup.

#include "korvel.h"
#include "language/condacts.h"
#include "lookup/object_nouns.h"
#include "lookup/sixteen_bytes.h"
#include "lookup/voc_index.h"

#include <cstring>

// How many container levels weight_in has descended into right now.
static int loopin;

enum { ANYWHERE = -1 };

static int adjective_supplied(int adject) { return adject != 255 && adject != 0; }

// The first object at `where` (or ANYWHERE) with this noun and, when `adject`
// is not -1, this adjective; -1 when none.
static int first_object(int where, int noun, int adject) {
    noun_objects named = objects_of_noun(noun);
    for (const byte *at = named.first; at != named.end; at++) {
        int i = *at;
        if (i >= n_obj) break;  // lowest first: the rest are no objects either
        if (where != ANYWHERE && objpos[i] != where) continue;
        if (adject != -1 && objwords[i].adj != (byte)adject) continue;
        return i;
    }
    return -1;
}

int objsearch(int noun, int adject, int priority) {
    if (noun == 255 || noun == 0) return -1;
    int with_adjective = adjective_supplied(adject);
    if (!voc_with_number(noun, NOUN)) return -1;
    if (with_adjective && !voc_with_number(adject, ADJECTIVE)) return -1;

    if (priority == 255) priority = flag[38];
    int found = -1;
    // A noun match at the preferred position beats a full match elsewhere.
    if (priority != -1) {
        if (with_adjective) found = first_object(priority, noun, adject);
        if (found < 0) found = first_object(priority, noun, -1);
        if (found >= 0) return found;
    }
    // Position 0 as the preference confines the search to it.
    if (priority != 0) {
        if (with_adjective) found = first_object(ANYWHERE, noun, adject);
        if (found < 0) found = first_object(ANYWHERE, noun, -1);
        if (found >= 0) return found;
    }
    return -2;
}

void fill_whato_flags(void) {
    int o = flag[51];
    flag[54] = objpos[o];
    flag[55] = objweight[o] & 0x7F;
    flag[56] = objweight[o] & 0x40;
    flag[57] = objweight[o] & 0x80;
}

// Object i's own weight, and what it holds when it is a container.
static int weight_with_contents(int i) {
    int sum = objweight[i] & 0x7F;
    // At most 16 nested containers, so a container inside itself ends.
    if ((objweight[i] & 0x40) && loopin <= 15) {
        loopin++;
        sum += weight_in(i);
        loopin--;
    }
    return sum;
}

int weight_in(int locno) {
    int sum = 0;
    for (int i = 0; i < n_obj; i++)
        if (objpos[i] == locno) sum += weight_with_contents(i);
    return sum;
}

// Both positions in one pass, sixteen at a time, and most objects are
// neither carried nor worn.
static int sum_carried_weight(void) {
    int sum = 0;
    for (int i = 0; i < n_obj; i += 16) {
        // n_obj is below 256, so the sixteen read lie within objpos.
        unsigned below_worn, worn, below_255, at_255;
        sixteen_below_and_equal(objpos + i, 253, below_worn, worn);
        sixteen_below_and_equal(objpos + i, 255, below_255, at_255);
        // 253 and 254, one bit each in the order of the objects.
        for (unsigned marks = below_255 & ~below_worn; marks != 0; marks &= marks - 1) {
            int obj = i + std::countr_zero(marks);
            if (obj >= n_obj) break;
            sum += weight_with_contents(obj);
        }
    }
    return sum;
}

// The carried weight as last summed, and the positions and the number of
// objects it was summed for. GET asks for it on every take, so DOALL, which
// takes one object after another, summed every object carried for each: the
// square of their number. Now only the objects moved since are looked at.
// Weights change only when an adventure is loaded (carried_weight_forget).
static int weighed_sum = -1;  // -1: summed afresh when next asked
static int weighed_count;
static byte weighed_positions[256];

void carried_weight_forget(void) { weighed_sum = -1; }

void init_misc(void) {
    carried_weight_forget();
    loopin = 0;
}

static int carried_or_worn(int position) { return position == 253 || position == 254; }
static int is_container_position(int position) { return position < n_obj && (objweight[position] & 0x40); }

// Follows one object's move in the sum; 0 when the move changes what a
// container holds, which the sum does not follow.
static int follow_move(int obj) {
    int from = weighed_positions[obj], to = objpos[obj];
    if ((objweight[obj] & 0x40) || is_container_position(from) || is_container_position(to)) return 0;
    weighed_sum += (objweight[obj] & 0x7F) * (carried_or_worn(to) - carried_or_worn(from));
    weighed_positions[obj] = byte(to);
    return 1;
}

// The objects moved since the sum, eight positions at a time; 0 when one of
// them could not be followed.
static int follow_moves(void) {
    for (int i = 0; i < n_obj; i += 8) {
        // n_obj is below 256, so the eight read lie within both arrays.
        if (load_eight(objpos + i) == load_eight(weighed_positions + i)) continue;
        for (int obj = i; obj < i + 8 && obj < n_obj; obj++)
            if (objpos[obj] != weighed_positions[obj] && !follow_move(obj)) return 0;
    }
    return 1;
}

int carried_weight(void) {
    if (weighed_sum >= 0 && weighed_count == n_obj && follow_moves()) return weighed_sum;
    weighed_sum = sum_carried_weight();
    weighed_count = n_obj;
    memcpy(weighed_positions, objpos, sizeof weighed_positions);
    return weighed_sum;
}

// Sixteen positions at a time: the walk asks for it after every description.
int count_in(int locno) {
    if (locno < 0 || locno > 255) return 0;  // no position lies outside a byte
    int count = 0;
    for (int i = 0; i < n_obj; i += 16) {
        // n_obj is below 256, so the sixteen read lie within objpos.
        // The test takes 1 or more: position 0 is the one below 1.
        unsigned below, equal;
        sixteen_below_and_equal(objpos + i, byte(locno == 0 ? 1 : locno), below, equal);
        unsigned at = locno == 0 ? below : equal;
        if (n_obj - i < 16) at &= (1u << (n_obj - i)) - 1;  // only objects count
        // One step per object there (few): cheaper than std::popcount's word
        // arithmetic where the machine has no such instruction.
        for (; at != 0; at &= at - 1) count++;
    }
    return count;
}

// Position 255 never counts, not even while flag 38 holds 255.
int present(int nobj) {
    int at = objpos[nobj];
    if (at == 255) return 0;
    return at == 253 || at == 254 || at == flag[38];
}

int absent(int nobj) { return !present(nobj); }

// The vocabulary's words 0 to 13 are the movement words.
int is_exit(void) { return flag[33] <= 13; }

int go_exit(int flagno) {
    const byte *exits = locexits[flag[flagno]];
    for (long pair = 0;; pair += 2) {
        int word = run_byte(exits, pair, 0xFF);
        int destination = run_byte(exits, pair + 1, -1);
        // A pair cut off by the image's end ends the list like its marker.
        if (word == 0xFF || destination < 0) return 0;
        if (word == flag[33]) {
            flag[flagno] = (byte)destination;
            return 1;
        }
    }
}

void palabra(unsigned char *pal, int n, int t) {
    const voc_word *w = voc_with_number(n, t);
    if (!w) {
        strcpy((char *)pal, n == 1 ? "_    " : "*    ");
        return;
    }
    // Letters are stored complemented; the padding decodes to spaces.
    for (int i = 0; i < 5; i++) pal[i] = (unsigned char)~w->letters[i];
    pal[5] = 0;
}
