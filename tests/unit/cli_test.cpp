// cli_test - the korvel program from the command line: usage, options, load failures and exit statuses.

#include "fixture.h"
#include "korvel.h"
#include "run_binary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The smallest game the load and word tests need. Finding "Nada." on standard output is their
// proof that the snapshot was loaded and the game started, so the text here and the tests that
// search for it must change together.
const char *const tiny_source = R"(
/VOC
COGER 20 verb
/LTX
0 "Nada."
)";

// Checks the usage printed on standard output: a title line, an empty line and the synopsis. The
// ASSERT on the line count comes first because the later checks index the lines and call back() on
// the text. A failed ASSERT leaves this helper only, so the caller's remaining checks still run.
void expect_usage(const run_result &r) {
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0].rfind("KORVEL - Spectrum PAWS terp", 0), 0u) << lines[0];
    // Only the length is compared, so the wording of the credit can change without touching the
    // test.
    EXPECT_GT(lines[0].size(), strlen("KORVEL - Spectrum PAWS terp")) << "an author credit follows";
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "korvel <spectrum_snapshot.sp>");
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.out.find("\n\n\n"), std::string::npos);
}

}  // namespace

TEST(CliUsage, NoSnapshotNamePrintsTheUsageWithStatus2) {
    // The second case shows that an option does not count as a snapshot name: "--plain" alone gets
    // the same usage and status as an empty command line.
    const std::vector<std::string> cases[] = {{}, {"--plain"}};
    for (const std::vector<std::string> &args : cases) {
        SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
        run_result r = run_korvel_binary(args);
        EXPECT_EQ(r.status, 2);
        expect_usage(r);
        EXPECT_EQ(r.err, "korvel --help shows the options\n");
    }
}

TEST(CliUsage, ShortFormsPrintWhatTheLongOnesPrint) {
    const std::pair<const char *, const char *> forms[] = {{"-h", "--help"}, {"-V", "--version"}};
    for (const auto &[short_form, long_form] : forms) {
        SCOPED_TRACE(short_form);
        run_result by_short = run_korvel_binary({short_form});
        run_result by_long = run_korvel_binary({long_form});
        EXPECT_EQ(by_short.status, 0);
        // Without this check, two forms that both printed nothing would compare equal and pass.
        EXPECT_FALSE(by_short.out.empty());
        EXPECT_EQ(by_short.out, by_long.out);
        EXPECT_EQ(by_short.err, "");
    }
}

TEST(CliUsage, UnknownOptionsEndWithStatus2) {
    // "--plane" is one letter away from a real option, and "-hV" joins two valid short ones:
    // neither near misses nor joined letters are accepted. Status 2, not the 1 of a load failure,
    // shows that the option is refused before the named game matters.
    for (const char *option : {"-x", "--plane", "-hV"}) {
        SCOPED_TRACE(option);
        run_result r = run_korvel_binary({option, "game.sna"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("korvel: opción desconocida: ") + option + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliUsage, HelpHasALinePerOption) {
    run_result r = run_korvel_binary({"--help"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("KORVEL - Spectrum PAWS terp", 0), 0u);
    const char *option, *short_name, *value;
    // option_names fills the three pointers for entry i and returns false past the end of the
    // table, so an option added there is tested here with no further change.
    for (int i = 0; option_names(i, &option, &short_name, &value); i++) {
        int count = 0;
        for (const std::string &line : lines) {
            // The space after the name and the one before it (or the start of the line) keep a
            // longer option that contains this name from being counted. Only the first match in a
            // line is looked at, so count is a number of lines, not of mentions.
            size_t at = line.find(std::string(option) + " ");
            if (at != std::string::npos && (at == 0 || line[at - 1] == ' ')) count++;
        }
        EXPECT_EQ(count, 1) << option << " in\n" << r.out;
    }
}

TEST(CliUsage, VersionEndsWithStatus0) {
    run_result r = run_korvel_binary({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("korvel ", 0), 0u) << r.out;
    EXPECT_EQ(lines_of(r.out).size(), 1u) << r.out;
}

TEST(CliLoad, FailuresPrintTheirMessageOnStandardOutputAndTheReasonOnStandardErrorWithStatus1) {
    std::string sna = build_snapshot_file(tiny_source, ".sna");
    std::vector<uint8_t> bytes = read_file_bytes(sna);
    // An SNA file has a 27-byte header followed by memory from address 0x4000, so address 0x9437
    // is at offset 27 + 0x5437 = 21586. Clearing that byte leaves the size valid, so the file
    // passes as SNA and fails only the later check for a PAWS game.
    bytes[27 + 0x9437 - 0x4000] = 0;  // the signature byte
    std::string not_paws = fixture_path("notpaws.sna");
    write_file_bytes(not_paws, bytes);

    // Truncating leaves just the header and the start of memory. The expected size in the message
    // is 27 + 49152 = 49179 bytes.
    bytes.resize(1000);
    std::string short_sna = fixture_path("short.sna");
    write_file_bytes(short_sna, bytes);

    std::string z80 = build_snapshot_file(tiny_source, ".z80");
    // Each Z80 case starts from a fresh read of the good file, so that it has one fault only and
    // the reason printed can be no other.
    bytes = read_file_bytes(z80);
    bytes[36] = 0xFF;  // Interface 1 paged in
    std::string not_48k = fixture_path("if1.z80");
    write_file_bytes(not_48k, bytes);

    bytes = read_file_bytes(z80);
    // The length is little-endian in bytes 30 and 31. 128 is the first value over the limit of 127
    // that the message gives.
    bytes[30] = 128;  // additional header length
    bytes[31] = 0;
    std::string bad_format = fixture_path("bad.z80");
    write_file_bytes(bad_format, bytes);

    // The first block claims more bytes than the file has.
    bytes = read_file_bytes(z80);
    // The blocks start after the 32 bytes that end with the length field, plus the additional
    // header: a length of 23 would put the first one at 55. The shift binds tighter than the |, so
    // byte 31 is the high half.
    size_t first_block = 32 + (bytes[30] | bytes[31] << 8);
    // A block starts with two bytes of length and one of page number. The page is read from the
    // file because the expected message names it, and the test need not know which page the
    // builder writes first.
    std::string first_page = std::to_string(bytes[first_block + 2]);
    std::string cut_z80 = fixture_path("cut.z80");
    // The file ends 200 bytes into the first block, which leaves its 3-byte header and 197 bytes
    // of data.
    write_file_bytes(cut_z80, std::vector<uint8_t>(bytes.begin(), bytes.begin() + first_block + 200));

    std::string folder = fixture_path("folder");
    mkdir(folder.c_str(), 0700);
    std::string missing = fixture_path("missing");
    std::string huge = fixture_path("huge.z80");
    // One byte over 16 MB, the smallest size that the limit refuses.
    write_file_bytes(huge, std::vector<uint8_t>((16u << 20) + 1, 0));

    // Shared by the rows whose file cannot be read as a snapshot. What tells them apart is the
    // reason on standard error.
    const std::string format_message =
        "Formato de fichero no reconocido.\nDebe ser un fichero Z80 (v1.45 o v2.0+), SNA, SP o RAW\n";
    // err holds the start of the expected line without the "korvel: " that the loop puts before
    // it. out is compared whole.
    struct row {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const row rows[] = {
        {{missing}, "Error al abrir fichero\n", missing + ": No such file or directory"},
        {{"--plain", missing, "DEBUG"}, "Error al abrir fichero\n", missing + ": No such file or directory"},
        {{folder}, "Error al abrir fichero\n", folder + ": Is a directory"},
        {{not_paws}, "No parece una aventura tipo PAWS\n", not_paws + ": byte 0x9437 is 0, not 16"},
        {{short_sna}, format_message, short_sna + ": 49179 bytes expected for SNA, not 1000"},
        {{not_48k}, "Solo se admiten snapshots Z80 de 48K.\n", not_48k + ": byte 36 is 0xFF, not 0"},
        {{bad_format}, format_message, bad_format + ": Z80 additional header of 128 bytes, more than 127"},
        {{cut_z80}, format_message, cut_z80 + ": Z80 block for page " + first_page + " cut short"},
        {{huge}, format_message, huge + ": larger than 16 MB"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.args.back());
        run_result result = run_korvel_binary(r.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, r.out);
        // One line: the program, the file, the reason.
        EXPECT_EQ(result.err.rfind("korvel: " + r.err, 0), 0u) << result.err;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.back(), '\n');
    }
}

TEST(CliLoad, ASnapshotComesThroughAPipe) {
    for (const char *extension : {".z80", ".sna", ".sp"}) {
        SCOPED_TRACE(extension);
        std::string snapshot = build_snapshot_file(tiny_source, extension);
        std::vector<uint8_t> bytes = read_file_bytes(snapshot);
        // The bytes go to the program's standard input. "/dev/stdin" has no extension, so each
        // format has to be recognised without one, and a pipe cannot be rewound or asked for its
        // size.
        run_result through_pipe = run_korvel_binary({"--plain", "/dev/stdin"}, &bytes);
        run_result from_file = run_korvel_binary({"--plain", snapshot});
        EXPECT_EQ(through_pipe.status, 0) << through_pipe.err;
        EXPECT_NE(through_pipe.out.find("Nada."), std::string::npos) << through_pipe.out;
        EXPECT_EQ(through_pipe.out, from_file.out);
    }
}

// The game read from standard input leaves nothing there to type: the rest
// of a redirected file is not taken for typed lines. (With no terminal to
// read, input is at its end.)
TEST(CliLoad, AGameReadFromStandardInputIsNotTypedInputToo) {
    std::string snapshot = build_snapshot_file(tiny_source, ".z80");
    run_result from_file = run_korvel_binary({"--plain", snapshot});
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    // exec replaces the shell with the program, so the status that comes back is the program's
    // own. The quotes keep paths with spaces in one piece.
    std::string command = "exec '" + std::string(KORVEL_BINARY) + "' --plain /dev/stdin < '" + snapshot + "'";
    run_result redirected = run_binary("/bin/sh", {"-c", command});
    EXPECT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(redirected.out, from_file.out);
    EXPECT_EQ(redirected.err, "");
}

TEST(CliLoad, AValidSnapshotPlaysUntilInputEndsWithStatus0) {
    // The name fall-back works from the command line too: "game" finds game.SP.
    std::string sp = fixture_path("game.SP");
    write_file_bytes(sp, read_file_bytes(build_snapshot_file(tiny_source, ".sp")));
    // Dropping the three characters of ".SP" leaves a name for which this test writes no file, so
    // the game can start only through the fall-back, and with the extension in capitals.
    std::string name = sp.substr(0, sp.size() - 3);
    run_result r = run_korvel_binary({"--plain", name});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Nada."), std::string::npos) << r.out;
}

TEST(CliWords, WordsAfterTheNameAreReportedAndTheGameStillStarts) {
    std::string sna = build_snapshot_file(tiny_source, ".sna");
    // These are std::string so that the rows can join them to literals with +, which two plain
    // literals would not allow.
    const std::string options_first = " no se tiene en cuenta: las opciones van antes del nombre del snapshot\n";
    const std::string only_debug = " no se tiene en cuenta: tras el nombre del snapshot solo cabe debug o DEBUG\n";
    struct row {
        std::vector<std::string> words;
        std::string err;
    };
    // Each refused word gets its own line, in the order given. Case matters, as "Debug" is
    // refused. Position matters too: "debug" is accepted right after the snapshot name but
    // reported when "juego" comes before it.
    const row rows[] = {
        {{"--plain"}, "korvel: --plain" + options_first},
        {{"Debug"}, "korvel: Debug" + only_debug},
        {{"debug", "--plain", "x"}, "korvel: --plain" + options_first + "korvel: x" + only_debug},
        {{"juego", "debug"}, "korvel: juego" + only_debug + "korvel: debug" + only_debug},
    };
    for (const row &r : rows) {
        std::vector<std::string> args = {sna};
        args.insert(args.end(), r.words.begin(), r.words.end());
        SCOPED_TRACE(r.words[0]);
        run_result result = run_korvel_binary(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, r.err);
        EXPECT_NE(result.out.find("Nada."), std::string::npos) << result.out;
    }
}

TEST(CliWords, DebugRightAfterTheNameIsNotReported) {
    std::string sna = build_snapshot_file(tiny_source, ".sna");
    for (const char *word : {"debug", "DEBUG"}) {
        run_result r = run_korvel_binary({sna, word});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "") << word;
    }
}

TEST(BuilderCli, HelpAndVersionGoToStandardOutputWithStatus0) {
    run_result help = run_binary(KORVEL_BUILD_BINARY, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: korvel-build SOURCE -o OUT", 0), 0u) << help.out;
    run_result version = run_binary(KORVEL_BUILD_BINARY, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out.rfind("korvel-build ", 0), 0u) << version.out;
    EXPECT_EQ(lines_of(version.out).size(), 1u) << version.out;
    // A mistake still gets the usage on standard error.
    run_result wrong = run_binary(KORVEL_BUILD_BINARY, {"--wrong"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, help.out);
}

// ---------------------------------------------------------------------------
// Transcripts
// ---------------------------------------------------------------------------

namespace {

// The bytes are copied as they are, with no change of line ends, so a comparison with a program's
// output is exact.
std::string file_text(const std::string &path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

const char *const talking_source = R"(
/VOC
HOLA 20 verb
/STX
6 "No entiendo."
/MTX
0 "Hola a ti."
/LTX
0 "Una sala."
/PRO 0
> HOLA _  MES 0  DONE
)";

// Turns text into the bytes given to the program as standard input. Each typed line needs its own
// "\n".
std::vector<uint8_t> typed_lines(const std::string &lines) { return std::vector<uint8_t>(lines.begin(), lines.end()); }

}  // namespace

TEST(CliTranscript, RunsAppendToTheFileWhatStandardOutputShows) {
    std::string sna = build_snapshot_file(talking_source, ".sna");
    std::string transcript = fixture_path("partida.txt");
    // "adios" is not in the game's vocabulary, so the transcript also has to hold a turn that the
    // HOLA entry does not answer.
    std::vector<uint8_t> first_lines = typed_lines("hola\nadios\n"), second_lines = typed_lines("hola\n");
    run_result first = run_korvel_binary({"--transcript", transcript, sna}, &first_lines);
    run_result second = run_korvel_binary({"--transcript=" + transcript, sna}, &second_lines);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(first.err + second.err, "");
    EXPECT_NE(first.out.find("\nHOLA\nHola a ti.\n"), std::string::npos) << first.out;
    // The equality holds only if the second run adds to the file instead of replacing it, and if
    // the file was absent or empty before the first. The two runs also cover both ways of giving
    // the option its value.
    EXPECT_EQ(file_text(transcript), first.out + second.out);
}

TEST(CliTranscript, AFileThatCannotBeWrittenIsSaidOnceAndTheGameGoesOn) {
    std::string sna = build_snapshot_file(talking_source, ".sna");
    std::vector<uint8_t> input = typed_lines("hola\nhola\nadios\nhola\n");
    // The run without a transcript is the reference: a failing one must not change a single byte
    // of what the player sees.
    run_result without = run_korvel_binary({sna}, &input);
    struct row {
        std::string file;
        std::string says;
    };
    // The rows fail at different moments. /dev/full opens but refuses the data written to it, a
    // folder cannot be opened for writing, and the last path lies in a directory that does not
    // exist. With several lines typed, a message repeated at every write would show up in the line
    // count.
    const row rows[] = {
        {"/dev/full", "korvel: no se puede escribir la transcripción /dev/full: "},
        {fixture_path("folder"), "korvel: no se puede abrir la transcripción "},
        {fixture_path("missing") + "/partida.txt", "korvel: no se puede abrir la transcripción "},
    };
    // The result is not checked because a folder left there earlier serves just as well.
    mkdir(rows[1].file.c_str(), 0755);
    for (const row &r : rows) {
        SCOPED_TRACE(r.file);
        run_result with = run_korvel_binary({"--transcript", r.file, sna}, &input);
        EXPECT_EQ(with.status, 0);
        EXPECT_EQ(with.out, without.out);
        EXPECT_EQ(with.err.rfind(r.says, 0), 0u) << with.err;
        EXPECT_EQ(lines_of(with.err).size(), 1u) << with.err;
    }
}

// ---------------------------------------------------------------------------
// The manual pages agree with the options
// ---------------------------------------------------------------------------

namespace {

std::string read_text(const std::string &path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// How a manual page's source writes an option: every "-" as "\\-".
std::string in_roff(const std::string &option) {
    std::string roff;
    for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    return roff;
}

// The manual's OPTIONS section names the option in bold on a macro line
// (.B, .BI, .BR).
bool manual_names_option(const std::string &manual, const std::string &option) {
    size_t start = manual.find("\n.SH OPTIONS\n");
    if (start == std::string::npos) return false;
    // The search starts one past the heading found above, otherwise it would match that heading
    // again and give an empty section. When OPTIONS is the last section, the text runs to the end
    // of the page.
    size_t end = manual.find("\n.SH ", start + 1);
    std::string section = manual.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string wanted = in_roff(option);
    for (const std::string &line : lines_of(section)) {
        if (line.rfind(".B", 0) != 0) continue;
        size_t at = 0;
        while ((at = line.find(wanted, at)) != std::string::npos) {
            size_t after = at + wanted.size();
            // The line starts with ".B" and an option in roff starts with a backslash, so a match
            // is never at position 0 and at - 1 is valid. For "-h" in ".B \-\-help", "\-h" is
            // found at 5, but the character before it is "-", so the match is rejected and the
            // search goes on from 8.
            bool word_starts = line[at - 1] == ' ' || line[at - 1] == '"';
            bool word_ends = after == line.size() || line[after] == ' ' || line[after] == '"';
            if (word_starts && word_ends) return true;
            at = after;
        }
    }
    return false;
}

// The words of a help text that start with "-", at the start of its lines.
std::vector<std::string> options_in_help(const std::string &help) {
    std::vector<std::string> found;
    for (const std::string &line : lines_of(help)) {
        size_t at = line.find_first_not_of(' ');
        // Only indented lines count, which leaves out headings and the usage line. One option is
        // taken per line: "  -a, --all" would give "-a" and not "--all".
        if (at == 0 || at == std::string::npos || line[at] != '-') continue;
        size_t end = line.find_first_of(" ,", at);
        found.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return found;
}

}  // namespace

TEST(ManualPages, EveryOptionOfTheTableIsInTheManualAndInTheHelp) {
    std::string manual = read_text(KORVEL_SOURCE_DIR "/docs/korvel.1");
    run_result help = run_korvel_binary({"--help"});
    ASSERT_EQ(help.status, 0);
    const char *name, *short_name, *value;
    int count = 0;
    for (int i = 0; option_names(i, &name, &short_name, &value); i++, count++) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(manual_names_option(manual, name)) << "korvel.1 has no entry for " << name;
        // value is null for an option that takes none. When there is one, the help must show it
        // one space after the name.
        std::string in_help = std::string(name) + (value ? std::string(" ") + value : "");
        EXPECT_NE(help.out.find(in_help), std::string::npos) << help.out;
        if (short_name) {
            EXPECT_TRUE(manual_names_option(manual, short_name)) << "korvel.1 has no entry for " << short_name;
            EXPECT_NE(help.out.find(std::string(short_name) + ", " + name), std::string::npos) << help.out;
        }
    }
    // A table that came back empty would pass the loop without checking anything.
    EXPECT_GE(count, 3);
}

TEST(ManualPages, EveryOptionOfTheBuildersHelpIsInItsManual) {
    std::string manual = read_text(KORVEL_SOURCE_DIR "/docs/korvel-build.1");
    run_result help = run_binary(KORVEL_BUILD_BINARY, {"--help"});
    std::vector<std::string> options = options_in_help(help.out);
    // These names prove that the parsing of the help found something, since the loop below would
    // pass on an empty list.
    for (const char *expected : {"-o", "--compress", "--help", "--version"})
        EXPECT_NE(std::find(options.begin(), options.end(), expected), options.end()) << expected << "\n" << help.out;
    for (const std::string &option : options)
        EXPECT_TRUE(manual_names_option(manual, option)) << "korvel-build.1 has no entry for " << option;
}

TEST(ManualPages, RenderWithoutWarnings) {
    if (system("command -v groff > /dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    for (const char *page : {"korvel.1", "korvel-build.1"}) {
        // -z drops the formatted page and 2>&1 sends the warnings into the pipe, so whatever is
        // read is a complaint. -ww turns on all of groff's warnings.
        std::string command = std::string("groff -man -Tutf8 -ww -z " KORVEL_SOURCE_DIR "/docs/") + page + " 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string warnings;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) warnings += buffer;
        // pclose waits for the command and gives its exit status, so it comes after the pipe has
        // been read to its end.
        EXPECT_EQ(pclose(pipe), 0) << page;
        EXPECT_EQ(warnings, "") << page;
    }
}
