// cli_test - the korvel program from the command line: usage, options, load failures and exit statuses.

#include "fixture.h"
#include "korvel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct run_result {
    int status;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)got);
    close(fd);
    return text;
}

// Runs a real binary with these arguments, standard input from /dev/null,
// and collects its standard output and standard error (the tests' programs
// write little to standard error, so it is read after standard output).
run_result run_binary(const std::string &program, const std::vector<std::string> &args) {
    int out_fds[2], err_fds[2];
    if (pipe(out_fds) != 0 || pipe(err_fds) != 0) return {-1, "pipe failed", ""};
    pid_t child = fork();
    if (child == 0) {
        int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        dup2(out_fds[1], 1);
        dup2(err_fds[1], 2);
        close(out_fds[0]);
        close(err_fds[0]);
        std::vector<char *> argv;
        std::string name = program;
        argv.push_back(name.data());
        std::vector<std::string> copies = args;
        for (std::string &a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(name.c_str(), argv.data());
        _exit(127);
    }
    close(out_fds[1]);
    close(err_fds[1]);
    std::string out = read_all(out_fds[0]);
    std::string err = read_all(err_fds[0]);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, out, err};
}

run_result run_korvel_binary(const std::vector<std::string> &args) { return run_binary(KORVEL_BINARY, args); }

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

const char *const tiny_source = R"(
/VOC
COGER 20 verb
/LTX
0 "Nada."
)";

void expect_usage(const run_result &r) {
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0].rfind("KORVEL - Spectrum PAWS terp", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), strlen("KORVEL - Spectrum PAWS terp")) << "an author credit follows";
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "korvel <spectrum_snapshot.sp>");
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.out.find("\n\n\n"), std::string::npos);
}

}  // namespace

TEST(CliUsage, NoSnapshotNamePrintsTheUsageWithStatus2) {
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
        EXPECT_FALSE(by_short.out.empty());
        EXPECT_EQ(by_short.out, by_long.out);
        EXPECT_EQ(by_short.err, "");
    }
}

TEST(CliUsage, UnknownOptionsEndWithStatus2) {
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
    for (const char *option : {"--help", "--version", "--plain"}) {
        int count = 0;
        for (const std::string &line : lines)
            if (line.find(option) != std::string::npos && line.find("[opciones]") == std::string::npos) count++;
        EXPECT_EQ(count, 1) << option << " in\n" << r.out;
    }
}

TEST(CliUsage, VersionEndsWithStatus0) {
    run_result r = run_korvel_binary({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("korvel ", 0), 0u) << r.out;
    EXPECT_EQ(lines_of(r.out).size(), 1u) << r.out;
}

TEST(CliLoad, FailuresPrintTheirMessageOnStandardOutputWithStatus1) {
    std::string sna = build_snapshot_file(tiny_source, ".sna");
    std::vector<uint8_t> bytes = read_file_bytes(sna);
    bytes[27 + 0x9437 - 0x4000] = 0;  // the signature byte
    std::string not_paws = fixture_path("notpaws.sna");
    write_file_bytes(not_paws, bytes);

    std::string z80 = build_snapshot_file(tiny_source, ".z80");
    bytes = read_file_bytes(z80);
    bytes[36] = 0xFF;  // Interface 1 paged in
    std::string not_48k = fixture_path("if1.z80");
    write_file_bytes(not_48k, bytes);

    bytes = read_file_bytes(z80);
    bytes[30] = 128;  // additional header length
    bytes[31] = 0;
    std::string bad_format = fixture_path("bad.z80");
    write_file_bytes(bad_format, bytes);

    struct row {
        std::vector<std::string> args;
        const char *out;
    };
    const row rows[] = {
        {{fixture_path("missing")}, "Error al abrir fichero\n"},
        {{"--plain", fixture_path("missing"), "DEBUG"}, "Error al abrir fichero\n"},
        {{not_paws}, "No parece una aventura tipo PAWS\n"},
        {{not_48k}, "Solo se admiten snapshots Z80 de 48K.\n"},
        {{bad_format},
         "Formato de fichero no reconocido.\nDebe ser un fichero Z80 (v1.45 o v2.0+), SNA, SP o RAW\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.args.back());
        run_result result = run_korvel_binary(r.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, r.out);
    }
}

TEST(CliLoad, AValidSnapshotPlaysUntilInputEndsWithStatus0) {
    // The name fall-back works from the command line too: "game" finds game.SP.
    std::string sp = fixture_path("game.SP");
    write_file_bytes(sp, read_file_bytes(build_snapshot_file(tiny_source, ".sp")));
    std::string name = sp.substr(0, sp.size() - 3);
    run_result r = run_korvel_binary({"--plain", name});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Nada."), std::string::npos) << r.out;
}

TEST(CliWords, WordsAfterTheNameAreReportedAndTheGameStillStarts) {
    std::string sna = build_snapshot_file(tiny_source, ".sna");
    const std::string options_first = " no se tiene en cuenta: las opciones van antes del nombre del snapshot\n";
    const std::string only_debug = " no se tiene en cuenta: tras el nombre del snapshot solo cabe debug o DEBUG\n";
    struct row {
        std::vector<std::string> words;
        std::string err;
    };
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
    size_t end = manual.find("\n.SH ", start + 1);
    std::string section = manual.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string wanted = in_roff(option);
    for (const std::string &line : lines_of(section)) {
        if (line.rfind(".B", 0) != 0) continue;
        size_t at = 0;
        while ((at = line.find(wanted, at)) != std::string::npos) {
            size_t after = at + wanted.size();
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
        std::string in_help = std::string(name) + (value ? std::string(" ") + value : "");
        EXPECT_NE(help.out.find(in_help), std::string::npos) << help.out;
        if (short_name) {
            EXPECT_TRUE(manual_names_option(manual, short_name)) << "korvel.1 has no entry for " << short_name;
            EXPECT_NE(help.out.find(std::string(short_name) + ", " + name), std::string::npos) << help.out;
        }
    }
    EXPECT_GE(count, 3);
}

TEST(ManualPages, EveryOptionOfTheBuildersHelpIsInItsManual) {
    std::string manual = read_text(KORVEL_SOURCE_DIR "/docs/korvel-build.1");
    run_result help = run_binary(KORVEL_BUILD_BINARY, {"--help"});
    std::vector<std::string> options = options_in_help(help.out);
    for (const char *expected : {"-o", "--compress", "--help", "--version"})
        EXPECT_NE(std::find(options.begin(), options.end(), expected), options.end()) << expected << "\n" << help.out;
    for (const std::string &option : options)
        EXPECT_TRUE(manual_names_option(manual, option)) << "korvel-build.1 has no entry for " << option;
}

TEST(ManualPages, RenderWithoutWarnings) {
    if (system("command -v groff > /dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    for (const char *page : {"korvel.1", "korvel-build.1"}) {
        std::string command = std::string("groff -man -Tutf8 -ww -z " KORVEL_SOURCE_DIR "/docs/") + page + " 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string warnings;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) warnings += buffer;
        EXPECT_EQ(pclose(pipe), 0) << page;
        EXPECT_EQ(warnings, "") << page;
    }
}
