// world_test - the world queries: object search, weights, counts, presence, connections, word lookup.

#include "fixture.h"
#include "korvel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the world queries against one small adventure whose six objects, four locations and few
// connections are chosen so that rival answers differ. Most tests call set_world, which loads that
// source and puts the objects back, then overwrite globals such as objpos, objweight, n_obj and
// flag before asking a query. Those globals outlive a test, so each one sets up its own state
// first. The last two tests patch the image through /RAW, so that a list runs into the end of
// memory.
const char *const world_source = R"(
/VOC
N      1 verb
NORTE  1 verb
SUR    2 verb
SALIR 13 verb
COGER 20 verb
BAILA 70 verb
LLAVE 50 noun
CAJA  51 noun
PUERT 52 noun
JOYA 200 noun
ROJO  60 adjective
AZUL  61 adjective
VERDE 62 adjective
MORAD 63 adjective
BRILL 201 adjective
/LTX
0 "Cero."
1 "Uno."
2 "Dos."
3 "Tres."
/CON
1 NORTE 2 NORTE 3 SUR 0
2 SUR 1
/OBJ
0 1 LLAVE ROJO 1 "llave roja"
1 2 LLAVE AZUL 1 "llave azul"
2 2 LLAVE VERDE 1 "llave verde"
3 NOTCREATED CAJA _ 2 "caja rota"
4 0 JOYA BRILL 4 "joya"
5 1 70 _ 1 "cosa que baila"
)";

// The adventure with every object at its initial place and the player at `here`.
void set_world(int here) {
    // Loading comes first, because the copy below takes its positions from objinitpos, which must
    // already describe this adventure.
    load_adventure(world_source);
    // The whole table is copied, not just the six objects, because tests also write positions
    // beyond n_obj.
    memcpy(objpos, objinitpos, sizeof objpos);
    flag[38] = (byte)here;
}

}  // namespace

// Each row runs in a fresh world, so rows can be added or reordered freely. Objects 0, 1 and 2
// share noun 50 and differ in adjective and place, which lets one noun tell the search's
// preferences apart.
TEST(WorldObjsearch, Cases) {
    struct row {
        const char *what;
        int noun, adject, priority, here;
        // An object number, or -1 when the vocabulary lacks a word in the type needed, or -2 when
        // the words are known but no object qualifies.
        int want;
    };
    // Priority 255 stands for the player's location, so noun 50 gives object 0 from location 1 and
    // object 1 from location 2. Place outranks adjective: 50 with 60 from location 2 gives object
    // 1, though the full match, object 0, lies at location 1.
    const row rows[] = {
        {"noun 0", 0, 255, -1, 1, -1},
        {"noun 255", 255, 255, -1, 1, -1},
        {"noun only a verb, though an object has it", 70, 255, -1, 1, -1},
        {"noun not in the vocabulary", 99, 255, -1, 1, -1},
        {"adjective not in the vocabulary", 50, 99, -1, 1, -1},
        {"adjective only a noun", 50, 51, -1, 1, -1},
        {"adjective 255 ignored", 50, 255, 255, 1, 0},
        {"adjective 0 ignored", 50, 0, 255, 2, 1},
        {"words 128 to 254", 200, 201, -1, 1, 4},
        {"noun at the preferred place beats a full match elsewhere", 50, 60, 255, 2, 1},
        {"full match at the preferred place beats a lower noun match there", 50, 62, 255, 2, 2},
        {"two at the preferred place: the lower number", 50, 255, 255, 2, 1},
        {"priority -1: first anywhere, even not created", 51, 255, -1, 1, 3},
        {"priority -1: a full match anywhere beats a lower noun match", 50, 62, -1, 1, 2},
        {"priority 254 with nothing carried falls back to anywhere", 50, 61, 254, 1, 1},
        {"AUTOG at location 0 finds only objects at 0", 50, 255, 255, 0, -2},
        {"AUTOG at location 0 finds an object at 0", 200, 255, 255, 0, 4},
        {"priority 0 is confined to position 0", 51, 255, 0, 3, -2},
        {"noun in the vocabulary but no object", 52, 255, -1, 1, -2},
        {"supplied adjective that no object has: the noun alone", 50, 63, 255, 1, 0},
        {"supplied adjective that no object has, anywhere", 50, 63, 253, 1, 0},
    };
    for (const row &r : rows) {
        // Names the failing row, since all rows share one expectation.
        SCOPED_TRACE(r.what);
        set_world(r.here);
        EXPECT_EQ(objsearch(r.noun, r.adject, r.priority), r.want);
    }
}

TEST(WorldObjsearch, AFullMatchAnywhereBeatsANounMatchAnywhere) {
    set_world(3);
    // Nothing at location 3: the search falls back to every position.
    EXPECT_EQ(objsearch(50, 62, 255), 2);
    // Without an adjective the three keys match equally well, and the lowest number wins.
    EXPECT_EQ(objsearch(50, 255, 255), 0);
}

TEST(WorldWeights, Cases) {
    set_world(1);
    // A carried container (0x45: weight 5 + the container bit) holding an object of weight 3.
    objweight[3] = 0x45;
    // Object 1 goes into container 3, which is itself carried, so weighing 254 has to descend one
    // level.
    objpos[3] = 254;
    objweight[1] = 3;
    objpos[1] = 3;
    objpos[2] = 253;  // worn, weight 1
    EXPECT_EQ(weight_in(3), 3);
    // The container counts with its whole byte, container bit included: 0x45 is 69, and 69 + 3 is
    // 72.
    EXPECT_EQ(weight_in(254), 72);
    // Carried and worn objects both count: 72 at position 254 plus 1 at 253.
    EXPECT_EQ(carried_weight(), 73);
    EXPECT_EQ(weight_in(1), 1 + 1);  // objects 0 and 5
    EXPECT_EQ(weight_in(100), 0);

    // A container inside itself: 16 descents, 17 times its own 69.
    objpos[3] = 3;
    // Object 1 leaves the container, so that only the container's own 69 is left to be repeated.
    objpos[1] = 0;
    EXPECT_EQ(weight_in(3), 17 * 69);
    // The second weighing would come out smaller if the first had left its depth count raised.
    EXPECT_EQ(weight_in(3), 17 * 69) << "the depth count is back to 0 after a weighing";
}

TEST(WorldWeights, OnlyObjectsBelowTheCountAreWeighedAndCounted) {
    set_world(1);
    objpos[10] = 1;  // beyond n_obj: not an object
    objweight[10] = 50;
    EXPECT_EQ(weight_in(1), 2);
    EXPECT_EQ(count_in(1), 2);
    EXPECT_EQ(count_in(2), 2);
    // Object 3, which starts as not created, is the only one at 252.
    EXPECT_EQ(count_in(252), 1);
    EXPECT_EQ(count_in(7), 0);
}

TEST(WorldWeights, CountsHoldForEveryNumberOfObjects) {
    set_world(1);
    const int saved_count = n_obj;
    // Every third object at one location, the others at the next, up to
    // position 255: what lies beyond the object count must not be counted.
    // Location 0 as well, which the sixteen-at-once test takes as the one below 1.
    for (byte here : {byte(5), byte(0)}) {
        const byte next = byte(here + 1);
        for (int i = 0; i < 256; i++) objpos[i] = i % 3 == 0 ? here : next;
        for (int count : {1, 2, 7, 8, 9, 15, 16, 17, 33, 255}) {
            SCOPED_TRACE("location " + std::to_string(here) + ", " + std::to_string(count) + " objects");
            n_obj = count;
            int at_here = (count + 2) / 3;
            EXPECT_EQ(count_in(here), at_here);
            EXPECT_EQ(count_in(next), count - at_here);
        }
    }
    EXPECT_EQ(count_in(5 + 256), 0);
    EXPECT_EQ(count_in(-1), 0);
    n_obj = saved_count;
}

TEST(WorldWeights, CountsTellApartPositionsThatDifferInTheHighBitAlone) {
    set_world(1);
    // Saved for the same reason as in the test above.
    const int saved_count = n_obj;
    // Locations 5 and 133, 124 and 252 (carried) in turn.
    const byte places[4] = {5, 133, 124, 252};
    for (int i = 0; i < 256; i++) objpos[i] = places[i % 4];
    for (int count : {1, 2, 3, 4, 8, 9, 13, 16, 255}) {
        SCOPED_TRACE(count);
        n_obj = count;
        // Place k is held by objects k, k + 4, k + 8 and so on. With 9 objects, k = 0 gives 12 / 4
        // = 3 and k = 1 gives 11 / 4 = 2.
        for (int k = 0; k < 4; k++) EXPECT_EQ(count_in(places[k]), (count + 3 - k) / 4) << int(places[k]);
    }
    n_obj = saved_count;
}

TEST(WorldWeights, CarriedWeightHoldsForEveryNumberOfObjects) {
    set_world(1);
    const int saved_count = n_obj;
    // Positions 252 to 255 in turn, object i weighing i % 5 + 1: only 253 and
    // 254 weigh, and nothing beyond the object count.
    for (int i = 0; i < 256; i++) {
        objpos[i] = byte(252 + i % 4);
        objweight[i] = byte(i % 5 + 1);
    }
    for (int count : {1, 2, 3, 15, 16, 17, 31, 32, 33, 255}) {
        SCOPED_TRACE(count);
        n_obj = count;
        int want = 0;
        for (int i = 0; i < count; i++)
            if (i % 4 == 1 || i % 4 == 2) want += i % 5 + 1;
        EXPECT_EQ(carried_weight(), want);
        EXPECT_EQ(carried_weight(), weight_in(253) + weight_in(254));
    }
    n_obj = saved_count;
}

TEST(WorldPresence, Cases) {
    struct row {
        int position, here, want;
    };
    // Carried (254) and worn (253) objects are present wherever the player is. Position 255 is
    // absent even when flag 38 also holds 255, so comparing it with the player's location is not
    // enough.
    const row rows[] = {
        {254, 1, 1}, {253, 1, 1}, {1, 1, 1}, {2, 1, 0}, {252, 1, 0}, {255, 1, 0}, {255, 255, 0}, {0, 0, 1},
    };
    for (const row &r : rows) {
        set_world(r.here);
        objpos[0] = (byte)r.position;
        EXPECT_EQ(present(0), r.want) << "position " << r.position << " here " << r.here;
        EXPECT_EQ(absent(0), !r.want) << "position " << r.position << " here " << r.here;
    }
}

TEST(WorldExits, IsExit) {
    struct row {
        int verb, want;
    };
    // The verbs below 14 are the movement words, and 0 is one of them; 13 and 14 pin the boundary.
    const row rows[] = {{0, 1}, {1, 1}, {13, 1}, {14, 0}, {20, 0}, {255, 0}};
    for (const row &r : rows) {
        flag[33] = (byte)r.verb;
        EXPECT_EQ(is_exit(), r.want) << r.verb;
    }
}

TEST(WorldExits, GoExit) {
    struct row {
        const char *what;
        int flagno, from, verb;
        // The flag is checked along with the result, because a failed move must leave the location
        // as it was.
        int want, want_flag;
    };
    const row rows[] = {
        {"two pairs for one word: the first wins", 38, 1, 1, 1, 2},
        {"the second word of the list", 38, 1, 2, 1, 0},
        {"no pair for the verb", 38, 2, 1, 0, 2},
        {"an empty connection list", 38, 3, 1, 0, 3},
        {"a location beyond the count: the empty list", 38, 200, 1, 0, 200},
        {"another flag moves along the same lists", 100, 2, 2, 1, 1},
    };
    set_world(0);
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // 7 is a marker that shows whether a move through another flag touches the player's
        // location. It is written first, since for rows with flagno 38 the next line replaces it.
        flag[38] = 7;
        flag[r.flagno] = (byte)r.from;
        flag[33] = (byte)r.verb;
        EXPECT_EQ(go_exit(r.flagno), r.want);
        EXPECT_EQ(flag[r.flagno], r.want_flag);
        if (r.flagno != 38) {
            EXPECT_EQ(flag[38], 7);
        }
    }
}

TEST(WorldWhato, FlagsOfTheCurrentObject) {
    set_world(1);
    objweight[2] = 0xC5;  // wearable container of weight 5
    objpos[2] = 254;
    flag[51] = 2;
    fill_whato_flags();
    EXPECT_EQ(flag[54], 254);
    // Flag 55 keeps the container bit but loses the wearable one: 0xC5 without 0x80 is 0x45. The
    // two bits appear by themselves in flags 56 and 57.
    EXPECT_EQ(flag[55], 0x45);
    EXPECT_EQ(flag[56], 64);
    EXPECT_EQ(flag[57], 128);

    flag[51] = 0;  // weight 1, neither
    fill_whato_flags();
    EXPECT_EQ(flag[54], 1);
    EXPECT_EQ(flag[55], 1);
    EXPECT_EQ(flag[56], 0);
    EXPECT_EQ(flag[57], 0);

    flag[51] = 255;  // after a failed WHATO: the table's last entry
    // The entry gets a recognisable position, which shows that 255 is read as an ordinary index.
    objpos[255] = 9;
    fill_whato_flags();
    EXPECT_EQ(flag[54], 9);
    EXPECT_EQ(flag[55], 0);
}

TEST(WorldPalabra, Cases) {
    struct row {
        // Type 0 looks among verbs, 2 among nouns and 3 among adjectives.
        int number, type;
        const char *want;
    };
    const row rows[] = {
        {1, 0, "N    "},      // the first entry of a number wins
        {20, 0, "COGER"},
        {52, 2, "PUERT"},
        {200, 2, "JOYA "},
        {50, 0, "*    "},     // a noun looked up as a verb
        {1, 2, "_    "},      // none, number 1
        {255, 0, "*    "},
        {99, 3, "*    "},
    };
    set_world(1);
    for (const row &r : rows) {
        unsigned char pal[16];
        // The filler makes a missing pad space or terminator show up as a z in the comparison.
        memset(pal, 'z', sizeof pal);
        palabra(pal, r.number, r.type);
        EXPECT_STREQ((const char *)pal, r.want) << r.number << " type " << r.type;
    }
}

TEST(WorldDamaged, AVocabularyAtTheImageEndEndsThere) {
    // Entry 0 (LLAVE 50 noun) lies whole at 0xFFF5..0xFFFB; entry 1 (CAJA...) would run past 0xFFFF.
    load_adventure(std::string(world_source) +
                   "\n/RAW\n0xFFE5 0xF5 0xFF\n"
                   "0xFFF5 0xB3 0xB3 0xBE 0xA9 0xBA 50 2\n"
                   "0xFFFC 0xBC 0xBE 0xB6 0xBE\n");
    // Confirms that the patched pointer took effect; otherwise the checks below would run on the
    // intact vocabulary.
    ASSERT_EQ(voc, zxmem + 0xFFF5);
    // Positions are set by hand because set_world would load the undamaged source again.
    memcpy(objpos, objinitpos, sizeof objpos);
    flag[38] = 1;
    EXPECT_EQ(objsearch(50, 255, -1), 0);
    // Object 3 still has noun 51, but the word is gone from the vocabulary, so the answer is -1
    // and not -2.
    EXPECT_EQ(objsearch(51, 255, -1), -1);
    unsigned char pal[8];
    palabra(pal, 50, 2);
    EXPECT_STREQ((const char *)pal, "LLAVE");
    palabra(pal, 51, 2);
    EXPECT_STREQ((const char *)pal, "*    ");
}

TEST(WorldDamaged, AConnectionListAtTheImageEndEndsThere) {
    // Location 0's list at 0xFFFD: one whole pair (5 -> 2), then a word 6 with no destination.
    load_adventure(std::string(world_source) + "\n/RAW\n0xFFE3 0xF5 0xFF\n0xFFF5 0xFD 0xFF\n0xFFFD 5 2 6\n");
    // Without this the rows below could pass or fail on some other list.
    ASSERT_EQ(locexits[0], zxmem + 0xFFFD);
    struct row {
        int verb, want, want_flag;
    };
    // Word 6 matches but lacks a destination, and word 7 matches nothing before the image ends;
    // both must fail and leave flag 38 at 0.
    const row rows[] = {{5, 1, 2}, {6, 0, 0}, {7, 0, 0}};
    for (const row &r : rows) {
        flag[38] = 0;
        flag[33] = (byte)r.verb;
        EXPECT_EQ(go_exit(38), r.want) << r.verb;
        EXPECT_EQ(flag[38], r.want_flag) << r.verb;
    }
}

namespace {

// A bag (object 0, a container) and things to put in it, for the carried
// weight as objects move one by one.
const char *const bag_source = R"(
/VOC
BOLSA 50 noun
PIEDR 51 noun
PLUMA 52 noun
LIBRO 53 noun
/LTX
0 "Cero."
1 "Uno."
/CON
/OBJ
0 1 BOLSA _ 2 container "una bolsa"
1 1 PIEDR _ 5 "una piedra"
2 1 PLUMA _ 1 "una pluma"
3 0 LIBRO _ 3 wearable "un libro"
)";

}  // namespace

TEST(WorldWeights, CarriedWeightFollowsEveryMove) {
    load_adventure(bag_source);
    memcpy(objpos, objinitpos, sizeof objpos);
    // Each step moves one object (into and out of the bag, which is carried
    // or not, worn, to location 0, which is also the bag's own number) and
    // asks again: the weight must be what summing every object gives.
    const struct {
        int object, position;
    } moves[] = {{1, 254}, {2, 254}, {3, 253}, {2, 1},   {0, 254}, {1, 0},   {2, 0},   {1, 254},
                 {0, 1},   {2, 254}, {3, 0},   {0, 253}, {3, 254}, {1, 252}, {2, 255}, {0, 254}};
    EXPECT_EQ(carried_weight(), weight_in(253) + weight_in(254));
    for (const auto &move : moves) {
        SCOPED_TRACE("object " + std::to_string(move.object) + " to " + std::to_string(move.position));
        objpos[move.object] = byte(move.position);
        EXPECT_EQ(carried_weight(), weight_in(253) + weight_in(254));
    }
    // Several moves between two asks, as a restored game makes them.
    for (int i = 0; i < 4; i++) objpos[i] = 254;
    EXPECT_EQ(carried_weight(), weight_in(254));
    // A new adventure's weights are its own.
    load_adventure(world_source);
    memcpy(objpos, objinitpos, sizeof objpos);
    for (int i = 0; i < 4; i++) objpos[i] = 254;
    EXPECT_EQ(carried_weight(), weight_in(254));
}
