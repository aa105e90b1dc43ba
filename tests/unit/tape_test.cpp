// tape_test - games on tape images: found, chosen, listed and refused, and played as their snapshots play.

#include "builder.h"
#include "fixture.h"
#include "run_binary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> bytes;

// Version `n` of a small game: its texts and its number of messages tell the versions apart.
std::string game_version(int n) {
    std::string source = "/VOC\nMIRA 20 verb\nN 1 verb\nS 2 verb\n/STX\n33 \">\"\n/MTX\n";
    for (int m = 0; m <= n; m++) source += std::to_string(m) + " \"Mensaje " + std::to_string(m) + ".\\n\"\n";
    source += "/LTX\n0 \"Version " + std::to_string(n) + ", sala cero.\\n\"\n1 \"Sala uno.\\n\"\n";
    source += "/CON\n0 N 1\n1 S 0\n/PRO 0\n> MIRA _  MES " + std::to_string(n) + "  DONE\n";
    return source;
}

const std::string typed = "mira\nn\nmira\ns\n";

std::string play(const std::vector<std::string> &args) {
    bytes input(typed.begin(), typed.end());
    run_result r = run_korvel_binary(args, &input);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

// What the snapshot of version `n` shows for the typed lines.
std::string played_as_snapshot(int n) { return play({"--plain", build_snapshot_file(game_version(n), ".sna")}); }

std::string write_tape(const std::vector<tape_file> &files, bool tzx, const char *name = nullptr) {
    bytes tape;
    std::string error;
    EXPECT_TRUE(tape_bytes(files, tzx, tape, error)) << error;
    std::string path = fixture_path(name ? name : tzx ? "game.tzx" : "game.tap");
    write_file_bytes(path, tape);
    return path;
}

std::vector<tape_file> game_files(int n) { return game_tape_files(build_image(game_version(n)), "v" + std::to_string(n)); }

std::vector<tape_file> database_files(int n) {
    return database_tape_files(build_image(game_version(n)), "ed" + std::to_string(n));
}

void append(std::vector<tape_file> &to, const std::vector<tape_file> &files) { to.insert(to.end(), files.begin(), files.end()); }

// A real tape's shape: an editor save of version 1, the game (version 2) with
// its loader, then three later versions saved after it.
std::vector<tape_file> full_tape() {
    std::vector<tape_file> files = database_files(1);
    append(files, game_files(2));
    for (int n = 3; n <= 5; n++) append(files, database_files(n));
    return files;
}

const std::string format_message =
    "Formato de fichero no reconocido.\nDebe ser un fichero Z80 (v1.45 o v2.0+), SNA, SP o RAW\n";

}  // namespace

TEST(Tape, TheBuildersTapePlaysAsItsSnapshot) {
    std::string expected = played_as_snapshot(2);
    ASSERT_NE(expected.find("Version 2, sala cero."), std::string::npos) << expected;
    std::string source = fixture_path("game.adv");
    std::string text = game_version(2);
    write_file_bytes(source, bytes(text.begin(), text.end()));
    for (const char *name : {"game.tap", "game.tzx", "GAME.TAP"}) {
        SCOPED_TRACE(name);
        std::string tape = fixture_path(name);
        std::string command = std::string(KORVEL_BUILD_BINARY) + " " + source + " -o " + tape;
        ASSERT_EQ(system(command.c_str()), 0) << command;
        EXPECT_EQ(play({"--plain", tape}), expected);
    }
}

// The loader as a Spectrum lists it: a wrong token or number form shows here.
TEST(Tape, TheBuildersLoaderLoadsEveryCodeFileAndStartsTheRuntime) {
    const char *lister = "/usr/bin/listbasic";
    if (access(lister, X_OK) != 0) GTEST_SKIP() << "listbasic (fuse-emulator-utils) is not installed";
    std::vector<tape_file> files = game_files(2);
    ASSERT_EQ(files.size(), 4u);  // the loader, the runtime and the database in two
    for (bool tzx : {false, true}) {
        run_result listed = run_binary(lister, {write_tape(files, tzx)});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, "   10 CLEAR 28671: LOAD \"\"CODE : LOAD \"\"CODE : LOAD \"\"CODE : RANDOMIZE USR 28672\n");
    }
}

TEST(Tape, TheGameAfterTheLoaderPlaysByDefaultAndEachVersionByItsNumber) {
    for (bool tzx : {false, true}) {
        SCOPED_TRACE(tzx ? "TZX" : "TAP");
        std::string tape = write_tape(full_tape(), tzx);
        EXPECT_EQ(play({"--plain", tape}), played_as_snapshot(2));
        for (int n = 1; n <= 5; n++) {
            SCOPED_TRACE(n);
            EXPECT_EQ(play({"--database", std::to_string(n), "--plain", tape}), played_as_snapshot(n));
        }
        EXPECT_EQ(play({"--database=4", "--plain", tape}), played_as_snapshot(4));
    }
}

TEST(Tape, WithoutALoaderTheFirstDatabasePlays) {
    std::vector<tape_file> files = database_files(3);
    append(files, database_files(4));
    EXPECT_EQ(play({"--plain", write_tape(files, false)}), played_as_snapshot(3));
    // A loader with no database after it: still the first one.
    files = database_files(4);
    append(files, {game_files(2).front()});
    EXPECT_EQ(play({"--plain", write_tape(files, true)}), played_as_snapshot(4));
}

TEST(Tape, DatabasesListsEveryDatabaseWithItsBlocksAndCounts) {
    run_result r = run_korvel_binary({"--databases", write_tape(full_tape(), false)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    // Version n has n + 1 messages and two locations; the builder splits each database in two blocks.
    EXPECT_EQ(lines[0], "1: \"ed1DB1\", \"ed1DB2\" (2 localidades, 0 objetos, 2 mensajes)");
    EXPECT_EQ(lines[1], "2: \"v2RUN\", \"v2DB1\", \"v2DB2\" (2 localidades, 0 objetos, 3 mensajes) [por defecto]");
    EXPECT_EQ(lines[4], "5: \"ed5DB1\", \"ed5DB2\" (2 localidades, 0 objetos, 6 mensajes)");

    // A snapshot holds one database, listed under the file's name.
    std::string snapshot = build_snapshot_file(game_version(3), ".sna");
    r = run_korvel_binary({"--databases", snapshot});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1: \"" + snapshot + "\" (2 localidades, 0 objetos, 4 mensajes) [por defecto]\n");
}

TEST(Tape, ABadChecksumSkipsOnlyThatBlock) {
    // The high block of the game is spoilt, and saved again right after.
    std::vector<tape_file> files = game_files(2);
    tape_file spoilt = files.back();
    spoilt.bad_checksum = true;
    files.insert(files.end() - 1, spoilt);
    EXPECT_EQ(play({"--plain", write_tape(files, false)}), played_as_snapshot(2));

    // Spoilt with no good copy: version 3 after it is the first database after the loader.
    files = game_files(2);
    files.back().bad_checksum = true;
    append(files, database_files(3));
    EXPECT_EQ(play({"--plain", write_tape(files, true)}), played_as_snapshot(3));

    // After a header only a data block (flag 255) loads; one with another flag is passed over too.
    files = game_files(2);
    files.back().data_flag = 0x80;
    append(files, database_files(3));
    EXPECT_EQ(play({"--plain", write_tape(files, false)}), played_as_snapshot(3));
}

TEST(Tape, RefusedTapesSayWhy) {
    bytes whole;
    std::string error;
    ASSERT_TRUE(tape_bytes(game_files(2), false, whole, error)) << error;
    bytes cut(whole.begin(), whole.end() - 100);
    std::string cut_tap = fixture_path("cut.tap");
    write_file_bytes(cut_tap, cut);

    ASSERT_TRUE(tape_bytes(game_files(2), true, whole, error)) << error;
    std::string cut_tzx = fixture_path("cut.tzx");
    write_file_bytes(cut_tzx, bytes(whole.begin(), whole.end() - 100));

    std::vector<tape_file> no_database = {game_files(2)[0], game_files(2)[1]};
    std::vector<tape_file> spoilt = game_files(2);
    spoilt.back().bad_checksum = true;
    // The last data block holds fewer bytes than its header says: block 8 of the tape.
    std::vector<tape_file> short_block = game_files(2);
    short_block.back().stated_length = (unsigned)short_block.back().data.size() + 1;
    ASSERT_EQ(short_block.size(), 4u);
    // Cut short and so without its checksum at the end: damage, not a block to skip.
    std::vector<tape_file> cut_block = short_block;
    cut_block.back().bad_checksum = true;
    // A CODE file whose end would lie past the top of memory.
    std::vector<tape_file> past_the_top = game_files(2);
    past_the_top.push_back({3, "top", 0xFF00, bytes(0x101, 1)});

    struct row {
        const char *what;
        std::vector<std::string> args;
        std::string out;
        std::string err;  // how standard error's line ends
    };
    const row rows[] = {
        {"a TAP cut short", {cut_tap}, "Cinta dañada: no es una cinta TAP hasta su último byte.\n",
         "not a TAP to its last byte"},
        {"a TZX cut short", {cut_tzx}, "Cinta dañada: sus bloques no se pueden leer.\n", "not enough data"},
        {"a data block shorter than its header", {write_tape(short_block, false)},
         "Cinta dañada: el bloque 8 termina antes de tiempo: 39 bytes de 40.\n", "tape block 8 cut short"},
        {"a data block cut short before its checksum", {write_tape(cut_block, true)},
         "Cinta dañada: el bloque 8 termina antes de tiempo: 39 bytes de 40.\n", "tape block 8 cut short"},
        {"a CODE block past the top of memory", {write_tape(past_the_top, false)},
         "Cinta dañada: el bloque 10, de 257 bytes desde 65280, pasa de 65535.\n",
         "tape block 10 of 257 bytes at 65280 runs past 65535"},
        {"a tape without a database", {write_tape(no_database, false)}, "No parece una aventura tipo PAWS\n",
         "no PAWS database on the tape"},
        {"the only high block spoilt", {write_tape(spoilt, true)}, "No parece una aventura tipo PAWS\n",
         "no PAWS database on the tape"},
        {"a number beyond the tape's", {"--database", "6", write_tape(full_tape(), false)},
         "No parece una aventura tipo PAWS\n", "no database 6 on the tape, which holds 5"},
        {"a number beyond a snapshot's", {"--database", "2", build_snapshot_file(game_version(2), ".sna")},
         "No parece una aventura tipo PAWS\n", "a snapshot holds one database, not 2"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        run_result result = run_korvel_binary(r.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, r.out);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("korvel: " + r.args.back() + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(r.err), std::string::npos) << result.err;
    }
}

TEST(Tape, TheFormComesFromTheBytesAndTheName) {
    std::string expected = played_as_snapshot(2);
    bytes tzx, tap;
    std::string error;
    ASSERT_TRUE(tape_bytes(game_files(2), true, tzx, error)) << error;
    ASSERT_TRUE(tape_bytes(game_files(2), false, tap, error)) << error;
    bytes sna = read_file_bytes(build_snapshot_file(game_version(2), ".sna"));
    struct row {
        const char *name;
        const bytes *file;
        const char *started_with;  // "" for the name itself
    };
    const row rows[] = {
        {"game.sna", &tzx, ""},         // the TZX signature wins over the name
        {"game.tap", &sna, ""},         // not a TAP to its last byte: the snapshot rules
        {"game.Tap", &tap, ""},         // the name's case does not matter
        {"game.TAP", &tap, "game"},     // the fall-back tries .TAP
        {"game.tzx", &tzx, "game"},     // and .tzx
        {"piped", &tzx, "/dev/stdin"},  // a TZX through a pipe
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        std::string path = fixture_path(r.name);
        write_file_bytes(path, *r.file);
        std::string folder = path.substr(0, path.rfind('/') + 1);
        std::string name = *r.started_with == 0 ? path : *r.started_with == '/' ? r.started_with : folder + r.started_with;
        if (std::string(r.name) == "piped") {
            run_result piped = run_korvel_binary({"--plain", name}, r.file);
            EXPECT_EQ(piped.status, 0) << piped.err;
            EXPECT_NE(piped.out.find("Version 2, sala cero."), std::string::npos) << piped.out;
            continue;
        }
        EXPECT_EQ(play({"--plain", name}), expected);
    }
}

// Found by the tape fuzz target: libspectrum decompresses a bzip2 file before
// reading it as a tape, and spun for ever on "BZh" alone. A tape is read as it
// stands; the deadline (timeout) makes a hang fail instead of waiting.
TEST(Tape, ACompressedFileIsNoTapeAndIsRefusedAtOnce) {
    const struct {
        const char *what;
        bytes file;
    } rows[] = {
        {"bzip2, the fuzzer's input", {'B', 'Z', 'h'}},
        {"bzip2", {'B', 'Z', 'h', '9', '1', 'A', 'Y', '&', 'S', 'Y'}},
        {"gzip", {0x1F, 0x8B, 0x08, 0x00}},
        {"zip", {'P', 'K', 0x03, 0x04}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::string path = fixture_path("packed.tap");
        write_file_bytes(path, r.file);
        run_result result = run_binary("/usr/bin/timeout", {"20", KORVEL_BINARY, "--plain", path});
        EXPECT_EQ(result.status, 1) << "124: still reading after 20 s";
        EXPECT_EQ(result.out, "Cinta dañada: es un fichero comprimido (bzip2, gzip o zip).\n");
        EXPECT_NE(result.err.find("not a TAP to its last byte (a compressed file (bzip2, gzip or zip))"),
                  std::string::npos)
            << result.err;
    }
}
