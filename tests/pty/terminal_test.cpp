// The terminal is given back: after a signal the pseudo-terminal echoes and reads lines again.

#include "fixture.h"
#include "pty_harness.h"

#include <csignal>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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

namespace {

// Reads what korvel wrote to the second terminal until `text` came, so that
// its screen is drawn before that terminal goes.
bool drain_until(int master, const std::string &text) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {master, POLLIN, 0};
        char buffer[4096];
        ssize_t n = poll(&p, 1, 10) > 0 ? read(master, buffer, sizeof buffer) : 0;
        if (n > 0) seen.append(buffer, size_t(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (seen.find(text) != std::string::npos) return true;
    }
    return false;
}

// Keys come from one terminal, the screen goes to another, which is then
// closed: the next screen update cannot be written, and the game ends.
TEST(PtyOutput, ATerminalThatCannotTakeTheOutputEndsTheGameWithStatus1) {
    std::string snap = build_snapshot_file("/STX\n33 \">\"\n/LTX\n0 \"Una cueva.\"\n", ".sna");
    int screen_master = -1, screen_slave = -1;
    ASSERT_EQ(openpty(&screen_master, &screen_slave, nullptr, nullptr, nullptr), 0);
    fcntl(screen_master, F_SETFD, FD_CLOEXEC);  // korvel must not keep it open
    fcntl(screen_slave, F_SETFD, FD_CLOEXEC);
    std::string screen_name = ttyname(screen_slave);
    std::string command = "exec '" KORVEL_BINARY "' '" + snap + "' > " + screen_name;
    pty_session s({"/bin/sh", "-c", command});
    // The test keeps its own end of the second terminal open until korvel has
    // drawn on it: a terminal that nobody holds reads as hung up.
    ASSERT_TRUE(drain_until(screen_master, "Una cueva.")) << "the game's screen never came";
    close(screen_slave);
    close(screen_master);
    s.send("mira\r");
    int status = s.wait_exit();
    ASSERT_NE(status, -1) << "still playing on a terminal that is gone\n" << s.screen_text();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_TRUE(s.wait_for_text("korvel: no se puede escribir la salida del juego: Input/output error"))
        << s.screen_text();
}

}  // namespace
