// pty_harness.h - runs a korvel program on a pseudo-terminal and reads its screen through libvterm.
//
//   pty_session s({KORVEL_TEST_DRIVER, snapshot, "text:Hola", "wait"});
//   ASSERT_TRUE(s.wait_for_text("Hola"));
//   EXPECT_EQ(s.cell(0, 0).fg, 7);
//   s.send("x");
//   EXPECT_EQ(s.wait_exit(), 0);
//
// The program runs under forkpty with TERM=xterm-256color and the C.UTF-8
// locale on a screen of the given size. Every wait is a polling loop with a
// deadline (a few seconds), never a fixed sleep.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct VTerm;
struct VTermScreen;

// One cell of the screen: its character and its colours as palette indices
// (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white),
// or -1 for the terminal's default colour.
struct pty_cell {
    char32_t ch;
    int fg;
    int bg;
};

// Keys. The special keys are sent as the terminal sends them, in the keypad
// mode that the program asked for (libvterm's own keyboard).
enum class pty_key { up, down, left, right, home, end, del, backspace, enter, escape };
namespace keys {
inline const std::string ctrl_a = "\x01", ctrl_f = "\x06", ctrl_c = "\x03", enter = "\r";
}  // namespace keys

class pty_session {
public:
    // ignore_hangup: the program starts with SIGHUP ignored, as under nohup.
    explicit pty_session(const std::vector<std::string> &argv, int rows = 25, int columns = 80,
                         bool ignore_hangup = false);
    ~pty_session();
    pty_session(const pty_session &) = delete;
    pty_session &operator=(const pty_session &) = delete;

    void send(const std::string &bytes);
    void send(pty_key key);
    // Closes the terminal's far end, as when its window is closed.
    void hang_up();
    // Reads the program's output until ready() holds or the deadline passes.
    bool wait_for(const std::function<bool()> &ready, int timeout_ms = 5000);
    bool wait_for_text(const std::string &utf8, int timeout_ms = 5000);
    // Waits for the program to end; its wait status, or -1 after the deadline.
    int wait_exit(int timeout_ms = 5000);

    pty_cell cell(int row, int column) const;
    std::string row_text(int row) const;  // UTF-8, trailing blanks removed
    std::string screen_text() const;      // all rows, each followed by "\n"
    int cursor_row() const;
    int cursor_column() const;
    // The ECHO and ICANON bits of the terminal's modes right now.
    bool terminal_echoes() const;
    bool terminal_canonical() const;
    pid_t pid() const { return child; }
    int rows() const { return height; }
    int columns() const { return width; }

private:
    void pump(int wait_ms);
    int master = -1;
    pid_t child = -1;
    int exit_status = -1;
    int height, width;
    VTerm *vt = nullptr;
    VTermScreen *screen = nullptr;
};

// The UTF-8 form of one character, for comparing cells with text.
std::string utf8_of(char32_t c);
