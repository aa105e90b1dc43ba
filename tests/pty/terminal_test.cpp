// The terminal is given back: after a signal the pseudo-terminal echoes and reads lines again.

#include "fixture.h"
#include "pty_harness.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

struct signal_case {
    const char *name;
    int sig;
    const char *key;  // typed at the terminal (the interrupt or quit key), or nullptr: sent with kill
};

class PtyTerminal : public ::testing::TestWithParam<signal_case> {};

TEST_P(PtyTerminal, SignalRestoresTheTerminal) {
    const signal_case &c = GetParam();
    struct rlimit no_core = {0, 0};  // SIGQUIT and SIGABRT would leave a core file
    setrlimit(RLIMIT_CORE, &no_core);
    std::string snap = build_snapshot_file("/MTX\n0 \"Hola.\"\n", ".sna");
    pty_session s({KORVEL_TEST_DRIVER, snap, "text:listo", "wait"});
    ASSERT_TRUE(s.wait_for_text("listo")) << s.screen_text();
    ASSERT_FALSE(s.terminal_echoes());  // curses has the terminal
    if (c.key)
        s.send(c.key);
    else
        kill(s.pid(), c.sig);
    int status = s.wait_exit();
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
    EXPECT_TRUE(s.terminal_echoes());
    EXPECT_TRUE(s.terminal_canonical());
}

INSTANTIATE_TEST_SUITE_P(Pty, PtyTerminal,
                         ::testing::Values(signal_case{"CtrlC", SIGINT, "\x03"},
                                           signal_case{"CtrlBackslash", SIGQUIT, "\x1c"},
                                           signal_case{"Term", SIGTERM, nullptr},
                                           signal_case{"Hangup", SIGHUP, nullptr},
                                           signal_case{"User1", SIGUSR1, nullptr},
                                           signal_case{"User2", SIGUSR2, nullptr},
                                           signal_case{"Alarm", SIGALRM, nullptr},
                                           signal_case{"BrokenPipe", SIGPIPE, nullptr},
                                           signal_case{"CpuLimit", SIGXCPU, nullptr},
                                           signal_case{"RealTime", SIGRTMIN + 2, nullptr},
                                           signal_case{"Abort", SIGABRT, nullptr}),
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
