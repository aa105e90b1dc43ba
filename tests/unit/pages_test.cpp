// pages_test - 128K games: texts in the Spectrum 128's memory pages, loaded from
// each form, refused when a page is missing, listed per page and built back.

#include "builder.h"
#include "fixture.h"
#include "korvel.h"
#include "lookup/pages.h"
#include "run_binary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds one small game whose texts lie in pages 0, 1, 3 and 6, and checks that it survives every
// way of storing it. The tests of file forms turn the source into a file with build_with, run the
// korvel binary on it and compare the output with a fixed transcript; two of them rearrange the
// file's bytes in between, to get other layouts of the same format. The first two tests load the
// game in this process and look at the loader's tables, and the last two only ask the builder for
// its error message.
typedef std::vector<uint8_t> bytes;

// Locations 0 and 1 in page 0, 2 and 3 in page 1, 4 in page 3; messages 0 in
// page 0, 1 in page 3 and 2 and 3 in page 6, which holds no location.
const std::string paged_game = R"(
/VOC
N 2 verb
S 3 verb
LEE 20 verb
/STX
2 "" 3 "" 4 "" 5 "" 6 "?\n" 7 "No.\n" 8 "No.\n" 33 ">"
/LTX
0 "L0 p0.\n"
1 "L1 p0.\n"
/LTX 1
2 "L2 p1.\n"
3 "L3 p1.\n"
/LTX 3
4 "L4 p3.\n"
/MTX
0 "M0 p0.\n"
/MTX 3
1 "M1 p3.\n"
/MTX 6
2 "M2 p6.\n"
3 "M3 p6.\n"
/CON
0 N 1
1 N 2 S 0
2 N 3 S 1
3 N 4 S 2
4 S 3
/PRO 0
> LEE _  MES 0  MES 1  MES 2  MES 3  DONE
)";

// Goes from location 0 to location 4 and back, so it crosses between pages 0, 1 and 3 in both
// directions. LEE is typed at the far end: its messages come from pages 0, 3 and 6 while the
// player stands in page 3.
const std::string walk = "n\nn\nn\nn\nlee\ns\ns\ns\ns\n";
// The nine commands of the walk come back in capitals after their prompts. The bare ">" at the end
// is the prompt at which the input runs out, so a change to the walk or to a text of the game has
// to be made here as well.
const std::string walked =
    "L0 p0.\n>N\nL1 p0.\n>N\nL2 p1.\n>N\nL3 p1.\n>N\nL4 p3.\n>LEE\nM0 p0.\nM1 p3.\nM2 p6.\nM3 p6.\n"
    ">S\nL3 p1.\n>S\nL2 p1.\n>S\nL1 p0.\n>S\nL0 p0.\n>\n";

std::string write_source(const std::string &source) {
    std::string path = fixture_path("game.adv");
    write_file_bytes(path, bytes(source.begin(), source.end()));
    return path;
}

// korvel-build SOURCE -o NAME OPTIONS; the output's path.
std::string build_with(const std::string &source, const std::string &name, const std::string &options = "") {
    std::string out = fixture_path(name);
    std::string command = std::string(KORVEL_BUILD_BINARY) + " " + write_source(source) + " -o " + out + " " + options +
                          " 2>/dev/null";
    // EXPECT and not ASSERT, since a function that returns a value can't use gtest's fatal checks:
    // after a failed build the path is still returned. The builder's stderr is thrown away, so the
    // command shown here is what to run by hand to see its message.
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return out;
}

// The typed text goes in as the binary's whole input; the game ends when it runs out, with no
// command to quit.
run_result play(const std::string &file, const std::string &typed = walk) {
    bytes input(typed.begin(), typed.end());
    return run_korvel_binary({"--plain", file}, &input);
}

// The 128K SNA of a game rewritten as a machine with RAM page `paged_in` at
// 0xC000: the page's bytes move into the 48K part, page 0 among the others,
// and a page 2 or 5 there is stored twice.
bytes sna_with_page_in(const bytes &sna, int paged_in) {
    // A 128K SNA is a 27-byte header, pages 5, 2 and the one at 0xC000, four more bytes, and then
    // the remaining pages in rising order. The remaining pages therefore start at 27 + 49152 + 4 =
    // 49183.
    const size_t page = 16384, ram = 27, others = 27 + 3 * page + 4;
    // Indexed by RAM page number. The input must have page 0 at 0xC000, as the fixed order of the
    // reads below takes for granted.
    std::vector<bytes> pages(8, bytes(page, 0));
    pages[5].assign(sna.begin() + ram, sna.begin() + ram + page);
    pages[2].assign(sna.begin() + ram + page, sna.begin() + ram + 2 * page);
    pages[0].assign(sna.begin() + ram + 2 * page, sna.begin() + ram + 3 * page);
    size_t at = others;
    for (int p : {1, 3, 4, 6, 7}) {
        pages[p].assign(sna.begin() + at, sna.begin() + at + page);
        at += page;
    }
    // The header and pages 5 and 2 stay where they are; only the third 16K and what follows the
    // 48K part depend on the page chosen.
    bytes out(sna.begin(), sna.begin() + ram + 2 * page);
    out.insert(out.end(), pages[paged_in].begin(), pages[paged_in].end());
    out.insert(out.end(), sna.begin() + ram + 3 * page, sna.begin() + others);
    // The third of the four bytes after the 48K part is the last value sent to port 0x7FFD, whose
    // low three bits say which page is at 0xC000. It must agree with the page just stored there,
    // or a loader would give the pages the wrong numbers.
    out[ram + 3 * page + 2] = (uint8_t)(0x10 | paged_in);
    for (int p : {0, 1, 2, 3, 4, 5, 6, 7}) {
        // With page 1 in, pages 0, 3, 4, 6 and 7 follow, five in all. With page 2 or 5 in, the 48K
        // part holds only two different pages, so six follow and the file grows by 16384 bytes.
        bool in_48k = p == 5 || p == 2 || (p == paged_in && paged_in != 2 && paged_in != 5);
        if (!in_48k) out.insert(out.end(), pages[p].begin(), pages[p].end());
    }
    return out;
}

}  // namespace

TEST(Pages, ThePagesHoldTheirTextsAndConnectionsLeadFromPageToPage) {
    load_adventure(paged_game);
    // A fatal failure inside load_adventure only leaves that function, so it has to be asked for
    // here before the tables are read.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(is_128k_database());
    EXPECT_EQ(n_loc, 5);
    EXPECT_EQ(n_mess, 4);
    const int location_pages[] = {0, 0, 1, 1, 3};
    for (int n = 0; n < 5; n++) EXPECT_EQ(location_page(n), location_pages[n]) << "location " << n;
    const int message_pages[] = {0, 3, 6, 6};
    for (int n = 0; n < 4; n++) EXPECT_EQ(message_page(n), message_pages[n]) << "message " << n;
    // Location 3 is the second one in page 1, which starts at location 2, so its number inside the
    // page is 3 - 2 = 1. Message 3 gets 1 in page 6 the same way.
    EXPECT_EQ(local_number(PAGED_LOCATIONS, 3), 1);
    EXPECT_EQ(local_number(PAGED_MESSAGES, 3), 1);
    // Each page carries its own number and counts; the texts point into its view.
    for (int page : {1, 3, 6}) {
        EXPECT_EQ(page_byte(page, 0xFFFF), page);
        EXPECT_EQ(page_word(page, 0xFFFD), 0xC000u);
    }
    EXPECT_EQ(page_byte(1, 0xFFFB), 2);  // locations 2 and 3
    EXPECT_EQ(page_byte(6, 0xFFF8), 2);  // messages 2 and 3
    EXPECT_EQ(page_byte(6, 0xFFFB), 0);
    // The SNA carries page 4 too, but as no page of this game: it has no number.
    EXPECT_FALSE(pages_present() & (1u << 4));
    // Follows the page's own pointers by hand: the word at 0xFFDD gives the location table, and
    // the table's first word gives the text of location 2, the first in page 1.
    EXPECT_EQ(locdesc[2], page_ptr(1, page_word(1, page_word(1, 0xFFDD))));
    // The connection of location 3 (page 1) leads to location 4, in page 3.
    EXPECT_EQ(run_byte(locexits[3], 0, -1), 2);
    EXPECT_EQ(run_byte(locexits[3], 1, -1), 4);
    EXPECT_EQ(pages_used(), (1u << 0) | (1u << 1) | (1u << 3) | (1u << 6));
    // The game can be played only if each page its maps use is there; pages beyond those don't
    // matter.
    EXPECT_EQ(pages_present() & pages_used(), pages_used());
}

TEST(Pages, AnAdventureWithoutPagesStaysA48KOne) {
    load_adventure("/LTX\n0 \"Sala.\"\n/MTX\n0 \"Hola.\"\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(is_128k_database());
    EXPECT_EQ(pages_used(), 1u);
    // The header carries the maps of a 48K game.
    const uint8_t map[] = {0x00, 0x00, 0xFF, 0x01, 0xFF, 0x03, 0xFF, 0x04, 0xFF, 0x06, 0xFF, 0x07, 0xFF, 0xFF};
    for (unsigned i = 0; i < sizeof map; i++) {
        EXPECT_EQ(zxmem[0x941A + i], map[i]) << i;
        EXPECT_EQ(zxmem[0x9428 + i], map[i]) << i;
    }
}

TEST(Pages, EveryFormThatHoldsPagesPlaysTheGame) {
    // On tape, --pages-at-8000 changes how the pages are cut into files, so both tape forms are
    // tried each way.
    const struct {
        const char *name, *options;
    } forms[] = {{"game.sna", ""},        {"game.z80", ""}, {"game.tap", ""},
                 {"game.tzx", ""},        {"game.tap", "--pages-at-8000"}, {"game.tzx", "--pages-at-8000"}};
    for (const auto &f : forms) {
        SCOPED_TRACE(std::string(f.name) + " " + f.options);
        run_result r = play(build_with(paged_game, f.name, f.options));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, walked);
    }
}

TEST(Pages, A128KSnaWithAnyPageInAt0xC000Plays) {
    bytes sna = read_file_bytes(build_with(paged_game, "game.sna"));
    ASSERT_EQ(sna.size(), 131103u);
    // Pages 1, 3 and 6 move texts of the game into the 48K part and page 0 out of it; 2 and 5 give
    // the longer file with a page stored twice. Page 0 rebuilds the layout the builder wrote.
    for (int paged_in : {0, 1, 3, 6, 2, 5}) {
        SCOPED_TRACE(paged_in);
        bytes moved = sna_with_page_in(sna, paged_in);
        EXPECT_EQ(moved.size(), paged_in == 2 || paged_in == 5 ? 147487u : 131103u);
        std::string path = fixture_path("moved.sna");
        write_file_bytes(path, moved);
        run_result r = play(path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, walked);
    }
}

// The builder's 128K Z80 (version 3, hardware 4) rewritten with another
// version's header and hardware byte: every 128K machine plays it.
TEST(Pages, AZ80OfEvery128KMachinePlays) {
    bytes v3 = read_file_bytes(build_with(paged_game, "game.z80"));
    ASSERT_GE(v3.size(), 86u);
    // The rewriting below relies on this layout: the word at 30 is the length of the extra header,
    // which starts at 32, so the memory blocks start at 32 + 54 = 86.
    ASSERT_EQ(v3[30] | v3[31] << 8, 54);
    ASSERT_EQ(v3[34], 4);
    const struct {
        int extra, hardware;
    } machines[] = {{23, 3}, {23, 4}, {54, 4}, {54, 5}, {54, 6}, {54, 7}, {54, 12}, {54, 13}, {55, 4}};
    for (auto m : machines) {
        SCOPED_TRACE("header " + std::to_string(m.extra) + ", hardware " + std::to_string(m.hardware));
        bytes z80(v3.begin(), v3.begin() + 32);
        z80[30] = (uint8_t)m.extra;
        bytes extra(v3.begin() + 32, v3.begin() + 32 + 54);
        // Cuts the extra header to 23 bytes for version 2, or pads it with a zero to 55. The
        // length at offset 30 must match, since it tells the loader where the memory blocks start.
        extra.resize(m.extra, 0);
        // Byte 2 of the extra header is byte 34 of the file, the hardware byte checked above.
        extra[2] = (uint8_t)m.hardware;
        z80.insert(z80.end(), extra.begin(), extra.end());
        z80.insert(z80.end(), v3.begin() + 32 + 54, v3.end());
        std::string path = fixture_path("machine.z80");
        write_file_bytes(path, z80);
        run_result r = play(path);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, walked);
    }
    // Named a 48K machine, its RAM pages are no pages of one.
    bytes as_48k = v3;
    as_48k[34] = 0;
    std::string path = fixture_path("48k.z80");
    write_file_bytes(path, as_48k);
    run_result r = play(path);
    EXPECT_EQ(r.status, 1);
    // The message uses the Z80 format's own page numbers, in which 3 is RAM page 0 of a 128K
    // machine.
    EXPECT_NE(r.err.find("Z80 page 3 is not a page of a 48K Spectrum"), std::string::npos) << r.err;
}

TEST(Pages, AMissingPageIsRefusedNamingIt) {
    // A page that lies about its number (0xFFFF) is no page; nor is one whose
    // number no database uses.
    const std::string lying = paged_game + "/RAW 3\n0xFFFF 4\n";
    const std::string not_a_page = paged_game + "/RAW 1\n0xFFFF 5\n";
    const std::string page_3 = "Falta la página 3 de esta aventura de 128K.\n";
    // Only pages that the maps use are named, in rising order whatever the order of the options.
    // The .sp form and --z80-145 leave the game with page 0 alone, so the other three are
    // reported.
    const struct {
        std::string source, name, options, message;
    } cases[] = {
        {paged_game, "game.tap", "--leave-out-page 3", page_3},
        {paged_game, "game.tzx", "--pages-at-8000 --leave-out-page 3", page_3},
        {paged_game, "game.sna", "--leave-out-page 3", page_3},
        {paged_game, "game.z80", "--leave-out-page 6 --leave-out-page 1",
         "Faltan las páginas 1 y 6 de esta aventura de 128K.\n"},
        {paged_game, "game.sp", "", "Faltan las páginas 1, 3 y 6 de esta aventura de 128K.\n"},
        {paged_game, "game.z80", "--z80-145", "Faltan las páginas 1, 3 y 6 de esta aventura de 128K.\n"},
        {lying, "game.tap", "", page_3},
        {lying, "game.sna", "", page_3},
        {lying, "game.z80", "", page_3},
        {not_a_page, "game.tap", "--pages-at-8000", "Falta la página 1 de esta aventura de 128K.\n"},
        {not_a_page, "game.sna", "", "Falta la página 1 de esta aventura de 128K.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name + " " + c.options + (c.source == lying ? " (lying)" : c.source == not_a_page ? " (not a page)" : ""));
        run_result r = play(build_with(c.source, c.name, c.options));
        EXPECT_EQ(r.status, 1);
        // The player's message goes to stdout and the technical one to stderr. The latter is the
        // same in each case, because the maps are in the 48K part, which is there whichever page
        // is missing.
        EXPECT_EQ(r.out, c.message);
        EXPECT_NE(r.err.find("a 128K database: its maps use pages 0, 1, 3 and 6"), std::string::npos) << r.err;
    }
}

TEST(Pages, DatabasesShowsThePagesEachDatabaseHas) {
    run_result r = run_korvel_binary({"--databases", build_with(paged_game, "game.tap")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Pages loaded at 0xC000 take two tape files each, "a" and "b"; with --pages-at-8000, as in
    // the next run, each takes one.
    EXPECT_EQ(r.out, "1: \"gameRUN\", \"gameDB1\", \"gameDB2\", \"gameP1a\", \"gameP1b\", \"gameP3a\", \"gameP3b\", "
                     "\"gameP6a\", \"gameP6b\" (5 localidades, 0 objetos, 4 mensajes; páginas 0, 1, 3 y 6) [por defecto]\n");
    r = run_korvel_binary({"--databases", build_with(paged_game, "game.tap", "--pages-at-8000 --leave-out-page 1")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1: \"gameRUN\", \"gameDB1\", \"gameDB2\", \"gameP3\", \"gameP6\" (5 localidades, 0 objetos, 4 "
                     "mensajes; páginas 0, 3 y 6; falta 1) [por defecto]\n");
    std::string sp = build_with(paged_game, "game.sp");
    r = run_korvel_binary({"--databases", sp});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1: \"" + sp + "\" (5 localidades, 0 objetos, 4 mensajes; página 0; faltan 1, 3 y 6) [por defecto]\n");
}

TEST(Pages, ATapeWithTwoGamesKeepsEachOnesPages) {
    // A 48K game after the 128K one: the pages belong to the first, and the
    // second plays without them.
    built_game game;
    std::string error;
    ASSERT_TRUE(build_game_from_source(paged_game, "paged.adv", {}, game, error)) << error;
    std::vector<tape_file> files = game_tape_files(game.image, "uno");
    // The pages go right after their own database and before the next one, the order in which the
    // listing below counts them to the first game.
    std::vector<tape_file> pages = page_tape_files(game.pages, "uno", PAGES_AT_C000);
    files.insert(files.end(), pages.begin(), pages.end());
    std::vector<tape_file> second = database_tape_files(build_image("/LTX\n0 \"Otra sala.\\n\"\n/STX\n33 \">\"\n"), "dos");
    files.insert(files.end(), second.begin(), second.end());
    bytes tape;
    ASSERT_TRUE(tape_bytes(files, false, tape, error)) << error;
    std::string path = fixture_path("two.tap");
    write_file_bytes(path, tape);
    run_result r = run_korvel_binary({"--databases", path});
    EXPECT_EQ(r.out, "1: \"unoRUN\", \"unoDB1\", \"unoDB2\", \"unoP1a\", \"unoP1b\", \"unoP3a\", \"unoP3b\", \"unoP6a\", "
                     "\"unoP6b\" (5 localidades, 0 objetos, 4 mensajes; páginas 0, 1, 3 y 6) [por defecto]\n"
                     "2: \"dosDB1\", \"dosDB2\" (1 localidades, 0 objetos, 0 mensajes)\n");
    EXPECT_EQ(play(path).out, walked);
    // Empty input: the game shows its location and one prompt, and ends there.
    bytes none;
    r = run_korvel_binary({"--database", "2", "--plain", path}, &none);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Otra sala.\n>\n");
}

TEST(Pages, TheListingNamesEachPageAndBuildsTheSameGameBack) {
    std::string sna = build_with(paged_game, "game.sna");
    run_result listed = run_korvel_binary({"--list", sna});
    // The numbers run on through the whole game instead of starting again in each page, and page 0
    // is listed without a number.
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const char *section : {"\n/LTX\n0 \"L0 p0.\\n\"\n1 \"L1 p0.\\n\"\n", "\n/LTX 1\n2 \"L2 p1.\\n\"\n3 \"L3 p1.\\n\"\n",
                                "\n/LTX 3\n4 \"L4 p3.\\n\"\n", "\n/MTX\n0 \"M0 p0.\\n\"\n", "\n/MTX 3\n1 \"M1 p3.\\n\"\n",
                                "\n/MTX 6\n2 \"M2 p6.\\n\"\n3 \"M3 p6.\\n\"\n"})
        EXPECT_NE(listed.out.find(section), std::string::npos) << section << "\nin\n" << listed.out;
    // Built back, it is the same file, byte for byte.
    EXPECT_EQ(read_file_bytes(build_with(listed.out, "again.sna")), read_file_bytes(sna));
}

TEST(Pages, TheBuilderRefusesPagesOutOfOrder) {
    // The line is that of the entry at fault and not always of its section: an entry that breaks
    // the order is reported itself, while a bad page number is reported at the heading. A heading
    // without a number means page 0, so the third /MTX of the second case goes back to it.
    const struct {
        std::string source;
        int line;
        const char *words;
    } cases[] = {
        {"/LTX 3\n0 \"a\"\n/LTX 1\n1 \"b\"\n", 4, "location 1 is in page 1, whose numbers end before it"},
        {"/MTX\n0 \"a\"\n/MTX 4\n1 \"b\"\n/MTX\n2 \"c\"\n", 6, "message 2 is in page 0"},
        {"/LTX 2\n0 \"a\"\n", 1, "page 2 holds the runtime or the screen"},
        {"/MTX 5\n0 \"a\"\n", 1, "page 5 holds"},
        {"/MTX 8\n0 \"a\"\n", 1, "out of range"},
        {"/LTX 1 2\n0 \"a\"\n", 1, "unexpected '2' after the page"},
        {"/LTX 1\n0 \"a\"\n/RAW 3\n0xFFFF 3\n", 4, "no location or message is in page 3"},
        {"/LTX 1\n0 \"a\"\n/RAW 1\n0x8000 3\n", 4, "out of range"},
    };
    for (const auto &c : cases) {
        std::string error = builder_error(c.source);
        std::string where = "fixture.adv:" + std::to_string(c.line) + ": ";
        // The place must match exactly from the start of the error, but the words may stand
        // anywhere in it. An empty error, from a source that builds, fails here too.
        EXPECT_EQ(error.substr(0, where.size()), where) << c.source << "\n-> " << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << c.source << "\n-> " << error;
    }
}

TEST(Pages, APageTooFullForItsMemoryIsRefused) {
    std::string source = "/LTX 1\n";
    // Three texts of 6000 characters are 18000 bytes, more than the 16384 of a page, though any
    // two of them would fit.
    for (int n = 0; n < 3; n++) source += std::to_string(n) + " \"" + std::string(6000, char('a' + n)) + "\"\n";
    std::string error = builder_error(source);
    EXPECT_NE(error.find("page 1 does not fit in memory"), std::string::npos) << error;
}
