// builder_test.cpp - korvel-build: the source format, the database layout, --compress and the snapshot forms.

#include "builder.h"
#include "fixture.h"
#include "korvel.h"
#include "same_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An image is indexed directly by Spectrum address, so it has to be 65536 bytes long. The tests
// check its size, or at least that it is not empty, before they read from it.
typedef std::vector<uint8_t> bytes;

// Words are stored low byte first: 0x34 0x12 reads as 0x1234. Both addr and addr + 1 must lie
// inside the vector, as operator[] does not check.
unsigned word_at(const bytes &image, unsigned addr) { return image[addr] | image[addr + 1] << 8; }

// Entry i of the list whose address the pointer table holds at `slot`.
unsigned list_entry(const bytes &image, unsigned slot, int i) { return word_at(image, word_at(image, slot) + 2 * i); }

// Where each abbreviation starts, walking the table as the database defines it.
std::vector<unsigned> abbreviation_starts(const bytes &image) {
    std::vector<unsigned> starts;
    // The word at 0x944C points to the first entry. There is no index of the others, so the start
    // of entry k is found by passing over the k entries before it.
    unsigned a = word_at(image, 0x944C);
    // 92 entries match the token values 164 to 255, so decoded_text can index the result with any
    // token minus 164.
    for (int k = 0; k < 92; k++) {
        // Bit 7 marks the last character of an entry and the next entry starts one byte later: "la
        // " is stored as 'l', 'a', ' ' | 0x80, so entry 1 starts 3 bytes after entry 0. The bound
        // keeps the walk inside the image when no end mark follows.
        starts.push_back(a);
        while (a < 0xFFFF && !(image[a] & 0x80)) a++;
        a++;
    }
    return starts;
}

// The characters of the encoded text at `addr`: complement undone, tokens expanded
// through the image's own abbreviation table. `stored` counts the stored bytes.
std::string decoded_text(const bytes &image, unsigned addr, int *stored = nullptr) {
    // The table comes from the same image as the text, so a plain and a compressed build can be
    // compared by their decoded characters although their token tables differ.
    std::vector<unsigned> abbreviations = abbreviation_starts(image);
    std::string out;
    int n = 0;
    // The end byte 0xE0 is compared as stored, before the complement is undone. The address bound
    // ends the walk if a text has no end byte, and n counts the stored bytes without the end byte.
    for (unsigned p = addr; p < 0x10000 && image[p] != 0xE0; p++, n++) {
        int v = 255 - image[p];
        // Values from 164 up are tokens, the rest are characters or control values. A stored byte
        // 91 gives 255 - 91 = 164, which is entry 0 of the table.
        if (v >= 164) {
            // The end mark sits on the last character itself, so the character is added, with bit
            // 7 removed, before the mark is tested. Testing in the loop condition would lose the
            // last letter.
            for (unsigned q = abbreviations[v - 164];; q++) {
                out += (char)(image[q] & 0x7F);
                if (image[q] & 0x80) break;
            }
        } else {
            out += (char)v;
        }
    }
    // For a compressed text this count is smaller than the length of the result, which is what the
    // compression test measures.
    if (stored) *stored = n;
    return out;
}

// Looks at stored bytes without expanding them. There is no address bound here, so the text must
// have its 0xE0 end byte inside the image.
bool has_token(const bytes &image, unsigned addr) {
    for (unsigned p = addr; image[p] != 0xE0; p++)
        if (255 - image[p] >= 164) return true;
    return false;
}

// Gives the 1536 hex digits of one /CHR line, 768 bytes whose value at i is (i * 7 + seed) & 0xFF.
// With seed 1 it begins 01, 08, 0F, and byte 37 wraps from 260 to 04. Sets with seeds that differ
// below 256 differ at every byte, so a set that lands in the wrong place or is shifted by one byte
// shows up. The layout tests repeat this formula, so both must change together.
std::string hex_charset(int seed) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; i < 768; i++) {
        int b = (i * 7 + seed) & 0xFF;
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// A source that uses every section.
std::string every_section_source() {
    // The gaps are deliberate: system message 1, object 2 and process tables 1 and 3 have no
    // lines, and the tests check what the builder puts there. /RAW comes last and its section
    // stays open at the end, which lets varied_source append more raw lines.
    return R"(; every section of the format
/CTL
ink 9
paper 1
colour 0x47
charset 2
layout A
processes 4
/VOC
NORTE 1 verb
N 1 verb
SUR 2 verb
COGER 20 verb
LAMPARA 50 noun
CAJA 51 noun
ROJA 60 adjective
RAPIDO 70 adverb
EN 80 preposition
Y 90 conjunction
LO 100 pronoun
/ABB
0 "la "
1 "X"
/STX
0 "Sys0"
2 "Sys2"
/MTX
0 "Hola {164}{165}"
/LTX
0 "Sala" " grande."
1 "Pasillo"
/OBJ
0 CARRIED LAMPARA _ 3 "lampara"
1 1 CAJA ROJA 70 container wearable "caja"
3 NOTCREATED 51 60 5 wearable "tercero"
/CON
0 NORTE 1 SUR 2
1 2 0
/PRO 0
> COGER LAMPARA
    AT 3 GET 1 DONE
> NORTE _ PLUS 30 2
    #200 #7
/PRO 2
> _ _ ADJECT1 ROJA CARRIED LAMPARA MESSAGE 0 PLACE 0 HERE
/CHR
)" + hex_charset(1) + "\n" + hex_charset(9) + R"(
/UDG
144 1 2 3 4 5 6 7 8
162 0xFF 0 0 0 0 0 0 0x81
/RAW
0x9000 0xAB 0xCD
)";
}

// `five` must hold at least five characters, so callers pad short words with spaces and cut long
// ones themselves. The letters are stored as complements, number and type as plain bytes; the
// tests use type 0 for a verb, 2 for a noun and 6 for a pronoun.
bytes expected_vocabulary_entry(const char *five, int number, int type) {
    bytes e;
    for (int i = 0; i < 5; i++) e.push_back((uint8_t)~(uint8_t)five[i]);
    e.push_back((uint8_t)number);
    e.push_back((uint8_t)type);
    return e;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

// The game finds set k at 768 * k bytes from the first, so the sets lie one
// after the other even when two are the same.
TEST(BuilderLayout, CharacterSetsLieOneAfterTheOtherEvenWhenTheyAreTheSame) {
    // The first and third sets are equal on purpose. If the builder shared them as it shares equal
    // texts, set 2 would not be at 768 * 2 and the game would draw other bytes.
    bytes image = build_image("/CHR\n" + hex_charset(3) + "\n" + hex_charset(5) + "\n" + hex_charset(3) + "\n");
    // Stops the test here if the build gave no full image, since the reads below would otherwise
    // run outside the vector.
    ASSERT_EQ(image.size(), 65536u);
    EXPECT_EQ(image[0x9449], 3);
    unsigned charsets = word_at(image, 0x944A);
    const int seeds[] = {3, 5, 3};
    for (int set = 0; set < 3; set++)
        for (int i = 0; i < 768; i++)
            ASSERT_EQ(image[charsets + 768 * set + i], (i * 7 + seeds[set]) & 0xFF) << "set " << set << ", byte " << i;
}

// Counts, colours and UDGs are read at fixed addresses. Tables are reached through the pointer
// words from 0xFFD9 up, as their places depend on the sizes of what the builder lays out.
TEST(BuilderLayout, EverySectionLandsWhereTheDatabaseSaysItIs) {
    bytes image = build_image(every_section_source());
    ASSERT_EQ(image.size(), 65536u);

    // Header.
    EXPECT_EQ(image[0x9419], 2);
    // This value does not come from /CTL: an empty source gives 16 here too.
    EXPECT_EQ(image[0x9437], 16);
    EXPECT_EQ(image[0x9438], 9);
    EXPECT_EQ(image[0x943A], 1);
    EXPECT_EQ(image[0x9444], 4);  // objects 0..3 (2 is a gap)
    EXPECT_EQ(image[0x9445], 2);  // locations 0, 1
    EXPECT_EQ(image[0x9446], 1);
    // The count is the highest number plus one, not the number of lines: messages 0 and 2 are
    // given, so there are 3 entries.
    EXPECT_EQ(image[0x9447], 3);
    EXPECT_EQ(image[0x9448], 4);  // forced by /CTL
    EXPECT_EQ(image[0x9449], 2);
    EXPECT_EQ(image[word_at(image, 0xFFF3)], 0x47);

    // Character sets and UDGs.
    unsigned charsets = word_at(image, 0x944A);
    for (int i = 0; i < 768; i++) {
        ASSERT_EQ(image[charsets + i], (i * 7 + 1) & 0xFF) << i;
        ASSERT_EQ(image[charsets + 768 + i], (i * 7 + 9) & 0xFF) << i;
    }
    // UDGs have a fixed place, 8 bytes for each code from 144 on.
    EXPECT_EQ(bytes(image.begin() + 0x9300, image.begin() + 0x9308), (bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    // Code 162 is 18 codes after 144, so its rows start at 0x9300 + 18 * 8 = 0x9390.
    EXPECT_EQ(image[0x9300 + 18 * 8], 0xFF);
    EXPECT_EQ(image[0x9300 + 18 * 8 + 7], 0x81);

    // Abbreviations: plain bytes, the last with bit 7 set; unused entries are one character.
    std::vector<unsigned> abb = abbreviation_starts(image);
    EXPECT_EQ(bytes(image.begin() + abb[0], image.begin() + abb[0] + 3), (bytes{'l', 'a', ' ' | 0x80}));
    EXPECT_EQ(image[abb[1]], 'X' | 0x80);
    EXPECT_EQ(abb[3], abb[2] + 1);

    // Texts.
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFE1, 0)), "Sys0");
    // A number without a line still needs an entry, or the list would shift; it reads as an empty
    // text.
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFE1, 1)), "");
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFE1, 2)), "Sys2");
    // {164} and {165} are stored as tokens for entries 0 and 1 of /ABB, "la " and "X", so "Hola "
    // expands to "Hola la X".
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDF, 0)), "Hola la X");
    // Two quoted strings after one number are joined into one text with nothing between them.
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDD, 0)), "Sala grande.");
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDD, 1)), "Pasillo");
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDB, 1)), "caja");
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDB, 2)), "");

    // Vocabulary: 7-byte entries in source order, ending at a first byte 0.
    unsigned voc = word_at(image, 0xFFE5);
    EXPECT_EQ(bytes(image.begin() + voc, image.begin() + voc + 7), expected_vocabulary_entry("NORTE", 1, 0));
    // N is shorter than five letters and is filled up with spaces before the complement is taken.
    EXPECT_EQ(bytes(image.begin() + voc + 7, image.begin() + voc + 14), expected_vocabulary_entry("N    ", 1, 0));
    // LAMPARA is the fifth word, so its entry starts at 4 * 7 = 28, and it is cut to its first
    // five letters.
    EXPECT_EQ(bytes(image.begin() + voc + 28, image.begin() + voc + 35), expected_vocabulary_entry("LAMPA", 50, 2));
    EXPECT_EQ(bytes(image.begin() + voc + 70, image.begin() + voc + 77), expected_vocabulary_entry("LO   ", 100, 6));
    // Eleven words take 77 bytes. A 0 can close the list because a word's first byte is 0 only for
    // character code 255.
    EXPECT_EQ(image[voc + 77], 0);

    // Objects: initial positions, noun and adjective pairs, attribute bytes.
    unsigned initial = word_at(image, 0xFFE7), words = word_at(image, 0xFFE9), attr = word_at(image, 0xFFEB);
    // CARRIED is stored as 254 and NOTCREATED as 252. Object 2 has no line and gets 252 as well,
    // so it is nowhere in the game.
    EXPECT_EQ(bytes(image.begin() + initial, image.begin() + initial + 4), (bytes{254, 1, 252, 252}));
    // Two bytes per object, noun then adjective, with 255 where the source has _ or no line.
    // Object 3 gives its words as the numbers 51 and 60 and ends up with the same pair as object
    // 1.
    EXPECT_EQ(bytes(image.begin() + words, image.begin() + words + 8), (bytes{50, 255, 51, 60, 255, 255, 51, 60}));
    // Weight and attributes share a byte: wearable sets bit 7, so object 3 with weight 5 gives
    // 0x85. An object with no line has 0.
    EXPECT_EQ(bytes(image.begin() + attr, image.begin() + attr + 4), (bytes{3, 70 | 0x40 | 0x80, 0, 5 | 0x80}));

    // Connections.
    unsigned con0 = list_entry(image, 0xFFE3, 0), con1 = list_entry(image, 0xFFE3, 1);
    // Pairs of word number and destination, closed by 0xFF. NORTE 1 SUR 2 becomes 1 1 2 2, and
    // location 1 shows that a plain number can stand in for the word.
    EXPECT_EQ(bytes(image.begin() + con0, image.begin() + con0 + 5), (bytes{1, 1, 2, 2, 0xFF}));
    EXPECT_EQ(bytes(image.begin() + con1, image.begin() + con1 + 3), (bytes{2, 0, 0xFF}));

    // Process tables: verb, noun, address of the condact list; verb 0 ends the table.
    unsigned pro0 = list_entry(image, 0xFFD9, 0);
    EXPECT_EQ(image[pro0], 20);
    EXPECT_EQ(image[pro0 + 1], 50);
    // An entry takes 4 bytes: verb, noun and a two-byte address, so the address is at offset 2 and
    // the next entry at offset 4.
    unsigned list = word_at(image, pro0 + 2);
    // AT 3 GET 1 DONE is stored as 0 3, 40 1, 22, each condact code followed by its parameters;
    // 0xFF closes the list.
    EXPECT_EQ(bytes(image.begin() + list, image.begin() + list + 6), (bytes{0, 3, 40, 1, 22, 0xFF}));  // AT GET DONE
    EXPECT_EQ(image[pro0 + 4], 1);
    // The _ of the source is stored as 255, which leaves verb 0 free to mean the end of the table.
    EXPECT_EQ(image[pro0 + 5], 255);
    list = word_at(image, pro0 + 6);
    // The bytes written as #200 and #7 follow PLUS 30 2 (49 30 2) unchanged, inside the same list
    // and before its 0xFF.
    EXPECT_EQ(bytes(image.begin() + list, image.begin() + list + 6), (bytes{49, 30, 2, 200, 7, 0xFF}));  // PLUS, raw
    EXPECT_EQ(image[pro0 + 8], 0);
    unsigned pro1 = list_entry(image, 0xFFD9, 1), pro2 = list_entry(image, 0xFFD9, 2);
    // Table 1 has no /PRO section but still gets a list entry, leading to a table that holds just
    // the closing 0.
    EXPECT_EQ(image[pro1], 0);
    EXPECT_EQ((bytes{image[pro2], image[pro2 + 1]}), (bytes{255, 255}));
    list = word_at(image, pro2 + 2);
    // A noun names the first object that has it; HERE is 255.
    EXPECT_EQ(bytes(image.begin() + list, image.begin() + list + 10), (bytes{16, 60, 8, 0, 38, 0, 46, 0, 255, 0xFF}));
    // Table 3 exists because /CTL asks for 4 processes; the highest one written is 2.
    EXPECT_EQ(image[list_entry(image, 0xFFD9, 3)], 0);

    // /RAW lands after the layout; every table lies between the header and the pointer table.
    EXPECT_EQ(image[0x9000], 0xAB);
    EXPECT_EQ(image[0x9001], 0xCD);
    for (unsigned slot : {0xFFD9u, 0xFFDBu, 0xFFDDu, 0xFFDFu, 0xFFE1u, 0xFFE3u, 0xFFE5u, 0xFFE7u, 0xFFE9u, 0xFFEBu,
                          0xFFF3u}) {
        // 0x944E is the first address after the abbreviation pointer at 0x944C, the last header
        // word these tests use.
        EXPECT_GE(word_at(image, slot), 0x944Eu) << std::hex << slot;
        EXPECT_LT(word_at(image, slot), 0xFFD9u) << std::hex << slot;
    }
}

TEST(BuilderLayout, KorvelsLoaderReadsTheLaidOutTables) {
    // Goes on from the byte checks above to the interpreter's own globals, so builder and loader
    // are shown to agree on the same layout.
    load_adventure(every_section_source());
    EXPECT_EQ(n_obj, 4);
    EXPECT_EQ(n_loc, 2);
    EXPECT_EQ(n_sysmess, 3);
    EXPECT_EQ(n_pro, 4);
    EXPECT_EQ(n_charsets, 2);
    EXPECT_EQ(objweight[1], 70 | 0x40 | 0x80);
    EXPECT_EQ(objwords[1].adj, 60);
    // The exits of location 0 are 1 1 2 2 0xFF, so byte 2 is the word number of SUR.
    EXPECT_EQ(run_byte(locexits[0], 2, 0xFF), 2);
    // "Hola " fills bytes 0 to 4, so byte 5 is the token {164}, still in its stored form 255 - 164
    // = 91.
    EXPECT_EQ(run_byte(mess[0], 5, 0xE0), 255 - 164);
    EXPECT_EQ(grf_defink, 7);   // colour byte 0x47
    EXPECT_EQ(grf_defpaper, 4);
}

TEST(BuilderLayout, ForcedCountsAndEmptySource) {
    // Forced counts win in both directions: 0 messages although message 0 is written, and 3
    // objects although no object line exists.
    bytes image = build_image("/CTL\nmessages 0\nobjects 3\n/MTX\n0 \"x\"\n");
    ASSERT_EQ(image.size(), 65536u);
    EXPECT_EQ(image[0x9446], 0);
    EXPECT_EQ(image[0x9444], 3);
    EXPECT_EQ(image[word_at(image, 0xFFE7) + 2], 252);  // objects without a line are not created

    image = build_image("");
    ASSERT_EQ(image.size(), 65536u);
    EXPECT_EQ(image[0x9437], 16);
    // The six count bytes lie together from 0x9444 to 0x9449: objects, locations, messages, system
    // messages, processes and character sets.
    for (int i = 0; i < 6; i++) EXPECT_EQ(image[0x9444 + i], 0);
    // Even with no words the pointer must lead to a closing 0, or a search of the vocabulary would
    // run on into other data.
    EXPECT_EQ(image[word_at(image, 0xFFE5)], 0);  // empty vocabulary
}

// ---------------------------------------------------------------------------
// Bad source
// ---------------------------------------------------------------------------

TEST(BuilderErrors, BadSourceIsRefusedAtItsLine) {
    const struct {
        const char *source;
        int line;
        const char *words;  // part of the message
    } cases[] = {
        {"/FOO\n", 1, "unknown section"},
        {"\n0 \"x\"\n", 2, "before the first section"},
        {"/CTL\nink 7\nbogus 3\n", 3, "unknown /CTL key"},
        {"/CTL\nlayout C\n", 2, "layout is A, B or font"},
        {"/CTL\nink 256\n", 2, "out of range"},
        {"/VOC\nCOGER 20 verbo\n", 2, "unknown word type"},
        {"/VOC\nCOGER 20 verb\nCOGERLO 21 verb\n", 3, "same after five letters as the word of line 2"},
        {"/VOC\nCOGER 20 verb\nCOGERLO 20 noun\n", 3, "same after five letters as the word of line 2"},
        {"/VOC\nCOGER 20\nDEJAR 21 verb\n", 2, "missing word type"},
        {"/MTX\n0 \"abc\n", 2, "unterminated"},
        {"/MTX\n0 \"a\\qb\"\n", 2, "unknown escape"},
        {"/MTX\n0 \"ok\"\n1 \"{FOO 1}\"\n", 3, "unknown text control"},
        {"/MTX\n0 \"{CHARSET 6}\"\n", 2, "0 to 5"},
        {"/MTX\n0 \"{INK }\"\n", 2, "bad value '' in a text control"},
        {"/MTX\n0 \"a{FLA{ }1\"\n", 2, "unknown text control {FLA{ }"},
        {"/MTX\n0 \"{256}\"\n", 2, "0 to 255"},
        {"/MTX\n0 \"a\"\n\"b\"\n1 \"caf\xC3\xA9\"\n", 4, "needs a layout"},
        {"/CTL\nlayout A\n/MTX\n0 \"\xC3\xBC\"\n", 4, "no code in layout A"},
        {"/MTX\n255 \"x\"\n", 2, "out of range"},
        {"/MTX\n1 \"x\"\n1 \"y\"\n", 3, "given twice"},
        {"/MTX\n1\n2 \"y\"\n", 2, "missing text"},
        {"/STX\n0x1G \"x\"\n", 2, "bad number"},
        {"/OBJ\n0 1 LAMPARA _ 1 \"x\"\n", 2, "unknown word 'LAMPARA'"},
        {"/OBJ\n0 1 _ _ 128 \"x\"\n", 2, "out of range"},
        {"/OBJ\n0 1 _ _ 1 heavy \"x\"\n", 2, "expected container"},
        {"/OBJ\n0 HERE _ _ 1 \"x\"\n", 2, "starts at a location"},
        {"/VOC\nN 1 verb\n/CON\n0 N 1\n1 N\n", 5, "missing destination"},
        {"/PRO 0\n> _ _\n  AT 1\n  FROB 2\n", 4, "unknown condact"},
        {"/PRO 0\n> _ _\n  EQ 1\n> _ _ DONE\n", 3, "EQ takes two parameters: a flag number and a number or a vocabulary word"},
        {"/PRO\n> _ _ DONE\n", 1, "table number"},
        {"/PRO 1\nDONE\n", 2, "expected '> VERB NOUN'"},
        {"/PRO 1\n> _ _ #256\n", 2, "bad raw byte"},
        {"/CHR\n0011\n", 2, "1536 hex digits"},
        {"/UDG\n143 0 0 0 0 0 0 0 0\n", 2, "out of range"},
        {"/UDG\n144 0 0 0\n", 2, "missing UDG row"},
        {"/RAW\n0xFFFE 1 2 3\n", 2, "past 0xFFFF"},
        {"/ABB\n92 \"x\"\n", 2, "out of range"},
        {"/ABB\n0 \"ok\"\n1 \"{200}\"\n", 3, "above 127"},
        {"/ABB\n0 \"\"\n", 2, "empty"},
    };
    for (const auto &c : cases) {
        std::string error = builder_error(c.source);
        std::string where = "fixture.adv:" + std::to_string(c.line) + ": ";
        // Comparing the start of the whole error means that the first error reported must be the
        // expected one; the words may stand anywhere in the message.
        EXPECT_EQ(error.substr(0, where.size()), where) << c.source << "\n-> " << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << c.source << "\n-> " << error;
    }
}

TEST(BuilderErrors, ADatabaseTooLargeForMemoryIsRefused) {
    // Three different texts: equal ones would be laid out once.
    std::string source = "/MTX\n0 \"" + std::string(20000, 'a') + "\"\n1 \"" + std::string(20000, 'b') + "\"\n2 \"" +
                         std::string(20000, 'c') + "\"\n";
    // The texts need 60000 bytes, while the space from 0x944E up to the pointer table at 0xFFD9 is
    // 27531 bytes.
    std::string error = builder_error(source);
    EXPECT_NE(error.find("does not fit in memory"), std::string::npos) << error;
    EXPECT_EQ(error.substr(0, 12), "fixture.adv:");
}

// ---------------------------------------------------------------------------
// Texts and letters
// ---------------------------------------------------------------------------

TEST(BuilderTexts, EscapesGiveTheirControlValues) {
    // The raw string hands the backslashes to the builder as they stand, so these are the escapes
    // of the source format and not those of C++.
    bytes image = build_image(R"(/MTX
0 "a\nb\"\\\{_{INK 3}{PAPER 4}{FLASH 1}{BRIGHT 0}{CHARSET 2}{0x99}{7}"
)");
    ASSERT_EQ(image.size(), 65536u);
    // INK, PAPER, FLASH and BRIGHT become a control value and its parameter (16 3, 17 4, 18 1, 19
    // 0), while CHARSET 2 is the single value 2. Both \n and {7} give 7. 0x99 is 153, below 164,
    // so it is not expanded as a token.
    const char expected[] = {'a', 7, 'b', '"', '\\', '{', '_', 16, 3, 17, 4, 18, 1, 19, 0, 2, (char)0x99, 7};
    // The length is passed because the text contains a 0 (the parameter of BRIGHT), where a plain
    // C string would end.
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDF, 0)), std::string(expected, sizeof expected));
}

TEST(BuilderTexts, AccentedLettersTakeTheLayoutsCodes) {
    const struct {
        const char *letter;
        int code_a, code_b;
    } letters[] = {
        {"\xC3\xA1", 64, 38},  {"\xC3\xA9", 35, 42},  {"\xC3\xAD", 36, 94},  {"\xC3\xB3", 37, 43},
        {"\xC3\xBA", 38, 45},  {"\xC3\xB1", 124, 124}, {"\xC2\xA1", 91, 91},   {"\xC2\xBF", 93, 93},
        {"\xC3\x81", 64, 38},  {"\xC3\x91", 124, 124},  // capitals share the small letter's code
    };
    for (char layout : {'A', 'B'}) {
        for (const auto &l : letters) {
            // The letter is used in a word and in a message of the same source, since both have to
            // take their code from the layout.
            std::string source = std::string("/CTL\nlayout ") + layout + "\n/VOC\nx" + l.letter + "y 5 noun\n/MTX\n0 \"" +
                                 l.letter + "\"\n";
            bytes image = build_image(source);
            ASSERT_EQ(image.size(), 65536u) << source;
            int code = layout == 'A' ? l.code_a : l.code_b;
            unsigned text = list_entry(image, 0xFFDF, 0);
            // Codes are stored as complements: á is 64 in layout A, so the byte is 191, and 38 in
            // layout B, so it is 217.
            EXPECT_EQ(image[text], (uint8_t)~code) << layout << " " << l.letter;
            // The end byte comes right after one byte, so the two UTF-8 bytes of the letter became
            // a single code.
            EXPECT_EQ(image[text + 1], 0xE0);
            unsigned voc = word_at(image, 0xFFE5);
            EXPECT_EQ(image[voc + 1], (uint8_t)~code) << layout << " " << l.letter;
            EXPECT_EQ(image[voc + 0], (uint8_t)~'X');  // ASCII letters are upper-cased
        }
    }
}

// ---------------------------------------------------------------------------
// --compress
// ---------------------------------------------------------------------------

namespace {

// Phrases such as "la sala", "la puerta" and "grande" repeat so that abbreviations pay off. The
// compression test depends on this text: its size and token limits, and the number of texts listed
// for each section, must be checked again when a line changes.
const char *const wordy_source = R"(/CTL
layout A
/VOC
COGER 20 verb
/STX
0 "No puedes ver nada, está muy oscuro."
1 "También puedes ver:"
2 "No puedes hacer eso."
/MTX
0 "Estás en la sala grande. Puedes ver la puerta de la sala."
1 "{INK 2}La puerta de la sala está cerrada.\nLa puerta no se abre."
2 "Dejas _ en la sala grande."
/LTX
0 "Estás en la sala grande de la casa grande."
1 "Estás en la puerta de la casa grande."
/OBJ
0 0 _ _ 1 "la puerta de la sala"
1 CARRIED _ _ 1 "la sala grande"
)";

// One kind of text: `slot` is the address of its word in the pointer table, `count` how many texts
// wordy_source has of that kind.
struct text_ref {
    unsigned slot;
    int count;
};

}  // namespace

TEST(BuilderCompress, CompressedTextsDecodeToTheSameTexts) {
    bytes plain = build_image(wordy_source);
    bytes packed = build_image(wordy_source, true);
    ASSERT_EQ(plain.size(), 65536u);
    ASSERT_EQ(packed.size(), 65536u);
    int plain_bytes = 0, packed_bytes = 0, tokens = 0;
    for (text_ref t : {text_ref{0xFFE1, 3}, text_ref{0xFFDF, 3}, text_ref{0xFFDD, 2}, text_ref{0xFFDB, 2}}) {
        for (int i = 0; i < t.count; i++) {
            int a = 0, b = 0;
            // Each side is expanded through its own image's table, so equal strings mean that
            // compression changed the storage and not the text.
            EXPECT_EQ(decoded_text(packed, list_entry(packed, t.slot, i), &b),
                      decoded_text(plain, list_entry(plain, t.slot, i), &a))
                << std::hex << t.slot << " " << i;
            plain_bytes += a;
            packed_bytes += b;
            // Adds 1 for a text with at least one token, so `tokens` counts texts and not tokens;
            // there are 10 texts in all.
            tokens += has_token(packed, list_entry(packed, t.slot, i));
        }
    }
    // Compressed texts must take less than 80% of the plain size: 500 bytes would have to become
    // fewer than 400. End bytes and the abbreviation table are not counted.
    EXPECT_LT(packed_bytes * 10, plain_bytes * 8) << "compression saved little";
    EXPECT_GE(tokens, 8);
    // An object name's first letter stays a character: the placeholder lowers it.
    for (int i = 0; i < 2; i++) EXPECT_LT(255 - packed[list_entry(packed, 0xFFDB, i)], 164);
    // The placeholder stays a character too.
    std::string m2 = decoded_text(packed, list_entry(packed, 0xFFDF, 2));
    bool placeholder_stored = false;
    // Searches the stored bytes, because in the decoded text an underscore that came out of an
    // abbreviation would look the same as one stored as a character.
    for (unsigned p = list_entry(packed, 0xFFDF, 2); packed[p] != 0xE0; p++) placeholder_stored |= packed[p] == (uint8_t)~'_';
    EXPECT_TRUE(placeholder_stored) << m2;
}

TEST(BuilderCompress, KorvelReadsTheChosenTable) {
    std::vector<uint8_t> image = build_image("/MTX\n0 \"la sala la sala la sala la sala\"\n", true);
    ASSERT_EQ(image.size(), 65536u);
    // Without a token in the text the rest of the test would say nothing about a table chosen by
    // compression.
    ASSERT_TRUE(has_token(image, list_entry(image, 0xFFDF, 0)));
    // The same table, walked by korvel's abbreviation index after a real load.
    std::string path = fixture_path("packed.sna");
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(snapshot_bytes(image, SNAP_SNA, file, error)) << error;
    ASSERT_TRUE(write_file_whole(path, file, error)) << error;
    // Clears what an earlier load left in the interpreter's memory, so the index below can be
    // right only through this file.
    memset(zxmem, 0, sizeof zxmem);
    ASSERT_EQ(load_snapshot(path.c_str()), 1);
    std::vector<unsigned> starts = abbreviation_starts(image);
    // korvel keeps pointers into zxmem, the test offsets into its own image, so adding the offset
    // to zxmem makes them comparable.
    for (int k = 0; k < 92; k++) EXPECT_EQ(abbindex[k], zxmem + starts[k]) << k;
}

TEST(BuilderCompress, RefusesAnExplicitTableAndTokensInTexts) {
    std::string error = builder_error("/MTX\n0 \"x\"\n/ABB\n0 \"ab\"\n", true);
    EXPECT_EQ(error.substr(0, 14), "fixture.adv:3:") << error;
    EXPECT_NE(error.find("/ABB"), std::string::npos) << error;
    error = builder_error("/MTX\n0 \"x\"\n1 \"a{170}\"\n", true);
    EXPECT_EQ(error.substr(0, 14), "fixture.adv:3:") << error;
    // The same token number is accepted without compression, so the refusal above belongs to
    // --compress and not to {170} itself.
    EXPECT_EQ(builder_error("/MTX\n0 \"a{170}\"\n", false), "");
}

// ---------------------------------------------------------------------------
// Snapshot forms
// ---------------------------------------------------------------------------

TEST(BuilderSnapshot, Z80CompressionRule) {
    // A run is coded as ED ED, count, value, which costs 4 bytes. Four equal bytes therefore stay
    // as they are and five are coded. For the value ED two are enough, since a literal ED ED would
    // be read as the start of a run.
    const struct {
        bytes in, out;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 0, 0, 0}, {0xED, 0xED, 5, 0}},
        {{0xED, 0xED}, {0xED, 0xED, 2, 0xED}},
        {{0xED}, {0xED}},
        {{0xED, 1}, {0xED, 1}},
        // A lone ED takes its next byte literally, so no run starts right after it.
        {{0xED, 0, 0, 0, 0, 0}, {0xED, 0, 0, 0, 0, 0}},
        {{0xED, 0, 0, 0, 0, 0, 0}, {0xED, 0, 0xED, 0xED, 5, 0}},
        {{9, 0xED, 0xED, 0xED, 9}, {9, 0xED, 0xED, 3, 0xED, 9}},
    };
    for (const auto &c : cases) EXPECT_EQ(z80_compress(c.in.data(), c.in.size()), c.out);
    // The count is one byte, so a run of 300 has to be split into 255 and 45.
    bytes long_run(300, 7);
    EXPECT_EQ(z80_compress(long_run.data(), long_run.size()), (bytes{0xED, 0xED, 255, 7, 0xED, 0xED, 45, 7}));
}

namespace {

// A database with varied memory: texts, every byte value in /RAW, runs of ED.
std::string varied_source() {
    // Works because every_section_source ends inside /RAW: the text added here is one more raw
    // line, at 0x6000.
    std::string source = every_section_source() + "0x6000";
    for (int i = 0; i < 256; i++) source += " " + std::to_string(i);
    // Aims at the special cases of the Z80 compression: a run of ED, a lone ED directly before a
    // run of another value, and an ED at the end.
    source += "\n0x7000 0xED 0xED 0xED 0xED 0xED 0xED 0 0xED 1 1 1 1 1 1 0xED\n";
    return source;
}

// Failures are recorded with EXPECT and the path is returned anyway, as a function with a result
// cannot use ASSERT. The caller then fails when it reads or loads the file.
std::string snapshot_of(const bytes &image, snapshot_form form, const char *name) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(snapshot_bytes(image, form, file, error)) << error;
    std::string path = fixture_path(name);
    EXPECT_TRUE(write_file_whole(path, file, error)) << error;
    return path;
}

// Tries the usual place first and asks the shell for the rest of PATH only when that fails.
bool snapconv_present() { return access("/usr/bin/snapconv", X_OK) == 0 || system("command -v snapconv >/dev/null 2>&1") == 0; }

// Runs snapconv; its messages go into `log` for a failure report.
bool snapconv(const std::string &from, const std::string &to, std::string &log) {
    std::string out = to + ".log";
    // Paths are put in single quotes, so they may contain spaces but not a single quote. Both
    // output streams go to the file that is read back into `log`.
    int status = system(("snapconv '" + from + "' '" + to + "' >'" + out + "' 2>&1").c_str());
    std::ifstream in(out);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status == 0;
}

// The memory 0x4000..0xFFFF that an SNA file carries.
bytes sna_memory(const bytes &file) {
    // An SNA file of a 48K machine is 27 header bytes and 49152 bytes of memory. For another size
    // the empty result differs from ram_of, so the comparison in the caller fails instead of
    // reading wrong offsets.
    if (file.size() != 49179) return {};
    return bytes(file.begin() + 27, file.end());
}

// The 16K below 0x4000 are ROM on the Spectrum, which the SP, SNA and Z80 forms do not carry.
bytes ram_of(const bytes &image) { return bytes(image.begin() + 0x4000, image.end()); }

}  // namespace

TEST(BuilderSnapshot, UncompressedFormsHoldTheImageAtTheirOffsets) {
    bytes image = build_image(varied_source());
    ASSERT_EQ(image.size(), 65536u);

    bytes sp = read_file_bytes(snapshot_of(image, SNAP_SP, "a.sp"));
    ASSERT_EQ(sp.size(), 49190u);
    EXPECT_EQ(sp[0], 'S');
    EXPECT_EQ(sp[1], 'P');
    // The SP header gives length and start address: 49152 bytes from 16384 (0x4000). With 38
    // header bytes that makes the 49190 bytes checked above.
    EXPECT_EQ(word_at(sp, 2), 49152u);
    EXPECT_EQ(word_at(sp, 4), 16384u);
    EXPECT_EQ(bytes(sp.begin() + 38, sp.end()), ram_of(image));

    bytes sna = read_file_bytes(snapshot_of(image, SNAP_SNA, "a.sna"));
    ASSERT_EQ(sna.size(), 49179u);
    EXPECT_EQ(sna_memory(sna), ram_of(image));
    // The 48K SNA format has no field for PC: it is taken from the stack when the snapshot starts.
    // SP must therefore point to two bytes within RAM, which is why 0xFFFE is the highest value
    // allowed.
    unsigned sp_reg = word_at(sna, 23);
    ASSERT_GE(sp_reg, 0x4000u);
    ASSERT_LE(sp_reg, 0xFFFEu);
    EXPECT_NE(word_at(image, sp_reg), 0u);  // the stack holds a PC
    EXPECT_EQ(sna[25], 1);
    EXPECT_EQ(sna[26], 7);

    bytes raw = read_file_bytes(snapshot_of(image, SNAP_RAW, "a.raw"));
    // The raw form starts at address 0 and is one byte short of 64K, so the byte at 0xFFFF is not
    // in the file.
    ASSERT_EQ(raw.size(), 65535u);
    EXPECT_EQ(raw, bytes(image.begin(), image.end() - 1));
}

TEST(BuilderSnapshot, Z80HeadersAreThoseOfTheirVersion) {
    bytes image = build_image(varied_source());
    ASSERT_EQ(image.size(), 65536u);
    bytes old = read_file_bytes(snapshot_of(image, SNAP_Z80_145, "old.z80"));
    ASSERT_GT(old.size(), 34u);
    // A PC other than 0 at offset 6 marks the old header of 30 bytes. Bit 5 of byte 12 says that
    // the memory is compressed, and such a block must close with 0 ED ED 0.
    EXPECT_NE(word_at(old, 6), 0u);
    EXPECT_TRUE(old[12] & 0x20);
    EXPECT_EQ(bytes(old.end() - 4, old.end()), (bytes{0, 0xED, 0xED, 0}));

    bytes v3 = read_file_bytes(snapshot_of(image, SNAP_Z80_V3, "v3.z80"));
    ASSERT_GT(v3.size(), 86u);
    // PC 0 at offset 6 tells a loader that a longer header follows. Its length, 54, is at offset
    // 30 and the real PC at offset 32; memory blocks start at 32 + 54 = 86.
    EXPECT_EQ(word_at(v3, 6), 0u);
    EXPECT_EQ(word_at(v3, 30), 54u);
    EXPECT_NE(word_at(v3, 32), 0u);
    EXPECT_EQ(v3[34], 0);
    EXPECT_EQ(v3[36], 0);
    // Pages 8, 4, 5, each with its compressed length.
    size_t at = 86;
    for (int page : {8, 4, 5}) {
        // Makes sure the 3 bytes of block header (length word, page number) are in the file before
        // they are read.
        ASSERT_LE(at + 3, v3.size());
        EXPECT_EQ(v3[at + 2], page);
        at += 3 + word_at(v3, (unsigned)at);
    }
    // The lengths must lead exactly to the end of the file, so a wrong length or bytes left over
    // are both noticed.
    EXPECT_EQ(at, v3.size());
}

TEST(BuilderSnapshot, EveryFormLoadsTheSameImageIntoKorvel) {
    bytes image = build_image(varied_source());
    ASSERT_EQ(image.size(), 65536u);
    const struct {
        snapshot_form form;
        const char *name;
    } forms[] = {{SNAP_SP, "f.sp"}, {SNAP_SNA, "f.sna"}, {SNAP_RAW, "f.raw"}, {SNAP_Z80_145, "f145.z80"},
                 {SNAP_Z80_V3, "f3.z80"}};
    for (const auto &f : forms) {
        std::string path = snapshot_of(image, f.form, f.name);
        // Memory is cleared before each form; otherwise the image left by the previous one would
        // make the comparison pass even if nothing was loaded.
        memset(zxmem, 0, sizeof zxmem);
        ASSERT_EQ(load_snapshot(path.c_str()), 1) << f.name;
        // SP and SNA skip the screen; every form carries 0x5C00 on.
        EXPECT_TRUE(std::equal(image.begin() + 0x5C00, image.end(), zxmem + 0x5C00)) << f.name;
    }
}

TEST(BuilderSnapshot, SnapconvReadsAndWritesTheSameMemory) {
    // snapconv is an outside program, so a machine without it skips the test rather than failing
    // it.
    if (!snapconv_present()) GTEST_SKIP() << "snapconv (fuse-emulator-utils) is not installed";
    bytes image = build_image(varied_source());
    ASSERT_EQ(image.size(), 65536u);
    std::string log;

    // Our Z80 files, both versions, read by snapconv.
    for (snapshot_form form : {SNAP_Z80_V3, SNAP_Z80_145}) {
        std::string z80 = snapshot_of(image, form, "ours.z80");
        std::string sna = fixture_path("from-ours.sna");
        ASSERT_TRUE(snapconv(z80, sna, log)) << log;
        // Goes through sna_memory so that registers and header bytes, which a converter may write
        // differently, are left out of the comparison.
        EXPECT_EQ(sna_memory(read_file_bytes(sna)), ram_of(image)) << (form == SNAP_Z80_V3 ? "v3" : "v1.45");
    }

    // Our SNA to snapconv's Z80 and back.
    std::string sna = snapshot_of(image, SNAP_SNA, "ours.sna");
    std::string z80 = fixture_path("theirs.z80");
    ASSERT_TRUE(snapconv(sna, z80, log)) << log;
    std::string back = fixture_path("back.sna");
    ASSERT_TRUE(snapconv(z80, back, log)) << log;
    EXPECT_EQ(sna_memory(read_file_bytes(back)), ram_of(image));

    // And korvel loads snapconv's Z80 to the same image.
    memset(zxmem, 0, sizeof zxmem);
    ASSERT_EQ(load_snapshot(z80.c_str()), 1);
    // Compares from 0x4000, screen included, while the test of all forms starts at 0x5C00.
    EXPECT_TRUE(std::equal(image.begin() + 0x4000, image.end(), zxmem + 0x4000));
}

// ---------------------------------------------------------------------------
// The korvel-build program
// ---------------------------------------------------------------------------

namespace {

// `status` is the exit code of the program, or -1 when it did not exit normally, so a crash is not
// taken for an ordinary refusal with status 1.
struct run_result {
    int status;
    std::string err;
};

run_result run_builder(const std::string &arguments) {
    std::string err_path = fixture_path("stderr.txt");
    // `arguments` goes to the shell as it is, so callers quote their paths. Standard error alone
    // is captured.
    int status = system((std::string("'") + KORVEL_BUILD_BINARY + "' " + arguments + " 2>'" + err_path + "'").c_str());
    std::ifstream in(err_path);
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

std::string write_source(const std::string &text) {
    std::string path = fixture_path("game.adv");
    write_file_bytes(path, bytes(text.begin(), text.end()));
    // Also hands the text to the round-trip check; a source that korvel-build refuses is skipped
    // there.
    note_fixture_source(text, false);
    return path;
}

}  // namespace

TEST(BuilderProgram, WritesTheFormOfTheExtension) {
    std::string source = write_source("/MTX\n0 \"hola\"\n");
    // g.SNA shows that the extension is read without regard to case, and the two g.z80 rows cover
    // both Z80 versions. The size is 0 where compression makes it depend on the content.
    const struct {
        const char *name;
        const char *option;
        long size;  // 0: compressed, any size
    } outputs[] = {{"g.sp", "", 49190}, {"g.SNA", "", 49179}, {"g.raw", "", 65535}, {"g.z80", "", 0},
                   {"g.z80", "--z80-145", 0}, {"g.sna", "--compress", 49179}};
    for (const auto &o : outputs) {
        std::string out = fixture_path(o.name);
        run_result r = run_builder("'" + source + "' -o '" + out + "' " + o.option);
        EXPECT_EQ(r.status, 0) << o.name << " " << r.err;
        // An assertion, because file_size would throw on a missing file and hide the builder's own
        // message.
        ASSERT_TRUE(std::filesystem::exists(out)) << o.name;
        if (o.size) {
            EXPECT_EQ((long)std::filesystem::file_size(out), o.size) << o.name;
        }
        memset(zxmem, 0, sizeof zxmem);
        EXPECT_EQ(load_snapshot(out.c_str()), 1) << o.name << " " << o.option;
    }
}

TEST(BuilderProgram, BadSourceGivesFileAndLineAndNoFile) {
    std::string source = write_source("/MTX\n0 \"ok\"\n1 \"{FOO}\"\n");
    std::string out = fixture_path("bad.sna");
    run_result r = run_builder("'" + source + "' -o '" + out + "'");
    EXPECT_EQ(r.status, 1);
    // The newline put before the output lets one search demand that the message starts a line,
    // even when it is the first one.
    EXPECT_NE(("\n" + r.err).find("\n" + source + ":3: unknown text control"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // Holds only while fixture_path gives bad.sna a folder apart from those of game.adv and
    // stderr.txt.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(out).parent_path()));  // no partial file either

    // An existing output stays as it was.
    write_file_bytes(out, bytes{1, 2, 3});
    r = run_builder("'" + source + "' -o '" + out + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file_bytes(out), (bytes{1, 2, 3}));

    // The source is still the bad one, yet the message about the extension has to appear.
    r = run_builder("'" + source + "' -o '" + fixture_path("game.dsk") + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(".sp, .sna, .raw, .z80, .tap or .tzx"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------------------
// Mistakes the builder catches
// ---------------------------------------------------------------------------

namespace {

// The warnings of a source that builds; the test fails when it does not.
std::vector<std::string> warnings_of(const std::string &source, bool strict = false) {
    std::vector<uint8_t> image;
    std::vector<std::string> warnings;
    std::string error;
    build_options options;
    options.strict = strict;
    // A failed build is reported here with its source, and whatever warnings were collected are
    // still returned. Only a source that builds is passed on to the round-trip check.
    if (!build_image_from_source(source, "game.adv", options, image, error, &warnings))
        ADD_FAILURE() << "does not build: " << error << "\n" << source;
    else
        note_fixture_source(source, false);
    return warnings;
}

// Puts a newline after each line, so no warnings at all give "", which the test of the complete
// source compares with.
std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

// Everything korvel prints by itself, so that only the mistake under test warns.
const char *const complete_system_messages = R"(/STX
0 "" 1 "" 2 "" 3 "" 4 "" 5 "" 6 "" 7 "" 8 "" 9 "" 10 "" 11 "" 12 "" 13 "" 14 "" 15 "" 16 "" 17 ""
18 "" 19 "" 20 "" 21 "" 22 "" 23 "" 24 "" 25 "" 26 "" 27 "" 28 "" 29 "" 30 "" 31 "" 32 "" 33 "" 34 ""
35 "" 36 "" 37 "" 38 "" 39 "" 40 "" 41 "" 42 "" 43 "" 44 "" 45 "" 46 "" 47 "" 48 "" 49 "" 50 "" 51 ""
52 "" 53 "" 54 ""
)";

// A small world: two locations, a lamp, a message, tables 0 to 2.
std::string world(const std::string &more) {
    return std::string(complete_system_messages) + R"(/VOC
NORTE 2 verb
COGER 20 verb
LAMPARA 50 noun
/MTX
0 "Hola."
/LTX
0 "Sala."
1 "Patio."
/OBJ
0 1 LAMPARA _ 1 "una lampara"
/CON
0 NORTE 1
/PRO 1
/PRO 2
)" + more;
}

}  // namespace

TEST(BuilderChecks, ACompleteSourceHasNoWarnings) {
    // Each number used here is defined in the world: object 0, message 0, location 1 and process
    // table 1.
    EXPECT_EQ(joined(warnings_of(world("/PRO 0\n> COGER LAMPARA GET 0 MESSAGE 0 GOTO 1 PROCESS 1 DONE\n"))), "");
}

TEST(BuilderChecks, WhatTheSourceUsesButDoesNotDefineIsAWarningAtItsLine) {
    const struct {
        const char *more;  // appended to the world, from its line 21
        int line;
        const char *words;
    } cases[] = {
        {"/PRO 0\n> _ _ MESSAGE 99\n", 22, "MESSAGE 99: the source defines no message 99"},
        {"/PRO 0\n> _ _ MES 1\n", 22, "MES 1: the source defines no message 1"},
        {"/PRO 0\n> _ _ SYSMESS 99\n", 22, "SYSMESS 99: the source defines no system message 99"},
        {"/PRO 0\n> _ _ GOTO 99\n", 22, "GOTO 99: the source defines no location 99"},
        {"/PRO 0\n> _ _\n  PLACE 0 77\n", 23, "PLACE 77: the source defines no location 77"},
        {"/PRO 0\n> _ _ GET 9\n", 22, "GET 9: the source defines no object 9"},
        {"/PRO 0\n> _ _ PROCESS 9\n", 22, "PROCESS 9: the source defines no process table 9"},
        {"/PRO 0\n> 99 _ DONE\n", 22, "no vocabulary word has the number 99 (the entry's verb)"},
        {"/PRO 0\n> COGER 98 DONE\n", 22, "no vocabulary word has the number 98 (the entry's noun)"},
        {"/CON\n1 NORTE 99\n", 22, "location 1 connects to location 99"},
        {"/OBJ\n1 77 _ _ 1 \"x\"\n", 22, "object 1 starts at location 77"},
    };
    for (const auto &c : cases) {
        std::string all = joined(warnings_of(world(c.more)));
        std::string where = "game.adv:" + std::to_string(c.line) + ": warning: ";
        EXPECT_NE(all.find(where + c.words), std::string::npos) << c.more << "->\n" << all;
    }
}

TEST(BuilderChecks, SystemMessagesKorvelPrintsAreWarnedWhereTheyAreNeeded) {
    std::string all = joined(warnings_of("/STX\n2 \"\" 3 \"\"\n/PRO 0\n> _ _\n  INVEN\n  GET 0\n/OBJ\n0 1 _ _ 1 \"x\"\n"));
    EXPECT_NE(all.find("game.adv:1: warning: system messages 4 and 5 are missing: korvel prints them at random as the prompt"),
              std::string::npos) << all;
    EXPECT_NE(all.find("game.adv:1: warning: system message 6 is missing: korvel prints it when a sentence has no verb"),
              std::string::npos) << all;
    EXPECT_NE(all.find("game.adv:5: warning: system messages 9, 10 and 11 are missing: korvel prints them for INVEN"),
              std::string::npos) << all;
    EXPECT_NE(all.find("game.adv:6: warning: system messages 25, 26, 27, 36 and 43 are missing"), std::string::npos) << all;
    // A game that chooses its prompt does not need the random ones.
    all = joined(warnings_of("/STX\n1 \"> \"\n/PRO 1\n> _ _ PROMPT 1\n"));
    EXPECT_EQ(all.find("at random as the prompt"), std::string::npos) << all;
}

TEST(BuilderChecks, StrictMakesWarningsErrors) {
    // Two mistakes, so that the test also shows strict mode going on after the first one.
    std::string source = world("/PRO 0\n> _ _ MESSAGE 99\n> _ _ GOTO 98\n");
    std::vector<uint8_t> image;
    std::string error;
    build_options strict;
    strict.strict = true;
    EXPECT_FALSE(build_image_from_source(source, "game.adv", strict, image, error));
    // The image must stay empty, so a caller cannot write out a database that was refused.
    EXPECT_TRUE(image.empty());
    // Exact text: the word "warning:" is gone, and the errors are separated by a newline with none
    // after the last.
    EXPECT_EQ(error, "game.adv:22: MESSAGE 99: the source defines no message 99\n"
                     "game.adv:23: GOTO 98: the source defines no location 98");
}

TEST(BuilderChecks, EveryErrorOfTheFileIsReportedInLineOrder) {
    // The mistakes are spread over sections and two lie in the same entry, so the builder has to
    // go on after an error and still report by line. MESSAGE 3 also names a message that does not
    // exist, but that is a warning and stays out of this list.
    std::string error = builder_error(R"(/VOC
COGER 20 verb
COGER 21 verb
/MTX
0 "{FOO}"
1 "ok"
/PRO 0
> _ _
    FROB 1
    MESSAGE 3 4
> _ _ GET DONE
/CTL
ink 300
)");
    EXPECT_EQ(error,
              "fixture.adv:3: word 'COGER' is the same after five letters as the word of line 2 (20 verb), but with "
              "another number or type\n"
              "fixture.adv:5: unknown text control {FOO}\n"
              "fixture.adv:9: unknown condact 'FROB'\n"
              "fixture.adv:10: found '4' after MESSAGE: MESSAGE takes one parameter: a message number\n"
              "fixture.adv:11: GET takes one parameter: an object number or a noun; found 'DONE'\n"
              "fixture.adv:13: a value 300 out of range (0 to 255)");
}

TEST(BuilderChecks, ParametersSayWhatTheyTake) {
    const struct {
        const char *condacts;
        const char *words;
    } cases[] = {
        {"GET DONE", "GET takes one parameter: an object number or a noun; found 'DONE'"},
        {"MESSAGE 3 4", "found '4' after MESSAGE: MESSAGE takes one parameter: a message number"},
        {"ZERO COGER", "ZERO takes one parameter: a flag number; found 'COGER'"},
        {"ADJECT1 COGER", "ADJECT1 takes one parameter: an adjective or a number; found 'COGER'"},
        {"GOTO LAMPARA", "GOTO takes one parameter: a location number; found 'LAMPARA'"},
        {"PUTIN 0", "PUTIN takes two parameters: an object number or a noun and a container's object number or its noun"},
        {"GET LIBRO", "GET LIBRO: no object has the noun 'LIBRO'"},
    };
    for (const auto &c : cases) {
        std::string error = builder_error("/VOC\nCOGER 20 verb\nLAMPARA 50 noun\nLIBRO 51 noun\n/OBJ\n0 1 LAMPARA _ 1 \"x\"\n"
                                          "/PRO 0\n> _ _ " + std::string(c.condacts) + "\n");
        EXPECT_NE(error.find("fixture.adv:8: " + std::string(c.words)), std::string::npos) << c.condacts << " -> " << error;
    }
    // A noun names the first object that has it.
    std::vector<uint8_t> image = build_image("/VOC\nLAMPARA 50 noun\n/OBJ\n0 1 _ _ 1 \"a\"\n1 1 LAMPARA _ 1 \"b\"\n"
                                             "2 1 LAMPARA _ 1 \"c\"\n/PRO 0\n> _ _ GET LAMPARA\n");
    ASSERT_FALSE(image.empty());
    // Offset 2 of the first entry, after its verb and noun, holds the address of the condact list.
    unsigned list = word_at(image, list_entry(image, 0xFFD9, 0) + 2);
    // GET is 40 and its parameter 1: object 0 has no noun, and object 1 comes before object 2,
    // which has the same noun.
    EXPECT_EQ(bytes(image.begin() + list, image.begin() + list + 3), (bytes{40, 1, 0xFF}));
}

TEST(BuilderChecks, WordsTheSameAfterFiveLettersAreSynonymsOnlyWithTheSameNumberAndType) {
    std::vector<uint8_t> image = build_image("/VOC\nESCALERA 30 noun\nESCALERAS 30 noun\n");
    ASSERT_FALSE(image.empty());
    unsigned voc = word_at(image, 0xFFE5);
    // Both words become the same 7 bytes. The second is still laid out as an entry of its own, not
    // dropped as a duplicate.
    bytes escal = expected_vocabulary_entry("ESCAL", 30, 2);
    EXPECT_EQ(bytes(image.begin() + voc, image.begin() + voc + 7), escal);
    EXPECT_EQ(bytes(image.begin() + voc + 7, image.begin() + voc + 14), escal);
    EXPECT_NE(builder_error("/VOC\nESCALERA 30 noun\n\nESCALERAS 31 noun\n")
                  .find("fixture.adv:4: word 'ESCALERAS' is the same after five letters as the word of line 2"),
              std::string::npos);
}

TEST(BuilderProgram, ASourceThatIsAFolderOrMissingIsAnError) {
    std::string folder = fixture_path("game.adv");
    // A folder can be opened on some systems and fails only when read, so it gets a message of its
    // own, different from that of a missing file.
    std::filesystem::create_directories(folder);
    std::string out = fixture_path("out.sna");
    run_result r = run_builder("'" + folder + "' -o '" + out + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "korvel-build: " + folder + ": is a folder, not a source file\n");
    r = run_builder("'" + folder + "/none.adv' -o '" + out + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "korvel-build: " + folder + "/none.adv: cannot be read\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(BuilderProgram, WarningsGoToStandardErrorAndStrictRefusesThem) {
    std::string source = write_source("/MTX\n0 \"hola\"\n/PRO 0\n> _ _ MESSAGE 7\n");
    std::string out = fixture_path("g.sna");
    run_result r = run_builder("'" + source + "' -o '" + out + "'");
    EXPECT_EQ(r.status, 0);
    // Without --strict a warning leaves the exit status at 0 and the output is written.
    EXPECT_NE(r.err.find(source + ":4: warning: MESSAGE 7: the source defines no message 7\n"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out));
    // The same name is asked for again; the last check holds only while this call gives a path
    // other than the one already written.
    std::string strict_out = fixture_path("g.sna");
    r = run_builder("'" + source + "' -o '" + strict_out + "' --strict");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(source + ":4: MESSAGE 7: the source defines no message 7\n"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(strict_out));
}

TEST(BuilderLayout, ATableWrittenInSeveralSectionsKeepsItsEntriesInOrder) {
    // Table 0 is interrupted by table 1 and then continued. The order matters because the
    // interpreter goes through a table from its first entry on.
    bytes image = build_image("/PRO 0\n> 10 _ DONE\n/PRO 1\n> 30 _ OK\n/PRO 0\n> 20 _ DESC\n");
    ASSERT_FALSE(image.empty());
    unsigned table = list_entry(image, 0xFFD9, 0);
    // Entries are 4 bytes apart, so the verbs are at 0 and 4, and the 0 at offset 8 shows that one
    // end closes both parts.
    EXPECT_EQ((bytes{image[table], image[table + 4], image[table + 8]}), (bytes{10, 20, 0}));
    EXPECT_EQ(image[word_at(image, table + 6)], 19);  // DESC
}

TEST(BuilderLayout, EqualTextsAndListsAreLaidOutOnce) {
    // Covers the two ways to share: message 2 equals message 0, and message 1 is the end of it.
    // Both work because a text is read from its start to the end byte, whatever lies before it.
    bytes image = build_image("/MTX\n0 \"un texto largo\"\n1 \"largo\"\n2 \"un texto largo\"\n"
                              "/PRO 0\n> 20 _ AT 1 DONE\n> 21 _ DONE\n");
    ASSERT_FALSE(image.empty());
    unsigned m0 = list_entry(image, 0xFFDF, 0), m1 = list_entry(image, 0xFFDF, 1), m2 = list_entry(image, 0xFFDF, 2);
    EXPECT_EQ(m0, m2);
    // "un texto " is 9 characters of one byte each, so "largo" starts at m0 + 9 and uses the same
    // 0xE0.
    EXPECT_EQ(m1, m0 + 9);  // "largo" is the end of "un texto largo"
    EXPECT_EQ(decoded_text(image, m1), "largo");
    unsigned table = list_entry(image, 0xFFD9, 0);
    // AT 1 DONE is 0 1 22 0xFF and DONE is 22 0xFF, so the second list can start 2 bytes into the
    // first. The words at table + 2 and table + 6 are the list addresses of the two entries.
    EXPECT_EQ(word_at(image, table + 6), word_at(image, table + 2) + 2);  // DONE is the end of AT 1 DONE
}
