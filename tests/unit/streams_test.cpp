// streams_test - the korvel program when its streams misbehave: output that cannot be written, endless turns, huge input lines.

#include "fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class output_kind { captured, full_disk, closed, broken_pipe };

struct stream_run {
    std::vector<std::string> argv;  // the program and its arguments
    std::string input;              // standard input, then `filler` bytes of `filler_byte`, then `tail`
    size_t filler = 0;
    char filler_byte = 'a';
    std::string tail;
    output_kind output = output_kind::captured;
    bool ignore_sigpipe = false;
    // Written after `input`, one at a time with a pause before each, when the
    // input comes through the pipe.
    std::vector<std::string> pieces;
    int pause_ms = 0;
    bool nonblocking = false;  // the pipe's reading end left with O_NONBLOCK, as a parent may
    bool input_from_file = false;  // `input` from a regular file instead of the pipe
};

struct run_outcome {
    int exit_status = -1;  // -1 unless it exited
    int signal = 0;        // the signal that ended it, if any
    bool ended = false;    // false: still running after the deadline (then killed)
    std::string out, err;
    long max_rss_kb = 0;
};

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Feeds the input through a pipe from a child of its own, so that it can be
// far larger than memory would like and korvel may stop reading at any time.
pid_t start_writer(const stream_run &r, int write_end) {
    pid_t writer = fork();
    if (writer != 0) return writer;
    signal(SIGPIPE, SIG_DFL);
    auto put = [&](const char *p, size_t n) {
        while (n > 0) {
            ssize_t w = write(write_end, p, n);
            if (w <= 0) _exit(0);
            p += w;
            n -= size_t(w);
        }
    };
    put(r.input.data(), r.input.size());
    std::string chunk(65536, r.filler_byte);
    for (size_t left = r.filler; left > 0;) {
        size_t n = left < chunk.size() ? left : chunk.size();
        put(chunk.data(), n);
        left -= n;
    }
    put(r.tail.data(), r.tail.size());
    for (const std::string &piece : r.pieces) {
        std::this_thread::sleep_for(std::chrono::milliseconds(r.pause_ms));
        put(piece.data(), piece.size());
    }
    _exit(0);
}

// Runs the real program with the streams asked for; gives up (and kills it)
// after a generous deadline, so that a hang fails instead of blocking.
run_outcome run_with_streams(const stream_run &r) {
    std::string out_path = fixture_path("stdout.txt"), err_path = fixture_path("stderr.txt");
    int in_pipe[2], out_pipe[2] = {-1, -1};
    if (pipe(in_pipe) != 0) return {};
    if (r.output == output_kind::broken_pipe && pipe(out_pipe) != 0) return {};
    if (out_pipe[0] >= 0) close(out_pipe[0]);  // nobody will ever read it
    pid_t writer = r.input_from_file ? -1 : start_writer(r, in_pipe[1]);
    if (r.nonblocking) fcntl(in_pipe[0], F_SETFL, fcntl(in_pipe[0], F_GETFL) | O_NONBLOCK);
    std::string in_path = fixture_path("stdin.txt");
    if (r.input_from_file) write_file_bytes(in_path, std::vector<uint8_t>(r.input.begin(), r.input.end()));
    pid_t child = fork();
    if (child == 0) {
        dup2(r.input_from_file ? open(in_path.c_str(), O_RDONLY) : in_pipe[0], 0);
        close(in_pipe[0]);
        close(in_pipe[1]);
        auto put_at = [](int fd, int at) {
            dup2(fd, at);
            if (fd != at) close(fd);
        };
        put_at(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        switch (r.output) {
        case output_kind::captured: put_at(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1); break;
        case output_kind::full_disk: put_at(open("/dev/full", O_WRONLY), 1); break;
        case output_kind::closed: close(1); break;
        case output_kind::broken_pipe: put_at(out_pipe[1], 1); break;
        }
        signal(SIGPIPE, r.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        // As at a terminal, whatever the tests were started under (a
        // background job ignores SIGINT).
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        std::vector<char *> argv;
        std::vector<std::string> words = r.argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(in_pipe[1]);
    if (out_pipe[1] >= 0) close(out_pipe[1]);
    run_outcome o;
    int status = 0;
    struct rusage usage = {};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!o.ended) {
        pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child) {
            o.ended = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (writer > 0) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    if (o.ended && WIFEXITED(status)) o.exit_status = WEXITSTATUS(status);
    if (o.ended && WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    o.max_rss_kb = usage.ru_maxrss;
    o.out = file_text(out_path);
    o.err = file_text(err_path);
    return o;
}

const char *const small_game = R"(
/STX
33 ">"
/LTX
0 "Una cueva."
)";

std::vector<std::string> korvel_on(const std::string &snapshot) { return {KORVEL_BINARY, "--plain", snapshot}; }

struct failing_output_case {
    const char *name;
    output_kind output;
    bool ignore_sigpipe;
    const char *reason;  // the system's words in the message
};

class FailingOutput : public ::testing::TestWithParam<failing_output_case> {};

TEST_P(FailingOutput, EndsTheGameWithAMessageAndStatus1) {
    const failing_output_case &c = GetParam();
    stream_run r;
    r.argv = korvel_on(build_snapshot_file(small_game, ".sna"));
    r.output = c.output;
    r.ignore_sigpipe = c.ignore_sigpipe;
    for (int i = 0; i < 200; i++) r.input += "mira\n";
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 1) << "signal " << o.signal;
    EXPECT_NE(o.err.find("korvel: no se puede escribir la salida del juego: "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "said once:\n" << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FailingOutput,
    ::testing::Values(failing_output_case{"FullDisk", output_kind::full_disk, false, "No space left on device"},
                      failing_output_case{"ClosedOutput", output_kind::closed, false, "Bad file descriptor"},
                      failing_output_case{"BrokenPipeWithSigpipeIgnored", output_kind::broken_pipe, true,
                                          "Broken pipe"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Streams, BrokenPipeEndsTheGameBySigpipeAsUsual) {
    stream_run r;
    r.argv = korvel_on(build_snapshot_file(small_game, ".sna"));
    r.output = output_kind::broken_pipe;
    r.input = "mira\nmira\n";
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.signal, SIGPIPE);
}

// Table 1 asks for another description each time: the turn never reads input.
TEST(Streams, ATurnThatWritesMoreThan16MegabytesEndsTheGame) {
    std::string description;
    for (int i = 0; i < 30; i++) description += std::string(60, 'x') + " ";
    std::string game = "/LTX\n0 \"" + description + "\"\n/PRO 1\n> _ _ DESC\n";
    stream_run r;
    r.argv = korvel_on(build_snapshot_file(game, ".sna"));
    r.input = "mira\n";
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended) << "still writing after the deadline";
    EXPECT_EQ(o.exit_status, 1);
    const size_t limit = 16u << 20;
    EXPECT_GT(o.out.size(), limit);
    EXPECT_LT(o.out.size(), limit + 8192) << "it stops soon after the limit";
    EXPECT_EQ(o.err, "korvel: un turno ha escrito más de 16 MB sin leer nada; el juego termina\n");
}

// A game that ends in the middle of a turn (here at the 16 MB limit) still
// leaves in the transcript all that the turn wrote, but for the character
// that ended it.
TEST(Streams, ATranscriptKeepsTheTurnThatEndedTheGame) {
    std::string description;
    for (int i = 0; i < 30; i++) description += std::string(60, 'x') + " ";
    std::string game = "/LTX\n0 \"" + description + "\"\n/PRO 1\n> _ _ DESC\n";
    std::string transcript = fixture_path("limite.txt");
    stream_run r;
    r.argv = {KORVEL_BINARY, "--plain", "--transcript", transcript, build_snapshot_file(game, ".sna")};
    r.input = "mira\n";
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended) << "still writing after the deadline";
    EXPECT_EQ(o.exit_status, 1);
    std::string kept = file_text(transcript);
    ASSERT_LE(kept.size(), o.out.size());
    EXPECT_EQ(o.out.compare(0, kept.size(), kept), 0) << "the transcript is what was written";
    EXPECT_LE(o.out.size() - kept.size(), 1u) << "bytes written but not in the transcript";
}

// One turn writes several times what the output holds before writing it out
// (700 lines of 32 bytes): every byte comes out once and in order,
// letters of two and three bytes included, with a transcript as well as
// without, and the transcript holds the same text.
TEST(Streams, ATurnLongerThanTheOutputBufferComesOutWhole) {
    const std::string ten_messages = " MES 0 MES 0 MES 0 MES 0 MES 0 MES 0 MES 0 MES 0 MES 0 MES 0";
    const std::string ten_calls = " PROCESS 4 PROCESS 4 PROCESS 4 PROCESS 4 PROCESS 4 PROCESS 4 PROCESS 4 PROCESS 4"
                                  " PROCESS 4 PROCESS 4";
    std::string game = "/CTL\nlayout A\n/VOC\nMIRA 30 verb\n/STX\n33 \">\"\n"
                       "/MTX\n0 \"Está aquí: ñ ¿¡ {127} {129}{143}.\\n\"\n/LTX\n0 \"Una cueva.\"\n"
                       "/PRO 0\n> MIRA _ PROCESS 3 PROCESS 3 PROCESS 3 PROCESS 3 PROCESS 3 PROCESS 3 PROCESS 3 DONE\n"
                       "/PRO 3\n> _ _" + ten_calls + "\n/PRO 4\n> _ _" + ten_messages + "\n";
    std::string snapshot = build_snapshot_file(game, ".sna");
    std::string answer = ">MIRA\n";
    for (int i = 0; i < 700; i++) answer += "Está aquí: ñ ¿¡ © ▝█.\n";
    answer += ">";
    std::string transcript = fixture_path("partida.txt");
    for (bool with_transcript : {false, true}) {
        SCOPED_TRACE(with_transcript ? "with a transcript" : "without a transcript");
        stream_run r;
        r.argv = korvel_on(snapshot);
        if (with_transcript) r.argv.insert(r.argv.begin() + 1, {"--transcript", transcript});
        r.input = "mira\n";
        run_outcome o = run_with_streams(r);
        ASSERT_TRUE(o.ended);
        EXPECT_EQ(o.exit_status, 0) << o.err;
        EXPECT_NE(o.out.find(answer), std::string::npos) << o.out.size() << " bytes written";
        if (with_transcript) {
            EXPECT_EQ(file_text(transcript), o.out);
        }
    }
}

// Reading a line never keeps more of it than the editor can use.
TEST(Streams, AnEndlessInputLineKeepsMemoryFlat) {
    stream_run r;
    r.argv = korvel_on(build_snapshot_file(small_game, ".sna"));
    r.filler = 256u << 20;  // one line of 256 MB
    r.filler_byte = 0;
    r.tail = "\nmira\n";
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 0) << o.err;
    EXPECT_LT(o.max_rss_kb, 128 * 1024) << "peak memory in KB";
    EXPECT_NE(o.out.find(">MIRA\n"), std::string::npos) << "the next line is read whole";
}

// The same typed lines, however they reach standard input, give the same
// game as from a file: in pieces that split a line, a byte at a time, with
// a carriage return before the newline or no newline at the end, through a
// pipe that a parent left non-blocking (whose reads fail with EAGAIN while
// the writer pauses: that is neither the end of a line nor of input).
struct delivery_case {
    const char *name;
    std::vector<std::string> pieces;
    bool nonblocking;
};

class InputDelivery : public ::testing::TestWithParam<delivery_case> {};

const char *const answering_game = R"(
/VOC
MIRA 30 verb
COGE 31 verb
/STX
33 ">"
/MTX
0 "Nada especial."
1 "No hay nada."
/LTX
0 "Una cueva."
/PRO 0
> MIRA _ MES 0 DONE
> COGE _ MES 1 DONE
)";

TEST_P(InputDelivery, GivesTheGameThatAFileGives) {
    const delivery_case &c = GetParam();
    std::string snapshot = build_snapshot_file(answering_game, ".sna");
    stream_run from_file;
    from_file.argv = korvel_on(snapshot);
    from_file.input = "mira\ncoge\nmira\n";
    from_file.input_from_file = true;
    run_outcome expected = run_with_streams(from_file);
    ASSERT_EQ(expected.exit_status, 0) << expected.err;
    ASSERT_NE(expected.out.find(">MIRA\nNada especial.\n>COGE\nNo hay nada.\n>MIRA\nNada especial."),
              std::string::npos) << expected.out;
    stream_run r;
    r.argv = korvel_on(snapshot);
    r.pieces = c.pieces;
    r.pause_ms = 30;
    r.nonblocking = c.nonblocking;
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 0) << o.err;
    EXPECT_EQ(o.out, expected.out);
    EXPECT_EQ(o.err, "");
}

std::vector<std::string> one_byte_each(const std::string &text) {
    std::vector<std::string> bytes;
    for (char b : text) bytes.push_back(std::string(1, b));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, InputDelivery,
    ::testing::Values(delivery_case{"Whole", {"mira\ncoge\nmira\n"}, false},
                      delivery_case{"WholeNonBlocking", {"mira\ncoge\nmira\n"}, true},
                      delivery_case{"SplitLinesNonBlocking", {"MI", "RA\nco", "ge", "\nmira\n"}, true},
                      delivery_case{"PausesBetweenLinesNonBlocking", {"mira\n", "coge\n", "mira\n", ""}, true},
                      delivery_case{"ReturnsAndNoFinalNewline", {"mira\r\ncoge\r", "\nmira"}, false},
                      delivery_case{"ReturnsAndNoFinalNewlineNonBlocking", {"mira\r\ncoge\r", "\nmira"}, true},
                      delivery_case{"AByteAtATime", one_byte_each("mira\ncoge\nmira\n"), false},
                      delivery_case{"AByteAtATimeNonBlocking", one_byte_each("mira\r\ncoge\nmira"), true}),
    [](const auto &info) { return std::string(info.param.name); });

// A line longer than the editor keeps, delivered in pieces to a non-blocking
// pipe: its rest is dropped, and the next line is read whole.
TEST(Streams, ALongLineInPiecesIsCutAndTheNextReadWhole) {
    stream_run r;
    r.argv = korvel_on(build_snapshot_file(answering_game, ".sna"));
    r.nonblocking = true;
    r.pause_ms = 20;
    std::string words;
    for (int i = 0; i < 300; i++) words += "mira ";
    r.pieces = {words.substr(0, 700), words.substr(700) + "\n", "coge\n"};
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 0) << o.err;
    EXPECT_NE(o.out.find(">COGE\nNo hay nada."), std::string::npos) << o.out;
}

// Lines that the input's buffer already holds whole are taken without
// asking the system whether more input waits: 5,000 short lines from a file
// need a few dozen polls, not one per line.
TEST(Streams, LinesHeldWholeAreReadWithoutAPollEach) {
    if (system("strace -V >/dev/null 2>&1") != 0) GTEST_FAIL() << "strace is needed (scripts/install-deps.sh)";
    std::string snapshot = build_snapshot_file(answering_game, ".sna");
    std::string input_path = fixture_path("lines.txt");
    std::string lines;
    for (int i = 0; i < 2500; i++) lines += "mira\ncoge\n";
    write_file_bytes(input_path, std::vector<uint8_t>(lines.begin(), lines.end()));
    std::string trace = fixture_path("polls.txt");
    std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" exec '" + std::string(KORVEL_BINARY) +
                          "' --plain '" + snapshot + "' < '" + input_path + "' > /dev/null";
    stream_run r;
    r.argv = {"/usr/bin/strace", "-f", "-qq", "-e", "trace=poll", "-o", trace, "/bin/sh", "-c", command};
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 0) << o.err;
    std::string traced = file_text(trace);
    long polls = std::count(traced.begin(), traced.end(), '\n');
    EXPECT_GT(polls, 0) << "the trace holds the polls";
    EXPECT_LT(polls, 100) << traced.substr(0, 2000);
}

// What the commands that print and end write must reach standard output:
// to a full disk they fail with status 1 and say so in one line.
struct printing_command_case {
    const char *name;
    std::vector<std::string> args;  // after the program
    bool builder;
    const char *said;
};

class PrintingToAFullDisk : public ::testing::TestWithParam<printing_command_case> {};

TEST_P(PrintingToAFullDisk, FailsWithOneLineAndStatus1) {
    const printing_command_case &c = GetParam();
    stream_run r;
    r.argv = {c.builder ? KORVEL_BUILD_BINARY : KORVEL_BINARY};
    for (const std::string &a : c.args) r.argv.push_back(a == "GAME" ? build_snapshot_file(small_game, ".sna") : a);
    r.output = output_kind::full_disk;
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.err.rfind(c.said, 0), 0u) << o.err;
    EXPECT_NE(o.err.find("No space left on device"), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PrintingToAFullDisk,
    ::testing::Values(printing_command_case{"Databases", {"--databases", "GAME"}, false, "korvel: "},
                      printing_command_case{"Help", {"--help"}, false, "korvel: "},
                      printing_command_case{"Version", {"--version"}, false, "korvel: "},
                      printing_command_case{"BuilderHelp", {"--help"}, true, "korvel-build: "},
                      printing_command_case{"BuilderVersion", {"--version"}, true, "korvel-build: "}),
    [](const auto &info) { return std::string(info.param.name); });

// With standard output closed, the transcript's file must not take its
// descriptor: the game then fails as it does without a transcript, and the
// file holds what was played once, not once for the transcript and once
// more as the game's output.
TEST(Streams, ATranscriptNeverTakesAClosedStandardOutput) {
    std::string transcript = fixture_path("cerrada.txt");
    stream_run r;
    r.argv = {KORVEL_BINARY, "--plain", "--transcript", transcript, build_snapshot_file(small_game, ".sna")};
    r.output = output_kind::closed;
    r.input = "mira\n";
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_NE(o.err.find("korvel: no se puede escribir la salida del juego: Bad file descriptor"), std::string::npos)
        << o.err;
    std::string kept = file_text(transcript);
    size_t first = kept.find("Una cueva.");
    ASSERT_NE(first, std::string::npos) << kept;
    EXPECT_EQ(kept.find("Una cueva.", first + 1), std::string::npos) << "written twice:\n" << kept;
}

const char *const saving_game = R"(
/STX
33 ">"
/LTX
0 "Una cueva."
/VOC
GUARDA 30 verb
/PRO 0
> GUARDA _ SAVE
)";

std::vector<std::string> files_named(const std::string &folder, const std::string &prefix) {
    std::vector<std::string> found;
    if (DIR *d = opendir(folder.c_str())) {
        while (const dirent *e = readdir(d))
            if (std::string(e->d_name).rfind(prefix, 0) == 0) found.push_back(e->d_name);
        closedir(d);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A signal that ends korvel while a save is being written (its file synced
// to disk, held there for a while by strace) never leaves the temporary file
// behind: the save is finished first, and the signal then acts.
struct save_signal_case {
    const char *name;
    int signal;
};

class InterruptedSave : public ::testing::TestWithParam<save_signal_case> {};

TEST_P(InterruptedSave, LeavesNoTemporaryFile) {
    if (system("strace -V >/dev/null 2>&1") != 0) GTEST_FAIL() << "strace is needed (scripts/install-deps.sh)";
    std::string snapshot = build_snapshot_file(saving_game, ".sna");
    std::string folder = snapshot.substr(0, snapshot.rfind('/'));
    std::string pid_file = fixture_path("korvel.pid");
    std::string command = "echo $$ > '" + pid_file + "' && cd '" + folder + "' && ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" exec '" +
                          KORVEL_BINARY + "' --plain '" + snapshot + "'";
    stream_run r;
    r.argv = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
              "inject=fsync:delay_enter=1500000", "/bin/sh", "-c", command};
    r.input = "guarda\npartida\n";
    r.pieces = {"mira\n"};
    r.pause_ms = 10000;  // input stays open: only the signal ends the game
    bool sent = false;
    std::thread killer([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (files_named(folder, "korvel-save-").empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(pid_file);
        pid_t pid = 0;
        if (in >> pid && pid > 0) sent = kill(pid, GetParam().signal) == 0;
    });
    run_outcome o = run_with_streams(r);
    killer.join();
    ASSERT_TRUE(sent) << "the save's temporary file never showed";
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(files_named(folder, "korvel-save-"), std::vector<std::string>{});
    EXPECT_EQ(read_file_bytes(folder + "/PARTIDA.sav").size(), 512u) << "the save was finished";
}

INSTANTIATE_TEST_SUITE_P(Streams, InterruptedSave,
                         ::testing::Values(save_signal_case{"Term", SIGTERM}, save_signal_case{"Interrupt", SIGINT},
                                           save_signal_case{"Hangup", SIGHUP}),
                         [](const auto &info) { return std::string(info.param.name); });

// SIGKILL cannot be caught: what a killed save left is removed at the next
// SAVE in its folder, once it is more than a minute old, and only files of
// korvel's own name.
TEST(Streams, ASaveRemovesTheStaleTemporaryFilesOfItsFolder) {
    std::string snapshot = build_snapshot_file(saving_game, ".sna");
    std::string folder = snapshot.substr(0, snapshot.rfind('/'));
    struct planted {
        const char *name;
        int age_seconds;
        bool removed;
    };
    const planted files[] = {{"korvel-save-Ab3xY9", 120, true},  {"korvel-save-Qw8rT2", 5, false},
                             {"korvel-save-toolong", 120, false}, {"korvel-save-ab.de1", 120, false},
                             {"korvel-saves-Ab3xY9", 120, false}, {"otra-save-Ab3xY9", 120, false}};
    for (const planted &p : files) {
        std::string path = folder + "/" + p.name;
        write_file_bytes(path, std::vector<uint8_t>(100, 1));
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= p.age_seconds;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    stream_run r;
    r.argv = {"/bin/sh", "-c", "cd '" + folder + "' && exec '" + KORVEL_BINARY + "' --plain '" + snapshot + "'"};
    r.input = "guarda\npartida\n";
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 0) << o.err;
    EXPECT_EQ(read_file_bytes(folder + "/PARTIDA.sav").size(), 512u);
    for (const planted &p : files) {
        struct stat st;
        EXPECT_EQ(stat((folder + "/" + p.name).c_str(), &st) != 0, p.removed) << p.name;
    }
}

// With standard error closed, descriptor 2 is the lowest free one: the
// temporary file of a save must not take it (nor 0 or 1). strace shows the
// descriptor that the 512 bytes of the saved game are written through.
TEST(Streams, TheTemporarySaveFileNeverTakesAStandardDescriptor) {
    if (system("strace -V >/dev/null 2>&1") != 0) GTEST_FAIL() << "strace is needed (scripts/install-deps.sh)";
    std::string game = std::string(small_game) + "/VOC\nGUARDA 30 verb\n/PRO 0\n> GUARDA _ SAVE\n";
    std::string snapshot = build_snapshot_file(game, ".sna");
    std::string folder = snapshot.substr(0, snapshot.rfind('/'));
    std::string trace = fixture_path("trace.txt");
    stream_run r;
    // (LeakSanitizer cannot work under strace: a sanitized build runs without it.)
    std::string command = "cd '" + folder + "' && exec 2>&- && ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" exec '" +
                          KORVEL_BINARY + "' --plain '" + snapshot + "'";
    r.argv = {"/usr/bin/strace", "-f", "-qq", "-e", "trace=write", "-o", trace, "/bin/sh", "-c", command};
    r.input = "guarda\npartida\n";
    run_outcome o = run_with_streams(r);
    ASSERT_TRUE(o.ended);
    EXPECT_EQ(o.exit_status, 0) << o.err;
    EXPECT_EQ(read_file_bytes(folder + "/PARTIDA.sav").size(), 512u);
    std::string traced = file_text(trace);
    std::regex whole_game(R"(write\((\d+), .*, 512\) += 512)");
    int writes = 0;
    for (std::sregex_iterator m(traced.begin(), traced.end(), whole_game), end; m != end; ++m, ++writes)
        EXPECT_GT(std::stoi((*m)[1]), 2) << m->str();
    EXPECT_EQ(writes, 1) << traced;
}

}  // namespace
