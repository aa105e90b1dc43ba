// debugger_test - the step debugger on the plain screen: banners, entry lines, prompts and commands.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <string>

namespace {

// Table 1 has two entries with four condacts, table 2 ends with DONE, table 3 prints two messages
// and table 4 calls table 2 and then goes on. Word 1 in table 2 is missing from the vocabulary on
// purpose. Tables 5 and 6 are free, so tests can append their own to this text.
const char debug_adventure[] = R"ADV(
/VOC
MIRAR 30 verb
COGER 31 verb
LAMPA 50 noun
/STX
33 ">"
/MTX
0 "Hola."
1 "Adios."
/LTX
0 "Cueva."
1 "Bosque."
2 "Sala."
/PRO 1
> _ _ PLUS 100 5 SET 38
> MIRAR LAMPA CLEAR 38 GOTO 2
/PRO 2
> COGER 1 DONE
/PRO 3
> _ _ MES 0
> _ _ MES 1
/PRO 4
> _ _ PROCESS 2 MES 0
)ADV";

// Separator line, expected where the screen changes between game text and debugger lines; a banner
// that follows another debugger line has none.
const std::string rule = std::string(80, '-') + "\n";
// As wide as the two 8-column word fields, it stands in their place when a line does not start a
// new entry.
const std::string indent(16, ' ');

std::string banner(int np) { return std::string(40, ' ') + "PROC  " + std::to_string(np) + "\n"; }

class Debugger : public CondactScreen {
protected:
    // `typed` must hold a line for every prompt the test will reach, or the game ends the process
    // and the run fails. Debug and flag 38 are set after play, which starts a new game and
    // switches the debugger off.
    void step(const std::string &typed) {
        play(debug_adventure, typed);
        debug = 1;
        flag[38] = 1;
    }
};

TEST_F(Debugger, SteppingShowsTheBannerTheEntriesAndEveryCondact) {
    // Four condacts give four prompts, and an empty line lets each one run.
    step("\n\n\n\n");
    flag[100] = 7;
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(on_screen(), rule + banner(1) +
                               "*       *       PLUS    100     5       F 34=0    > \n" +
                               indent + "SET     38              F 34=0    > \n" +
                               "MIRAR   LAMPA   CLEAR   38              F 34=0    > \n" +
                               indent + "GOTO    2               F 34=0    > \n");
    // 7 + 5, so PLUS really ran after its prompt and was not merely shown.
    EXPECT_EQ(flag[100], 12);
    EXPECT_EQ(flag[38], 2);
    EXPECT_EQ(unread_input(), "");
}

TEST_F(Debugger, WildcardAndUnknownWordsInTheEntryLine) {
    step("\n");
    // Returns 1 because DONE ended the table. The entry runs although COGER was not typed, since
    // run() makes every entry apply.
    EXPECT_EQ(run(2), 1);
    EXPECT_EQ(on_screen(), rule + banner(2) + "COGER   _       DONE                    F 34=0    > \n");
}

TEST_F(Debugger, WatchingFlag38ShowsTheSameCondactAgain) {
    // The number takes up one line without running the condact, so two messages need three lines.
    step("38\n\n\n");
    EXPECT_EQ(run(3), 0);
    std::string expected = rule + banner(3) + "*       *       MES     0               F 34=0    > 38\n" + indent +
                           "MES     0               F 38=1    > \n";
    // Only the start is compared; the game text and the second entry that follow are left to other
    // tests.
    EXPECT_EQ(on_screen().substr(0, expected.size()), expected);
    EXPECT_EQ(f, 38);
}

TEST_F(Debugger, TypedNumbers) {
    struct row {
        const char *typed;
        int watched;
    };
    // Digits are read from the first character up to the first other one: "7X" gives 7, while "X7"
    // and " 7" give no number. play resets the watched flag to 34 for each row, so 34 means the
    // input was refused.
    const row rows[] = {
        {"38", 38}, {"0", 0}, {"255", 255}, {"7X", 7}, {"007", 7},
        {"256", 34}, {"300", 34}, {"99999999999999999999", 34},  // no such flag: keep watching 34
        {"X7", 34}, {" 7", 34},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.typed);
        step(std::string(r.typed) + "\n\n\n");
        run(3);
        EXPECT_EQ(f, r.watched);
    }
}

TEST_F(Debugger, AutomaticWatchingTakesTheFlagOfPlus) {
    step("A\n\n\n\n\n");
    flag[100] = 7;
    run(1);
    // The first prompt came before A; SET 38 then makes 38 the watched flag.
    std::string expected = rule + banner(1) + "*       *       PLUS    100     5       F 34=0    > A\n" +
                           "Autoflag activado.\n" + indent + "PLUS    100     5       F 34=0    > \n" + indent +
                           "SET     38              F 38=1    > \n";
    EXPECT_EQ(on_screen().substr(0, expected.size()), expected);

    step("\n\n\n\n");
    // Must follow step, because play clears autodebug. The prompt then shows F100=7, the value
    // before PLUS adds its 5.
    autodebug = 1;
    flag[100] = 7;
    run(1);
    expected = rule + banner(1) + "*       *       PLUS    100     5       F100=7    > \n";
    EXPECT_EQ(on_screen().substr(0, expected.size()), expected);
}

TEST_F(Debugger, AutomaticWatchingOnlyForFlagCondacts) {
    struct row {
        const char *condact;
        int watched;
    };
    // The watched flag is the first parameter, even where the second is a flag too: SAME 67 68
    // watches 67. The last five rows must leave 34 alone, including RANDOM and COPYOF, although
    // these write to a flag.
    const row rows[] = {
        {"ZERO 40", 40},    {"NOTZERO 41", 41}, {"EQ 42 1", 42},    {"GT 43 1", 43},     {"LT 44 1", 44},
        {"SET 45", 45},     {"CLEAR 46", 46},   {"PLUS 47 1", 47},  {"MINUS 48 1", 48},  {"LET 49 1", 49},
        {"COPYFO 60 1", 60},{"COPYFF 61 62", 61},{"ADD 63 64", 63}, {"SUB 65 66", 65},   {"SAME 67 68", 67},
        {"NOTEQ 69 1", 69}, {"NOTSAME 70 71", 70},
        {"RANDOM 80", 34},  {"COPYOF 1 81", 34}, {"MES 82", 34},   {"AT 83", 34},       {"DONE", 34},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.condact);
        // Each row loads its own adventure with a one-condact table 5, so a single typed line is
        // enough.
        play(std::string(debug_adventure) + "/PRO 5\n> _ _ " + r.condact + "\n", "\n");
        debug = 1;
        autodebug = 1;
        run(5);
        EXPECT_EQ(f, r.watched);
    }
}

TEST_F(Debugger, ATwiceSwitchesAutomaticWatchingOnAndOff) {
    // Either letter case works, and each switch shows the same condact again: two commands and two
    // messages use four lines.
    step("A\na\n\n\n");
    run(3);
    EXPECT_EQ(autodebug, 0);
    std::string screen = on_screen();
    std::string expected = "MES     0               F 34=0    > A\nAutoflag activado.\n" + indent +
                           "MES     0               F 34=0    > a\nAutoflag desactivado.\n" + indent +
                           "MES     0               F 34=0    > \n";
    EXPECT_NE(screen.find(expected), std::string::npos) << screen;
}

TEST_F(Debugger, NRunsToTheNextTablesBanner) {
    step("N\n\n");
    EXPECT_EQ(run(1), 0);
    // 2 means running unshown until a banner comes; the banner of the next run sets it back to 1.
    EXPECT_EQ(debug, 2);
    EXPECT_EQ(flag[38], 2);  // the rest of table 1 ran unshown
    EXPECT_EQ(run(2), 1);
    EXPECT_EQ(debug, 1);
    EXPECT_EQ(on_screen(), rule + banner(1) + "*       *       PLUS    100     5       F 34=0    > N\n" + banner(2) +
                               "COGER   _       DONE                    F 34=0    > \n");
}

TEST_F(Debugger, NStopsAtTheBannerOfAProcessCalledFromTheTable) {
    step("N\n\n\n");
    run(4);
    std::string screen = on_screen();
    // DONE ends table 2 alone, so table 4 goes on with MES 0, and stepping continues there. The
    // message text is absent because it is still in the ring.
    EXPECT_EQ(screen, rule + banner(4) + "*       *       PROCESS 2               F 34=0    > N\n" + banner(2) +
                          "COGER   _       DONE                    F 34=0    > \n" + indent +
                          "MES     0               F 34=0    > \n");
}

TEST_F(Debugger, AfterAProcessTheCallersNextPromptStartsItsOwnLine) {
    // Table 6's entry has no condacts: its line waits for a prompt that never
    // comes, and the caller's next prompt does not continue it.
    play(std::string(debug_adventure) + "/PRO 5\n> _ _ PROCESS 6 MES 0\n/PRO 6\n> _ _\n", "\n\n");
    // Set by hand, as this test calls play directly and play leaves the debugger off.
    debug = 1;
    run(5);
    EXPECT_EQ(on_screen(), rule + banner(5) + "*       *       PROCESS 6               F 34=0    > \n" + banner(6) +
                               "*       *       \n" + indent + "MES     0               F 34=0    > \n");
}

TEST_F(Debugger, GStopsEverythingUntilDebugIsTypedAgain) {
    // G takes the first line; DEBUG and MIRAR stay unread until parser() is called.
    step("G\nDEBUG\nMIRAR\n\n\n");
    run(1);
    EXPECT_EQ(debug, 0);
    EXPECT_EQ(flag[38], 2);
    std::string after_g = on_screen();
    run(3);  // no banner, no prompt
    EXPECT_EQ(shown(), after_g + rule + "Hola.Adios.");

    parser();  // DEBUG switches it back on; MIRAR is the sentence
    EXPECT_EQ(debug, 1);
    EXPECT_EQ(flag[33], 30);
    std::string before = on_screen();
    run(3);
    // Flag 34 shows 255 because the sentence MIRAR has no noun. The leading rule separates this
    // banner from the game text printed while the debugger was off.
    std::string expected = rule + banner(3) + "*       *       MES     0               F 34=255  > \n";
    EXPECT_EQ(on_screen().substr(before.size(), expected.size()), expected);
}

TEST_F(Debugger, GameTextBetweenDebuggerLinesIsFramedBySeparators) {
    step("\n\n");
    // The text of MES 0 waits in the ring until the next prompt flushes it, which puts it between
    // two rules. That of MES 1 has no prompt after it and stays in the ring.
    run(3);
    EXPECT_EQ(on_screen(), rule + banner(3) + "*       *       MES     0               F 34=0    > \n" + rule +
                               "Hola.\n" + rule + "*       *       MES     1               F 34=0    > \n");
    EXPECT_EQ(showingdebug, 1);
    std::string screen = shown();  // flushing now shows a separator and then the text
    // 6 is the length of "Adios.", so the tail compared is one whole rule and the message.
    EXPECT_EQ(screen.substr(screen.size() - rule.size() - 6), rule + "Adios.");
    EXPECT_EQ(showingdebug, 0);
}

TEST_F(Debugger, ALongCommandLineIsCutAndItsRestDropped) {
    std::string long_line = "A" + std::string(400, 'x');
    step(long_line + "\n\n\n");
    run(3);
    EXPECT_EQ(autodebug, 1);
    std::string screen = on_screen();
    // 255 characters are kept: the A and 254 of the 400 x's. The rest must not answer the later
    // prompts.
    EXPECT_NE(screen.find("> " + long_line.substr(0, 255) + "\nAutoflag activado.\n"), std::string::npos);
    EXPECT_EQ(screen.find(long_line.substr(0, 256)), std::string::npos);
}

TEST_F(Debugger, TheCursorIsAtTheStartOfTheRowAfterACommand) {
    step("\n");
    run(2);
    // The rule, the banner and the prompt line ended by the typed line.
    EXPECT_EQ(cx, 0);
    // Rows 0 to 2 hold those three lines, so the cursor is on row 3.
    EXPECT_EQ(cy, 3);
}

}  // namespace
