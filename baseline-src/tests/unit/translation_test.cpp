// The character translation: which layout an adventure's messages spell, the tables, the word search.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts from the identity map a program starts with (reset_korvel_state).
class Translation : public ::testing::Test {};

enum layout { NONE, LAYOUT_A, LAYOUT_B };

// Rebuilds the table from the loaded messages and infers the layout from which character now maps
// to 225. In the identity map '@' is 64 and '&' is 38, so neither test passes when no layout was
// found. Layout A also remaps '&', but to 250, so the second test can't mistake it for B.
layout detected(void) {
    fill_translation_table();
    if (translation_table['@'] == 225) return LAYOUT_A;
    if (translation_table['&'] == 225) return LAYOUT_B;
    return NONE;
}

// The name becomes the test's suffix, so it must be unique and hold only characters googletest
// accepts in test names.
struct detect_case {
    const char *name;
    const char *source;
    layout expected;
};

class TranslationDetect : public ::testing::TestWithParam<detect_case> {};

TEST_P(TranslationDetect, FindsTheLayoutInTheUserMessages) {
    load_adventure(GetParam().source);
    EXPECT_EQ(detected(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Translation, TranslationDetect,
    ::testing::Values(
        detect_case{"LowerCaseText", "/MTX\n0 \"Ya est@ hecho\"\n", LAYOUT_A},
        detect_case{"WordGoesOn", "/MTX\n0 \"EST@N\"\n", NONE},
        detect_case{"FullStopEndsTheWord", "/MTX\n0 \"EST@.\"\n", LAYOUT_A},
        detect_case{"EndOfMessage", "/MTX\n0 \"Nada\"\n1 \"Aqui EST@\"\n", LAYOUT_A},
        detect_case{"StartIsNotTested", "/MTX\n0 \"TEST@\"\n", LAYOUT_A},
        detect_case{"RetriesWhereTheMatchFailed", "/MTX\n0 \"ESTEST@\"\n", LAYOUT_A},
        detect_case{"SecondProbe", "/MTX\n0 \"EST@S aqui\"\n", LAYOUT_A},
        detect_case{"LayoutB", "/MTX\n0 \"Ya est& bien\"\n", LAYOUT_B},
        detect_case{"LayoutBSecondProbe", "/MTX\n0 \"EST&S\"\n", LAYOUT_B},
        detect_case{"BothGiveA", "/MTX\n0 \"EST& y\"\n1 \"EST@ y\"\n", LAYOUT_A},
        detect_case{"AbbreviationExpanded", "/ABB\n0 \"EST@\"\n/MTX\n0 \"{164} bien\"\n", LAYOUT_A},
        detect_case{"OnlyUserMessages", "/STX\n0 \"EST@\"\n/LTX\n0 \"EST&\"\n/MTX\n0 \"nada\"\n", NONE},
        detect_case{"NoMessages", "/LTX\n0 \"Hola\"\n", NONE}),
    [](const auto &info) { return std::string(info.param.name); });

struct table_row {
    int code, shown;
};

// Checks all 256 codes: those listed must show their new value and the rest must map to
// themselves, so an empty list demands the pure identity.
void expect_table(std::initializer_list<table_row> changed) {
    for (int code = 0; code < 256; code++) {
        int expected = code;
        for (const table_row &r : changed)
            if (r.code == code) expected = r.shown;
        EXPECT_EQ(translation_table[code], expected) << "code " << code;
    }
}

TEST_F(Translation, LayoutATable) {
    load_adventure("/MTX\n0 \"EST@\"\n");
    fill_translation_table();
    expect_table({{35, 233}, {36, 237}, {37, 243}, {38, 250}, {64, 225},
                  {91, 161}, {93, 191}, {124, 241}, {151, 42}});
}

TEST_F(Translation, LayoutBTable) {
    load_adventure("/MTX\n0 \"EST&\"\n");
    fill_translation_table();
    expect_table({{38, 225}, {42, 233}, {43, 243}, {45, 250}, {91, 161}, {93, 191}, {94, 237}, {124, 241}});
}

TEST_F(Translation, NeitherLayoutKeepsTheIdentity) {
    // This first load leaves layout A in the table, so the second fill has something to undo.
    load_adventure("/MTX\n0 \"EST@\"\n");
    fill_translation_table();
    load_adventure("/MTX\n0 \"Hola\"\n");
    fill_translation_table();  // rebuilt from the identity
    expect_table({});
}

// The text is matched in capitals but the word is not converted, so "CAJA" finds "caja" while
// "caja" finds nothing. Only the end of the word is tested: "AJA" matches inside it, "CAJ" fails
// on the A that follows.
TEST_F(Translation, WordExistsComparesTheWordAsGiven) {
    load_adventure("/MTX\n0 \"una caja, abierta\"\n");
    struct {
        const char *word;
        int found;
    } cases[] = {{"CAJA", 1}, {"CAJ", 0}, {"AJA", 1}, {"caja", 0}, {"ABIERTA", 1}, {"ABIERTAS", 0}, {"UNA CAJA", 1}};
    for (const auto &c : cases) EXPECT_EQ(word_exists(c.word), c.found) << c.word;
}

TEST_F(Translation, DesencMessageExpandsTokensAndStopsAtTheLength) {
    load_adventure("/ABB\n0 \"ABCDE\"\n/MTX\n0 \"x{164}y\"\n1 \"\"\n2 \"{INK 2}r\"\n");
    // Room for the limit of 15 characters plus the terminating zero.
    char out[16];
    desenc_message(mess[0], out, 15);
    EXPECT_STREQ(out, "xABCDEy");
    desenc_message(mess[0], out, 3);
    EXPECT_STREQ(out, "xAB");  // the abbreviation is cut where the room ends
    desenc_message(mess[1], out, 15);
    EXPECT_STREQ(out, "");
    desenc_message(mess[2], out, 15);
    EXPECT_STREQ(out, "\x10\x02r");  // controls are copied like characters
}

}  // namespace
