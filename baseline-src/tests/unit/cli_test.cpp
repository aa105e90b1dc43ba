// cli_test - the korvel program from the command line: usage, options, load failures and exit statuses.

#include "fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct run_result {
    int status;  // the exit status, or -1 when the program did not exit normally
    std::string out;
};

// Runs the real binary with these arguments, standard input from /dev/null,
// and collects its standard output.
run_result run_korvel_binary(const std::vector<std::string> &args) {
    // The child writes its standard output into pipe_fds[1] and the parent collects it from
    // pipe_fds[0].
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {-1, "pipe failed"};
    pid_t child = fork();
    if (child == 0) {
        int null_in = open("/dev/null", O_RDONLY);
        int null_err = open("/dev/null", O_WRONLY);
        dup2(null_in, 0);
        dup2(pipe_fds[1], 1);
        // Messages on standard error are discarded, so the tests prove that what they expect went
        // to standard output.
        dup2(null_err, 2);
        close(pipe_fds[0]);
        std::vector<char *> argv;
        std::string program = KORVEL_BINARY;
        argv.push_back(program.data());
        // execv wants writable char pointers, so they point into these copies, which stay alive
        // until the call.
        std::vector<std::string> copies = args;
        for (std::string &a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // 127 marks a program that could not be started, apart from the statuses 0, 1 and 2 that
        // the tests expect.
        _exit(127);
    }
    // The parent must drop its own write end, or the read loop below would never see the end of
    // the output.
    close(pipe_fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, (size_t)got);
    close(pipe_fds[0]);
    int wstatus = 0;
    // Waits only after reading to the end: a child with more output than the pipe holds would
    // block, and waiting first would then hang both.
    waitpid(child, &wstatus, 0);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, out};
}

// Splits at each newline. An empty line in the middle is kept, but a final newline adds none:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Location 0 is where play begins, so its text is what the last test looks for on the screen.
const char *const tiny_source = R"(
/VOC
COGER 20 verb
/LTX
0 "Nada."
)";

// The ASSERT ends only this helper, and it guards the indexing of lines[0] to lines[2] below.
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
    // An option alone does not count as a snapshot name, so both cases must end the same way.
    const std::vector<std::string> cases[] = {{}, {"--plain"}};
    for (const std::vector<std::string> &args : cases) {
        SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
        run_result r = run_korvel_binary(args);
        EXPECT_EQ(r.status, 2);
        expect_usage(r);
    }
}

TEST(CliUsage, HelpHasALinePerOption) {
    run_result r = run_korvel_binary({"--help"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("KORVEL - Spectrum PAWS terp", 0), 0u);
    // The summary line holding "[opciones]" is left out of the count, so each option must have
    // exactly one line of its own.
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

// Each damaged file is a valid snapshot with one field changed, so the message can come only from
// that field.
TEST(CliLoad, FailuresPrintTheirMessageOnStandardOutputWithStatus1) {
    std::string sna = build_snapshot_file(tiny_source, ".sna");
    std::vector<uint8_t> bytes = read_file_bytes(sna);
    // A .sna file has a 27-byte header followed by memory from 0x4000, so address 0x9437 lies at
    // offset 27 + 0x5437 = 21586.
    bytes[27 + 0x9437 - 0x4000] = 0;  // the signature byte
    std::string not_paws = fixture_path("notpaws.sna");
    write_file_bytes(not_paws, bytes);

    std::string z80 = build_snapshot_file(tiny_source, ".z80");
    bytes = read_file_bytes(z80);
    bytes[36] = 0xFF;  // Interface 1 paged in
    std::string not_48k = fixture_path("if1.z80");
    write_file_bytes(not_48k, bytes);

    // Starts again from the valid bytes, so the change to byte 36 is not carried over.
    bytes = read_file_bytes(z80);
    // Bytes 30 and 31 hold the length low byte first, so this reads as 128, which is not a length
    // that any .z80 version uses.
    bytes[30] = 128;  // additional header length
    bytes[31] = 0;
    std::string bad_format = fixture_path("bad.z80");
    write_file_bytes(bad_format, bytes);

    struct row {
        std::vector<std::string> args;
        const char *out;
    };
    // The second row shows that --plain and a trailing DEBUG do not change how a missing file is
    // reported.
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
    // fixture_path() gives a folder of its own, so game.SP is the only file there that the
    // shortened name can find.
    write_file_bytes(sp, read_file_bytes(build_snapshot_file(tiny_source, ".sp")));
    std::string name = sp.substr(0, sp.size() - 3);
    // Standard input is /dev/null, so the first read of a command meets the end of input and the
    // game ends.
    run_result r = run_korvel_binary({"--plain", name});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Nada."), std::string::npos) << r.out;
}
