// parser_test.cpp - the word scanner and the sentence parser: typed lines in, words and sentence flags out.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Vocabulary and prompts that the tests below rely on by number. LAMPARA and LAMP stay apart
// because a word is compared on five characters, LAMPA against LAMP and a space. ESTE, OESTE and
// SACO are nouns below 50, which a pronoun can't refer back to. Y has the number 2, so it can be
// told from a comma, whose number is 0. Changing a number here means changing the expected rows
// too.
const char *const parser_adventure = R"(
/VOC
COGE 20 verb
DEJA 21 verb
ENCIENDE 22 verb
EXAMINA 23 verb
ABRE 24 verb
DI 25 verb
GET 26 verb
DE 27 verb
LAMPARA 60 noun
LAMP 61 noun
SWORD 62 noun
PUERTA 63 noun
GUARDIA 64 noun
ESPADA 65 noun
LLAVE 66 noun
ESTE 14 noun
OESTE 15 noun
SACO 40 noun
Y 2 conjunction
ROJA 70 adjective
GRANDE 71 adjective
RAPIDO 80 adverb
EN 90 preposition
CON 91 preposition
ESO 100 pronoun
/STX
2 "Y ahora?"
3 "Que haces?"
4 "Dime."
5 "Adelante."
33 ">"
)";

// Values as they stand in wordtype. The pronoun's 6 has no name here and is written out in the DI
// ESO row.
enum { VERB = 0, ADVERB = 1, NOUN = 2, ADJECTIVE = 3, CONJUNCTION = 5, QUOTE = 7 };
// What a sentence flag holds when the line gave no word for it.
constexpr int none = 255;

// The word buffer as (number, type) pairs; a marker's number is not compared.
typedef std::vector<std::pair<int, int>> words;

// Reads the first words_in_buffer entries. A conjunction numbered 0 is a comma marker and gets -1,
// while Y stays as {2, CONJUNCTION}; a quote gets -1 whatever its number.
words buffer_words() {
    words out;
    for (int i = 0; i < words_in_buffer; i++) {
        int type = word_buffer[i].wordtype;
        bool marker = type == QUOTE || (type == CONJUNCTION && word_buffer[i].wordnum == 0);
        out.push_back({marker ? -1 : word_buffer[i].wordnum, type});
    }
    return out;
}

// The -1 must match what buffer_words puts in place of a marker's number.
const std::pair<int, int> comma_marker = {-1, CONJUNCTION};
const std::pair<int, int> quote_marker = {-1, QUOTE};

// Skips the keyboard and the prompt by writing the line straight into the input buffer. A line
// longer than the buffer is cut without notice. The scan fills word_buffer from entry 0 again, so
// callers needn't clear it between lines.
void scan(const char *line) {
    snprintf(input_buffer, sizeof input_buffer, "%s", line);
    search_words();
}

class ParserWords : public PlainScreen {
protected:
    // Flag 42 at 0 leaves the prompt to chance; a test that compares the whole screen sets it to a
    // message number first.
    void SetUp() override {
        reset_and_load(parser_adventure);
        newtext();
        flag[42] = 0;
    }
};

// The fields follow flags 33 to 36 and then 43 to 45, the order in which flags_now and quoted_now
// fill them by position. Reordering them here would silently mix up the values.
struct sentence {
    int verb, noun1, adjective1, adverb, preposition, noun2, adjective2;
};

// Comparing raw bytes works because the struct is seven ints with no padding; a member of another
// size could bring padding bytes into the comparison.
bool operator==(const sentence &a, const sentence &b) { return memcmp(&a, &b, sizeof a) == 0; }

std::ostream &operator<<(std::ostream &os, const sentence &s) {
    return os << "{verb " << s.verb << ", noun1 " << s.noun1 << ", adj1 " << s.adjective1 << ", adverb "
              << s.adverb << ", prep " << s.preposition << ", noun2 " << s.noun2 << ", adj2 " << s.adjective2
              << "}";
}

sentence flags_now() { return {flag[33], flag[34], flag[35], flag[36], flag[43], flag[44], flag[45]}; }

// Slots 0 to 6 pair with the flags that flags_now reads, so both results can be compared with the
// same sentence. Slots 7 and 8 pair with flags 46 and 47 and are left out.
sentence quoted_now() {
    return {flag_quoted[0], flag_quoted[1], flag_quoted[2], flag_quoted[3],
            flag_quoted[4], flag_quoted[5], flag_quoted[6]};
}

const sentence empty_sentence = {none, none, none, none, none, none, none};

sentence verb_noun(int verb, int noun) { return {verb, noun, none, none, none, none, none}; }

}  // namespace

TEST_F(ParserWords, ScannerTurnsALineIntoVocabularyWords) {
    struct row {
        const char *line;
        int last_noun_before;
        words expected;
        int last_noun_after;
    };
    // In the first row LA is dropped, Y ends the sentence and makes 60 the remembered noun, and
    // the LA at the end of ENCIENDELA then adds {60, NOUN} after verb 22. A full stop and a
    // semicolon leave the same marker as a comma.
    const row rows[] = {
        // The pronoun glued to ENCIENDE stands for the noun of the sentence before.
        {"COGE LA LAMPARA Y ENCIENDELA", 0, {{20, VERB}, {60, NOUN}, {2, CONJUNCTION}, {22, VERB}, {60, NOUN}}, 60},
        {"EXAMINALOS", 60, {{23, VERB}, {60, NOUN}}, 60},
        {"EXAMINALOS", 0, {{23, VERB}}, 0},  // no noun of 50 or more named yet
        {"LO COGE", 65, {{20, VERB}, {65, NOUN}}, 65},
        {"LA LAMPARA", 65, {{60, NOUN}}, 60},  // a separate pronoun before a noun does nothing
        {"COGE,DEJA", 0, {{20, VERB}, comma_marker, {21, VERB}}, 0},
        {"COGE LAMPARA,", 0, {{20, VERB}, {60, NOUN}, comma_marker}, 60},
        {",COGE", 0, {comma_marker, {20, VERB}}, 0},
        {"EXAMINALA Y ABRE PUERTA", 60, {{23, VERB}, {60, NOUN}, {2, CONJUNCTION}, {24, VERB}, {63, NOUN}}, 63},
        // Within one sentence the noun is not remembered yet; a quote ends the sentence's nouns.
        {"LAMPARA EXAMINALA", 0, {{60, NOUN}, {23, VERB}}, 60},
        {"\"LAMPARA\" EXAMINALA", 0, {quote_marker, {60, NOUN}, quote_marker, {23, VERB}, {60, NOUN}}, 60},
        {"COGE SACO Y EXAMINALO", 0, {{20, VERB}, {40, NOUN}, {2, CONJUNCTION}, {23, VERB}}, 0},  // nouns below 50
        {"ENCIENDEMELO", 60, {{22, VERB}, {60, NOUN}}, 60},  // the suffix test reads the whole word
        {"LAMPIONE ENCIENDE", 0, {{22, VERB}}, 0},  // LAMPI is no word; ENCIE is
        {"coge lampara", 0, {{20, VERB}, {60, NOUN}}, 60},
        {"XYZZY PLUGH", 0, {}, 0},
        {"XYZZY. PLUGH;", 0, {comma_marker, comma_marker}, 0},
        {"DI ESO", 0, {{25, VERB}, {100, 6}}, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        // The scanner both reads and updates last_noun, so each row sets its own starting value
        // and doesn't depend on the row before.
        last_noun = r.last_noun_before;
        scan(r.line);
        EXPECT_EQ(buffer_words(), r.expected);
        EXPECT_EQ(last_noun, r.last_noun_after);
    }
}

TEST_F(ParserWords, ScannerKeepsTheFirst128Entries) {
    std::string line;
    for (int i = 0; i < 140; i++) line += "DI ";
    scan(line.c_str());
    EXPECT_EQ(words_in_buffer, 128);

    // Markers count too: DI, a comma, DE for each pair of words, cut after
    // the comma of the 43rd pair.
    line.clear();
    // Each pair gives three entries, so 42 pairs fill entries 0 to 125, and the DI and comma of
    // the next pair take 126 and 127.
    for (int i = 0; i < 140; i++) line += i % 2 ? "DE " : "DI,";
    scan(line.c_str());
    ASSERT_EQ(words_in_buffer, 128);
    for (int i = 0; i < 128; i++) {
        int expected_type = i % 3 == 1 ? CONJUNCTION : VERB;
        EXPECT_EQ(word_buffer[i].wordtype, expected_type) << i;
    }
    EXPECT_EQ(word_buffer[126].wordnum, 25);
    EXPECT_EQ(word_buffer[125].wordnum, 27);
}

TEST_F(ParserWords, FillWordComparesTheFiveStoredBytes) {
    char key[6];
    // The vocabulary stores letters with their bits inverted, so the key is inverted too, and a
    // short word is padded with a space to five letters.
    for (int j = 0; j < 5; j++) key[j] = (char)~"ABRE "[j];
    key[5] = 0;
    words_in_buffer = 0;
    EXPECT_EQ(fill_word(key), VERB);
    EXPECT_EQ(buffer_words(), (words{{24, VERB}}));
    key[4] = (char)~'X';
    EXPECT_EQ(fill_word(key), -1);
    EXPECT_EQ(words_in_buffer, 1);
    // The count alone marks the buffer as full. The key is made valid again below, so the -1 can
    // come only from the lack of room, not from an unknown word.
    words_in_buffer = 128;
    key[4] = (char)~' ';
    EXPECT_EQ(fill_word(key), -1);
    EXPECT_EQ(words_in_buffer, 128);
}

TEST_F(ParserWords, FillWordStopsAtTheImageEnd) {
    // Damage one field: the vocabulary now starts in the last 7 bytes of the
    // image with no end entry after it.
    for (int i = 0; i < 7; i++) zxmem[0xFFF9 + i] = 0xBD;  // five letters, number and type 0xBD
    // 0xFFF9 leaves exactly seven bytes up to 0xFFFF: five letters, the number and the type.
    voc = zxmem + 0xFFF9;
    char key[6] = {'\xBD', '\xBD', '\xBD', '\xBD', '\xBD', 0};
    words_in_buffer = 0;
    EXPECT_EQ(fill_word(key), 0xBD);  // the last whole entry is still found
    EXPECT_EQ(words_in_buffer, 1);
    key[0] = 1;
    EXPECT_EQ(fill_word(key), -1);  // and the walk stops after it
    // Four bytes remain here and each equals the key's, so only the check against the image's end
    // can refuse the entry.
    voc = zxmem + 0xFFFC;             // an entry cut by the image's end
    key[0] = (char)0xBD;
    EXPECT_EQ(fill_word(key), -1);
    EXPECT_EQ(words_in_buffer, 1);
}

TEST_F(ParserWords, ParserTurnsEachSentenceIntoTheFlags) {
    struct row {
        const char *line;
        std::vector<sentence> sentences;
    };
    // A sentence without a verb takes the one before it: in "GET LAMP, SWORD" the second gets 26
    // as well. ESTE, noun 14, also serves as the verb, but OESTE, noun 15, doesn't. A second verb,
    // a third noun and a second adjective before the noun are dropped, while an adjective after
    // the noun goes to adjective2.
    const row rows[] = {
        {"COGE LAMPARA", {verb_noun(20, 60)}},
        {"GET LAMP, SWORD", {verb_noun(26, 61), verb_noun(26, 62)}},
        {"COGE LAMPARA,", {verb_noun(20, 60), empty_sentence}},
        {",COGE LAMPARA", {empty_sentence, verb_noun(20, 60)}},
        {"ESTE", {verb_noun(14, 14)}},
        {"OESTE", {verb_noun(none, 15)}},
        {"COGE LAMPARA Y OESTE", {verb_noun(20, 60), verb_noun(20, 15)}},
        {"COGE LAMPARA ESPADA LLAVE", {{20, 60, none, none, none, 65, none}}},
        {"COGE ROJA LAMPARA GRANDE", {{20, 60, 70, none, none, none, 71}}},
        {"COGE ROJA GRANDE LAMPARA", {{20, 60, 70, none, none, none, none}}},
        {"RAPIDO COGE LAMPARA EN ESPADA CON LLAVE", {{20, 60, none, 80, 90, 65, none}}},
        {"COGE DEJA LAMPARA", {verb_noun(20, 60)}},
        {"EXAMINALA Y ABRE PUERTA", {verb_noun(23, 60), verb_noun(24, 63)}},  // after COGE LAMPARA
        {"DI ESO", {verb_noun(25, none)}},
    };
    // Set once, before the loop, so the remembered noun carries over between rows. EXAMINALA finds
    // 60 because the row before it names LAMPARA; moving rows can change the result.
    last_noun = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        newtext();
        type(std::string(r.line) + "\n");
        std::vector<sentence> got;
        // The first call reads the line and each call yields one sentence, so the loop tests
        // afterwards. A nonzero no_input also asks for another call, and the limit of 10 ends a
        // loop that would otherwise never finish.
        do {
            parser();
            got.push_back(flags_now());
        } while ((words_in_buffer > 0 || no_input) && got.size() < 10);
        EXPECT_EQ(got, r.sentences);
        EXPECT_EQ(has_quoted, 0);
        EXPECT_EQ(flag[46], none);
        EXPECT_EQ(flag[47], none);
    }
}

TEST_F(ParserWords, QuotedSpeechIsASecondSentence) {
    type("DI GUARDIA \"COGE LAMPARA\"\n");
    // One call takes in the whole line: the outer sentence goes to the flags, the quoted one to
    // the flag_quoted slots. parse_quoted then exchanges the two, so the outer sentence can still
    // be had from the slots.
    parser();
    EXPECT_EQ(flags_now(), verb_noun(25, 64));
    EXPECT_EQ(has_quoted, 1);
    EXPECT_EQ(quoted_now(), verb_noun(20, 60));
    EXPECT_EQ(words_in_buffer, 0);
    parse_quoted();
    EXPECT_EQ(flags_now(), verb_noun(20, 60));
    EXPECT_EQ(quoted_now(), verb_noun(25, 64));
}

TEST_F(ParserWords, QuoteCutByAConjunctionLosesTheRestOfTheQuote) {
    struct row {
        const char *line;
        std::vector<sentence> sentences;
        sentence first_quoted;
    };
    const row rows[] = {
        // The quoted words after the conjunction, and the closing quote, are lost.
        {"DI GUARDIA \"COGE LAMPARA Y DEJA ESPADA\" ABRE PUERTA", {verb_noun(25, 64), verb_noun(24, 63)},
         verb_noun(20, 60)},
        // A quote left open: the quoted sentence still comes out.
        {"DI \"ESTE", {verb_noun(25, none)}, verb_noun(14, 14)},
        // A second pair of quotes continues the first quoted sentence.
        {"DI \"COGE\" GUARDIA \"LAMPARA\"", {verb_noun(25, 64)}, verb_noun(20, 60)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        newtext();
        type(std::string(r.line) + "\n");
        std::vector<sentence> got;
        sentence first_quoted = empty_sentence;
        do {
            parser();
            // Taken after the first call only, since later sentences may change the slots.
            if (got.empty()) first_quoted = quoted_now();
            got.push_back(flags_now());
        } while ((words_in_buffer > 0 || no_input) && got.size() < 10);
        EXPECT_EQ(got, r.sentences);
        EXPECT_EQ(first_quoted, r.first_quoted);
    }
}

TEST_F(ParserWords, PromptAndOneLineServeTheWholeLine) {
    // Picks system message 4, "Dime.". The screen check at the end shows that the second call
    // printed no new prompt.
    flag[42] = 4;
    type("COGE LAMPARA, DEJA ESPADA\n");
    parser();
    EXPECT_EQ(flags_now(), verb_noun(20, 60));
    parser();
    EXPECT_EQ(flags_now(), verb_noun(21, 65));
    EXPECT_EQ(on_screen(), "Dime.\n>COGE LAMPARA, DEJA ESPADA\n");
}

TEST_F(ParserWords, RandomPromptIsOneOfSystemMessagesTwoToFive) {
    type("COGE\n");
    parser();
    std::string screen = on_screen();
    const char *prompts[] = {"Y ahora?", "Que haces?", "Dime.", "Adelante."};
    bool one_of = false;
    for (const char *p : prompts) one_of = one_of || screen == std::string(p) + "\n>COGE\n";
    EXPECT_TRUE(one_of) << screen;
}

TEST_F(ParserWords, TypedDebugSwitchesTheDebuggerAndAsksAgain) {
    flag[42] = 5;
    type("DEBUG\ndebug\nCOGE LAMPARA\n");
    // A single call handles both switches and returns only with the sentence. After each DEBUG the
    // ">" is printed again, but not "Adelante.".
    parser();
    EXPECT_EQ(debug, 0);
    EXPECT_EQ(flags_now(), verb_noun(20, 60));
    EXPECT_EQ(on_screen(),
              "Adelante.\n>DEBUG\nDebug esta activo.\n>DEBUG\nDebug esta inactivo.\n>COGE LAMPARA\n");

    debug = 2;  // the step debugger's running level also switches off
    type("DEBUG\nDEJA\n");
    parser();
    EXPECT_EQ(debug, 0);
    EXPECT_EQ(flag[33], 21);
}

TEST_F(ParserWords, NewtextDiscardsTheRestOfTheLine) {
    type("COGE LAMPARA, DEJA ESPADA\nABRE PUERTA\n");
    parser();
    EXPECT_EQ(no_input, 1);
    // Without this the next call would return DEJA ESPADA, as in
    // PromptAndOneLineServeTheWholeLine.
    newtext();
    EXPECT_EQ(words_in_buffer, 0);
    EXPECT_EQ(no_input, 0);
    parser();
    EXPECT_EQ(flags_now(), verb_noun(24, 63));
}

TEST_F(ParserWords, SwapQuotedExchangesNineFlagsWithTheQuotedSlots) {
    // The index is the slot number: slots 0 to 3 go with flags 33 to 36, slots 4 to 8 with 43 to
    // 47.
    const int paired[9] = {33, 34, 35, 36, 43, 44, 45, 46, 47};
    for (int k = 0; k < 9; k++) {
        flag[paired[k]] = (byte)(k + 1);
        flag_quoted[k] = (byte)(100 + k);
    }
    // Slot 9 and flag 37 lie just outside the exchanged ranges and must keep their values.
    flag_quoted[9] = 77;
    flag[37] = 9;
    swap_quoted();
    for (int k = 0; k < 9; k++) {
        EXPECT_EQ(flag[paired[k]], 100 + k);
        EXPECT_EQ(flag_quoted[k], k + 1);
    }
    EXPECT_EQ(flag_quoted[9], 77);
    EXPECT_EQ(flag[37], 9);
    // With has_quoted at 0 parse_quoted leaves the flags alone, so flag 33 stays 100; with 1 it
    // swaps back and the 1 returns.
    has_quoted = 0;
    parse_quoted();
    EXPECT_EQ(flag[33], 100);
    has_quoted = 1;
    parse_quoted();
    EXPECT_EQ(flag[33], 1);
}

TEST_F(ParserWords, FillWordFindsTheFirstOfEqualEntriesAndNothingAfterTheEnd) {
    // ABRE twice, then the end entry, then a word that the walk never reaches.
    const char *letters[4] = {"ABRE ", "ABRE ", "\x00", "CIERR"};
    const byte numbers[4][2] = {{30, VERB}, {31, NOUN}, {0, 0}, {40, VERB}};
    byte *at = zxmem + 0xF000;
    for (int k = 0; k < 4; k++) {
        // The end entry is written as plain zeros, because inverting would make them 0xFF and the
        // literal "\x00" is too short to read five letters from.
        for (int j = 0; j < 5; j++) at[k * 7 + j] = k == 2 ? 0 : (byte)~letters[k][j];
        at[k * 7 + 5] = numbers[k][0];
        at[k * 7 + 6] = numbers[k][1];
    }
    voc = at;
    char key[6] = {};
    for (int j = 0; j < 5; j++) key[j] = (char)~"ABRE "[j];
    words_in_buffer = 0;
    EXPECT_EQ(fill_word(key), VERB);
    for (int j = 0; j < 5; j++) key[j] = (char)~"CIERR"[j];
    EXPECT_EQ(fill_word(key), -1);
    // These zeros equal the end entry's letters, so the walk must test for the end before it
    // compares.
    for (int j = 0; j < 5; j++) key[j] = 0;  // the end entry's letters are no word
    EXPECT_EQ(fill_word(key), -1);
    EXPECT_EQ(buffer_words(), (words{{30, VERB}}));
}

TEST_F(ParserWords, ALoadedAdventureBringsItsOwnVocabulary) {
    reset_and_load("/VOC\nABRE 24 verb\n");
    scan("ABRE");
    EXPECT_EQ(buffer_words(), (words{{24, VERB}}));
    // ABRE changes number and type between the two adventures, and COGE exists only in the one
    // loaded by SetUp, so a word kept from an earlier vocabulary would show up here.
    reset_and_load("/VOC\nABRE 60 noun\n");
    scan("ABRE COGE");
    EXPECT_EQ(buffer_words(), (words{{60, NOUN}}));
}
