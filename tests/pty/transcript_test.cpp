// The transcript of a game played on the curses screen: what the plain front end prints for the same lines.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What `korvel --plain` prints for these typed lines.
std::string plain_output(const std::string &snapshot, const std::vector<std::string> &lines) {
    std::string input = fixture_path("input.txt"), output = fixture_path("output.txt");
    std::ofstream(input) << [&] {
        std::string all;
        for (const std::string &line : lines) all += line + "\n";
        return all;
    }();
    std::string command = std::string(KORVEL_BINARY) + " --plain " + snapshot + " < " + input + " > " + output;
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return file_text(output);
}

TEST(PtyTranscript, TheCursesGamesTranscriptIsWhatThePlainFrontEndPrints) {
    std::string snapshot = build_snapshot_file(file_text(KORVEL_SOURCE_DIR "/games/demo.adv"), ".sna");
    // Typed lines, the pronoun with an accented letter, the step debugger's
    // command lines, and the end of the game.
    const std::vector<std::string> lines = {"n", "examina la bolsa", "c\xc3\xb3gela", "DEBUG", "i", "",
                                            "G",  "fin", "s", "n"};
    std::string expected = plain_output(snapshot, lines);
    ASSERT_NE(expected.find("PROC"), std::string::npos) << "the debugger ran in the plain game\n" << expected;

    std::string transcript = fixture_path("partida.txt");
    pty_session s({KORVEL_BINARY, "--transcript", transcript, snapshot});
    // The file is flushed whenever the game waits for input: each wait shows
    // a longer piece of what the plain front end prints, and never more.
    size_t seen = 0;
    auto grown = [&] {
        std::string now = file_text(transcript);
        if (now.size() <= seen || expected.compare(0, now.size(), now) != 0) return false;
        seen = now.size();
        return true;
    };
    ASSERT_TRUE(s.wait_for(grown)) << "before the first line:\n" << file_text(transcript);
    ASSERT_TRUE(s.wait_for_text("Estás en un camino de tierra")) << "curses shows the game too\n" << s.screen_text();
    for (const std::string &line : lines) {
        s.send(line + keys::enter);
        if (&line == &lines.back()) break;  // the game ends instead of waiting again
        ASSERT_TRUE(s.wait_for(grown)) << "after \"" << line << "\":\n"
                                       << file_text(transcript) << "\nexpected a longer piece of:\n"
                                       << expected;
    }
    int status = s.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(file_text(transcript), expected);
}

}  // namespace
