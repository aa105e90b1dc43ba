// exercise.cpp - walks a loaded database with every korvel routine that needs no typed input, within a work budget.

#include "exercise.h"

#include "front/device.h"
#include "korvel.h"
#include "work_budget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each phase has its own budget, so that long texts never starve the walks.
// About 10 ms of work at most under the fuzzer's instrumentation.
constexpr long measure_budget = 200000, translation_budget = 100000, texts_budget = 50000,
               queries_budget = 100000, sentence_budget = 50000, walks_budget = 100000, turns_budget = 400000;

enum kind { TRANSLATION, TEXTS, QUERIES, SENTENCE, WALKS, KINDS };
const char *const kind_names[KINDS] = {"translation", "texts", "queries", "sentence", "walks"};
long ran[KINDS], skipped[KINDS];

int afford(kind k, long units) {
    if (budget_take(units)) {
        ran[k]++;
        return 1;
    }
    skipped[k]++;
    if (getenv("KORVEL_FUZZ_VERBOSE"))
        fprintf(stderr, "skipped %s: %ld units, %ld left\n", kind_names[k], units, budget_left());
    return 0;
}

// The translation scans four words through every message: at most 1020
// characters of each, compared letter by letter.
void translate(void) {
    long units = 0;
    for (int m = 0; m < n_mess && m < 256; m++) {
        long text = text_bound(mess, m);
        units += 8 * (text < 1024 ? text : 1024);
    }
    if (afford(TRANSLATION, units)) fill_translation_table();
}

// Entry by entry across the four tables, so that a budget spent early still
// leaves some of each table printed.
void print_texts(void) {
    const byte *const *tables[4] = {objname, locdesc, mess, sysmess};
    for (int no = 0; no < 256; no++)
        for (const byte *const *table : tables) {
            long units = text_bound(table, no);
            if (afford(TEXTS, units)) out_text(table, no);
            if (afford(TEXTS, units)) out_colors(table, no);
        }
    rb_update();
}

void query_words(void) {
    // 1 has a word of its own; 14 is the first number above the movement words.
    static const int numbers[] = {0, 1, 2, 13, 14, 20, 50, 100, 254, 255};
    unsigned char word[8];
    for (int type = 0; type < 8; type++)
        for (int n : numbers)
            if (afford(QUERIES, vocabulary_bound())) palabra(word, n, type);
    static const int priorities[] = {-1, 0, 254, 255};
    for (int i = 0; i < 8 && i < n_obj; i++)
        for (int priority : priorities)
            if (afford(QUERIES, 2 * vocabulary_bound() + 4 * n_obj))
                objsearch(objwords[i].noun, objwords[i].adj, priority);
    if (afford(QUERIES, 2 * vocabulary_bound())) objsearch(255, 0, -1);
}

void query_world(void) {
    for (int loc = 0; loc < 256; loc++) {
        if (afford(QUERIES, weight_bound())) weight_in(loc);
        count_in(loc);
        flag[51] = (byte)loc;
        fill_whato_flags();
        present(loc);
    }
    if (afford(QUERIES, 2 * weight_bound())) carried_weight();
    for (int loc = 0; loc < 256; loc++) {
        flag[38] = (byte)loc;
        flag[33] = (byte)(2 + loc % 14);  // the movement words, and a few others
        is_exit();
        if (afford(QUERIES, exits_bound(loc))) go_exit(38);
    }
    flag[38] = 0;
}

// Words of the demo with a glued pronoun, conjunctions, a quoted sentence and
// a Latin-1 letter; any other vocabulary makes most of them unknown.
const char typed_line[] = "COGE LA LAMPARA Y EXAMINALA, \"HOLA\" N. C\xd3GELA; METELO EN LA BOLSA,COGE TODO";

void parse_sentence(void) {
    long words = 20;
    snprintf(input_buffer, sizeof input_buffer, "%s", typed_line);
    if (afford(SENTENCE, words * vocabulary_bound())) search_words();
    // An empty buffer makes the parser prompt and read a line of its own.
    if (afford(SENTENCE, 4 * longest_text_bound() + words * vocabulary_bound())) parser();
}

void walk_tables(void) {
    must_match = 0;  // every entry applies
    for (int np = 0; np < 256; np++)
        if (afford(WALKS, walk_bound(np))) do_process(np);
}

// The demo's walkthrough and the orders that its table 0 answers.
const char walkthrough[] =
    "N. EXAMINA LA BOLSA. COGELA. SACA LAS CERILLAS. E. COGE TODO. ENCIENDE LA LAMPARA. DEJA LA ESCOBA. O. N. "
    "COGE EL ABRIGO Y PONTELO. BAJA. N. COGE EL RELOJ Y METELO EN LA BOLSA. S. SUBE. I. PUNTOS. TURNOS. "
    "QUITA EL ABRIGO. DEJA TODO. MIRA. AYUDA. LEE. GUARDA. CARGA. APAGA LAMPARA. S. S. FIN";

void describe(void) {
    must_match = 0;
    if (afford(WALKS, text_bound(locdesc, flag[38]))) out_text(locdesc, flag[38]);
    if (afford(WALKS, walk_bound(1))) do_process(1);
}

// A bounded copy of the turn loop: each sentence of the typed line is one
// turn, with its walks of tables 0, 1 and 2 and its move along a connection.
void play_turns(void) {
    start_game();
    snprintf(input_buffer, sizeof input_buffer, "%s", walkthrough);
    if (!afford(SENTENCE, 120 * vocabulary_bound())) return;
    search_words();
    describe();
    for (int turn = 0; turn < 40 && words_in_buffer > 0; turn++) {
        parser();
        if (flag[33] == 255) continue;
        must_match = 1;
        must_desc = 0;
        if (!afford(WALKS, walk_bound(0))) continue;
        if (!do_process(0) && is_exit() && afford(WALKS, exits_bound(flag[38])) && go_exit(38)) must_desc = 1;
        if (must_desc) describe();
        must_match = 0;
        if (afford(WALKS, walk_bound(2))) do_process(2);
    }
}

}  // namespace

void exercise_database(void) {
    budget_start(measure_budget);
    measure_database();
    budget_start(translation_budget);
    translate();
    start_game();
    budget_start(texts_budget);
    print_texts();
    budget_start(queries_budget);
    query_words();
    budget_start(queries_budget);
    query_world();
    budget_start(sentence_budget);
    parse_sentence();
    budget_start(walks_budget);
    walk_tables();
    budget_start(turns_budget);
    play_turns();
    rb_update();
}

namespace {

ssize_t read_endless(void *, char *buffer, size_t size) {
    for (size_t i = 0; i < size; i++) buffer[i] = (i % 2 == 0) ? '/' : '\n';
    return (ssize_t)(size - size % 2);
}

}  // namespace

void exercise_fresh_start(void) {
    static FILE *null_out = fopen("/dev/null", "w");
    static cookie_io_functions_t endless = {read_endless, nullptr, nullptr, nullptr};
    static FILE *endless_in = fopencookie(nullptr, "r", endless);
    if (!null_out || !endless_in) abort();
    init_korvel();
    grf_init();  // on the plain stream, as the tests start it
    plain_device_streams(endless_in, null_out);
}

void report_exercise_counts(void) {
    fprintf(stderr, "korvel exercise:");
    for (int k = 0; k < KINDS; k++) fprintf(stderr, " %s %ld run %ld skipped;", kind_names[k], ran[k], skipped[k]);
    fprintf(stderr, "\n");
}
