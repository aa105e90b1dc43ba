// The terminal is given back: after a signal the pseudo-terminal echoes and reads lines again.

#include "fixture.h"
#include "pty_harness.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

struct signal_case {
    const char *name;
    int sig;
    bool typed;  // sent as the interrupt key instead of with kill
};

class PtyTerminal : public ::testing::TestWithParam<signal_case> {};

TEST_P(PtyTerminal, SignalRestoresTheTerminal) {
    const signal_case &c = GetParam();
    std::string snap = build_snapshot_file("/MTX\n0 \"Hola.\"\n", ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:listo", "wait"});
    ASSERT_TRUE(s.wait_for_text("listo")) << s.screen_text();
    // Without this the echo check at the end would pass even if curses had never changed the
    // terminal.
    ASSERT_FALSE(s.terminal_echoes());  // curses has the terminal
    // Ctrl-C reaches the process through the terminal, which works because cbreak, unlike raw,
    // keeps the signal keys active.
    if (c.typed)
        s.send(keys::ctrl_c);
    else
        kill(s.pid(), c.sig);
    int status = s.wait_exit();
    ASSERT_NE(status, -1);
    // restore_and_die gives the terminal back, then raises the same signal under its default
    // action; that is why the status still shows a death by signal and not a plain exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
    EXPECT_TRUE(s.terminal_echoes());
    EXPECT_TRUE(s.terminal_canonical());
}

INSTANTIATE_TEST_SUITE_P(Pty, PtyTerminal,
                         ::testing::Values(signal_case{"CtrlC", SIGINT, true}, signal_case{"Term", SIGTERM, false},
                                           signal_case{"Hangup", SIGHUP, false}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(PtyHangup, ClosedTerminalEndsTheGameInsteadOfSpinning) {
    std::string snap = build_snapshot_file("/STX\n33 \">\"\n", ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:>", "input"}, 25, 80, true);
    ASSERT_TRUE(s.wait_for_text(">")) << s.screen_text();
    s.hang_up();
    int status = s.wait_exit();
    ASSERT_NE(status, -1) << "still waiting for a key";
    // A death by SIGHUP would fail here: the program has to leave by itself after read_key finds
    // the input closed and returns KEY_INPUT_GONE.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
