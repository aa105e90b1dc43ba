// p_proc - the process engine, the condacts, the turn loop, saved games and the step debugger.

#include "korvel.h"
#include "front/device.h"
#include "lookup/condact_lists.h"
#include "files/saved_file.h"
#include "lookup/table_index.h"
#include "player/picture_showing.h"
#include "language/condacts.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

int continue_response, continue_process, continue_game;
int must_desc, notdone, must_match;
int is_doall;
int doall_loc;
int current_proc;
int p1, p2;

int f = 34;
int autodebug;
// Per walk: 1 between the debugger's entry line and the first condact prompt
// of that entry, which then continues the entry line instead of starting its
// own. Each walk keeps its own; PROCESS puts the caller's back (between the
// turn loop's walks nothing reads it).
static int first;

// The condact table: each code's facts (language/condacts.h) with its handler.
// KORVEL_CONDACTS names the handlers in the order of the codes.
namespace {
#define KORVEL_HANDLER_ADDRESS(n) &c_##n,
constexpr void (*const handlers[])(void) = {KORVEL_CONDACTS(KORVEL_HANDLER_ADDRESS)};
#undef KORVEL_HANDLER_ADDRESS
static_assert(std::size(handlers) == condact_codes);

template <size_t... code> constexpr std::array<condact_row, condact_codes> condact_rows(std::index_sequence<code...>) {
    return {{{condact_facts[code].name, condact_facts[code].params, handlers[code]}...}};
}
}  // namespace

constinit const std::array<condact_row, condact_codes> condact = condact_rows(std::make_index_sequence<condact_codes>());

// ---------------------------------------------------------------------------
// The walk of a process table
// ---------------------------------------------------------------------------

// An entry of a table is four bytes: verb, noun and the 16-bit address of its
// condact list. A table that runs off the end of the image ends there, as if
// its end marker stood at the image's end. The walk reads the entries as read
// once (condact_lists.h), where verb 0 ends the table.
struct table_view {
    const decoded_entry *entries;
    const table_index *index;  // its entries by words, for a walk that matches the sentence
    // The entries that the sentence's verb and noun may run, from the one
    // last looked at on; `words` holds the verb and 256 times the noun. Words
    // of -1 have them looked up: at the walk's start, and when DOALL's passes
    // go back to an earlier entry; otherwise the walk only moves forward.
    verb_entries candidates;
    int words;
};

static table_view view_of(int np, int depth, bool matching) {
    const byte *table = pro[np & 0xFF];
    const decoded_entry *entries = decoded_table(np, table, depth);
    const table_index *index = matching ? table_index_of(np, table) : nullptr;
    return {entries, index, {}, -1};
}

static int word_matches(int entry_word, int sentence_word) {
    return entry_word == sentence_word || table_index_is_wildcard(entry_word);
}

// The first entry from `entry` on whose words match the sentence, or the one
// that ends the table. Nothing runs between the entries passed over, so the
// sentence's words stay the same throughout; between two calls they may not.
static long next_matching(table_view &t, long entry) {
    int verb = flag[33], noun = flag[34], words = verb | noun << 8;
    if (t.index && words != t.words) {
        t.candidates = entries_for_sentence(t.index, verb, noun, entry);
        t.words = words;
    }
    for (;; entry++) {
        if (t.index) entry = next_entry(t.candidates, entry);
        const decoded_entry &e = t.entries[entry];
        // The index's candidates all answer to the verb.
        if (e.verb == 0 || ((t.index || word_matches(e.verb, verb)) && word_matches(e.noun, noun))) return entry;
    }
}

// Set when a condact that carries out an action runs in a walk that matches
// the sentence: the response table's walk and the tables it calls. The turn
// loop clears it before that walk; an answer needs no DONE.
static int acted;

static void run_condact(const decoded_condact &c) {
    if (debug == 1) debug_condact_prompt(c.code, c.p1, c.p2);
    p1 = c.p1;
    p2 = c.p2;
    c.execute();
}

// Runs the condacts of a list from its bytes, read as they would be read
// once, for a list that found no room among the decoded ones.
[[gnu::cold]] static void run_list_bytes(const byte *at) {
    decoded_condact c;
    while (continue_response == 1 && read_condact(at, c)) {
        acted |= c.acts;
        run_condact(c);
    }
}

// Runs the condacts of one entry, from its list read once, until the list
// ends or a handler ends the entry; the walk that matches the sentence notes
// its actions. Inline in both forms of the walk: a call for each entry costs
// more than the copy.
template <bool note_actions>
static inline void run_entry(const decoded_entry &e) {
    continue_response = 1;
    if (e.list == nullptr) return run_list_bytes(img_ptr(e.address));
    for (const decoded_condact *c = e.list; c->execute != nullptr; c++) {
        if (note_actions) acted |= c->acts;
        run_condact(*c);
        if (continue_response != 1) return;
    }
}

// The value flag 50 had when a search for the next DOALL object found none,
// or -1. The search runs on a copy, so that after the last pass flag 50 still
// names the last object visited, as flags 34 and 35 do; but the search itself
// ended past the last object, and a later walk of the same table must go on
// from there (finding nothing), not from the object after the last one seen.
static int doall_spent_at = -1;

// Moves flag 50 to the next object above it at doall_loc; 0 when there is none.
// Out of the walk's loop (only DOALL passes need it), which so stays tighter.
[[gnu::cold]] static int next_doall_object(void) {
    if (flag[50] == doall_spent_at) return 0;
    int obj = flag[50];
    for (;;) {
        if (obj != 255) obj++;
        if (obj >= n_obj) {
            doall_spent_at = flag[50];
            return 0;
        }
        if (objpos[obj] == doall_loc) break;
    }
    flag[50] = byte(obj);
    flag[34] = objwords[obj].noun;
    flag[35] = objwords[obj].adj;
    return 1;
}

// Walks in progress: the turn loop's own walk and the PROCESS calls inside
// it. Kept beside the other engine state so that a run can start afresh.
int looping;

// Walks table np from its first entry at the level `looping` - 1, running
// the entries that match the sentence or, without `matching`, every entry;
// 1 when it stopped or made DOALL passes. must_match stays the same
// throughout a walk, so each form is its own loop: the one that runs every
// entry keeps less between the entries, and neither asks must_match again.
template <bool matching>
static int walk(int np) {
    table_view t = view_of(np, looping - 1, matching);
    long entry = 0;
    long doall_resp = -1;  // where the DOALL passes of this walk restart
    int passes_due = 0;
    for (;;) {
        while (continue_process == 1) {
            // The entries from `entry` up to `next` were looked at and passed over.
            long next = matching ? next_matching(t, entry) : entry;
            const decoded_entry &e = t.entries[next];
            // The DOALL passes restart at the first entry looked at after it, if any.
            if (is_doall == np + 1 && doall_resp < 0 && (next > entry || e.verb != 0)) doall_resp = entry;
            if (e.verb == 0) break;
            if (debug == 1) debug_entry_line(e.verb, e.noun);
            run_entry<matching>(e);
            entry = next + 1;
        }
        if (doall_resp >= 0 && is_doall == np + 1) {
            passes_due = 1;
            if (!next_doall_object()) break;
            continue_process = 1;
            entry = doall_resp;
            t.words = -1;  // back to an earlier entry: its candidates are looked up anew
            continue;
        }
        if (is_doall == np + 1) is_doall = 0;
        break;
    }
    int stopped = continue_process != 1;
    return passes_due || stopped ? 1 : 0;
}

int do_process(int np) {
    if (debug != 0) debug_walk_banner(np);
    first = 0;
    continue_process = 1;
    current_proc = np;
    if (looping == 0) is_doall = 0;
    if (looping >= most_walks) return 0;
    looping++;
    int result = must_match == 1 ? walk<true>(np) : walk<false>(np);
    looping--;
    if (looping == 0) is_doall = 0;
    return result;
}

// PROCESS: runs another table as a subroutine. The caller's entry goes on
// unless the table ended with NOTDONE (or a refused object action); a request
// to describe ends the caller's table too, up to the turn loop.
void c_process(void) {
    int caller = current_proc, callers_first = first;
    // Cleared first as well, so that only the called table's own ending counts.
    notdone = 0;
    do_process(p1);
    current_proc = caller;
    first = callers_first;
    continue_process = must_desc == 0 ? 1 : 0;
    continue_response = continue_process == 1 && notdone == 0 ? 1 : 0;
    notdone = 0;
}

// DOALL: prepares the first object at the location; the walk then runs the
// following entries once for it and once more for every further object.
void c_doall(void) {
    if (p1 == 255) p1 = flag[38];
    if (count_in(p1) == 0) return;
    is_doall = current_proc + 1;
    doall_loc = p1;
    doall_spent_at = -1;
    for (int i = 0; i < n_obj; i++) {
        if (objpos[i] != p1) continue;
        flag[50] = byte(i);
        flag[34] = objwords[i].noun;
        flag[35] = objwords[i].adj;
        break;
    }
    continue_response = 0;
}

// ---------------------------------------------------------------------------
// Conditions and flag actions
// ---------------------------------------------------------------------------

// A condition reports only through continue_response: 0 skips the rest of the entry.
static void holds(int condition) { continue_response = condition ? 1 : 0; }

// PRESENT counts position 255 as here, unlike the world query present().
static int here_for_condacts(int obj) {
    int pos = objpos[obj];
    return pos == flag[38] || pos == 254 || pos == 253 || pos == 255;
}

// Flag arithmetic clips instead of wrapping, as the Spectrum's did.
static byte clipped(int value) { return byte(value < 0 ? 0 : value > 255 ? 255 : value); }

void c_at(void) { holds(flag[38] == p1); }
void c_notat(void) { holds(flag[38] != p1); }
void c_atgt(void) { holds(flag[38] > p1); }
void c_atlt(void) { holds(flag[38] < p1); }
void c_present(void) { holds(here_for_condacts(p1)); }
void c_absent(void) { holds(!here_for_condacts(p1)); }
void c_worn(void) { holds(objpos[p1] == 253); }
void c_notworn(void) { holds(objpos[p1] != 253); }
void c_carried(void) { holds(objpos[p1] == 254); }
void c_notcarr(void) { holds(objpos[p1] != 254); }
void c_chance(void) { holds(x_random(100) < p1); }
void c_zero(void) { holds(flag[p1] == 0); }
void c_notzero(void) { holds(flag[p1] != 0); }
void c_eq(void) { holds(flag[p1] == p2); }
void c_noteq(void) { holds(flag[p1] != p2); }
void c_gt(void) { holds(flag[p1] > p2); }
void c_lt(void) { holds(flag[p1] < p2); }
void c_same(void) { holds(flag[p1] == flag[p2]); }
void c_notsame(void) { holds(flag[p1] != flag[p2]); }
void c_isat(void) { holds(objpos[p1] == p2); }
void c_isnotat(void) { holds(objpos[p1] != p2); }
void c_adject1(void) { holds(flag[35] == p1); }
void c_adverb(void) { holds(flag[36] == p1); }
void c_prep(void) { holds(flag[43] == p1); }
void c_noun2(void) { holds(flag[44] == p1); }
void c_adject2(void) { holds(flag[45] == p1); }

void c_set(void) { flag[p1] = 255; }
void c_clear(void) { flag[p1] = 0; }
void c_let(void) { flag[p1] = byte(p2); }
void c_plus(void) { flag[p1] = clipped(flag[p1] + p2); }
void c_minus(void) { flag[p1] = clipped(flag[p1] - p2); }
void c_add(void) { flag[p1] = clipped(flag[p1] + flag[p2]); }
void c_sub(void) { flag[p1] = clipped(flag[p1] - flag[p2]); }
void c_copyff(void) { flag[p2] = flag[p1]; }
void c_copyof(void) { flag[p2] = objpos[p1]; }
void c_copyfo(void) { objpos[p2] = flag[p1]; }
void c_copyoo(void) { objpos[p2] = objpos[p1]; }
void c_goto(void) { flag[38] = byte(p1); }
void c_ability(void) {
    flag[37] = byte(p1);
    flag[52] = byte(p2);
}
void c_prompt(void) { flag[42] = byte(p1); }
void c_random(void) { flag[p1] = byte(x_random(100)); }

// ---------------------------------------------------------------------------
// Object condacts
// ---------------------------------------------------------------------------

// GET, DROP, WEAR, REMOVE, PUTIN and TAKEOUT describe their object in flags
// 51 and 54 to 57 before they move it.
static void begin_object_action(void) {
    flag[51] = byte(p1);
    fill_whato_flags();
}

// A refusal stops the table like DONE and drops the rest of the typed line.
// notdone tells a calling PROCESS whether its entry ends too.
static void stop_refused(int sets_notdone) {
    continue_response = 0;
    continue_process = 0;
    notdone = sets_notdone;
    newtext();
}

static void refuse(int message, int sets_notdone) {
    out_text(sysmess, message);
    stop_refused(sets_notdone);
}

// The container's messages name it between the message and system message 51.
static void say_with_container(int message) {
    out_text(sysmess, message);
    out_text(objname, p2);
    out_text(sysmess, 51);
}

static void refuse_with_container(int message) {
    say_with_container(message);
    stop_refused(0);
}

static void carried_count_up(void) { flag[1]++; }
static void carried_count_down(void) {
    if (flag[1] != 0) flag[1]--;
}
static int wearable(int obj) { return (objweight[obj] & 0x80) != 0; }
static int is_container(int obj) { return (objweight[obj] & 0x40) != 0; }
static int own_weight(int obj) { return objweight[obj] & 0x7F; }

void c_get(void) {
    begin_object_action();
    int pos = objpos[p1];
    if (pos == 254 || pos == 253) return refuse(25, 1);
    if (pos != flag[38]) return refuse(26, 1);
    if (carried_weight() >= flag[52]) return refuse(43, 1);
    if (flag[1] >= flag[37]) return refuse(27, 1);
    out_text(sysmess, 36);
    carried_count_up();
    objpos[p1] = 254;
}

void c_drop(void) {
    begin_object_action();
    int pos = objpos[p1];
    if (pos == 253) return refuse(24, 1);
    if (pos == flag[38]) return refuse(49, 1);
    if (pos != 254) return refuse(28, 1);
    carried_count_down();
    objpos[p1] = flag[38];
    out_text(sysmess, 39);
}

void c_wear(void) {
    begin_object_action();
    int pos = objpos[p1];
    if (pos == flag[38]) return refuse(49, 1);
    if (pos == 253) return refuse(29, 1);
    if (pos != 254) return refuse(28, 1);
    if (!wearable(p1)) return refuse(40, 1);
    objpos[p1] = 253;
    carried_count_down();
    out_text(sysmess, 37);
}

void c_remove(void) {
    begin_object_action();
    int pos = objpos[p1];
    if (pos == 254 || pos == flag[38]) return refuse(50, 1);
    if (pos != 253) return refuse(23, 1);
    if (!wearable(p1)) return refuse(41, 1);
    if (flag[1] >= flag[37]) return refuse(42, 1);
    carried_count_up();
    out_text(sysmess, 38);
    objpos[p1] = 254;
}

// PUTIN and TAKEOUT ignore numbers that are no objects and containers that
// are none, without a message and without stopping.
static int container_move_possible(void) {
    return p1 < n_obj && p2 < n_obj && is_container(p2);
}

void c_putin(void) {
    begin_object_action();
    if (!container_move_possible()) return;
    int pos = objpos[p1];
    if (pos == 253) return refuse(24, 0);
    if (pos == flag[38]) return refuse(49, 0);
    if (pos != 254) return refuse(28, 0);
    objpos[p1] = byte(p2);
    carried_count_down();
    say_with_container(44);
}

void c_takeout(void) {
    begin_object_action();
    if (!container_move_possible()) return;
    int pos = objpos[p1];
    if (pos == 253 || pos == 254) return refuse(25, 0);
    if (pos == flag[38]) return refuse_with_container(45);
    if (pos != p2) return refuse_with_container(52);
    // The contents of a carried or worn container already weigh in carried_weight().
    int container_pos = objpos[p2];
    if (container_pos != 254 && container_pos != 253 && carried_weight() + own_weight(p1) >= flag[52])
        return refuse(46, 0);
    if (flag[1] >= flag[37]) return refuse(47, 0);
    objpos[p1] = 254;
    carried_count_up();
    out_text(sysmess, 36);
}

// The AUTO forms find the object from the sentence's noun and adjective,
// preferring those at `priority`, and then act as the plain condact.
void c_auto_object(void (*func)(void), int priority) {
    int obj = objsearch(flag[34], flag[35], priority);
    if (obj == -1) return out_text(sysmess, 8);
    if (obj < 0) return out_text(sysmess, 26);
    p1 = obj;
    func();
}

void c_autog(void) { c_auto_object(c_get, 255); }
void c_autod(void) { c_auto_object(c_drop, 254); }
void c_autow(void) { c_auto_object(c_wear, 254); }
void c_autor(void) { c_auto_object(c_remove, 253); }
void c_autop(void) {
    p2 = p1;
    c_auto_object(c_putin, 254);
}
void c_autot(void) {
    p2 = p1;
    c_auto_object(c_takeout, -1);
}

// Moves without checks or messages; only DROPALL keeps flag 1.
void c_dropall(void) {
    for (int i = 0; i < n_obj; i++)
        if (objpos[i] == 254 || objpos[i] == 253) objpos[i] = flag[38];
    flag[1] = 0;
}
void c_destroy(void) { objpos[p1] = 252; }
void c_create(void) { objpos[p1] = flag[38]; }
void c_swap(void) {
    byte first = objpos[p1];
    objpos[p1] = objpos[p2];
    objpos[p2] = first;
}
void c_place(void) { objpos[p1] = byte(p2); }
void c_puto(void) { objpos[flag[51]] = byte(p1); }

// Weights go into a flag by their low 8 bits.
void c_weight(void) { flag[p1] = byte(weight_in(253) + weight_in(254)); }
void c_weigh(void) {
    int weight = own_weight(p1);
    if (is_container(p1)) weight += weight_in(p1);
    flag[p2] = byte(weight);
}

void c_whato(void) {
    // -1 (no noun) and -2 (no such object) are kept as the bytes 255 and 254.
    flag[51] = byte(objsearch(flag[34], flag[35], -1));
    fill_whato_flags();
}

// ---------------------------------------------------------------------------
// The three stops and the condacts that do nothing on a text terminal
// ---------------------------------------------------------------------------

static void stop(void) {
    continue_response = 0;
    continue_process = 0;
}

void c_done(void) { stop(); }
void c_ok(void) {
    out_text(sysmess, 15);
    stop();
}
void c_notdone(void) {
    notdone = 1;
    stop();
}

// The time that TIME sets never runs out: input here never times out.
void c_timeout(void) { holds(0); }

// Sound, graphics, timers and the border have no counterpart here; their
// parameter bytes are stepped over by the walk like any others.
void c_extern(void) {}
void c_beep(void) {}
void c_border(void) {}
void c_mode(void) {}
void c_time(void) {}
void c_picture(void) { picture_condact(p1); }
void c_graphic(void) {}
void c_input(void) {}
void c_reset(void) {}
void c_protect(void) {}

// ---------------------------------------------------------------------------
// Flow: describing, quitting, ending, moving and the quoted sentence
// ---------------------------------------------------------------------------

// The answer letters of QUIT and END are the first byte of a system message,
// taken literally: no abbreviation and no case change, so an adventure whose
// answer letter is lower case can never be answered with it.
static int answer_is(int message) {
    int first_stored = run_byte(sysmess[message & 0xFF], 0, 0xE0);
    int answer = ascii_upper(static_cast<unsigned char>(input_buffer[0]));
    return answer == (first_stored ^ 0xFF);
}

void c_desc(void) {
    rb_update();
    grf_cls();
    // A cleared screen starts at column 0, whatever the flushed text left.
    rb_col = 0;
    stop();
    must_desc = 1;
}

void c_quit(void) {
    out_text(sysmess, 12);
    rb_update_nextline();
    out_text(sysmess, 33);
    input();
    if (answer_is(30)) return;
    stop();
    newtext();
}

void c_end(void) {
    out_text(sysmess, 13);
    rb_update_nextline();
    out_colors(sysmess, 34);
    out_text(sysmess, 33);
    input();
    stop();
    if (answer_is(31)) {
        exit_game();
        return;
    }
    start_game();
    must_desc = 1;
}

// A MOVE counts as an action only when it finds a connection.
void c_move(void) {
    continue_response = go_exit(p1);
    acted |= continue_response;
}

void c_parse(void) {
    if (has_quoted == 0) return;
    continue_response = 0;
    parse_quoted();
}

void c_newtext(void) { newtext(); }

// ---------------------------------------------------------------------------
// Printing texts, numbers and object lists
// ---------------------------------------------------------------------------

// In decimal, without stdio (the numbers printed are never negative: a flag,
// a parameter byte or the 16-bit turn count).
static void put_number(unsigned value) {
    char digits[12];
    char *lead = digits + sizeof digits - 1;  // digits are written from the last
    *lead = 0;
    do {
        *--lead = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    rb_puts(lead);
}

void c_mes(void) { out_text(mess, p1); }
void c_sysmess(void) { out_text(sysmess, p1); }
void c_newline(void) { out_newline(); }
void c_print(void) { put_number(p1); }

// Every MESSAGE ends on a new line in the default colours (ink 255).
void c_message(void) {
    out_text(mess, p1);
    out_newline();
    rb_puts("\x10\xff");
}

void c_turns(void) {
    unsigned turns = flag[31] * 256u + flag[32];
    out_text(sysmess, 17);
    put_number(turns);
    out_text(sysmess, 18);
    if (turns != 1) out_text(sysmess, 19);
    out_text(sysmess, 20);
}

void c_score(void) {
    out_text(sysmess, 21);
    put_number(flag[30]);
    out_text(sysmess, 22);
}

static int carried_or_worn(int obj) { return objpos[obj] == 253 || objpos[obj] == 254; }

void c_inven(void) {
    int count = 0;
    for (int i = 0; i < n_obj; i++) count += carried_or_worn(i);
    out_text(sysmess, 9);
    out_newline();
    if (count == 0) out_text(sysmess, 11);
    for (int i = 0; i < n_obj; i++) {
        if (!carried_or_worn(i)) continue;
        out_text(objname, i);
        if (objpos[i] == 253) out_text(sysmess, 10);
        out_newline();
    }
    stop();
}

// The separator after each name depends on how many are still to come:
// 48 after the last, 47 after the last but one, 46 before the others.
static void list_objects_at(int where, int left) {
    for (int i = 0; i < n_obj; i++) {
        if (objpos[i] != where) continue;
        nocaps = 1;
        out_text(objname, i);
        out_text(sysmess, left == 1 ? 48 : left == 2 ? 47 : 46);
        left--;
    }
}

void c_listat(void) {
    int left = count_in(p1);
    if (left == 0) {
        out_text(sysmess, 53);
        return;
    }
    list_objects_at(p1, left);
}

void c_listobj(void) {
    p1 = flag[38];
    int left = count_in(p1);
    if (left == 0) return;
    out_text(sysmess, 1);
    list_objects_at(p1, left);
}

// ---------------------------------------------------------------------------
// Waiting for a key
// ---------------------------------------------------------------------------

// The key itself is thrown away; a key wait with no input left ends the game
// (grf_getch sees to that).
static void wait_for_key(void) { grf_getch(); }

void c_anykey(void) {
    out_text(sysmess, 16);
    rb_update();
    wait_for_key();
}

void c_pause(void) {
    rb_update();
    wait_for_key();
}

// ---------------------------------------------------------------------------
// Colours, character sets and the cursor
// ---------------------------------------------------------------------------

// One byte at a time: colour 0 and character set 0 are zero bytes, which a
// string would lose.
void c_paper(void) {
    rb_putchar(17);
    rb_putchar(p1 > 7 ? 7 : p1);
}

void c_ink(void) {
    rb_putchar(16);
    rb_putchar(p1 > 7 ? 7 : p1);
}

void c_charset(void) { rb_putchar(p1 > 5 ? 5 : p1); }

void c_cls(void) {
    rb_update_nextline();
    grf_cls();
    rb_col = 0;
}

void c_line(void) { grf_line = p1; }

void c_saveat(void) {
    rb_update();
    savedcx = cx;
    savedcy = cy;
    grf_save();
}

void c_backat(void) {
    rb_update();
    grf_gotoxy(savedcx, savedcy);
    rb_col = savedcx;
    grf_restore();
}

void c_printat(void) {
    rb_update();
    grf_gotoxy(p2, p1);
    rb_col = p2;
}

// ---------------------------------------------------------------------------
// Saved games: 512 bytes, the object positions and then the flags
// ---------------------------------------------------------------------------

enum { SAVED_GAME_SIZE = 512 };

// Asks for the name and turns the typed line, in input_buffer itself, into
// the file name: at most eight characters, cut at the first dot, ".sav" added.
// 0 when the typed name holds a "/": saved games stay in the current
// directory, whatever is typed.
static int ask_file_name(void) {
    out_text(sysmess, 54);
    rb_update_nextline();
    out_colors(sysmess, 34);
    out_text(sysmess, 33);
    input();
    int stays_here = strchr(input_buffer, '/') == nullptr;
    input_buffer[8] = 0;
    char *dot = strchr(input_buffer, '.');
    if (dot) *dot = 0;
    strcat(input_buffer, ".sav");
    return stays_here;
}

// Only a file of exactly 512 bytes is a saved game; anything else would mix
// two games, so it is refused whole (saved_file.cpp).
static int load_state_from(const char *name) {
    byte state[SAVED_GAME_SIZE];
    if (!read_saved_game(name, state, sizeof state)) return 0;
    memcpy(objpos, state, sizeof objpos);
    memcpy(flag, state + sizeof objpos, sizeof flag);
    return 1;
}

// A failed save never destroys the previous one (saved_file.cpp).
static int save_state_to(const char *name) {
    byte state[SAVED_GAME_SIZE];
    memcpy(state, objpos, sizeof objpos);
    memcpy(state + sizeof objpos, flag, sizeof flag);
    return write_saved_game(name, state, sizeof state);
}

// A file that cannot be used is silent: the entry goes on after the prompt.
void c_save(void) {
    if (ask_file_name() && save_state_to(input_buffer)) c_desc();
}

void c_load(void) {
    if (ask_file_name() && load_state_from(input_buffer)) c_desc();
}

void c_ramsave(void) {
    saved = 1;
    memcpy(saved_flag, flag, sizeof saved_flag);
    memcpy(saved_objpos, objpos, sizeof saved_objpos);
}

// Flags above p1 keep their values; the object positions all come back.
void c_ramload(void) {
    if (saved == 0) {
        continue_response = 0;
        return;
    }
    memcpy(objpos, saved_objpos, sizeof objpos);
    memcpy(flag, saved_flag, size_t(p1) + 1);
}

// ---------------------------------------------------------------------------
// The step debugger
// ---------------------------------------------------------------------------

// The width of an entry line's two words: later prompts are indented by it.
static const char entry_indent[] = "                ";

static void debug_frame(void) {
    if (showingdebug != 0) return;
    showingdebug = 1;
    grf_separator();
}

static void debug_new_line(void) {
    if (cx > 0) grf_putchar(10);
}

void debug_walk_banner(int np) {
    rb_update();
    debug_frame();
    debug_new_line();
    grf_printf("                                        PROC  %d\n", np);
    if (debug > 1) debug--;
}

void debug_entry_line(int verb, int noun) {
    unsigned char verb_word[8], noun_word[8];
    rb_update();
    debug_frame();
    palabra(verb_word, verb, 0);
    palabra(noun_word, noun, 2);
    debug_new_line();
    grf_printf("%-8s%-8s", reinterpret_cast<char *>(verb_word), reinterpret_cast<char *>(noun_word));
    first = 1;
}

// The condacts whose first parameter is a flag that they test or change.
static int watches_first_parameter(int code) {
    switch (code) {
    case 11: case 12: case 13: case 14: case 15: case 47: case 48: case 49: case 50:
    case 51: case 58: case 59: case 71: case 72: case 76: case 79: case 80:
        return 1;
    default:
        return 0;
    }
}

static void show_parameter(int value, int index, int count) {
    if (index < count)
        grf_printf("%-8d", value);
    else
        grf_printf("%-8s", "");
}

// A number that names no flag (above 255) leaves the watched flag as it was.
static void watch_typed_flag(const char *line) {
    int number = 0;
    for (const char *c = line; *c >= '0' && *c <= '9'; c++) {
        number = number * 10 + (*c - '0');
        if (number > 255) return;
    }
    f = number;
}

static void toggle_autodebug(void) {
    autodebug = 1 - autodebug;
    debug_new_line();
    grf_printf("Autoflag %s.\n", autodebug == 1 ? "activado" : "desactivado");
}

void debug_condact_prompt(int code, int first_param, int second_param) {
    int count = condact_facts[code].params;
    if (autodebug == 1 && count >= 1 && watches_first_parameter(code)) f = first_param;
    while (debug == 1) {
        debug_frame();
        if (first == 0) {
            debug_new_line();
            grf_printf("%s", entry_indent);
        }
        first = 0;
        grf_printf("%-8s", condact_facts[code].name);
        show_parameter(first_param, 0, count);
        show_parameter(second_param, 1, count);
        grf_printf("F%3d=%-3d  > ", f, flag[f & 0xFF]);

        char line[256];
        grf_read_line(line, sizeof line);
        if (line[0] == 0) return;
        if (line[0] >= '0' && line[0] <= '9') watch_typed_flag(line);
        switch (ascii_upper(static_cast<unsigned char>(line[0]))) {
        case 'G': debug = 0; break;
        case 'N': debug = 2; break;
        case 'A': toggle_autodebug(); break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------
// The game: its start, its end and the turn loop
// ---------------------------------------------------------------------------

void init_proc(void) {
    continue_response = continue_process = continue_game = 0;
    must_desc = notdone = must_match = 0;
    is_doall = doall_loc = current_proc = 0;
    doall_spent_at = -1;
    looping = 0;
    p1 = p2 = 0;
    f = 34;
    autodebug = 0;
    first = 0;
    acted = 0;
    srand(1);  // the sequence a program has before any srand
}

void start_game(void) {
    memcpy(objpos, objinitpos, sizeof objpos);
    memset(flag, 0, sizeof flag);
    flag[37] = 4;
    flag[52] = 10;
    flag[46] = 255;
    flag[47] = 255;
    flag[1] = byte(count_in(254));
    newtext();
}

void exit_game(void) {
    continue_response = 0;
    continue_process = 0;
    continue_game = 0;
}

static void count_down(int flagno) {
    if (flag[flagno] != 0) flag[flagno]--;
}

// Flags 2 to 4 count the descriptions of locations: counted right after each
// one, before table 1 sees it; 3 and 4 only in the dark, 4 only without the
// light source (object 0).
static void dec_description_flags(void) {
    count_down(2);
    if (flag[0] != 0) count_down(3);
    if (flag[0] != 0 && absent(0)) count_down(4);
}

// Flags 5 to 10 count the sentences that have a verb; 9 and 10 only in the
// dark, 10 only without the light source.
void dec_auto_flags(void) {
    for (int i = 5; i <= 8; i++) count_down(i);
    if (flag[0] != 0) count_down(9);
    if (flag[0] != 0 && absent(0)) count_down(10);
}

// Flags 31 (high) and 32 (low) count the sentences that reach the response
// table, round from 65535 to 0.
static void count_turn(void) {
    if (++flag[32] == 0) flag[31]++;
}

static void answer_and_drop_line(int message) {
    out_text(sysmess, message);
    newtext();
}

void main_loop(void) {
    continue_game = 1;
    must_desc = 1;
    while (continue_game == 1) {
        grf_restore_defaults();
        must_match = 0;
        while (must_desc == 1) {
            must_desc = 0;
            picture_for_description(flag[38]);
            out_text(locdesc, flag[38]);
            dec_description_flags();
            do_process(1);
            if (continue_game == 0) return;
        }
        do_process(2);
        rb_update();
        if (continue_game == 0) return;
        if (must_desc == 1) continue;  // table 2 asked to describe: no sentence read

        parser();
        if (must_desc == 1) continue;  // no sentence: a korvel command asked for a description
        if (flag[33] == 255) {
            answer_and_drop_line(6);
            continue;
        }
        dec_auto_flags();
        count_turn();
        must_match = 1;
        acted = 0;
        if (do_process(0) || acted) continue;
        if (!is_exit()) {
            answer_and_drop_line(8);
        } else if (go_exit(38)) {
            must_desc = 1;  // the rest of the typed line waits for the next turn
        } else {
            answer_and_drop_line(7);
        }
    }
}
