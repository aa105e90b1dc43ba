// object_test - the object condacts: their tests in order, their messages, refusals, limits and weights.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// System message n reads "[n]", so the screen shows which ones were printed.
// The player stands at location 7; "elsewhere" is location 9.
// Objects: 0 lampara (1), 1 piedra (2), 2 capa (1, wearable), 3 caja
// (container, own weight 2 + 64), 4 yunque (9), 5 roca (127), 6 saco
// (container, 1 + 64), 7 anillo (1, wearable), 8 guijarro (1, same noun as
// the piedra).
const char object_adventure_head[] = R"(
/VOC
PIEDR 41 noun
CAPA 42 noun
CAJA 43 noun
ANILL 47 noun
NADA 49 noun
GRIS 60 adjective
/STX
8 "[8]"
15 "[15]"
23 "[23]"
24 "[24]"
25 "[25]"
26 "[26]"
27 "[27]"
28 "[28]"
29 "[29]"
36 "[36]"
37 "[37]"
38 "[38]"
39 "[39]"
40 "[40]"
41 "[41]"
42 "[42]"
43 "[43]"
44 "[44]"
45 "[45]"
46 "[46]"
47 "[47]"
49 "[49]"
50 "[50]"
51 "[51]"
52 "[52]"
/OBJ
0 9 _ _ 1 "lampara"
1 9 41 _ 2 "piedra"
2 9 42 _ 1 wearable "capa"
3 9 43 _ 2 container "caja"
4 9 _ _ 9 "yunque"
5 9 _ _ 127 "roca"
6 9 _ _ 1 container "saco"
7 9 47 _ 1 wearable "anillo"
8 9 41 60 1 "guijarro"
)";

struct placement {
    int obj, pos;
};

struct object_case {
    const char *code;
    std::vector<placement> where;
    int carried;     // flag 1
    int max_count;   // flag 37
    int max_weight;  // flag 52
    const char *text;
    int obj;  // the object whose position is checked
    int pos;
    int carried_after;
    int stops;
    int notdone_after;  // -1: left as it was
};

const int untouched = -1;

class ObjectCondacts : public PlainScreen {
protected:
    // One table per case: table k runs the case's condacts, then marks flag
    // 200; a second entry marks flag 201. A stop skips both marks.
    void load_tables(const std::vector<std::string> &codes) {
        std::string source = object_adventure_head;
        for (size_t k = 0; k < codes.size(); k++)
            source += "/PRO " + std::to_string(k) + "\n> _ _ " + codes[k] + " LET 200 1\n> _ _ LET 201 1\n";
        reset_and_load(source);
    }

    void prepare(const std::vector<placement> &where, int carried, int max_count, int max_weight) {
        memcpy(objpos, objinitpos, sizeof objpos);
        memset(flag, 0, sizeof flag);
        flag[38] = 7;
        flag[1] = byte(carried);
        flag[37] = byte(max_count);
        flag[52] = byte(max_weight);
        for (const placement &p : where) objpos[p.obj] = byte(p.pos);
        notdone = untouched;
        words_in_buffer = 3;  // words still waiting from the typed line
        on_screen_reset();
    }

    void on_screen_reset() {
        rb_update();
        clear_screen();
        rb_col = 0;
        cx = 0;
    }

    void run_cases(const std::vector<object_case> &cases) {
        std::vector<std::string> codes;
        for (const object_case &c : cases) codes.push_back(c.code);
        load_tables(codes);
        for (size_t k = 0; k < cases.size(); k++) {
            const object_case &c = cases[k];
            SCOPED_TRACE(testing::Message() << "case " << k << ": " << c.code);
            prepare(c.where, c.carried, c.max_count, c.max_weight);
            EXPECT_EQ(do_process(int(k)), c.stops);
            EXPECT_EQ(shown(), c.text);
            EXPECT_EQ(objpos[c.obj], c.pos);
            EXPECT_EQ(flag[1], c.carried_after);
            EXPECT_EQ(flag[200], c.stops ? 0 : 1);
            EXPECT_EQ(flag[201], c.stops ? 0 : 1);
            EXPECT_EQ(notdone, c.notdone_after);
            EXPECT_EQ(words_in_buffer, c.stops ? 0 : 3) << "a refusal drops the typed line";
        }
    }
};

}  // namespace

TEST_F(ObjectCondacts, GetTestsInOrder) {
    run_cases({
        {"GET 1", {{1, 254}}, 0, 4, 10, "[25]", 1, 254, 0, 1, 1},
        {"GET 1", {{1, 253}}, 0, 4, 10, "[25]", 1, 253, 0, 1, 1},
        {"GET 1", {{1, 5}}, 0, 4, 10, "[26]", 1, 5, 0, 1, 1},
        {"GET 1", {{3, 7}, {1, 3}}, 0, 4, 10, "[26]", 1, 3, 0, 1, 1},  // inside a container here
        {"GET 1", {{1, 7}}, 0, 4, 0, "[43]", 1, 7, 0, 1, 1},
        {"GET 1", {{4, 254}, {1, 7}}, 1, 4, 9, "[43]", 1, 7, 1, 1, 1},   // 9 carried, limit 9
        {"GET 1", {{4, 253}, {1, 7}}, 0, 4, 9, "[43]", 1, 7, 0, 1, 1},   // worn weight counts
        {"GET 5", {{4, 254}, {5, 7}}, 1, 4, 10, "[36]", 5, 254, 2, 0, untouched},  // own weight not added
        {"GET 1", {{1, 7}}, 4, 4, 10, "[27]", 1, 7, 4, 1, 1},
        {"GET 1", {{1, 7}}, 3, 4, 10, "[36]", 1, 254, 4, 0, untouched},
        // The weight test comes before the count test.
        {"GET 1", {{1, 7}}, 4, 4, 0, "[43]", 1, 7, 4, 1, 1},
    });
}

TEST_F(ObjectCondacts, DropTestsInOrder) {
    run_cases({
        {"DROP 2", {{2, 253}}, 1, 4, 10, "[24]", 2, 253, 1, 1, 1},
        {"DROP 1", {{1, 7}}, 1, 4, 10, "[49]", 1, 7, 1, 1, 1},
        {"DROP 1", {{1, 5}}, 1, 4, 10, "[28]", 1, 5, 1, 1, 1},
        {"DROP 1", {{1, 254}}, 2, 4, 10, "[39]", 1, 7, 1, 0, untouched},
        {"DROP 1", {{1, 254}}, 0, 4, 10, "[39]", 1, 7, 0, 0, untouched},  // flag 1 never wraps
    });
}

TEST_F(ObjectCondacts, WearTestsInOrder) {
    run_cases({
        {"WEAR 2", {{2, 7}}, 0, 4, 10, "[49]", 2, 7, 0, 1, 1},
        {"WEAR 2", {{2, 253}}, 0, 4, 10, "[29]", 2, 253, 0, 1, 1},
        {"WEAR 2", {{2, 5}}, 0, 4, 10, "[28]", 2, 5, 0, 1, 1},
        {"WEAR 1", {{1, 254}}, 1, 4, 10, "[40]", 1, 254, 1, 1, 1},
        {"WEAR 2", {{2, 254}}, 2, 4, 10, "[37]", 2, 253, 1, 0, untouched},
    });
}

TEST_F(ObjectCondacts, RemoveTestsInOrder) {
    run_cases({
        {"REMOVE 2", {{2, 254}}, 1, 4, 10, "[50]", 2, 254, 1, 1, 1},
        {"REMOVE 2", {{2, 7}}, 0, 4, 10, "[50]", 2, 7, 0, 1, 1},
        {"REMOVE 2", {{2, 5}}, 0, 4, 10, "[23]", 2, 5, 0, 1, 1},
        {"REMOVE 1", {{1, 253}}, 0, 4, 10, "[41]", 1, 253, 0, 1, 1},
        {"REMOVE 2", {{2, 253}}, 4, 4, 10, "[42]", 2, 253, 4, 1, 1},
        {"REMOVE 2", {{2, 253}}, 1, 4, 10, "[38]", 2, 254, 2, 0, untouched},
    });
}

TEST_F(ObjectCondacts, PutinTestsInOrder) {
    run_cases({
        // No container, or no such object: nothing at all, the entry goes on.
        {"PUTIN 1 2", {{1, 254}}, 1, 4, 10, "", 1, 254, 1, 0, untouched},
        {"PUTIN 1 200", {{1, 254}}, 1, 4, 10, "", 1, 254, 1, 0, untouched},
        {"PUTIN 200 3", {{3, 7}}, 1, 4, 10, "", 3, 7, 1, 0, untouched},
        {"PUTIN 2 3", {{2, 253}}, 0, 4, 10, "[24]", 2, 253, 0, 1, 0},
        {"PUTIN 1 3", {{1, 7}}, 0, 4, 10, "[49]", 1, 7, 0, 1, 0},
        {"PUTIN 1 3", {{1, 5}}, 0, 4, 10, "[28]", 1, 5, 0, 1, 0},
        {"PUTIN 1 3", {{1, 254}, {3, 7}}, 1, 4, 10, "[44]caja[51]", 1, 3, 0, 0, untouched},
    });
}

TEST_F(ObjectCondacts, TakeoutTestsInOrder) {
    run_cases({
        {"TAKEOUT 1 2", {{1, 2}}, 0, 4, 10, "", 1, 2, 0, 0, untouched},
        {"TAKEOUT 1 3", {{1, 254}}, 1, 4, 10, "[25]", 1, 254, 1, 1, 0},
        {"TAKEOUT 1 3", {{1, 253}}, 0, 4, 10, "[25]", 1, 253, 0, 1, 0},
        {"TAKEOUT 1 3", {{1, 7}}, 0, 4, 10, "[45]caja[51]", 1, 7, 0, 1, 0},
        {"TAKEOUT 1 3", {{1, 5}}, 0, 4, 10, "[52]caja[51]", 1, 5, 0, 1, 0},
        // Container here: 9 carried + 1 is not below 10.
        {"TAKEOUT 0 3", {{3, 7}, {0, 3}, {4, 254}}, 1, 4, 10, "[46]", 0, 3, 1, 1, 0},
        {"TAKEOUT 0 3", {{3, 7}, {0, 3}, {4, 254}}, 1, 4, 11, "[36]", 0, 254, 2, 0, untouched},
        // Container carried or worn: no weight test at all.
        {"TAKEOUT 5 3", {{3, 254}, {5, 3}}, 1, 4, 10, "[36]", 5, 254, 2, 0, untouched},
        {"TAKEOUT 5 3", {{3, 253}, {5, 3}}, 0, 4, 0, "[36]", 5, 254, 1, 0, untouched},
        {"TAKEOUT 1 3", {{3, 7}, {1, 3}}, 4, 4, 10, "[47]", 1, 3, 4, 1, 0},
        {"TAKEOUT 1 3", {{3, 7}, {1, 3}}, 0, 4, 10, "[36]", 1, 254, 1, 0, untouched},
    });
}

TEST_F(ObjectCondacts, ActionsDescribeTheirObjectAsItWasBefore) {
    load_tables({"GET 1", "PUTIN 1 2"});
    prepare({{1, 7}}, 0, 4, 10);
    do_process(0);
    EXPECT_EQ(flag[51], 1);
    EXPECT_EQ(flag[54], 7);  // where it was taken from
    EXPECT_EQ(flag[55], 2);
    EXPECT_EQ(flag[56], 0);
    EXPECT_EQ(flag[57], 0);
    prepare({{1, 254}}, 1, 4, 10);
    do_process(1);  // not a container: nothing moves, but the flags are set
    EXPECT_EQ(flag[51], 1);
    EXPECT_EQ(flag[54], 254);
}

TEST_F(ObjectCondacts, WornObjectsDoNotCountAgainstTheObjectLimit) {
    load_tables({"GET 1", "WEAR 2"});
    prepare({{1, 7}, {2, 254}, {4, 254}, {6, 254}, {7, 254}}, 4, 4, 100);
    EXPECT_EQ(do_process(0), 1);
    EXPECT_EQ(shown(), "[27]");
    EXPECT_EQ(do_process(1), 0);
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(shown(), "[27][37][36]");
    EXPECT_EQ(objpos[1], 254);
    EXPECT_EQ(objpos[2], 253);
    EXPECT_EQ(flag[1], 4);
}

TEST_F(ObjectCondacts, RefusalInsideProcessEndsTheCallingEntryByItsNotdone) {
    // A refused GET ends the caller's entry (notdone 1); a refused PUTIN
    // leaves the caller going on (notdone 0).
    load_tables({"PROCESS 2 LET 202 1", "PROCESS 3 LET 202 1", "GET 1", "PUTIN 1 3"});
    prepare({{1, 5}}, 0, 4, 10);
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(flag[202], 0);
    EXPECT_EQ(flag[201], 1);
    EXPECT_EQ(notdone, 0);
    prepare({{1, 5}}, 0, 4, 10);
    EXPECT_EQ(do_process(1), 0);
    EXPECT_EQ(flag[202], 1);
    EXPECT_EQ(shown(), "[28]");
}

// ---------------------------------------------------------------------------
// The AUTO forms
// ---------------------------------------------------------------------------

struct auto_case {
    const char *code;
    int noun, adjective;  // flags 34 and 35
    std::vector<placement> where;
    const char *text;
    int obj, pos;
    int stops;
};

TEST_F(ObjectCondacts, AutoFormsFindTheObjectByTheirPriority) {
    const std::vector<auto_case> cases = {
        {"AUTOG", 255, 255, {{1, 7}}, "[8]", 1, 7, 0},          // no noun: the entry goes on
        {"AUTOG", 99, 255, {{1, 7}}, "[8]", 1, 7, 0},           // not a vocabulary noun
        {"AUTOG", 41, 61, {{1, 7}}, "[8]", 1, 7, 0},            // adjective not in the vocabulary
        {"AUTOG", 49, 255, {{1, 7}}, "[26]", 1, 7, 0},          // no object bears it: no refusal
        {"AUTOG", 41, 255, {{1, 7}}, "[36]", 1, 254, 0},
        {"AUTOG", 41, 255, {{8, 7}}, "[36]", 8, 254, 0},        // the one here beats the lower number
        {"AUTOG", 41, 60, {{1, 7}, {8, 5}}, "[36]", 1, 254, 0}, // noun here beats both words elsewhere
        {"AUTOG", 41, 255, {{1, 5}}, "[26]", 1, 5, 1},          // elsewhere: GET runs and refuses
        {"AUTOD", 41, 255, {{1, 7}, {8, 254}}, "[39]", 8, 7, 0},
        {"AUTOW", 42, 255, {{2, 254}}, "[37]", 2, 253, 0},
        {"AUTOR", 42, 255, {{2, 253}}, "[38]", 2, 254, 0},
        {"AUTOP 3", 41, 255, {{1, 7}, {8, 254}, {3, 7}}, "[44]caja[51]", 8, 3, 0},
        // No preferred position: the lowest-numbered object, wherever it is.
        {"AUTOT 3", 41, 255, {{1, 7}, {8, 3}, {3, 7}}, "[45]caja[51]", 1, 7, 1},
        {"AUTOT 3", 41, 255, {{1, 3}, {8, 3}, {3, 7}}, "[36]", 1, 254, 0},
    };
    std::vector<std::string> codes;
    for (const auto_case &c : cases) codes.push_back(c.code);
    load_tables(codes);
    for (size_t k = 0; k < cases.size(); k++) {
        const auto_case &c = cases[k];
        SCOPED_TRACE(testing::Message() << "case " << k << ": " << c.code);
        prepare(c.where, 0, 4, 10);
        flag[34] = byte(c.noun);
        flag[35] = byte(c.adjective);
        EXPECT_EQ(do_process(int(k)), c.stops);
        EXPECT_EQ(shown(), c.text);
        EXPECT_EQ(objpos[c.obj], c.pos);
        EXPECT_EQ(flag[200], c.stops ? 0 : 1);
    }
}

TEST_F(ObjectCondacts, AutogAtLocationZeroLooksOnlyThere) {
    load_tables({"AUTOG"});
    prepare({{1, 5}}, 0, 4, 10);
    flag[38] = 0;
    flag[34] = 41;
    flag[35] = 255;
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(shown(), "[26]");
    EXPECT_EQ(objpos[1], 5);
}

// ---------------------------------------------------------------------------
// Moves without checks, weights, WHATO
// ---------------------------------------------------------------------------

TEST_F(ObjectCondacts, MovesWithoutChecksPrintNothingAndKeepFlagOne) {
    struct move_case {
        const char *code;
        std::vector<placement> where;
        std::vector<placement> after;
        int carried_after;
    };
    const std::vector<move_case> cases = {
        {"DROPALL", {{1, 254}, {2, 253}, {4, 5}}, {{1, 7}, {2, 7}, {4, 5}}, 0},
        {"DESTROY 1", {{1, 254}}, {{1, 252}}, 2},
        {"CREATE 1", {{1, 252}}, {{1, 7}}, 2},
        {"SWAP 1 2", {{1, 254}, {2, 5}}, {{1, 5}, {2, 254}}, 2},
        {"PLACE 1 254", {{1, 5}}, {{1, 254}}, 2},
        {"PLACE 1 3", {{1, 5}}, {{1, 3}}, 2},
        {"LET 51 2 PUTO 9", {{2, 254}}, {{2, 9}}, 2},
    };
    std::vector<std::string> codes;
    for (const move_case &c : cases) codes.push_back(c.code);
    load_tables(codes);
    for (size_t k = 0; k < cases.size(); k++) {
        const move_case &c = cases[k];
        SCOPED_TRACE(c.code);
        prepare(c.where, 2, 4, 10);
        EXPECT_EQ(do_process(int(k)), 0);
        EXPECT_EQ(shown(), "");
        for (const placement &p : c.after) EXPECT_EQ(objpos[p.obj], p.pos) << "object " << p.obj;
        EXPECT_EQ(flag[1], c.carried_after);
        EXPECT_EQ(flag[200], 1);
    }
}

TEST_F(ObjectCondacts, WeighAndWeightKeepTheLowEightBits) {
    struct weight_case {
        const char *code;
        std::vector<placement> where;
        int flag_no, expected;
    };
    const std::vector<weight_case> cases = {
        {"WEIGH 1 100", {}, 100, 2},
        // caja 66 holding piedra 2 and saco 65, which holds the yunque 9.
        {"WEIGH 3 100", {{1, 3}, {6, 3}, {4, 6}}, 100, 142},
        // caja 66 holding roca 127, saco 65 and yunque 9: 267, kept as 11.
        {"WEIGH 3 100", {{5, 3}, {6, 3}, {4, 3}}, 100, 11},
        // carried caja 66 with the piedra 2 inside, worn capa 1.
        {"WEIGHT 100", {{3, 254}, {1, 3}, {2, 253}, {4, 7}}, 100, 69},
        {"WEIGHT 100", {{5, 254}, {6, 253}, {4, 254}, {3, 254}}, 100, 11},
    };
    std::vector<std::string> codes;
    for (const weight_case &c : cases) codes.push_back(c.code);
    load_tables(codes);
    for (size_t k = 0; k < cases.size(); k++) {
        const weight_case &c = cases[k];
        SCOPED_TRACE(testing::Message() << "case " << k << ": " << c.code);
        prepare(c.where, 0, 4, 10);
        EXPECT_EQ(do_process(int(k)), 0);
        EXPECT_EQ(flag[c.flag_no], c.expected);
    }
}

TEST_F(ObjectCondacts, WhatoFillsTheCurrentObjectFlags) {
    struct whato_case {
        int noun, adjective;
        int obj;  // expected flag 51
        int pos, weight, container, wearable;
    };
    const std::vector<whato_case> cases = {
        {41, 255, 1, 5, 2, 0, 0},     // the first bearer of the noun, wherever it is
        {41, 60, 8, 252, 1, 0, 0},    // both words preferred, even not created
        {43, 255, 3, 9, 66, 64, 0},
        {47, 255, 7, 9, 1, 0, 128},
        {49, 255, 254, 0, 0, 0, 0},   // a vocabulary noun no object bears
        {255, 255, 255, 0, 0, 0, 0},  // no noun
    };
    load_tables({"WHATO"});
    for (const whato_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "noun " << c.noun << " adjective " << c.adjective);
        prepare({{1, 5}, {8, 252}}, 0, 4, 10);
        objpos[254] = 0;
        objpos[255] = 0;
        flag[34] = byte(c.noun);
        flag[35] = byte(c.adjective);
        EXPECT_EQ(do_process(0), 0);
        EXPECT_EQ(shown(), "");
        EXPECT_EQ(flag[51], c.obj);
        EXPECT_EQ(flag[54], c.pos);
        EXPECT_EQ(flag[55], c.weight);
        EXPECT_EQ(flag[56], c.container);
        EXPECT_EQ(flag[57], c.wearable);
    }
}

// ---------------------------------------------------------------------------
// OK, DONE, NOTDONE
// ---------------------------------------------------------------------------

TEST_F(ObjectCondacts, OkDoneAndNotdoneStopWithoutDroppingTheLine) {
    struct stop_case {
        const char *code;
        const char *text;
        int notdone_after;
    };
    const std::vector<stop_case> cases = {
        {"OK", "[15]", untouched},
        {"DONE", "", untouched},
        {"NOTDONE", "", 1},
    };
    std::vector<std::string> codes;
    for (const stop_case &c : cases) codes.push_back(c.code);
    load_tables(codes);
    for (size_t k = 0; k < cases.size(); k++) {
        const stop_case &c = cases[k];
        SCOPED_TRACE(c.code);
        prepare({}, 0, 4, 10);
        EXPECT_EQ(do_process(int(k)), 1);
        EXPECT_EQ(shown(), c.text);
        EXPECT_EQ(flag[200], 0);
        EXPECT_EQ(flag[201], 0);
        EXPECT_EQ(notdone, c.notdone_after);
        EXPECT_EQ(words_in_buffer, 3);
    }
}
