// flow_test - the flow and output condacts as the plain screen shows them and as the engine obeys them.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a small adventure around one process table, walks the table and compares the printed
// text, the engine's globals and the walk's result with the expected ones. The walk gives 1 when a
// condact stopped the whole table and 0 when it ran through, even if one entry ended early. State
// that a test sets by hand has to be set between loading and walking, since loading starts a fresh
// game. on_screen() and ring_pending() look at output without flushing the ring, while shown()
// flushes it, so a check of what is still waiting has to come before shown().
const char flow_adventure[] = R"ADV(
/VOC
NORTE 1 verb
DECIR 20 verb
COGER 21 verb
LAMPA 50 noun
CAJA 51 noun
/STX
1 "Ves: "
9 "Llevas:"
10 " (puesto)"
11 "nada."
12 "Seguro?"
13 "Otra vez?"
15 "Vale."
16 "Pulsa."
17 "Llevas "
18 " turno"
19 "s"
20 "."
21 "Tienes "
22 " puntos."
30 "SI"
31 "NO"
33 ">"
34 "{INK 7}"
46 ", "
47 " y "
48 "."
53 "Nada aqui."
/MTX
0 "Hola."
1 "Adios."
/LTX
0 "Cueva."
1 "Bosque."
2 "Sala."
/OBJ
0 2 LAMPA _ 1 "Una lampara"
1 CARRIED CAJA _ 1 "Una caja"
2 WORN _ _ 1 wearable "Un sombrero"
3 2 _ _ 1 "Una llave"
4 2 _ _ 1 "Un mapa"
5 0 _ _ 1 "Una moneda"
/CON
0 NORTE 1
)ADV";

class Flow : public CondactScreen {
protected:
    // Adds the entries as table 3, the number the tests then walk. Each call loads and starts the
    // game anew, so loops over rows carry nothing from one row to the next.
    void play_table(const std::string &entries, const std::string &typed = "") {
        play(with_table(flow_adventure, 3, entries), typed);
    }
};

struct printed_case {
    const char *condacts;
    std::vector<std::pair<int, int>> flags;  // flag number, value, set before the walk
    const char *shown;
};

TEST_F(Flow, TextsAndNumbers) {
    // TURNS reads flag 31 as the high byte and flag 32 as the low one: 1 and 1 give 1 * 256 + 1 =
    // 257. System message 19, the plural "s", is left out only for exactly 1, so 0 takes it. PRINT
    // writes its parameter itself, which is why flag 7 holding 99 still shows "7".
    const printed_case cases[] = {
        {"TURNS", {{31, 0}, {32, 1}}, "Llevas 1 turno."},
        {"TURNS", {{31, 1}, {32, 0}}, "Llevas 256 turnos."},
        {"TURNS", {{31, 0}, {32, 0}}, "Llevas 0 turnos."},
        {"TURNS", {{31, 1}, {32, 1}}, "Llevas 257 turnos."},  // the high byte counts too
        {"TURNS", {{31, 255}, {32, 255}}, "Llevas 65535 turnos."},
        {"SCORE", {{30, 42}}, "Tienes 42 puntos."},
        {"PRINT 7", {{7, 99}}, "7"},
        {"PRINT 0", {{0, 5}}, "0"},
        {"PRINT 255", {}, "255"},
        {"MES 0 MES 1", {}, "Hola.Adios."},
        {"MES 0 NEWLINE MES 1", {}, "Hola.\nAdios."},
        {"MESSAGE 0 MES 1", {}, "Hola.\nAdios."},
        {"SYSMESS 15 SYSMESS 20", {}, "Vale.."},
        {"MES 9 SYSMESS 200 MES 0", {}, "Hola."},  // numbers beyond the texts print nothing
    };
    for (const printed_case &c : cases) {
        SCOPED_TRACE(c.condacts);
        play_table(std::string("> _ _ ") + c.condacts);
        // Has to follow play_table, because starting a game resets the flags.
        for (auto [no, value] : c.flags) flag[no] = byte(value);
        EXPECT_EQ(run(3), 0);  // none of them stops the walk
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(Flow, MessageEndsInTheDefaultColours) {
    play_table("> _ _ MESSAGE 1");
    run(3);
    // The finished line is shown at once; the colour code waits for the next text.
    EXPECT_EQ(on_screen(), "Adios.\n");
    // 16 is the code that INK puts in the ring, as the next test shows.
    EXPECT_EQ(ring_pending(), (std::vector<int>{16, 255}));
}

TEST_F(Flow, ColourAndCharacterSetBytes) {
    struct row {
        const char *condact;
        std::vector<int> bytes;
    };
    // Values too large are cut to the highest allowed: 7 for INK and PAPER (9 and 200 both give
    // 7), 5 for CHARSET. A colour takes two bytes, its code and its value; a character set is a
    // single byte.
    const row rows[] = {
        {"INK 9", {16, 7}},      {"INK 3", {16, 3}},      {"INK 0", {16, 0}},   {"PAPER 0", {17, 0}},
        {"PAPER 200", {17, 7}},  {"PAPER 7", {17, 7}},    {"CHARSET 9", {5}},   {"CHARSET 0", {0}},
        {"CHARSET 2", {2}},      {"CHARSET 5", {5}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.condact);
        play_table(std::string("> _ _ ") + r.condact);
        run(3);
        EXPECT_EQ(ring_pending(), r.bytes);
    }
}

TEST_F(Flow, InvenListsCarriedThenStops) {
    play_table("> _ _ INVEN MES 0\n> _ _ MES 1");
    // 254 is the position of a carried object. The list follows object numbers, so the map comes
    // after the worn hat.
    objpos[4] = 254;
    EXPECT_EQ(run(3), 1);
    EXPECT_EQ(shown(), "Llevas:\nUna caja\nUn sombrero (puesto)\nUn mapa\n");
}

TEST_F(Flow, InvenWithNothingStillStops) {
    play_table("> _ _ INVEN MES 0\n> _ _ MES 1");
    // Moves the box and the hat to location 0, which leaves nothing carried or worn.
    objpos[1] = 0;
    objpos[2] = 0;
    words_in_buffer = 2;
    EXPECT_EQ(run(3), 1);
    EXPECT_EQ(shown(), "Llevas:\nnada.");
    EXPECT_EQ(words_in_buffer, 2);  // the rest of the typed line waits for the next turn
}

TEST_F(Flow, ListatAndListobj) {
    struct row {
        const char *condacts;
        int location;  // flag 38
        const char *shown;
    };
    // Objects 0, 3 and 4 start at location 2, and their first letter is lowered inside the
    // sentence. LISTAT goes by its parameter and LISTOBJ by flag 38: LISTAT 0 finds the coin while
    // flag 38 is 2. CARRIED leaves out the worn hat.
    const row rows[] = {
        {"LISTAT 2 MES 0", 0, "una lampara, una llave y un mapa.Hola."},
        {"LISTAT 0", 2, "una moneda."},
        {"LISTAT 7 MES 0", 0, "Nada aqui.Hola."},
        {"LISTAT CARRIED", 0, "una caja."},
        {"LISTOBJ MES 0", 2, "Ves: una lampara, una llave y un mapa.Hola."},
        {"LISTOBJ MES 0", 7, "Hola."},  // no objects: not even system message 1
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.condacts);
        play_table(std::string("> _ _ ") + r.condacts);
        flag[38] = byte(r.location);
        EXPECT_EQ(run(3), 0);
        EXPECT_EQ(shown(), r.shown);
    }
}

TEST_F(Flow, ListatWithTwoObjects) {
    play_table("> _ _ LISTAT 2");
    // With two objects left, only the " y " of system message 47 joins them, without a comma.
    objpos[0] = 0;
    run(3);
    EXPECT_EQ(shown(), "una llave y un mapa.");
}

TEST_F(Flow, QuitComparesWithTheFirstLetterOfMessage30) {
    struct row {
        const char *message30;  // builder text
        const char *typed;
        bool goes_on;
    };
    const row rows[] = {
        {"SI", "SI", true},
        {"SI", "sale", true},  // the answer is upper-cased
        {"SI", "NO", false},
        {"SI", "x", false},
        {"si", "SI", false},   // the message's letter is taken as it stands
        {"si", "si", false},
        {"{164}", "S", false}, // a token is not expanded
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.message30) + " / " + r.typed);
        std::string source = flow_adventure;
        // The 7 replaced characters are exactly 30 "SI" with its quotes, so the rest of the
        // message table is untouched.
        source.replace(source.find("30 \"SI\""), 7, std::string("30 \"") + r.message30 + "\"");
        // Gives the {164} row a text that starts with S: if the token were expanded, the answer S
        // would match and the walk would go on.
        source += "/ABB\n0 \"Si\"\n";
        play(with_table(source, 3, "> _ _ QUIT MES 0\n> _ _ MES 1"), std::string(r.typed) + "\n");
        words_in_buffer = 3;
        std::string answer;
        // The typed line is echoed in upper case, so "sale" is expected as "SALE".
        for (const char *c = r.typed; *c; c++) answer += char(ascii_upper(*c));
        EXPECT_EQ(run(3), r.goes_on ? 0 : 1);
        EXPECT_EQ(shown(), "Seguro?\n>" + answer + "\n" + (r.goes_on ? "Hola.Adios." : ""));
        EXPECT_EQ(words_in_buffer, r.goes_on ? 3 : 0);  // a declined QUIT drops the typed line
    }
}

TEST_F(Flow, EndAnsweredWithTheLetterOfMessage31Leaves) {
    play_table("> _ _ END MES 0\n> _ _ MES 1", "no\n");
    flag[100] = 9;
    EXPECT_EQ(run(3), 1);
    EXPECT_EQ(continue_game, 0);
    EXPECT_EQ(must_desc, 0);
    // Leaving does not reset the game, so the flag keeps its value.
    EXPECT_EQ(flag[100], 9);
    EXPECT_EQ(shown(), "Otra vez?\n>NO\n");
}

TEST_F(Flow, EndAnsweredOtherwiseRestarts) {
    play_table("> _ _ END MES 0\n> _ _ MES 1", "S\n");
    flag[100] = 9;
    flag[38] = 2;
    flag[37] = 1;
    objpos[5] = 254;
    objpos[1] = 0;
    words_in_buffer = 4;
    EXPECT_EQ(run(3), 1);
    EXPECT_EQ(continue_game, 1);
    EXPECT_EQ(must_desc, 1);
    EXPECT_EQ(flag[100], 0);
    EXPECT_EQ(flag[38], 0);
    // A restart does not simply zero the flags: this one comes back as 4.
    EXPECT_EQ(flag[37], 4);
    // The worn hat is not counted here.
    EXPECT_EQ(flag[1], 1);  // the box is carried again
    EXPECT_EQ(objpos[5], 0);
    EXPECT_EQ(objpos[1], 254);
    EXPECT_EQ(words_in_buffer, 0);
    EXPECT_EQ(shown(), "Otra vez?\n>S\n");
}

TEST_F(Flow, DescFlushesClearsAndAsksForADescription) {
    play_table("> _ _ MES 0 DESC MES 1\n> _ _ MES 1");
    // The clear puts the cursor at the top of the text area, so cy below must become 3, not 0.
    grf_line = 3;
    EXPECT_EQ(run(3), 1);
    EXPECT_EQ(must_desc, 1);
    EXPECT_EQ(on_screen(), "Hola.\n");  // a clear ends the line that holds text
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 3);
    EXPECT_EQ(shown(), "Hola.\n");
}

TEST_F(Flow, MoveFollowsTheConnectionOfTheFlagsLocation) {
    struct row {
        int verb;     // flag 33
        int flagno;   // MOVE's parameter
        int before;   // that flag's value
        int after;
        const char *shown;
    };
    // MOVE looks up the verb of flag 33 among the exits of the location held in the named flag,
    // and writes the destination back to that flag. Without a connection only the entry ends, so
    // the walk still gives 0.
    const row rows[] = {
        {1, 38, 0, 1, "Hola."},
        {20, 38, 0, 0, ""},   // no connection for the verb: the entry ends
        {1, 38, 1, 1, ""},    // no connection from the forest
        {1, 100, 0, 1, "Hola."},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.flagno * 1000 + r.verb);
        play_table("> _ _ MOVE " + std::to_string(r.flagno) + " MES 0");
        flag[33] = byte(r.verb);
        flag[r.flagno] = byte(r.before);
        EXPECT_EQ(run(3), 0);
        EXPECT_EQ(flag[r.flagno], r.after);
        // Moving through another flag must leave the player's own location alone.
        if (r.flagno != 38) {
            EXPECT_EQ(flag[38], 0);
        }
        EXPECT_EQ(shown(), r.shown);
    }
}

TEST_F(Flow, ParseBringsInTheQuotedSentence) {
    struct row {
        const char *typed;
        const char *shown;
    };
    const row rows[] = {
        {"DECIR CAJA \"COGER LAMPA\"", "Adios."},  // PARSE ends its entry; COGER LAMPA answers
        {"DECIR CAJA", "Hola.Vale."},               // no quote: PARSE lets the entry go on
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.typed);
        play_table("> DECIR _ PARSE MES 0\n> COGER LAMPA MES 1 DONE\n> _ _ SYSMESS 15", std::string(r.typed) + "\n");
        parser();
        // parser() has already printed its prompt and the typed line; their length is cut off
        // below so that only the table's output is compared.
        std::string before = shown();
        // run() would apply every entry; here the verb and noun have to select them, so the table
        // is walked with matching on.
        must_match = 1;
        do_process(3);
        EXPECT_EQ(shown().substr(before.size()), r.shown);
    }
}

TEST_F(Flow, NewtextDropsTheRestOfTheLine) {
    play_table("> _ _ NEWTEXT MES 0");
    words_in_buffer = 5;
    EXPECT_EQ(run(3), 0);
    EXPECT_EQ(words_in_buffer, 0);
    EXPECT_EQ(shown(), "Hola.");
}

TEST_F(Flow, AnykeyAndPauseEachTakeOneLineAndShowNothingOfIt) {
    // PAUSE uses up "uno" without a prompt, and ANYKEY prints system message 16 and uses up "dos".
    play_table("> _ _ MES 0 PAUSE 50 MES 1 ANYKEY MES 0", "uno\ndos\ntres\n");
    EXPECT_EQ(run(3), 0);
    EXPECT_EQ(shown(), "Hola.Adios.Pulsa.Hola.");
    EXPECT_EQ(unread_input(), "tres\n");
}

TEST_F(Flow, AnykeyFlushesBeforeItWaits) {
    play_table("> _ _ MES 0 ANYKEY", "x\n");
    run(3);
    EXPECT_EQ(on_screen(), "Hola.Pulsa.");
}

TEST_F(Flow, ClsEndsTheLineThenClears) {
    play_table("> _ _ MES 0 CLS MES 1");
    grf_line = 2;
    EXPECT_EQ(run(3), 0);
    EXPECT_EQ(on_screen(), "Hola.\n");
    // The cursor returns to LINE's row. Checked before shown(), which would print the waiting
    // "Adios."
    EXPECT_EQ(cy, 2);
    EXPECT_EQ(shown(), "Hola.\nAdios.");
}

TEST_F(Flow, LineSetsTheTopOfTheTextWithoutABound) {
    play_table("> _ _ LINE 5 MES 0");
    EXPECT_EQ(run(3), 0);
    EXPECT_EQ(grf_line, 5);
    play_table("> _ _ LINE 200");
    run(3);
    EXPECT_EQ(grf_line, 200);
}

TEST_F(Flow, CursorCondacts) {
    struct row {
        const char *condacts;
        int x, y, col;  // cx, cy and rb_col afterwards
    };
    // PRINTAT takes the row first, then the column. In the last row the 5 letters of "Hola." move
    // column 2 to 7, which SAVEAT keeps only if the text is printed before the position is saved.
    const row rows[] = {
        {"PRINTAT 5 10", 10, 5, 10},
        {"BACKAT", 0, 0, 0},  // before any SAVEAT: column 0 of line 0
        {"PRINTAT 3 7 SAVEAT PRINTAT 9 1 BACKAT", 7, 3, 7},
        {"PRINTAT 4 2 MES 0 SAVEAT PRINTAT 0 0 BACKAT", 7, 4, 7},  // SAVEAT shows the text first
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.condacts);
        play_table(std::string("> _ _ ") + r.condacts);
        EXPECT_EQ(run(3), 0);
        EXPECT_EQ(cx, r.x);
        EXPECT_EQ(cy, r.y);
        EXPECT_EQ(rb_col, r.col);
    }
}

TEST_F(Flow, PrintatFlushesBeforeItMoves) {
    play_table("> _ _ MES 0 PRINTAT 5 10");
    run(3);
    // Text still in the ring at the move would come out at the new position instead of the old
    // one.
    EXPECT_EQ(on_screen(), "Hola.");
    EXPECT_EQ(ring_pending(), std::vector<int>{});
}

TEST_F(Flow, SaveatAndBackatKeepTheColours) {
    play_table("> _ _ INK 2 PAPER 3 SAVEAT INK 5 PAPER 6 MES 0 BACKAT");
    run(3);
    EXPECT_EQ(grf_ink, 2);  // BACKAT showed ink 5 first, then brought back the saved colours
    EXPECT_EQ(grf_paper, 3);
}

}  // namespace
