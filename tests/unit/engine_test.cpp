// engine_test - the walk of process tables: matching, stops, PROCESS, DOALL and the condact table.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads an adventure onto a fresh state and puts the engine into the state of a fresh turn.
void engine_adventure(const std::string &source) {
    reset_korvel_state();
    load_adventure(source);
    memcpy(objpos, objinitpos, sizeof objpos);
    memset(flag, 0, sizeof flag);
    continue_game = 1;
}

// Runs table np the way the turn loop runs table 0 for the sentence verb, noun.
int respond(int np, int verb, int noun) {
    flag[33] = byte(verb);
    flag[34] = byte(noun);
    must_match = 1;
    return do_process(np);
}

}  // namespace

TEST(CondactTable, NamesAndParameterCountsMatchTheBytecode) {
    struct row {
        const char *name;
        int params;
    };
    static const row expected[108] = {
        {"AT", 1},      {"NOTAT", 1},   {"ATGT", 1},    {"ATLT", 1},    {"PRESENT", 1},
        {"ABSENT", 1},  {"WORN", 1},    {"NOTWORN", 1}, {"CARRIED", 1}, {"NOTCARR", 1},
        {"CHANCE", 1},  {"ZERO", 1},    {"NOTZERO", 1}, {"EQ", 2},      {"GT", 2},
        {"LT", 2},      {"ADJECT1", 1}, {"ADVERB", 1},  {"INVEN", 0},   {"DESC", 0},
        {"QUIT", 0},    {"END", 0},     {"DONE", 0},    {"OK", 0},      {"ANYKEY", 0},
        {"SAVE", 0},    {"LOAD", 0},    {"TURNS", 0},   {"SCORE", 0},   {"CLS", 0},
        {"DROPALL", 0}, {"AUTOG", 0},   {"AUTOD", 0},   {"AUTOW", 0},   {"AUTOR", 0},
        {"PAUSE", 1},   {"TIMEOUT", 0}, {"GOTO", 1},    {"MESSAGE", 1}, {"REMOVE", 1},
        {"GET", 1},     {"DROP", 1},    {"WEAR", 1},    {"DESTROY", 1}, {"CREATE", 1},
        {"SWAP", 2},    {"PLACE", 2},   {"SET", 1},     {"CLEAR", 1},   {"PLUS", 2},
        {"MINUS", 2},   {"LET", 2},     {"NEWLINE", 0}, {"PRINT", 1},   {"SYSMESS", 1},
        {"ISAT", 2},    {"COPYOF", 2},  {"COPYOO", 2},  {"COPYFO", 2},  {"COPYFF", 2},
        {"LISTOBJ", 0}, {"EXTERN", 1},  {"RAMSAVE", 0}, {"RAMLOAD", 1}, {"BEEP", 2},
        {"PAPER", 1},   {"INK", 1},     {"BORDER", 1},  {"PREP", 1},    {"NOUN2", 1},
        {"ADJECT2", 1}, {"ADD", 2},     {"SUB", 2},     {"PARSE", 0},   {"LISTAT", 1},
        {"PROCESS", 1}, {"SAME", 2},    {"MES", 1},     {"CHARSET", 1}, {"NOTEQ", 2},
        {"NOTSAME", 2}, {"MODE", 2},    {"LINE", 1},    {"TIME", 2},    {"PICTURE", 1},
        {"DOALL", 1},   {"PROMPT", 1},  {"GRAPHIC", 1}, {"ISNOTAT", 2}, {"WEIGH", 2},
        {"PUTIN", 2},   {"TAKEOUT", 2}, {"NEWTEXT", 0}, {"ABILITY", 2}, {"WEIGHT", 1},
        {"RANDOM", 1},  {"INPUT", 1},   {"SAVEAT", 0},  {"BACKAT", 0},  {"PRINTAT", 2},
        {"WHATO", 0},   {"RESET", 1},   {"PUTO", 1},    {"NOTDONE", 0}, {"AUTOP", 1},
        {"AUTOT", 1},   {"MOVE", 1},    {"PROTECT", 0},
    };
    for (int code = 0; code < 108; code++) {
        SCOPED_TRACE(code);
        ASSERT_NE(condact[code].name, nullptr);
        EXPECT_STREQ(condact[code].name, expected[code].name);
        EXPECT_EQ(condact[code].params, expected[code].params);
        EXPECT_NE(condact[code].execute, nullptr);
    }
    // A few handlers checked by identity, one from each group.
    EXPECT_EQ(condact[22].execute, &c_done);
    EXPECT_EQ(condact[75].execute, &c_process);
    EXPECT_EQ(condact[85].execute, &c_doall);
    EXPECT_EQ(condact[40].execute, &c_get);
    EXPECT_EQ(condact[107].execute, &c_protect);
}

static const char wildcard_source[] = R"(
/PRO 0
> 5 _   LET 101 1
> _ 1   LET 102 1
> 1 7   LET 103 1
> 5 7   LET 104 1
> 6 7   LET 105 1
)";

TEST(EngineMatch, WildcardsOneAnd255MatchAnyWord) {
    struct sentence_case {
        int verb, noun;
        int applies[5];  // entries 101 to 105
    };
    static const sentence_case cases[] = {
        {5, 7, {1, 1, 1, 1, 0}},
        {6, 8, {0, 1, 0, 0, 0}},
        {6, 7, {0, 1, 1, 0, 1}},
        {5, 255, {1, 1, 0, 0, 0}},
        {200, 200, {0, 1, 0, 0, 0}},
    };
    engine_adventure(wildcard_source);
    for (const sentence_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sentence " << c.verb << " " << c.noun);
        memset(flag, 0, sizeof flag);
        EXPECT_EQ(respond(0, c.verb, c.noun), 0);
        for (int i = 0; i < 5; i++) EXPECT_EQ(flag[101 + i], c.applies[i]) << "entry " << i;
    }
}

TEST(EngineMatch, WithoutMatchingEveryEntryApplies) {
    engine_adventure(wildcard_source);
    flag[33] = 77;
    flag[34] = 78;
    must_match = 0;
    EXPECT_EQ(do_process(0), 0);
    for (int i = 101; i <= 105; i++) EXPECT_EQ(flag[i], 1) << i;
}

// Twenty entries, more than a short table: entry i notes in flag 100 + i when
// it ran (1 for the first entry run, 2 for the next, ...). Entry 8 changes the
// sentence's verb to 5 while the walk goes on.
static const char *const long_table_words[20] = {"_ _", "5 _", "6 7", "5 7", "1 _", "7 _", "5 8",
                                                 "_ 7", "6 _", "9 _", "5 _", "6 _", "1 1", "8 _",
                                                 "5 7", "7 7", "6 7", "_ 8", "9 9", "5 _"};

static std::string long_table_source(const char *const (&words)[20] = long_table_words) {
    std::string s = "/PRO 0\n";
    for (int i = 0; i < 20; i++) {
        s += "> " + std::string(words[i]) + " PLUS 200 1 COPYFF 200 " + std::to_string(100 + i);
        s += i == 8 ? " LET 33 5\n" : "\n";
    }
    return s;
}

TEST(EngineMatch, LongTableRunsTheMatchingEntriesInOrder) {
    struct sentence_case {
        int verb, noun;
        std::vector<int> run;  // the entries run, in order
    };
    const sentence_case cases[] = {
        {5, 7, {0, 1, 3, 4, 7, 10, 12, 14, 19}},
        {6, 7, {0, 2, 4, 7, 8, 10, 12, 14, 19}},  // from entry 8 on, verb 5's entries
        {5, 255, {0, 1, 4, 10, 12, 19}},
        {9, 9, {0, 4, 9, 12, 18}},
        {200, 200, {0, 4, 12}},
        {255, 8, {0, 4, 12, 17}},
    };
    engine_adventure(long_table_source());
    for (const sentence_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sentence " << c.verb << " " << c.noun);
        memset(flag, 0, sizeof flag);
        EXPECT_EQ(respond(0, c.verb, c.noun), 0);
        std::vector<int> order(20, 0);
        for (size_t k = 0; k < c.run.size(); k++) order[size_t(c.run[k])] = int(k + 1);
        for (int i = 0; i < 20; i++) EXPECT_EQ(flag[100 + i], order[size_t(i)]) << "entry " << i;
    }
}

TEST(EngineMatch, ANewAdventureBringsItsOwnLongTable) {
    // The same layout with other verbs: the new table's own entries run.
    static const char *const other[20] = {"9 _", "9 _", "6 7", "5 7", "9 _", "7 _", "5 8", "8 7", "6 _", "9 _",
                                          "5 _", "6 _", "9 1", "8 _", "5 7", "7 7", "6 7", "9 8", "9 9", "5 _"};
    engine_adventure(long_table_source());
    respond(0, 9, 8);
    EXPECT_EQ(flag[109], 3);
    engine_adventure(long_table_source(other));
    EXPECT_EQ(respond(0, 9, 8), 0);
    const int order[20] = {1, 2, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 5, 0, 0, 0, 0, 6, 0, 0};
    for (int i = 0; i < 20; i++) EXPECT_EQ(flag[100 + i], order[i]) << "entry " << i;
    // The same verbs with other nouns: the new entries' nouns are tested.
    static const char *const nouns[20] = {"9 9", "9 _", "6 7", "5 7", "9 _", "7 _", "5 8", "8 7", "6 _", "9 _",
                                          "5 _", "6 _", "9 2", "8 _", "5 7", "7 7", "6 7", "9 8", "9 8", "5 _"};
    engine_adventure(long_table_source(nouns));
    memset(flag, 0, sizeof flag);
    EXPECT_EQ(respond(0, 9, 8), 0);
    const int noun_order[20] = {0, 1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 4, 5, 0};
    for (int i = 0; i < 20; i++) EXPECT_EQ(flag[100 + i], noun_order[i]) << "entry " << i;
}

TEST(EngineMatch, LongTableEndsWhereItsVerbsEntriesRunOut) {
    // Table 0 walked first, then table 1, so that whatever was read of table
    // 1 lies after table 0's: table 0's walk for verb 9 ends at its own end.
    std::string source = long_table_source() + "/PRO 1\n";
    for (int i = 0; i < 20; i++) source += "> _ _ PLUS 201 1\n";
    engine_adventure(source);
    respond(0, 9, 9);
    EXPECT_EQ(do_process(1), 0);
    EXPECT_EQ(flag[201], 20);
    memset(flag, 0, sizeof flag);
    EXPECT_EQ(respond(0, 9, 9), 0);
    EXPECT_EQ(flag[200], 5);
    EXPECT_EQ(flag[201], 0);
}

TEST(EngineWalk, EmptyTableRunsNothingAndReturnsZero) {
    engine_adventure(R"(
/PRO 0
> _ _ LET 100 1
/PRO 1
/PRO 2
> _ _ LET 101 1
)");
    EXPECT_EQ(do_process(1), 0);
    EXPECT_EQ(do_process(200), 0);  // a table the adventure does not have
    EXPECT_EQ(flag[100], 0);
    EXPECT_EQ(flag[101], 0);
}

TEST(EngineWalk, EntryWithEmptyListIsPassed) {
    engine_adventure(R"(
/PRO 0
> _ _
> _ _ LET 100 1
)");
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(flag[100], 1);
}

TEST(EngineWalk, FailingConditionLetsTheNextEntryRun) {
    engine_adventure(R"(
/PRO 0
> _ _ EQ 90 1 LET 100 1 DONE
> _ _ LET 101 1
)");
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(flag[100], 0);
    EXPECT_EQ(flag[101], 1);

    memset(flag, 0, sizeof flag);
    flag[90] = 1;
    EXPECT_EQ(do_process(0), 1);
    EXPECT_EQ(flag[100], 1);
    EXPECT_EQ(flag[101], 0);
}

TEST(EngineWalk, DoneInTheLastEntryCountsAsAStop) {
    engine_adventure(R"(
/PRO 0
> 20 _ LET 100 1
> 21 _ LET 101 1
> 20 _ LET 102 1 DONE LET 103 1
)");
    EXPECT_EQ(respond(0, 20, 255), 1);
    EXPECT_EQ(flag[100], 1);
    EXPECT_EQ(flag[102], 1);
    EXPECT_EQ(flag[103], 0);
    EXPECT_EQ(respond(0, 21, 255), 0);  // ran to the end marker
}

TEST(EngineWalk, CodesAbove107EndTheEntryLikeTheEndMarker) {
    for (int code : {108, 200, 254}) {
        SCOPED_TRACE(code);
        engine_adventure(std::string("/PRO 0\n> _ _ LET 100 1 #") + std::to_string(code) +
                         " LET 101 1\n> _ _ LET 102 1\n");
        EXPECT_EQ(do_process(0), 0);
        EXPECT_EQ(flag[100], 1);
        EXPECT_EQ(flag[101], 0);
        EXPECT_EQ(flag[102], 1);
    }
}

// Every parameter byte here is 22, the code of DONE: a condact whose bytes
// were not all stepped over would stop the table.
TEST(EngineWalk, ParameterBytesAreSteppedOverByTheTableCounts) {
    engine_adventure(R"(
/OBJ
0 3 _ _ 1 "cosa"
/PRO 0
> _ _ EXTERN 22 BEEP 22 22 BORDER 22 MODE 22 22 TIME 22 22
      PICTURE 22 GRAPHIC 22 INPUT 22 RESET 22 PROTECT LET 100 1
)");
    byte flags_before[256], objpos_before[256];
    memcpy(flags_before, flag, sizeof flag);
    memcpy(objpos_before, objpos, sizeof objpos);
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(flag[100], 1);
    flag[100] = 0;
    EXPECT_EQ(memcmp(flags_before, flag, sizeof flag), 0) << "a no-op changed a flag";
    EXPECT_EQ(memcmp(objpos_before, objpos, sizeof objpos), 0) << "a no-op moved an object";
}

TEST(EngineWalk, HandlersSeeTheirParameters) {
    // p1 and p2 are reloaded for every condact, from its own bytes.
    engine_adventure(R"(
/PRO 0
> _ _ LET 100 7 LET 101 200 PLUS 100 1
)");
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(flag[100], 8);
    EXPECT_EQ(flag[101], 200);
    EXPECT_EQ(p1, 100);
    EXPECT_EQ(p2, 1);
}

// ---------------------------------------------------------------------------
// PROCESS
// ---------------------------------------------------------------------------

static const char process_source[] = R"(
/PRO 0
> _ _ PROCESS 3 LET 100 1
> _ _ LET 101 1
/PRO 3
> _ _ LET 102 1 NOTDONE LET 103 1
> _ _ LET 104 1
/PRO 4
> _ _ LET 102 1 DONE
> _ _ LET 104 1
/PRO 5
> _ _ LET 102 1
)";

TEST(EngineProcess, TableEndingInNotdoneEndsTheCallingEntryOnly) {
    engine_adventure(process_source);
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(flag[102], 1);
    EXPECT_EQ(flag[103], 0);
    EXPECT_EQ(flag[104], 0);  // NOTDONE stopped table 3
    EXPECT_EQ(flag[100], 0);  // the condact after PROCESS did not run
    EXPECT_EQ(flag[101], 1);  // the caller's next entry did
    EXPECT_EQ(notdone, 0);
    EXPECT_EQ(current_proc, 0);
}

TEST(EngineProcess, TableEndingInDoneReturnsToTheCondactAfterProcess) {
    for (int called : {4, 5}) {  // stopped by DONE, or run to its end
        SCOPED_TRACE(called);
        engine_adventure(process_source);
        // Rewrite the PROCESS parameter of table 0's first entry.
        unsigned add = pro[0][2] | pro[0][3] << 8;
        ASSERT_EQ(zxmem[add], 75);
        zxmem[add + 1] = byte(called);
        EXPECT_EQ(do_process(0), 0);
        EXPECT_EQ(flag[102], 1);
        EXPECT_EQ(flag[104], 0);
        EXPECT_EQ(flag[100], 1);
        EXPECT_EQ(flag[101], 1);
        EXPECT_EQ(current_proc, 0);
    }
}

TEST(EngineProcess, NotdoneLeftFromEarlierDoesNotEndTheCaller) {
    engine_adventure(process_source);
    unsigned add = pro[0][2] | pro[0][3] << 8;
    zxmem[add + 1] = 4;  // PROCESS 4, which ends with DONE
    notdone = 1;         // as a NOTDONE in an earlier walk of the turn loop leaves it
    do_process(0);
    EXPECT_EQ(flag[100], 1);
    EXPECT_EQ(notdone, 0);
}

TEST(EngineProcess, DescriptionRequestEndsTheCallingTable) {
    engine_adventure(process_source);
    unsigned add = pro[0][2] | pro[0][3] << 8;
    zxmem[add + 1] = 5;
    must_desc = 1;  // what DESC inside the called table leaves behind
    EXPECT_EQ(do_process(0), 1);
    EXPECT_EQ(flag[102], 1);
    EXPECT_EQ(flag[100], 0);
    EXPECT_EQ(flag[101], 0);
}

TEST(EngineProcess, RecursionStopsAtTenWalks) {
    engine_adventure(R"(
/PRO 3
> _ _ PLUS 100 1 PROCESS 3 PLUS 101 1
)");
    EXPECT_EQ(do_process(3), 0);
    EXPECT_EQ(flag[100], 10);  // ten walks ran; the eleventh was refused
    EXPECT_EQ(flag[101], 10);  // and each caller went on after its PROCESS
    // The count of walks came back to 0: a new walk gets all ten levels again.
    EXPECT_EQ(do_process(3), 0);
    EXPECT_EQ(flag[100], 20);
}

// ---------------------------------------------------------------------------
// DOALL
// ---------------------------------------------------------------------------

// Objects 4, 9 and 12 lie at location 2, the player's location; the others
// elsewhere. Object i has the noun 40 + i.
static std::string doall_source(const std::string &table0) {
    std::string s = "/OBJ\n";
    for (int i = 0; i <= 13; i++) {
        int where = (i == 4 || i == 9 || i == 12) ? 2 : 1;
        s += std::to_string(i) + " " + std::to_string(where) + " " + std::to_string(40 + i) +
             " " + std::to_string(60 + i) + " 1 \"cosa\"\n";
    }
    return s + "/PRO 0\n" + table0;
}

TEST(EngineDoall, RunsTheFollowingEntriesOncePerObject) {
    static const char *const entries[] = {
        "> 20 _ DOALL HERE LET 110 1\n", "> 20 _ PLUS 105 1\n", "> 20 44 COPYFF 50 101 DONE\n",
        "> 20 49 COPYFF 50 102 DONE\n", "> 20 52 COPYFF 50 103 COPYFF 35 104 DONE\n", "> 20 _ PLUS 106 1\n",
    };
    // The entries alone, and in a long table among entries of other verbs,
    // before the DOALL and between the entries of its passes; and once with
    // the DOALL entry followed by one of its own verb, where each pass takes
    // up its verb's entries again from that very entry.
    std::string alone, among, followed;
    for (int verb = 21; verb < 29; verb++) {
        among += "> " + std::to_string(verb) + " _ PLUS 107 1\n";
        followed += "> " + std::to_string(verb) + " _ PLUS 107 1\n";
    }
    for (int k = 0; k < 6; k++) {
        std::string other = "> " + std::to_string(30 + k) + (k % 2 ? " 44" : " _") + " PLUS 107 1\n";
        alone += entries[k];
        among += entries[k] + other;
        followed += entries[k] + (k != 0 ? other : "");
    }
    for (const std::string *table : {&alone, &among, &followed}) {
        SCOPED_TRACE(table == &alone ? "alone" : table == &among ? "among other verbs" : "followed by its own verb");
        engine_adventure(doall_source(*table));
        flag[38] = 2;
        EXPECT_EQ(respond(0, 20, 255), 1);
        EXPECT_EQ(flag[110], 0);  // the rest of the DOALL entry does not run
        EXPECT_EQ(flag[105], 3);
        EXPECT_EQ(flag[101], 4);
        EXPECT_EQ(flag[102], 9);
        EXPECT_EQ(flag[103], 12);
        EXPECT_EQ(flag[104], 72);  // the adjective of object 12 in its pass
        EXPECT_EQ(flag[106], 0);   // each DONE ended its pass only
        EXPECT_EQ(flag[107], 0);   // no entry of another verb ran
        EXPECT_EQ(flag[50], 12);
        EXPECT_EQ(flag[34], 52);
        EXPECT_EQ(flag[35], 72);
        EXPECT_EQ(is_doall, 0);
    }
}

// The entries after the DOALL that the first object's noun passes over are
// still looked at in the later passes: objects 4, 9 and 12, nouns 44, 49, 52.
TEST(EngineDoall, EntriesTheFirstPassSkipsAnswerTheLaterObjects) {
    std::string others;  // enough entries of other verbs for a long table
    for (int verb = 21; verb < 41; verb++) others += "> " + std::to_string(verb) + " _ PLUS 107 1\n";
    const std::string doall = "> 20 _ DOALL HERE\n", second = "> 20 49 COPYFF 50 102 DONE\n",
                      third = "> 20 52 COPYFF 50 103 DONE\n", each = "> 20 _ PLUS 105 1\n";
    const struct {
        const char *name;
        std::string table;
        int each;  // passes that reach the entry of every object
    } cases[] = {
        {"nothing answers the first object", doall + second + third, 0},
        {"a later entry answers it", doall + second + third + each, 1},
        {"long, nothing answers the first object", others + doall + second + third, 0},
        {"long, a later entry answers it", others + doall + second + third + each, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        engine_adventure(doall_source(c.table));
        flag[38] = 2;
        respond(0, 20, 255);
        EXPECT_EQ(flag[102], 9);
        EXPECT_EQ(flag[103], 12);
        EXPECT_EQ(flag[105], c.each);
        EXPECT_EQ(flag[107], 0);
    }
}

TEST(EngineDoall, PassesThatRunToTheEndStillCountAsHandled) {
    engine_adventure(doall_source(R"(
> 20 _ DOALL 2
> 20 _ PLUS 105 1
)"));
    flag[38] = 7;  // DOALL names the location itself
    EXPECT_EQ(respond(0, 20, 255), 1);
    EXPECT_EQ(flag[105], 3);
}

TEST(EngineDoall, AsTheLastEntryItPreparesTheFirstObjectOnly) {
    engine_adventure(doall_source(R"(
> 20 _ PLUS 105 1
> 20 _ DOALL HERE
)"));
    flag[38] = 2;
    EXPECT_EQ(respond(0, 20, 255), 0);
    EXPECT_EQ(flag[105], 1);
    EXPECT_EQ(flag[50], 4);
    EXPECT_EQ(flag[34], 44);
    EXPECT_EQ(flag[35], 64);
    EXPECT_EQ(is_doall, 0);
}

TEST(EngineDoall, AtAnEmptyLocationTheEntryGoesOn) {
    engine_adventure(doall_source(R"(
> 20 _ DOALL 5 LET 100 1
> 20 _ PLUS 105 1
)"));
    flag[50] = 77;
    EXPECT_EQ(respond(0, 20, 255), 0);
    EXPECT_EQ(flag[100], 1);
    EXPECT_EQ(flag[105], 1);
    EXPECT_EQ(flag[50], 77);
}

TEST(EngineDoall, ObjectsLeavingAndArrivingDuringThePasses) {
    // The pass for object 4 takes object 9 away and brings objects 3 and 7:
    // 9 is not visited, 7 is (above 4), 3 is not (below 4).
    engine_adventure(doall_source(R"(
> 20 _ DOALL HERE
> 20 44 PLACE 9 1 PLACE 7 2 PLACE 3 2
> 20 _ PLUS 105 1
> 20 43 LET 103 1
> 20 47 LET 107 1
> 20 49 LET 109 1
> 20 52 LET 112 1
)"));
    flag[38] = 2;
    EXPECT_EQ(respond(0, 20, 255), 1);
    EXPECT_EQ(flag[105], 3);
    EXPECT_EQ(flag[103], 0);
    EXPECT_EQ(flag[107], 1);
    EXPECT_EQ(flag[109], 0);
    EXPECT_EQ(flag[112], 1);
}

TEST(EngineDoall, PassesInsideAProcessedTable) {
    // DOALL in a table called by PROCESS: its passes run inside that call,
    // and the caller's entry goes on afterwards.
    engine_adventure(doall_source(R"(
> 20 _ PROCESS 6 LET 100 1
/PRO 6
> _ _ DOALL HERE
> _ _ PLUS 105 1 DONE
)"));
    flag[38] = 2;
    EXPECT_EQ(respond(0, 20, 255), 0);
    EXPECT_EQ(flag[105], 3);
    EXPECT_EQ(flag[100], 1);
    EXPECT_EQ(flag[50], 12);
    EXPECT_EQ(is_doall, 0);  // cleared when the turn loop's walk ended
}

TEST(EngineDoall, ALaterWalkOfTheTableFindsNoFurtherPass) {
    // Table 6 runs its DOALL passes, then is walked again in the same turn.
    // That walk looks for a further pass from where the search ended, past
    // the last object: an object that has arrived since with a higher number
    // gets no pass of its own. Object 13 stands elsewhere until the PLACE.
    engine_adventure(doall_source(R"(
> 20 _ PROCESS 6 PLACE 13 2 PROCESS 6 DONE
/PRO 6
> _ _ ZERO 120 SET 120 DOALL HERE
> _ _ PLUS 105 1
)"));
    flag[38] = 2;
    EXPECT_EQ(respond(0, 20, 255), 1);
    EXPECT_EQ(flag[105], 4);  // three passes, then one plain walk
    EXPECT_EQ(flag[50], 12);  // the last object visited
}

// ---------------------------------------------------------------------------
// The image's end
// ---------------------------------------------------------------------------

TEST(EngineImageEnd, ConditionListWithoutEndMarkerStopsAtTheImageEnd) {
    engine_adventure(R"(
/PRO 0
> _ _ LET 100 0
> _ _ LET 101 1
)");
    // Point the first entry at the last five bytes of the image: a PLUS that
    // fits and a PLUS whose last parameter would lie beyond the image.
    byte *entry = zxmem + (pro[0] - zxmem);
    entry[2] = 0xFB;
    entry[3] = 0xFF;
    const byte tail[5] = {49, 100, 1, 49, 100};
    memcpy(zxmem + 0xFFFB, tail, sizeof tail);
    EXPECT_EQ(do_process(0), 0);
    EXPECT_EQ(flag[100], 1);
    EXPECT_EQ(flag[101], 1);
}

TEST(EngineImageEnd, TableWithoutEndMarkerStopsAtTheImageEnd) {
    engine_adventure(R"(
/PRO 0
> _ _ LET 100 1
)");
    unsigned add = pro[0][2] | pro[0][3] << 8;
    // A table whose one entry fills the image's last four bytes.
    zxmem[0xFFFC] = 255;
    zxmem[0xFFFD] = 255;
    zxmem[0xFFFE] = byte(add);
    zxmem[0xFFFF] = byte(add >> 8);
    const byte *saved_table = pro[7];
    pro[7] = zxmem + 0xFFFC;
    EXPECT_EQ(do_process(7), 0);
    EXPECT_EQ(flag[100], 1);
    // An entry cut off by the image's end is no entry.
    flag[100] = 0;
    pro[7] = zxmem + 0xFFFE;
    EXPECT_EQ(do_process(7), 0);
    EXPECT_EQ(flag[100], 0);
    pro[7] = saved_table;
}

// ---------------------------------------------------------------------------
// Condact lists, read once and kept
// ---------------------------------------------------------------------------

namespace {

// Makes entry `entry` of the table at `table` a "_ _" entry with the list at `address`.
void point_entry(byte *table, int entry, unsigned address) {
    table[entry * 4] = 255;
    table[entry * 4 + 1] = 255;
    table[entry * 4 + 2] = byte(address);
    table[entry * 4 + 3] = byte(address >> 8);
}

}  // namespace

TEST(EngineLists, AnEntryMayStartInsideAnotherEntrysList) {
    engine_adventure(R"(
/PRO 0
> _ _ LET 100 1 PLUS 101 1
> _ _ LET 102 1
/PRO 1
> _ _ LET 103 1
> _ _ LET 104 1
)");
    unsigned add = pro[0][2] | pro[0][3] << 8;
    // Table 0's second entry runs its first one's list from the PLUS on;
    // table 1 runs that part first and then the whole list.
    point_entry(zxmem + (pro[0] - zxmem), 1, add + 3);
    point_entry(zxmem + (pro[1] - zxmem), 0, add + 3);
    point_entry(zxmem + (pro[1] - zxmem), 1, add);
    do_process(1);
    EXPECT_EQ(flag[100], 1);
    EXPECT_EQ(flag[101], 2);
    do_process(0);
    EXPECT_EQ(flag[101], 4);
    for (int f = 102; f <= 104; f++) EXPECT_EQ(flag[f], 0) << f;
}

TEST(EngineLists, ListsBeyondTheRoomKeptForThemRunFromTheirBytes) {
    engine_adventure(R"(
/PRO 0
> _ _ DONE
)");
    // Two lists of tens of thousands of condacts (PROTECT, which does
    // nothing), each ending in PLUS 101 1 at the image's end: the second
    // finds no room left, and neither does the short list after it.
    memset(zxmem + 0x2000, 107, 0x10000 - 0x2000);
    const byte plus[3] = {49, 101, 1};
    memcpy(zxmem + 0xFFFD, plus, sizeof plus);
    const byte let[4] = {51, 100, 1, 255};
    memcpy(zxmem + 0x1100, let, sizeof let);
    byte *table = zxmem + 0x1000;
    point_entry(table, 0, 0x2000);
    point_entry(table, 1, 0x2001);
    point_entry(table, 2, 0x1100);
    table[12] = 0;
    const byte *saved_table = pro[7];
    pro[7] = table;
    for (int walk = 1; walk <= 2; walk++) {
        SCOPED_TRACE(walk);
        EXPECT_EQ(do_process(7), 0);
        EXPECT_EQ(flag[101], 2 * walk);
        EXPECT_EQ(flag[100], 1);
    }
    pro[7] = saved_table;
}

TEST(EngineLists, TablesBeyondTheRoomKeptForThemRunFromTheirBytes) {
    engine_adventure(R"(
/PRO 0
> _ _ DONE
)");
    // Three tables of about 10,000 entries each, each starting one entry into
    // the one before: only the first finds room. Its first entry calls the
    // second table, whose first calls the third; the third entry and the
    // last count, in flags 102 and 101.
    const long entries = 10000;
    byte *first = zxmem + 0x1000;
    const byte nothing[2] = {107, 255}, count_last[4] = {49, 101, 1, 255}, count_third[4] = {49, 102, 1, 255};
    const byte call_second[3] = {75, 8, 255}, call_third[3] = {75, 9, 255};
    memcpy(zxmem + 0xF000, nothing, sizeof nothing);
    memcpy(zxmem + 0xF010, count_last, sizeof count_last);
    memcpy(zxmem + 0xF020, call_second, sizeof call_second);
    memcpy(zxmem + 0xF030, call_third, sizeof call_third);
    memcpy(zxmem + 0xF040, count_third, sizeof count_third);
    for (long e = 0; e < entries; e++) point_entry(first, int(e), 0xF000);
    point_entry(first, 0, 0xF020);
    point_entry(first, 1, 0xF030);
    point_entry(first, 2, 0xF040);
    point_entry(first, int(entries - 1), 0xF010);
    first[entries * 4] = 0;
    const byte *saved[3] = {pro[7], pro[8], pro[9]};
    for (int k = 0; k < 3; k++) pro[7 + k] = first + 4 * k;
    // The third table runs from the first table's second entry, from the
    // second table's first, and the rest of both runs after it.
    for (int walk = 1; walk <= 2; walk++) {
        SCOPED_TRACE(walk);
        EXPECT_EQ(do_process(7), 0);
        EXPECT_EQ(flag[101], 4 * walk);
        EXPECT_EQ(flag[102], 4 * walk);
    }
    for (int k = 0; k < 3; k++) pro[7 + k] = saved[k];
}

// ---------------------------------------------------------------------------
// The game's start and the count-down flags
// ---------------------------------------------------------------------------

TEST(TurnStart, StartGamePutsObjectsAndFlagsIntoTheirStartingState) {
    engine_adventure(R"(
/OBJ
0 CARRIED _ _ 1 "a"
1 WORN _ _ 1 "b"
2 CARRIED _ _ 1 "c"
3 4 _ _ 1 "d"
4 NOTCREATED _ _ 1 "e"
)");
    memset(objpos, 9, sizeof objpos);
    memset(flag, 77, sizeof flag);
    words_in_buffer = 5;
    start_game();
    EXPECT_EQ(memcmp(objpos, objinitpos, sizeof objpos), 0);
    EXPECT_EQ(objpos[1], 253);
    EXPECT_EQ(objpos[4], 252);
    for (int i = 0; i < 256; i++) {
        int expected = i == 1 ? 2 : i == 37 ? 4 : i == 52 ? 10 : (i == 46 || i == 47) ? 255 : 0;
        EXPECT_EQ(flag[i], expected) << "flag " << i;
    }
    EXPECT_EQ(words_in_buffer, 0);
}

TEST(TurnCountDown, SentenceFlagsCountDownByDarknessAndTheLightSource) {
    struct countdown_case {
        int dark;        // flag 0
        int light_pos;   // object 0's position; the player is at location 3
        int before[6];   // flags 5 to 10
        int after[6];
    };
    static const countdown_case cases[] = {
        {0, 254, {3, 0, 1, 255, 4, 4}, {2, 0, 0, 254, 4, 4}},
        {1, 254, {1, 1, 1, 1, 4, 4}, {0, 0, 0, 0, 3, 4}},  // dark, light carried
        {1, 253, {0, 0, 0, 0, 4, 4}, {0, 0, 0, 0, 3, 4}},  // dark, light worn
        {1, 3, {0, 0, 0, 0, 4, 4}, {0, 0, 0, 0, 3, 4}},    // dark, light here
        {1, 5, {0, 0, 0, 0, 4, 4}, {0, 0, 0, 0, 3, 3}},    // dark, light elsewhere
        {1, 255, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}},  // 255 is not here for the light
        {0, 5, {0, 0, 0, 0, 4, 4}, {0, 0, 0, 0, 4, 4}},
    };
    engine_adventure("/OBJ\n0 1 _ _ 1 \"luz\"\n");
    for (const countdown_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "dark " << c.dark << ", light at " << c.light_pos);
        memset(flag, 0, sizeof flag);
        flag[0] = byte(c.dark);
        flag[38] = 3;
        objpos[0] = byte(c.light_pos);
        for (int i = 0; i < 6; i++) flag[5 + i] = byte(c.before[i]);
        flag[2] = flag[3] = flag[4] = 6;  // counted with the descriptions, not here
        dec_auto_flags();
        for (int i = 0; i < 6; i++) EXPECT_EQ(flag[5 + i], c.after[i]) << "flag " << 5 + i;
        EXPECT_EQ(flag[2], 6);
        EXPECT_EQ(flag[3], 6);
        EXPECT_EQ(flag[4], 6);
    }
}

// The turn loop with a game that ends in table 2: the first description,
// table 1 (which records flags 2 to 4 as it sees them), then END answered
// with the letter of system message 31.
TEST(TurnCountDown, DescriptionFlagsCountDownBeforeTableOneRuns) {
    struct description_case {
        int dark;
        int light_pos;
        int seen[3];  // flags 2, 3 and 4 as table 1 sees them
    };
    static const description_case cases[] = {
        {0, 5, {4, 5, 5}},
        {1, 254, {4, 4, 5}},
        {1, 5, {4, 4, 4}},
    };
    for (const description_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "dark " << c.dark << ", light at " << c.light_pos);
        engine_adventure(R"(
/STX
13 "Fin."
31 "S"
/LTX
0 "Sala."
/OBJ
0 5 _ _ 1 "luz"
/PRO 1
> _ _ COPYFF 2 110 COPYFF 3 111 COPYFF 4 112
/PRO 2
> _ _ END
)");
        plain_capture screen("S\n");
        grf_init();
        fill_translation_table();
        start_game();
        flag[0] = byte(c.dark);
        objpos[0] = byte(c.light_pos);
        flag[2] = flag[3] = flag[4] = 5;
        main_loop();
        rb_update();
        EXPECT_EQ(continue_game, 0);
        EXPECT_EQ(flag[110], c.seen[0]);
        EXPECT_EQ(flag[111], c.seen[1]);
        EXPECT_EQ(flag[112], c.seen[2]);
        EXPECT_EQ(flag[2], c.seen[0]);  // no sentence was read: nothing more counted
        std::string shown = screen.on_screen();
        EXPECT_EQ(shown.find("Sala."), 0u) << shown;
        EXPECT_NE(shown.find("Fin."), std::string::npos) << shown;
    }
}
