// Terminals that curses cannot drive get the plain front end, and at a terminal a typed line is shown once.

#include "fixture.h"
#include "pty_harness.h"
#include "test_locale.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

const char *const cave_adventure = R"(
/CTL
layout A
/VOC
MIRAR 30 verb
/STX
33 ">"
/MTX
0 "Ves una cueva."
1 "Está oscura."
/LTX
0 "Cueva húmeda.\n"
/PRO 0
> MIRAR _ MES 0 DONE
)";

struct front_end_case {
    const char *name;
    std::optional<std::string> term;
    std::vector<std::string> options;
    bool says_why;  // one line on standard error tells why there is no full screen
    bool ascii_locale;  // else C.UTF-8
    const char *place;  // the description as the terminal shows it
};

class PtyFrontEnd : public ::testing::TestWithParam<front_end_case> {};

TEST_P(PtyFrontEnd, PlainStreamAtATerminalShowsEachTypedLineOnce) {
    const front_end_case &c = GetParam();
    std::string snap = build_snapshot_file(cave_adventure, ".sna");
    pty_options options;
    options.env = {{"TERM", c.term}};
    if (c.ascii_locale) {
        env_changes ascii = ascii_locale_env();
        ASSERT_FALSE(::testing::Test::HasFailure());
        options.env.insert(options.env.end(), ascii.begin(), ascii.end());
    }
    options.capture_errors = true;
    std::vector<std::string> argv = {KORVEL_BINARY};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(snap);
    pty_session s(argv, options);
    ASSERT_TRUE(s.wait_for_text(std::string(c.place) + "\n>")) << s.screen_text();
    EXPECT_TRUE(s.terminal_canonical());  // no curses: the terminal reads whole lines
    s.send("mirar\r");
    // The terminal's own echo, then the answer right below it and the next
    // prompt: no second copy. The answer and the prompt may come in two writes.
    std::string expected = std::string(c.place) + "\n>mirar\nVes una cueva.\n>\n\n";
    EXPECT_TRUE(s.wait_for([&] { return s.screen_text().rfind(expected, 0) == 0; })) << s.screen_text();
    s.send("\x04");  // end of input at the terminal
    int status = s.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string errors = s.error_output();
    if (c.says_why) {
        EXPECT_EQ(errors.rfind("korvel: ", 0), 0u) << errors;
        EXPECT_NE(errors.find("texto simple"), std::string::npos) << errors;
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << errors;
    } else {
        EXPECT_EQ(errors, "");
    }
}

// An empty line changes nothing in the game; the terminal's echo of it moved
// to a new row, where the prompt is shown again for the next line.
TEST(PtyFrontEnd, PlainStreamAtATerminalShowsThePromptAgainAfterAnEmptyLine) {
    std::string snap = build_snapshot_file(cave_adventure, ".sna");
    pty_session s({KORVEL_BINARY, "--plain", snap});
    ASSERT_TRUE(s.wait_for_text("Cueva húmeda.\n>")) << s.screen_text();
    // One at a time, as typed: the terminal echoes a line as soon as it comes.
    for (std::string shown : {"Cueva húmeda.\n>\n>\n", "Cueva húmeda.\n>\n>\n>\n"}) {
        s.send("\r");
        ASSERT_TRUE(s.wait_for([&] { return s.screen_text().rfind(shown, 0) == 0; })) << s.screen_text();
    }
    s.send("mirar\r");
    std::string expected = "Cueva húmeda.\n>\n>\n>mirar\nVes una cueva.\n>\n\n";
    EXPECT_TRUE(s.wait_for([&] { return s.screen_text().rfind(expected, 0) == 0; })) << s.screen_text();
    s.send("\x04");
    EXPECT_EQ(s.wait_exit(), 0);
}

// The game read from standard input at a terminal (korvel /dev/stdin <
// game.sna): the typed lines come from the terminal, on the full screen.
TEST(PtyFrontEnd, AGameFromStandardInputIsPlayedAtTheTerminal) {
    std::string snap = build_snapshot_file(cave_adventure, ".sna");
    pty_session s({"/bin/sh", "-c", "exec '" + std::string(KORVEL_BINARY) + "' /dev/stdin < '" + snap + "'"});
    ASSERT_TRUE(s.wait_for_text("Cueva húmeda.")) << s.screen_text();
    s.send("mirar\r");
    EXPECT_TRUE(s.wait_for_text("Ves una cueva.")) << s.screen_text();
}

INSTANTIATE_TEST_SUITE_P(
    Pty, PtyFrontEnd,
    ::testing::Values(front_end_case{"TermUnset", std::nullopt, {}, true, false, "Cueva húmeda."},
                      front_end_case{"TermEmpty", "", {}, true, false, "Cueva húmeda."},
                      front_end_case{"TermUnknown", "korvel-no-such-terminal", {}, true, false, "Cueva húmeda."},
                      front_end_case{"TermDumb", "dumb", {}, true, false, "Cueva húmeda."},
                      // At a terminal the plain text follows the locale's character set.
                      front_end_case{"TermDumbAsciiLocale", "dumb", {}, true, true, "Cueva humeda."},
                      front_end_case{"PlainOption", "xterm-256color", {"--plain"}, false, false, "Cueva húmeda."}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
