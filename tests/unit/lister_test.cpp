// lister_test.cpp - korvel --list: the listing builds back into the same database.
//
// "The same" is what the interpreter reads (database_view in the test support);
// where the builder lays things out in memory may differ.

#include "builder.h"
#include "fixture.h"
#include "korvel.h"
#include "run_binary.h"
#include "same_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// korvel --list [options] FILE, as a user runs it.
run_result list_with_korvel(const std::string &file, std::vector<std::string> options = {}) {
    options.insert(options.begin(), "--list");
    options.push_back(file);
    return run_korvel_binary(options);
}

// Lists the snapshot, builds the listing, and checks that both databases read
// the same and that the rebuilt one lists the same again. Returns the listing.
std::string check_round_trip(const std::string &snapshot, const std::string &what,
                             const std::vector<std::string> &options = {}) {
    run_result listed = list_with_korvel(snapshot, options);
    EXPECT_EQ(listed.status, 0) << what << ": " << listed.err;
    EXPECT_EQ(listed.err, "") << what;
    std::string rebuilt = build_snapshot_file(listed.out, ".sna");
    if (rebuilt.empty()) {
        ADD_FAILURE() << what << ": the listing does not build:\n" << listed.out;
        return listed.out;
    }
    std::string difference = database_difference(snapshot, rebuilt);
    EXPECT_EQ(difference, "") << what << ": the rebuilt database differs\nlisting:\n" << listed.out;
    run_result relisted = list_with_korvel(rebuilt, options);
    EXPECT_EQ(listing_body(relisted.out), listing_body(listed.out)) << what << ": listing the rebuilt database differs";
    return listed.out;
}

std::string read_text(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A condact of every code, with parameters 1, 2.
std::string every_condact() {
    std::string s = "> _ _\n";
    for (int code = 0; code < 108; code++) {
        s += std::string("    ") + condact[code].name;
        for (int p = 1; p <= condact[code].params; p++) s += " " + std::to_string(p);
        s += "\n";
    }
    return s;
}

// Every character value a text can hold (all but 31, its end), and odd words.
std::string unusual_parts_source() {
    std::string all = "";
    for (int v = 0; v < 256; v++)
        if (v != 31) all += "{" + std::to_string(v) + "}";
    return R"(/CTL
ink 9
paper 1
colour 0x4A
charset 2
/VOC
COGER  20 verb
"ab"   21 verb
"A B"  22 noun
"1A"   23 noun
"_"    24 noun
"COGER" 25 noun
X      26 9
""     27 adverb
/ABB
0 "el "
1 "\"\{\\\n{7}{0}"
91 "x"
/STX
0 ")" + all + R"("
1 "{INK 3}{PAPER 4}{FLASH 1}{BRIGHT 0}a\n\nb\"c\\d\{e} ;f_{164}{255}"
2 "{INK 0}{16}"
/MTX
3 "{17}"
/LTX
0 "Sala"
/OBJ
0 255 _ 0 63 container wearable "a"
2 WORN 20 23 0 ""
/CON
0 COGER 3 21 4 254 0
/PRO 0
)" + every_condact() + R"(> COGER 25
    #108
    #0 #1
> 22 23 AT 0
/PRO 2
> 1 1 #200
/UDG
144 1 2 3 4 5 6 7 8
162 255 0 0 0 0 0 0 129
/CHR
)" + std::string(1536, 'A') + "\n";
}

}  // namespace

// Every game the tests play, and the demo, lists back to itself.
TEST(Lister, EveryTranscriptGameAndTheDemoListBackToThemselves) {
    std::vector<std::filesystem::path> games{std::filesystem::path(KORVEL_SOURCE_DIR) / "games" / "demo.adv"};
    for (const auto &dir : std::filesystem::directory_iterator(std::filesystem::path(KORVEL_SOURCE_DIR) / "tests" / "transcripts"))
        if (std::filesystem::exists(dir.path() / "game.adv")) games.push_back(dir.path() / "game.adv");
    ASSERT_GT(games.size(), 5u);
    for (const auto &game : games) {
        std::string snapshot = build_snapshot_file(read_text(game), ".sna");
        ASSERT_FALSE(snapshot.empty()) << game;
        check_round_trip(snapshot, game.string());
    }
}

TEST(Lister, CompressedTextsKeepTheirTokensAndTheTable) {
    std::string demo = read_text(std::filesystem::path(KORVEL_SOURCE_DIR) / "games" / "demo.adv");
    std::string snapshot = build_snapshot_file(demo, ".z80", false, true);
    ASSERT_FALSE(snapshot.empty());
    std::string listing = check_round_trip(snapshot, "the demo with --compress");
    EXPECT_NE(listing.find("\n/ABB\n"), std::string::npos);
    EXPECT_NE(listing.find("{164}"), std::string::npos);
    // Each text with tokens is spelled out in a comment after it.
    EXPECT_NE(listing.find("\n    ; Tu abuelo, el viejo relojero, ha perdido su reloj de oro"), std::string::npos);
}

TEST(Lister, UnusualBytesWordsAndCondactsSurvive) {
    std::string snapshot = build_snapshot_file(unusual_parts_source(), ".sp");
    ASSERT_FALSE(snapshot.empty());
    std::string listing = check_round_trip(snapshot, "unusual parts");
    // The condacts are listed by their names, with their parameters.
    EXPECT_NE(listing.find("\n    PLUS 1 2\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\n    #108  ;"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\n\"COGER\" 25 noun\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("{INK 3}{PAPER 4}"), std::string::npos) << listing;
}

TEST(Lister, EachLayoutListsItsLettersInUtf8) {
    const struct {
        const char *layout;
        const char *source;
        const char *shown;  // what the listing shows of the message
    } cases[] = {
        {"A", "/CTL\nlayout A\n/MTX\n0 \"Est\xC3\xA1 aqu\xC3\xAD: \xC2\xBFqu\xC3\xA9?\"\n", "\"Est\xC3\xA1 aqu\xC3\xAD: \xC2\xBFqu\xC3\xA9?\""},
        {"B", "/CTL\nlayout B\n/MTX\n0 \"Est\xC3\xA1 aqu\xC3\xAD: \xC2\xA1s\xC3\xAD!\"\n", "\"Est\xC3\xA1 aqu\xC3\xAD: \xC2\xA1s\xC3\xAD!\""},
        {"none", "/MTX\n0 \"It is 5$ & 10# @ you\"\n", "\"It is 5$ & 10# @ you\""},
    };
    for (const auto &c : cases) {
        std::string snapshot = build_snapshot_file(c.source, ".sna");
        ASSERT_FALSE(snapshot.empty()) << c.layout;
        std::string listing = check_round_trip(snapshot, std::string("layout ") + c.layout);
        EXPECT_NE(listing.find(c.shown), std::string::npos) << c.layout << "\n" << listing;
        bool named = listing.find(std::string("\nlayout ") + c.layout + "\n") != std::string::npos;
        EXPECT_EQ(named, std::string(c.layout) != "none") << listing;
    }
}

// Parts of a database that run into the end of memory are listed as far as
// they go, with a comment, and the listing still builds the same database.
TEST(Lister, DamagedPartsListAsFarAsTheyGo) {
    const struct {
        const char *part;
        const char *source;
        const char *comment;
    } cases[] = {
        {"a message", "/MTX\n0 \"a\"\n1 \"b\"\n2 \"c\"\n/RAW\n0xFFDF 0xF6 0xFF\n0xFFF6 0xFC 0xFF 0xFC 0xFF 0xFC 0xFF 0xB7 0xB6 0xB5 0xB4\n",
         "; text 0 runs past the end of memory"},
        {"the vocabulary", "/RAW\n0xFFE5 0xF5 0xFF\n0xFFF5 0xBE 0xBD 0xDF 0xDF 0xDF 30 2 0xBC 0xBB 0xBA 0xB9\n",
         "; the vocabulary runs past the end of memory"},
        {"a process table", "/PRO 0\n> _ _ DONE\n/RAW\n0xFFD9 0xF5 0xFF\n0xFFF5 0xF7 0xFF 0xFF 0xFF 0xFE 0xFF 20 50 0x00 0x5D 0x0B\n0x5D00 0xFF\n",
         "; process table 0 runs past the end of memory"},
        {"a condact list", "/PRO 0\n> _ _ DONE\n/RAW\n0xFFD9 0xF5 0xFF\n0xFFF5 0xF7 0xFF 0xFF 0xFF 0xFE 0xFF 20 50 0x00 0x5D 0x0B\n0x5D00 0xFF\n",
         "; ABILITY loses its parameters"},
        {"the abbreviations", "/MTX\n0 \"{164}{165}{255}\"\n/RAW\n0x944C 0xF8 0xFF\n0xFFF8 65 66 67 68 69 70 71 72\n",
         "; abbreviation 91 runs past the end of memory"},
        {"the connections", "/LTX\n0 \"x\"\n/RAW\n0xFFE3 0xF8 0xFF\n0xFFF8 0xFA 0xFF 2 1 3 0 4 5\n",
         "; the connection list of location 0 runs past the end of memory"},
    };
    for (const auto &c : cases) {
        std::string snapshot = build_snapshot_file(c.source, ".sna");
        ASSERT_FALSE(snapshot.empty()) << c.part;
        std::string listing = check_round_trip(snapshot, c.part);
        EXPECT_NE(listing.find(c.comment), std::string::npos) << c.part << "\n" << listing;
    }
}

// Two thousand entries of process table 0 each name one list of a thousand
// INVENs: twenty megabytes of listing from a few kilobytes of memory. The
// listing stops with a comment at its bound instead.
TEST(Lister, AListingThatWouldNeverEndStopsWithAComment) {
    std::string entries = "0x6000", condacts = "0x8000";
    for (int i = 0; i < 2000; i++) entries += " 2 2 0x00 0x80";
    for (int i = 0; i < 1000; i++) condacts += " 18";
    std::string source = "/PRO 0\n> _ _ DONE\n/RAW\n0xFFD9 0x00 0x5F\n0x5F00 0x00 0x60\n" + entries + "\n" +
                         condacts + " 0xFF\n";
    std::string snapshot = build_snapshot_file(source, ".sna");
    ASSERT_FALSE(snapshot.empty());
    run_result r = list_with_korvel(snapshot);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n/PRO 0\n> 2 2\n    INVEN\n"), std::string::npos) << r.out.substr(0, 2000);
    const std::string stop = "; the listing stops here: it has grown past 16 MB";
    ASSERT_GT(r.out.size(), stop.size());
    EXPECT_NE(r.out.find(stop, r.out.size() - 200), std::string::npos) << r.out.substr(r.out.size() - 200);
    EXPECT_LT(r.out.size(), size_t(17) << 20);
}

TEST(Lister, WhatIsNotADatabaseIsRefusedAsForPlay) {
    std::string path = fixture_path("nothing.sna");
    write_file_bytes(path, std::vector<uint8_t>(49179, 0));
    run_result r = list_with_korvel(path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("PAWS"), std::string::npos) << r.out;
    r = list_with_korvel(fixture_path("missing.sna"));
    EXPECT_EQ(r.status, 1);
}

// A forced layout lists the letters as that layout shows them, and the
// listing still builds the same bytes.
TEST(Lister, ForcedLayoutListsTheSymbolsAsTheyAre) {
    std::string demo = read_text(std::filesystem::path(KORVEL_SOURCE_DIR) / "games" / "demo.adv");
    std::string snapshot = build_snapshot_file(demo, ".sna");
    ASSERT_FALSE(snapshot.empty());
    std::string listing = check_round_trip(snapshot, "the demo under --layout none", {"--layout", "none"});
    EXPECT_EQ(listing.find("\nlayout "), std::string::npos);
    EXPECT_NE(listing.find("Est@ demasiado oscuro"), std::string::npos);
    EXPECT_EQ(listing.find("\xC3\xA1"), std::string::npos);  // no á anywhere
}

// On a tape, --database chooses which of its databases is listed.
TEST(Lister, TapesListTheDatabaseChosen) {
    const std::string first = "/MTX\n0 \"Primera.\"\n/LTX\n0 \"Sala.\"\n";
    const std::string second = "/VOC\nMIRA 20 verb\n/MTX\n0 \"Segunda.\"\n1 \"Otra.\"\n/PRO 0\n> MIRA _ MES 1 DONE\n";
    std::vector<tape_file> files = game_tape_files(build_image(first), "uno");
    std::vector<tape_file> later = database_tape_files(build_image(second), "dos");
    files.insert(files.end(), later.begin(), later.end());
    std::vector<uint8_t> tape;
    std::string error;
    ASSERT_TRUE(tape_bytes(files, true, tape, error)) << error;
    std::string path = fixture_path("juego.tzx");
    write_file_bytes(path, tape);

    const struct {
        std::vector<std::string> options;
        const std::string &source;
    } cases[] = {{{}, first}, {{"--database", "1"}, first}, {{"--database", "2"}, second}};
    for (const auto &c : cases) {
        run_result from_tape = list_with_korvel(path, c.options);
        EXPECT_EQ(from_tape.status, 0) << from_tape.err;
        run_result from_snapshot = list_with_korvel(build_snapshot_file(c.source, ".sna"));
        EXPECT_EQ(listing_body(from_tape.out), listing_body(from_snapshot.out)) << c.source;
    }
}

// Every address of the pointer table and of the header, pointed in turn at the
// last bytes of memory: whatever runs into the end is listed as far as it
// goes (under the sanitizers this also shows that nothing is read outside the
// image), and the listing builds back the same database, unless what the
// damaged pointers lead the game to read, from all over memory, is more than
// the builder's data area (0x944E to 0xFFD8) can hold: then the builder says so.
TEST(Lister, EveryPointerAtTheEndOfMemoryListsAndBuildsBack) {
    std::string demo = read_text(std::filesystem::path(KORVEL_SOURCE_DIR) / "games" / "demo.adv");
    const unsigned slots[] = {0x944A, 0x944C, 0xFFD9, 0xFFDB, 0xFFDD, 0xFFDF, 0xFFE1,
                              0xFFE3, 0xFFE5, 0xFFE7, 0xFFE9, 0xFFEB, 0xFFF3};
    int rebuilt = 0;
    for (unsigned slot : slots)
        for (unsigned target : {0xFFF5u, 0xFFFAu, 0xFFFFu}) {
            char raw[160];
            snprintf(raw, sizeof raw,
                     "\n/RAW\n0xFFF5 0x12 0x94 0x56 0xA8 0x9A 0xBC 0xDE 0x13 0x97 0x9B 0xDF\n0x%X 0x%X 0x%X\n", slot,
                     target & 0xFF, target >> 8);
            std::string snapshot = build_snapshot_file(demo + raw, ".sna");
            ASSERT_FALSE(snapshot.empty());
            char what[64];
            snprintf(what, sizeof what, "the word at 0x%X pointing at 0x%X", slot, target);
            run_result listed = list_with_korvel(snapshot);
            ASSERT_EQ(listed.status, 0) << what << ": " << listed.err;
            std::string error = builder_error(listed.out);
            if (error.find("does not fit in memory") != std::string::npos && error.find('\n') == std::string::npos)
                continue;
            EXPECT_EQ(error, "") << what;
            check_round_trip(snapshot, what);
            rebuilt++;
        }
    EXPECT_GT(rebuilt, 39 / 2) << "most damaged pointers lead to what the builder can hold";
}

// Every picture command, one per line, and bytes that no readable command
// gives back (TEXT's unused bits, a command cut short by the next picture,
// an unknown byte) as BYTES: the round trip keeps them all.
TEST(Lister, PicturesListAsOneCommandALineAndComeBackTheSame) {
    std::string snapshot = build_snapshot_file(R"(
/LTX
0 "Casa."
1 "Mar."
2 "Sol."
/PAT
3 1 2 3 4 5 6 7 8
/PIC 0 drawn ink 1 paper 6
PLOT 1 2
PLOT 3 4 OVER INVERSE
LINE -0 5 OVER
RMOVE 7 -8
FILL -1 1
SHADE 2 -3 4 5 INVERSE
BLOCK 256 1 2 3
GOSUB 2 SCALE 7
TEXT 65 4 5 SET 2
INK 8
PAPER 9
BRIGHT 1
FLASH 8
END
BYTES 1
/PIC 1 attribute 0xC3
BYTES 0x0C 65 3 4 0xFF 0x17
BYTES 4 65 3
/PIC 2 ink 7 paper 0
END
)",
                                               ".sna");
    ASSERT_FALSE(snapshot.empty());
    std::string listing = check_round_trip(snapshot, "pictures");
    for (const char *line : {"\n/PIC 0 drawn ink 1 paper 6\nPLOT 1 2\nMOVE 3 4\nLINE -0 5 OVER\nRMOVE 7 -8\n",
                             "\nFILL -1 1\nSHADE 2 -3 4 5 INVERSE\nBLOCK 256 1 2 3\nGOSUB 2 SCALE 7\n",
                             "\nTEXT 65 4 5 SET 2\nINK 8\nPAPER 9\nBRIGHT 1\nFLASH 8\nEND\nBYTES 1\n",
                             "\n/PIC 1 attribute 195\nBYTES 12 65 3 4\nBYTES 255\nBYTES 23\nBYTES 4\nBYTES 65\nBYTES 3\n",
                             "\n/PAT\n3 1 2 3 4 5 6 7 8\n", "\n/PIC 2 ink 7 paper 0\nEND\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\nin\n" << listing;
}
