// work_budget.cpp - measures a loaded database to bound the work of each walk over it (see work_budget.h).

#include "work_budget.h"

#include <cstring>

namespace {

constexpr long text_cap = 8192;  // stored bytes; longer texts are not measured to the end
constexpr int deepest_walk = 10; // do_process refuses an eleventh nested walk

long left;  // units left in the current budget

long add(long a, long b) { return a + b >= too_much ? too_much : a + b; }
long mul(long a, long k) { return a >= too_much / (k + 1) ? too_much : a * k; }
long max_of(long a, long b) { return a > b ? a : b; }

// One step of measuring, charged to the budget; 0 once it is spent.
int scan_step(void) { return --left > 0; }

long abbreviation_units[92];
long text_units[4][256];
long longest_text, voc_units;
long condact_units[108];

// An abbreviation ends at its first byte with bit 7 set, or at the image's end.
long measure_abbreviation(const byte *a) {
    for (long i = 0; i < text_cap; i++) {
        if (!scan_step()) return too_much;
        int b = run_byte(a, i, -1);
        if (b < 0 || (b & 0x80)) return i + 1;
    }
    return too_much;
}

// The characters a text prints without its object names, and how many '_' it holds.
void measure_text(const byte *text, long *units, long *names) {
    *units = *names = 0;
    for (long i = 0;; i++) {
        if (i >= text_cap || !scan_step()) {
            *units = too_much;
            return;
        }
        int stored = run_byte(text, i, 0xE0);
        if (stored == 0xE0) return;
        int v = (byte)~stored;
        *units = add(*units, v >= 164 ? abbreviation_units[v - 164] : 1);
        if (v == '_') ++*names;
    }
}

int table_index(const byte *const *table) {
    if (table == objname) return 0;
    if (table == locdesc) return 1;
    if (table == mess) return 2;
    return 3;
}

void measure_texts(void) {
    for (int k = 0; k < 92; k++) abbreviation_units[k] = measure_abbreviation(abbindex[k]);
    static long names[4][256];
    const byte *const *tables[4] = {objname, locdesc, mess, sysmess};
    long longest_name = 0;
    for (int t = 0; t < 4; t++)
        for (int no = 0; no < 256; no++) measure_text(tables[t][no], &text_units[t][no], &names[t][no]);
    for (int no = 0; no < 256; no++) longest_name = max_of(longest_name, text_units[0][no]);
    // Each '_' prints one object's name (and a '_' inside that name only itself).
    longest_text = 0;
    for (int t = 0; t < 4; t++)
        for (int no = 0; no < 256; no++) {
            text_units[t][no] = add(text_units[t][no], mul(longest_name, names[t][no]));
            longest_text = max_of(longest_text, text_units[t][no]);
        }
}

// Entries up to the one starting with 0, or the image's end, and that one too.
void measure_vocabulary(void) {
    long entries = 0;
    while (scan_step() && run_byte(voc, entries * 7, 0) != 0) entries++;
    voc_units = left > 0 ? 7 * (entries + 1) : too_much;
}

int code_of(const char *name) {
    for (int code = 0; code < 108; code++)
        if (strcmp(condact[code].name, name) == 0) return code;
    return -1;
}

// Condacts that print, weigh or search the vocabulary may do all three a few
// times over; the object lists print up to every object's name.
void measure_condacts(void) {
    static const char *const heavy[] = {
        "QUIT", "END", "OK", "ANYKEY", "SAVE", "LOAD", "TURNS", "SCORE", "AUTOG", "AUTOD", "AUTOW", "AUTOR",
        "PAUSE", "MESSAGE", "REMOVE", "GET", "DROP", "WEAR", "NEWLINE", "PRINT", "SYSMESS", "MES", "CHARSET",
        "PUTIN", "TAKEOUT", "PRINTAT", "WHATO", "WEIGH", "WEIGHT", "AUTOP", "AUTOT", "CLS", "DESC", "SAVEAT",
        "BACKAT", "PAPER", "INK"};
    static const char *const lists[] = {"INVEN", "LISTOBJ", "LISTAT"};
    long heavy_units = add(add(mul(longest_text, 4), weight_bound()), add(mul(voc_units, 2), 4L * n_obj + 32));
    long lister_units = add(mul(add(longest_text, 1), n_obj + 4), 4L * n_obj);
    for (long &units : condact_units) units = 1;
    for (const char *name : heavy) condact_units[code_of(name)] = heavy_units;
    for (const char *name : lists) condact_units[code_of(name)] = lister_units;
}

// What a bound knows while it follows a walk: the DOALLs met so far and, when
// entries must match the sentence, its verb and noun (-1 once a condact met
// may have changed them).
struct walk_state {
    int doalls;
    int verb, noun;
};

int word_may_match(int entry_word, int known) {
    return known < 0 || entry_word == known || entry_word == 1 || entry_word == 255;
}

int entry_may_apply(int verb, int noun, const walk_state &s) {
    return must_match != 1 || (word_may_match(verb, s.verb) && word_may_match(noun, s.noun));
}

void forget_flag(int flagno, walk_state &s) {
    if (flagno == 33) s.verb = -1;
    if (flagno == 34) s.noun = -1;
}

// The condacts that write a flag named by a parameter, or flags 33 and 34 themselves.
void note_writes(int code, int p1, int p2, walk_state &s) {
    static const int first[] = {code_of("SET"), code_of("CLEAR"), code_of("LET"), code_of("PLUS"),
                                code_of("MINUS"), code_of("ADD"), code_of("SUB"), code_of("RANDOM"),
                                code_of("WEIGHT"), code_of("MOVE")};
    static const int second[] = {code_of("COPYFF"), code_of("COPYOF"), code_of("WEIGH")};
    static const int sentence[] = {code_of("PARSE"), code_of("LOAD"), code_of("RAMLOAD"), code_of("END")};
    static const int doall = code_of("DOALL");
    for (int c : first)
        if (code == c) forget_flag(p1, s);
    for (int c : second)
        if (code == c) forget_flag(p2, s);
    for (int c : sentence)
        if (code == c) forget_flag(33, s), forget_flag(34, s);
    if (code == doall) forget_flag(34, s);
}

long table_units(int np, int depth, walk_state &s);

// A condact list as run_entry walks it, with every condact run.
long list_units(unsigned address, int depth, walk_state &s) {
    static const int process = code_of("PROCESS"), doall = code_of("DOALL");
    const byte *list = img_ptr(address);
    long units = 0;
    for (long at = 0;;) {
        if (!scan_step()) return too_much;
        int code = run_byte(list, at, 0xFF);
        if (code == 0xFF || code > 107) return units;
        at++;
        int params = condact[code].params;
        if (params > 0 && run_byte(list, at + params - 1, -1) < 0) return units;
        int p1 = run_byte(list, at, 0), p2 = run_byte(list, at + 1, 0);
        units = add(units, condact_units[code]);
        if (code == process && depth < deepest_walk) units = add(units, table_units(p1, depth + 1, s));
        if (code == doall) s.doalls++;
        note_writes(code, p1, p2, s);
        if (units >= too_much) return too_much;
        at += params;
    }
}

// A table as do_process walks it, with every entry that may apply run.
long table_units(int np, int depth, walk_state &s) {
    const byte *table = pro[np & 0xFF];
    long units = 0;
    for (long entry = 0;; entry++) {
        int b[4];
        for (int k = 0; k < 4; k++) {
            if (!scan_step()) return too_much;
            b[k] = run_byte(table, entry * 4 + k, -1);
            if (b[k] < 0) return units;
        }
        if (b[0] == 0) return units;
        units = add(units, 4);
        if (entry_may_apply(b[0], b[1], s))
            units = add(units, list_units(unsigned(b[2]) | unsigned(b[3]) << 8, depth, s));
        if (units >= too_much) return too_much;
    }
}

}  // namespace

void budget_start(long units) { left = units; }
long budget_left(void) { return left; }

int budget_take(long units) {
    if (units > left) return 0;
    left -= units;
    return 1;
}

void measure_database(void) {
    measure_texts();
    measure_vocabulary();
    measure_condacts();
}

long text_bound(const byte *const *table, int no) { return text_units[table_index(table)][no & 0xFF]; }
long longest_text_bound(void) { return longest_text; }
long vocabulary_bound(void) { return voc_units; }

// Only containers recurse, each at most once per level of the nesting (16
// levels below the first call), and every call looks at every object.
long weight_bound(void) {
    long containers = 0;
    for (int i = 0; i < n_obj; i++) containers += (objweight[i] & 0x40) != 0;
    return (17 * containers + 1) * (n_obj + 1);
}

long exits_bound(int loc) {
    const byte *exits = locexits[loc & 0xFF];
    long pair = 0;
    while (scan_step() && run_byte(exits, pair, 0xFF) != 0xFF && run_byte(exits, pair + 1, -1) >= 0) pair += 2;
    return left > 0 ? pair + 2 : too_much;
}

// A walk with one DOALL runs its entries once more per object at most; a
// second DOALL anywhere in it can restart the passes for ever, so it never
// fits. The passes may see a sentence that the first one changed, so they
// are bounded by a second look that starts from what the first one forgot.
long walk_bound(int np) {
    walk_state s = {0, flag[33], flag[34]};
    long first_pass = table_units(np, 1, s);
    int first_doalls = s.doalls;
    if (first_doalls == 0) return first_pass;
    s.doalls = 0;
    long later_passes = table_units(np, 1, s);
    if (first_doalls > 1 || s.doalls > 1 || first_pass >= too_much) return too_much;
    return add(first_pass, mul(later_passes, n_obj));
}
