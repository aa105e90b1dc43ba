// work_budget.cpp - measures a loaded database to bound the work of each walk over it (see work_budget.h).

#include "work_budget.h"

#include <cstring>
#include <initializer_list>
#include <unordered_map>

namespace {

constexpr long text_cap = 8192;  // stored bytes; longer texts are not measured to the end
constexpr int deepest_walk = 10; // do_process refuses an eleventh nested walk
constexpr long walk_scan_cap = 20000;  // a walk that takes longer to measure would not fit anyway

long left;       // units left in the current budget
long scan_left;  // steps left in the current measurement
long scan_cap;   // and the steps it was given

long add(long a, long b) { return a + b >= too_much ? too_much : a + b; }
long mul(long a, long k) { return a >= too_much / (k + 1) ? too_much : a * k; }
long max_of(long a, long b) { return a > b ? a : b; }

// A measurement takes at most `cap` steps (and no more than the budget
// holds); end_scan charges the steps taken and turns a measurement that ran
// out of steps into too_much.
void begin_scan(long cap) { scan_left = scan_cap = cap < left ? cap : left; }
int scan_step(void) { return --scan_left > 0; }
long end_scan(long bound) {
    left -= scan_cap - (scan_left > 0 ? scan_left : 0);
    return scan_left > 0 ? bound : too_much;
}

long abbreviation_units[92];
long text_units[4][256];
long longest_text, longest_name, longest_sysmess, voc_units;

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

// The abbreviations and each of the four tables get their own share, so that
// one table of huge texts leaves the others measured.
void measure_texts(long share) {
    begin_scan(share);
    for (int k = 0; k < 92; k++) abbreviation_units[k] = measure_abbreviation(abbindex[k]);
    end_scan(0);
    static long names[4][256];
    const byte *const *tables[4] = {objname, locdesc, mess, sysmess};
    for (int t = 0; t < 4; t++) {
        begin_scan(share);
        for (int no = 0; no < 256; no++) measure_text(tables[t][no], &text_units[t][no], &names[t][no]);
        end_scan(0);
    }
    long name = 0;
    for (int no = 0; no < 256; no++) name = max_of(name, text_units[0][no]);
    // Each '_' prints one object's name (and a '_' inside that name only itself).
    longest_text = 0;
    for (int t = 0; t < 4; t++)
        for (int no = 0; no < 256; no++) {
            text_units[t][no] = add(text_units[t][no], mul(name, names[t][no]));
            longest_text = max_of(longest_text, text_units[t][no]);
        }
}

// Entries up to the one starting with 0, or the image's end, and that one too.
void measure_vocabulary(long share) {
    begin_scan(share);
    long entries = 0;
    while (scan_step() && run_byte(voc, entries * 7, 0) != 0) entries++;
    voc_units = end_scan(7 * (entries + 1));
}

int code_of(const char *name) {
    for (int code = 0; code < 108; code++)
        if (strcmp(condact[code].name, name) == 0) return code;
    return -1;
}

// What a condact may do besides stepping on: print a few system messages and
// object names, search the vocabulary, weigh, list every object; and which
// flags it may write (one named by a parameter, or the sentence's own).
enum {
    PRINTS = 1, SEARCHES = 2, WEIGHS = 4, LISTS = 8, PRINTS_MESSAGE = 16, PRINTS_SYSMESS = 32,
    WRITES_FIRST = 64, WRITES_SECOND = 128, WRITES_SENTENCE = 256, WRITES_NOUN = 512, CALLS = 1024,
    STARTS_PASSES = 2048, RESTORES_FLAGS = 4096, DESCRIBES = 8192
};
int condact_kind[108];

void mark(int kind, std::initializer_list<const char *> names) {
    for (const char *name : names) condact_kind[code_of(name)] |= kind;
}

void classify_condacts(void) {
    mark(PRINTS, {"QUIT", "END", "OK", "ANYKEY", "SAVE", "LOAD", "TURNS", "SCORE", "AUTOG", "AUTOD", "AUTOW",
                  "AUTOR", "PAUSE", "REMOVE", "GET", "DROP", "WEAR", "NEWLINE", "PRINT", "CHARSET", "PUTIN",
                  "TAKEOUT", "PRINTAT", "AUTOP", "AUTOT", "CLS", "DESC", "SAVEAT", "BACKAT", "PAPER", "INK"});
    mark(SEARCHES, {"AUTOG", "AUTOD", "AUTOW", "AUTOR", "AUTOP", "AUTOT", "WHATO"});
    mark(WEIGHS, {"GET", "AUTOG", "TAKEOUT", "AUTOT", "WEIGH", "WEIGHT"});
    mark(LISTS, {"INVEN", "LISTOBJ", "LISTAT"});
    mark(PRINTS_MESSAGE, {"MES", "MESSAGE"});
    mark(PRINTS_SYSMESS, {"SYSMESS"});
    mark(WRITES_FIRST, {"SET", "CLEAR", "LET", "PLUS", "MINUS", "ADD", "SUB", "RANDOM", "WEIGHT", "MOVE"});
    mark(WRITES_SECOND, {"COPYFF", "COPYOF", "WEIGH"});
    mark(WRITES_SENTENCE, {"PARSE", "LOAD", "RAMLOAD", "END"});
    mark(WRITES_NOUN | STARTS_PASSES, {"DOALL"});
    mark(CALLS, {"PROCESS"});
    // RAMLOAD, LOAD and END's new game put back flag 50, where DOALL keeps
    // the object it has reached.
    mark(RESTORES_FLAGS, {"RAMLOAD", "LOAD", "END"});
    mark(DESCRIBES, {"DESC"});
}

long weight_units;

void measure_condacts(void) {
    static int classified = (classify_condacts(), 1);
    (void)classified;
    longest_sysmess = longest_name = 0;
    for (int no = 0; no < 256; no++) {
        longest_name = max_of(longest_name, text_units[0][no]);
        longest_sysmess = max_of(longest_sysmess, text_units[3][no]);
    }
    weight_units = weight_bound();
}

long condact_work(int kind, int p1) {
    if (kind & PRINTS_MESSAGE) return add(text_bound(mess, p1), 4);
    if (kind & PRINTS_SYSMESS) return add(text_bound(sysmess, p1), 1);
    long units = 1;
    if (kind & PRINTS) units = add(units, add(mul(longest_sysmess, 3), mul(longest_name, 2)));
    if (kind & SEARCHES) units = add(units, mul(voc_units, 2));
    if (kind & WEIGHS) units = add(units, mul(weight_units, 2));
    if (kind & LISTS) units = add(units, mul(add(longest_name, longest_sysmess), n_obj + 4));
    return units;
}

// What a bound knows while it follows a walk: the DOALLs met so far and, when
// entries must match the sentence, its verb and noun (-1 once a condact met
// may have changed them).
struct walk_state {
    int doalls;
    int verb, noun;
    int rewinds;    // condacts met that may set flag 50 back
    int describes;  // DESCs met
};

int word_may_match(int entry_word, int known) {
    return known < 0 || entry_word == known || entry_word == 1 || entry_word == 255;
}

int entry_may_apply(int verb, int noun, const walk_state &s) {
    return must_match != 1 || (word_may_match(verb, s.verb) && word_may_match(noun, s.noun));
}

// A DOALL's passes go on from the object in flag 50: a walk that may set it
// back can restart them for ever.
constexpr int doall_object_flag = 50;

void forget_flag(int flagno, walk_state &s) {
    if (flagno == 33) s.verb = -1;
    if (flagno == 34) s.noun = -1;
    if (flagno == doall_object_flag) s.rewinds++;
}

void note_writes(int code, int kind, int p1, int p2, walk_state &s) {
    if (kind & WRITES_FIRST) forget_flag(p1, s);
    if (kind & WRITES_SECOND) forget_flag(p2, s);
    if (kind & WRITES_SENTENCE) forget_flag(33, s), forget_flag(34, s);
    if (kind & WRITES_NOUN) forget_flag(34, s);
    if (kind & STARTS_PASSES) s.doalls++;
    // RAMLOAD n restores flags 0 to n only.
    static const int ramload = code_of("RAMLOAD");
    if ((kind & RESTORES_FLAGS) && (code != ramload || p1 >= doall_object_flag)) s.rewinds++;
    if (kind & DESCRIBES) s.describes++;
}

long table_units(int np, int depth, walk_state &s);

// A walk's bound depends only on the image, the table and what its entries
// must match, so each is measured once per input.
struct walk_measure {
    long units;
    int describes;
};
std::unordered_map<long, walk_measure> walk_memo;

long walk_key(int np) { return must_match == 1 ? 1L << 24 | long(flag[33]) << 16 | long(flag[34]) << 8 | np : np; }

// A condact list as run_entry walks it, with every condact run.
long list_units(unsigned address, int depth, walk_state &s) {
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
        int kind = condact_kind[code];
        units = add(units, condact_work(kind, p1));
        if ((kind & CALLS) && depth < deepest_walk) units = add(units, table_units(p1, depth + 1, s));
        note_writes(code, kind, p1, p2, s);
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
    walk_memo.clear();
    long share = left / 6;
    measure_texts(share);
    measure_vocabulary(share);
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
    begin_scan(left);
    while (scan_step() && run_byte(exits, pair, 0xFF) != 0xFF && run_byte(exits, pair + 1, -1) >= 0) pair += 2;
    return end_scan(pair + 2);
}

namespace {

// A walk with one DOALL runs its entries once more per object at most; a
// second DOALL anywhere in it can restart the passes for ever, so it never
// fits. The passes may see a sentence that the first one changed, so they
// are bounded by a second look that starts from what the first one forgot.
walk_measure measure_walk(int np) {
    begin_scan(walk_scan_cap);
    walk_state s = {0, flag[33], flag[34], 0, 0};
    long first_pass = table_units(np, 1, s);
    int first_doalls = s.doalls;
    if (first_doalls == 0) return {end_scan(first_pass), s.describes};
    s.doalls = 0;
    long later_passes = table_units(np, 1, s);
    if (first_doalls > 1 || s.doalls > 1 || s.rewinds > 0) later_passes = too_much;
    return {end_scan(add(first_pass, mul(later_passes, n_obj))), s.describes};
}

const walk_measure &measured_walk(int np) {
    long key = walk_key(np & 0xFF);
    auto known = walk_memo.find(key);
    if (known != walk_memo.end()) return known->second;
    return walk_memo[key] = measure_walk(np & 0xFF);
}

}  // namespace

long walk_bound(int np) { return measured_walk(np).units; }
int walk_may_describe(int np) { return measured_walk(np).describes > 0; }
