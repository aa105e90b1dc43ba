// condition_test - the conditions and the flag actions, run as bytecode through the engine.

#include "korvel.h"
#include "fixture.h"
#include "plain_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One flag to write before a case runs. A slot with flag_no -1 is skipped, so no flag changes
// through it; a value is cut to a byte when prepare stores it.
struct setting {
    int flag_no;  // -1: none
    int value;
};

// One object to place before a case runs. Besides plain locations the cases use four special
// positions: 254 satisfies CARRIED, 253 satisfies WORN, 252 fails PRESENT, and 255 counts as
// present whatever the player's location.
struct object_setting {
    int obj;  // -1: none
    int pos;
};

// One table per case: table k holds the case's condacts, so one adventure
// serves the whole list.
template <typename Case>
void load_case_tables(const Case *cases, size_t count, const char *after) {
    // Objects 0 to 3 exist so that the cases can name 2 and 3. `after` is appended to the case's
    // own entry, and may open a further entry by containing "\n> _ _ ".
    std::string source = "/OBJ\n0 1 _ _ 1 \"a\"\n1 1 _ _ 1 \"b\"\n2 1 _ _ 1 \"c\"\n3 1 _ _ 1 \"d\"\n";
    for (size_t k = 0; k < count; k++)
        source += "/PRO " + std::to_string(k) + "\n> _ _ " + cases[k].code + " " + after + "\n";
    // A fresh state: no debugger, and every entry applies (must_match 0).
    reset_korvel_state();
    load_adventure(source);
}

// Gives a case a known start, so nothing an earlier case wrote can decide its result. It also
// clears the result flags 200 and 201. Call it before do_process for each case.
void prepare(int location, const setting *flags, const object_setting &obj) {
    memset(flag, 0, sizeof flag);
    // Every object starts at location 1, a place no expected result relies on. In COPYOO 2 3
    // object 3 thus goes from 1 to 9, and the 9 can have come only from object 2.
    memset(objpos, 1, sizeof objpos);
    // The location goes into flag 38 before the case's own flags, so a case may replace it: GOTO
    // 12 is prepared with location 0 but starts from flag 38 = 3.
    flag[38] = byte(location);
    for (int i = 0; i < 2; i++)
        if (flags[i].flag_no >= 0) flag[flags[i].flag_no] = byte(flags[i].value);
    if (obj.obj >= 0) objpos[obj.obj] = byte(obj.pos);
}

// One condition with the state it is tested in. Its index in the array is also the number of the
// process table that holds its code.
struct condition_case {
    const char *code;
    int location;
    // The second slot serves the conditions that compare two flags, SAME and NOTSAME; elsewhere it
    // is -1.
    setting flags[2];
    object_setting obj;
    // Compared directly with flag 200, so it must be exactly 1 when the condition lets LET 200 1
    // run and 0 when it does not.
    int holds;
};

// Most conditions have at least one row that holds and one that fails, picked at the edge where
// the answer changes: GT 100 7 fails with the flag at 7 and holds at 8. Rows can be added freely
// in the middle, since table numbers follow from the position in the array.
const condition_case condition_cases[] = {
    {"AT 5", 5, {{-1, 0}, {-1, 0}}, {-1, 0}, 1},
    {"AT 5", 6, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
    {"NOTAT 5", 6, {{-1, 0}, {-1, 0}}, {-1, 0}, 1},
    {"NOTAT 5", 5, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
    {"ATGT 5", 5, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
    {"ATGT 5", 6, {{-1, 0}, {-1, 0}}, {-1, 0}, 1},
    {"ATLT 5", 5, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
    {"ATLT 5", 4, {{-1, 0}, {-1, 0}}, {-1, 0}, 1},
    {"PRESENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 7}, 1},
    {"PRESENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 254}, 1},
    {"PRESENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 253}, 1},
    {"PRESENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 255}, 1},
    {"PRESENT 2", 9, {{-1, 0}, {-1, 0}}, {2, 255}, 1},
    {"PRESENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 252}, 0},
    {"PRESENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 8}, 0},
    {"ABSENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 8}, 1},
    {"ABSENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 255}, 0},
    {"ABSENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 7}, 0},
    {"ABSENT 2", 7, {{-1, 0}, {-1, 0}}, {2, 254}, 0},
    {"WORN 3", 0, {{-1, 0}, {-1, 0}}, {3, 253}, 1},
    {"WORN 3", 0, {{-1, 0}, {-1, 0}}, {3, 254}, 0},
    {"NOTWORN 3", 0, {{-1, 0}, {-1, 0}}, {3, 254}, 1},
    {"NOTWORN 3", 0, {{-1, 0}, {-1, 0}}, {3, 253}, 0},
    {"CARRIED 3", 0, {{-1, 0}, {-1, 0}}, {3, 254}, 1},
    {"CARRIED 3", 0, {{-1, 0}, {-1, 0}}, {3, 253}, 0},
    {"NOTCARR 3", 0, {{-1, 0}, {-1, 0}}, {3, 253}, 1},
    {"NOTCARR 3", 0, {{-1, 0}, {-1, 0}}, {3, 254}, 0},
    {"ZERO 100", 0, {{100, 0}, {-1, 0}}, {-1, 0}, 1},
    {"ZERO 100", 0, {{100, 1}, {-1, 0}}, {-1, 0}, 0},
    {"NOTZERO 100", 0, {{100, 255}, {-1, 0}}, {-1, 0}, 1},
    {"NOTZERO 100", 0, {{100, 0}, {-1, 0}}, {-1, 0}, 0},
    {"EQ 100 7", 0, {{100, 7}, {-1, 0}}, {-1, 0}, 1},
    {"EQ 100 7", 0, {{100, 8}, {-1, 0}}, {-1, 0}, 0},
    {"NOTEQ 100 7", 0, {{100, 8}, {-1, 0}}, {-1, 0}, 1},
    {"NOTEQ 100 7", 0, {{100, 7}, {-1, 0}}, {-1, 0}, 0},
    {"GT 100 7", 0, {{100, 7}, {-1, 0}}, {-1, 0}, 0},
    {"GT 100 7", 0, {{100, 8}, {-1, 0}}, {-1, 0}, 1},
    {"GT 100 200", 0, {{100, 255}, {-1, 0}}, {-1, 0}, 1},  // unsigned bytes
    {"LT 100 7", 0, {{100, 7}, {-1, 0}}, {-1, 0}, 0},
    {"LT 100 7", 0, {{100, 6}, {-1, 0}}, {-1, 0}, 1},
    {"LT 100 200", 0, {{100, 255}, {-1, 0}}, {-1, 0}, 0},
    {"SAME 100 101", 0, {{100, 9}, {101, 9}}, {-1, 0}, 1},
    {"SAME 100 101", 0, {{100, 9}, {101, 10}}, {-1, 0}, 0},
    {"NOTSAME 100 101", 0, {{100, 9}, {101, 10}}, {-1, 0}, 1},
    {"NOTSAME 100 101", 0, {{100, 9}, {101, 9}}, {-1, 0}, 0},
    {"ISAT 2 6", 0, {{-1, 0}, {-1, 0}}, {2, 6}, 1},
    {"ISAT 2 6", 0, {{-1, 0}, {-1, 0}}, {2, 7}, 0},
    {"ISAT 2 252", 0, {{-1, 0}, {-1, 0}}, {2, 252}, 1},
    {"ISNOTAT 2 6", 0, {{-1, 0}, {-1, 0}}, {2, 7}, 1},
    {"ISNOTAT 2 6", 0, {{-1, 0}, {-1, 0}}, {2, 6}, 0},
    {"ADJECT1 30", 0, {{35, 30}, {-1, 0}}, {-1, 0}, 1},
    {"ADJECT1 30", 0, {{35, 31}, {-1, 0}}, {-1, 0}, 0},
    {"ADVERB 30", 0, {{36, 30}, {-1, 0}}, {-1, 0}, 1},
    {"ADVERB 30", 0, {{36, 31}, {-1, 0}}, {-1, 0}, 0},
    {"PREP 30", 0, {{43, 30}, {-1, 0}}, {-1, 0}, 1},
    {"PREP 30", 0, {{43, 31}, {-1, 0}}, {-1, 0}, 0},
    {"NOUN2 30", 0, {{44, 30}, {-1, 0}}, {-1, 0}, 1},
    {"NOUN2 30", 0, {{44, 31}, {-1, 0}}, {-1, 0}, 0},
    {"ADJECT2 30", 0, {{45, 30}, {-1, 0}}, {-1, 0}, 1},
    {"ADJECT2 30", 0, {{45, 31}, {-1, 0}}, {-1, 0}, 0},
    {"CHANCE 0", 0, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
    {"CHANCE 100", 0, {{-1, 0}, {-1, 0}}, {-1, 0}, 1},
    {"CHANCE 255", 0, {{-1, 0}, {-1, 0}}, {-1, 0}, 1},
    // The time never runs out: input here never times out, whatever TIME set.
    {"TIMEOUT", 0, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
    {"TIME 60 4 TIMEOUT", 0, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
    {"TIME 0 0 TIMEOUT", 0, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
};

}  // namespace

// A condition that holds lets the entry go on to LET 200 1; one that fails
// ends the entry, and the table's next entry runs.
TEST(ConditionCondacts, HoldOrEndTheEntry) {
    const size_t n = sizeof condition_cases / sizeof condition_cases[0];
    // The first row becomes "> _ _ AT 5 LET 200 1" followed by "> _ _ LET 201 1". Flag 200 tells
    // whether the condition held, and flag 201 whether the table went on afterwards.
    load_case_tables(condition_cases, n, "LET 200 1\n> _ _ LET 201 1");
    for (size_t k = 0; k < n; k++) {
        const condition_case &c = condition_cases[k];
        // The expectations below are shared by all rows, so the trace is what tells which
        // condition failed.
        SCOPED_TRACE(testing::Message() << c.code << " at location " << c.location);
        prepare(c.location, c.flags, c.obj);
        // Running off the end of a table returns 0, whether or not the condition held; a table
        // ended by DONE would return 1.
        EXPECT_EQ(do_process(int(k)), 0);
        EXPECT_EQ(flag[200], c.holds);
        // Expected for both outcomes: a failed condition must give up its entry, not the whole
        // table.
        EXPECT_EQ(flag[201], 1);
    }
}

// Both tables are run many times and judged by their spread, as a single draw proves nothing. Only
// the code of each case is used here, because prepare is never called.
TEST(ConditionCondacts, ChanceAndRandomDrawFromZeroTo99) {
    static const condition_case cases[] = {
        {"CHANCE 50", 0, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
        {"RANDOM 100", 0, {{-1, 0}, {-1, 0}}, {-1, 0}, 0},
    };
    // PLUS 200 1 also follows RANDOM 100. That does no harm: the second loop reads flag 100 alone,
    // and PLUS stops at 255.
    load_case_tables(cases, 2, "PLUS 200 1");
    int held = 0;
    for (int i = 0; i < 400; i++) {
        // Cleared for every draw, so that each run adds 0 or 1 to held.
        flag[200] = 0;
        do_process(0);
        held += flag[200];
    }
    // For fair, independent draws the mean is 200 and the standard deviation 10, so both limits
    // lie eight deviations away and a chance failure is practically ruled out.
    EXPECT_GT(held, 120);  // about half of 400
    EXPECT_LT(held, 280);
    // Start at the opposite ends of the byte range, so the first draw replaces both.
    int lowest = 255, highest = 0;
    for (int i = 0; i < 2000; i++) {
        do_process(1);
        lowest = std::min(lowest, int(flag[100]));
        highest = std::max(highest, int(flag[100]));
    }
    // With 100 equally likely values, 2000 draws miss a given one with probability 0.99^2000,
    // about two in a billion, so both ends can be demanded exactly.
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 99);
}

// One action, its starting state and the single place to inspect afterwards. An action that
// touches two places needs two rows.
struct action_case {
    const char *code;
    setting flags[2];
    object_setting obj;
    int check_flag;  // -1: check the object instead
    int check_obj;
    int expected;
};

// Repeated codes check different places or edges. ADD 100 101 is read once at flag 100 (5 + 9 =
// 14) and once at flag 101, which must keep its 9. Sums stop at 255 (200 + 100, 200 + 60) and
// differences at 0 (10 - 20), where plain byte arithmetic would wrap round to 44, 4 and 246.
static const action_case action_cases[] = {
    {"SET 100", {{100, 3}, {-1, 0}}, {-1, 0}, 100, 0, 255},
    {"CLEAR 100", {{100, 3}, {-1, 0}}, {-1, 0}, 100, 0, 0},
    {"LET 100 77", {{100, 3}, {-1, 0}}, {-1, 0}, 100, 0, 77},
    {"PLUS 100 5", {{100, 3}, {-1, 0}}, {-1, 0}, 100, 0, 8},
    {"PLUS 100 100", {{100, 200}, {-1, 0}}, {-1, 0}, 100, 0, 255},
    {"PLUS 100 55", {{100, 200}, {-1, 0}}, {-1, 0}, 100, 0, 255},
    {"MINUS 100 3", {{100, 10}, {-1, 0}}, {-1, 0}, 100, 0, 7},
    {"MINUS 100 20", {{100, 10}, {-1, 0}}, {-1, 0}, 100, 0, 0},
    {"ADD 100 101", {{100, 5}, {101, 9}}, {-1, 0}, 100, 0, 14},
    {"ADD 100 101", {{100, 5}, {101, 9}}, {-1, 0}, 101, 0, 9},
    {"ADD 100 101", {{100, 200}, {101, 60}}, {-1, 0}, 100, 0, 255},
    {"ADD 100 100", {{100, 100}, {-1, 0}}, {-1, 0}, 100, 0, 200},
    {"ADD 100 100", {{100, 200}, {-1, 0}}, {-1, 0}, 100, 0, 255},
    {"SUB 100 101", {{100, 9}, {101, 5}}, {-1, 0}, 100, 0, 4},
    {"SUB 100 101", {{100, 5}, {101, 9}}, {-1, 0}, 100, 0, 0},
    {"SUB 100 100", {{100, 200}, {-1, 0}}, {-1, 0}, 100, 0, 0},
    {"COPYFF 100 101", {{100, 42}, {101, 1}}, {-1, 0}, 101, 0, 42},
    {"COPYFF 100 101", {{100, 42}, {101, 1}}, {-1, 0}, 100, 0, 42},
    {"COPYOF 2 101", {{-1, 0}, {-1, 0}}, {2, 253}, 101, 0, 253},
    {"COPYFO 100 2", {{100, 17}, {-1, 0}}, {-1, 0}, -1, 2, 17},
    {"COPYOO 2 3", {{-1, 0}, {-1, 0}}, {2, 9}, -1, 3, 9},
    {"COPYOO 2 3", {{-1, 0}, {-1, 0}}, {2, 9}, -1, 2, 9},
    {"COPYFO 100 2", {{100, 254}, {1, 0}}, {-1, 0}, 1, 0, 0},  // flag 1 is not kept
    {"GOTO 12", {{38, 3}, {-1, 0}}, {-1, 0}, 38, 0, 12},
    {"ABILITY 6 20", {{-1, 0}, {-1, 0}}, {-1, 0}, 37, 0, 6},
    {"ABILITY 6 20", {{-1, 0}, {-1, 0}}, {-1, 0}, 52, 0, 20},
    {"PROMPT 9", {{-1, 0}, {-1, 0}}, {-1, 0}, 42, 0, 9},
};

// The actions never end the entry: LET 200 1 after them always runs.
TEST(FlagCondacts, WriteTheirResultAndLetTheEntryGoOn) {
    const size_t n = sizeof action_cases / sizeof action_cases[0];
    load_case_tables(action_cases, n, "LET 200 1");
    for (size_t k = 0; k < n; k++) {
        const action_case &c = action_cases[k];
        SCOPED_TRACE(c.code);
        // Location 0 is just a default here; the GOTO row overrides it through its own flag 38.
        prepare(0, c.flags, c.obj);
        EXPECT_EQ(do_process(int(k)), 0);
        EXPECT_EQ(flag[200], 1);
        // check_obj is ignored when a flag is checked, which is why those rows can leave it at 0.
        if (c.check_flag >= 0)
            EXPECT_EQ(flag[c.check_flag], c.expected) << "flag " << c.check_flag;
        else
            EXPECT_EQ(objpos[c.check_obj], c.expected) << "object " << c.check_obj;
    }
}
