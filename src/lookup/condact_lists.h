// condact_lists.h - each process table's entries and each condact list read
// once, on their first walk, into records that hold the entry's words and its
// list, and each condact's handler and both parameters.
//
// A walk runs the same few tables and lists every turn; reading them byte by
// byte meant checking each entry, each code, its parameter count and the
// image's end every time. The image does not change during play, so a table
// and a list are read once, the way the walk reads them, and kept until a new
// adventure is loaded. A table's records end where the walk of its bytes would
// end it (an entry of verb 0, or one cut by the image's end); a list's records
// end where the walk would end the entry: at 0xFF, at a code above 107, or
// where the image ends before a condact's last parameter byte.
#pragma once

#include "korvel.h"
#include "lookup/table_index.h"

#include <cstdint>

struct decoded_condact {
    void (*execute)(void);  // nullptr: the list ends here
    byte code, p1, p2;      // p1 and p2 are 0 when the condact has fewer parameters
    byte acts;              // 1 for an action (condact_acts), 0 for a condition
};

// Whether running condact `code` carries out an action: every condact but
// the conditions and MOVE, which counts only when it finds a connection (it
// says so itself). An entry of the response table that carried one out has
// answered the sentence, whether or not it then stopped.
constexpr bool condact_acts(int code) {
    switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9:
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
    case 36: case 55: case 68: case 69: case 70: case 76: case 79: case 80: case 88:
    case 106:  // MOVE
        return false;
    default:
        return code >= 0 && code <= 107;
    }
}

// Reads the condact at `at` into `d` and moves `at` past it, as the walk of a
// list reads it; false where the list ends: at 0xFF or another code above
// 107, or where the image ends before the condact's last parameter byte (a
// list starts at a 16-bit address, so the image's end is its only bound).
inline bool read_condact(const byte *&at, decoded_condact &d) {
    const byte *const image_end = zxmem + sizeof zxmem;
    if (at >= image_end || *at > 107) return false;
    int code = *at++;
    int params = condact[code].params;
    if (params > image_end - at) return false;
    d = {condact[code].execute, byte(code), params >= 1 ? at[0] : byte(0), params >= 2 ? at[1] : byte(0),
         byte(condact_acts(code))};
    at += params;
    return true;
}

// Where each list address's records start (nullptr: not read yet).
extern const decoded_condact *condact_list_at[65536];
const decoded_condact *decode_list(unsigned address);

// The records of the list at `address`, or nullptr when the pool has no room
// left for it (the walk then reads the bytes).
inline const decoded_condact *decoded_list(unsigned address) {
    const decoded_condact *list = condact_list_at[address & 0xFFFF];
    return list != nullptr ? list : decode_list(address & 0xFFFF);
}

// An entry of a table; the table's end is an entry of verb 0.
struct decoded_entry {
    const decoded_condact *list;  // nullptr: no room was left for the list; it runs from its bytes
    uint16_t address;             // where its list starts
    byte verb, noun;
};

// Each table number's entries, or nullptr when they found no room among the kept ones.
extern table_slot<decoded_entry> decoded_table_slots[256];
extern unsigned decoded_tables_generation;
const decoded_entry *decode_table(int np, const byte *table, int depth);

// The entries of table np, at `table`, for the walk `depth` (0 to 9) levels
// below the turn loop's. A table that found no room among the kept ones is
// read at each walk, into room kept for that level.
inline const decoded_entry *decoded_table(int np, const byte *table, int depth) {
    const table_slot<decoded_entry> &slot = decoded_table_slots[np & 0xFF];
    if (slot.generation == decoded_tables_generation && slot.table == table && slot.made) return slot.made;
    return decode_table(np, table, depth);
}

// The image was loaded anew: every table and list is read again when next walked.
void decoded_lists_forget(void);
