// work_budget_test - the fuzz targets' bounds of a walk's work: a walk that may never end never fits.

#include "fixture.h"
#include "korvel.h"
#include "work_budget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Three objects here, so that DOALL has passes to make; table 5 only calls table 6.
const char *const adventure = R"(
/VOC
COGE 20 verb
/LTX
0 "Cueva."
/OBJ
0 0 _ _ 1 "Uno"
1 0 _ _ 1 "Dos"
2 0 _ _ 1 "Tres"
/PRO 6
> _ _ DESC
)";

struct walk_case {
    const char *name;
    const char *entries;  // table 4
    bool ends;            // whether its bound fits at all
    bool describes;
};

class WorkBudget : public ::testing::TestWithParam<walk_case> {};

TEST_P(WorkBudget, BoundsTheWalk) {
    const walk_case &c = GetParam();
    load_adventure(std::string(adventure) + "/PRO 4\n" + c.entries + "\n/PRO 5\n> _ _ PROCESS 6\n");
    ASSERT_FALSE(HasFatalFailure());
    start_game();
    budget_start(too_much / 2);
    measure_database();
    must_match = 0;
    EXPECT_EQ(walk_bound(4) < too_much, c.ends) << walk_bound(4);
    EXPECT_EQ(walk_may_describe(4) != 0, c.describes);
}

// DOALL keeps in flag 50 the object it has reached: whatever may set flag 50
// back (RAMLOAD of it, LOAD, the new game of END, a write of the flag) can
// restart its passes for ever.
INSTANTIATE_TEST_SUITE_P(
    Fuzz, WorkBudget,
    ::testing::Values(walk_case{"DoallAlone", "> _ _ DOALL 0\n> _ _ MES 0", true, false},
                      walk_case{"DoallWithRamloadOfFlag50", "> _ _ DOALL 0 RAMLOAD 50", false, false},
                      walk_case{"DoallWithRamloadOfEveryFlag", "> _ _ DOALL 0\n> _ _ RAMLOAD 255", false, false},
                      walk_case{"DoallWithRamloadBelowFlag50", "> _ _ DOALL 0\n> _ _ RAMLOAD 49", true, false},
                      walk_case{"DoallWithLoad", "> _ _ DOALL 0\n> _ _ LOAD", false, false},
                      walk_case{"DoallWithEnd", "> _ _ DOALL 0\n> _ _ END", false, false},
                      walk_case{"DoallWithClearOfFlag50", "> _ _ DOALL 0\n> _ _ CLEAR 50", false, false},
                      walk_case{"DoallWithCopyIntoFlag50", "> _ _ DOALL 0\n> _ _ COPYFF 1 50", false, false},
                      walk_case{"RamloadWithoutDoall", "> _ _ RAMLOAD 255", true, false},
                      walk_case{"Desc", "> _ _ DESC", true, true},
                      walk_case{"DescInACalledTable", "> _ _ PROCESS 5", true, true},
                      walk_case{"NoDesc", "> _ _ MES 0", true, false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
