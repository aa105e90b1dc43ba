// pty_harness - a pseudo-terminal with libvterm as its screen, for the terminal tests.

#include "pty_harness.h"

#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Writes the whole buffer to the descriptor that user points at, looping because one write may
// take only part of it. An error drops the rest without a report. It serves both as libvterm's
// output callback and as the body of send(), so typed text and terminal replies reach the program
// the same way.
void answer_terminal_queries(const char *bytes, size_t len, void *user) {
    int fd = *static_cast<int *>(user);
    while (len > 0) {
        ssize_t n = write(fd, bytes, len);
        if (n <= 0) return;
        bytes += n;
        len -= size_t(n);
    }
}

// Tests for the default colour first, because libvterm marks a default with a flag on a colour
// that still has a type and value of its own.
int colour_index(const VTermColor &c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // an RGB colour: korvel never sends one
}

}  // namespace

// Each branch puts the top bits in the lead byte and six bits in each byte after it. U+00E9 takes
// the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
std::string utf8_of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

pty_session::pty_session(const std::vector<std::string> &argv, int rows, int columns, bool ignore_hangup)
    : height(rows), width(columns) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);

    // The program's terminal gets the same size as the libvterm screen, so both wrap and scroll at
    // the same places.
    struct winsize size = {};
    size.ws_row = (unsigned short)rows;
    size.ws_col = (unsigned short)columns;
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // Curses programs read these three variables, and values inherited from the developer's
        // shell could override the size and the escape delay.
        unsetenv("ESCDELAY");
        unsetenv("LINES");
        unsetenv("COLUMNS");
        // An ignored signal stays ignored across execv, which a handler would not.
        if (ignore_hangup) signal(SIGHUP, SIG_IGN);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv fails. _exit skips the exit handlers copied from the test process,
        // which must run only in the parent.
        _exit(127);
    }
    // Passes the address of master, not its value, so the callback sees the -1 that hang_up()
    // stores and its writes then simply fail.
    vterm_output_set_callback(vt, answer_terminal_queries, &master);
}

pty_session::~pty_session() {
    // An exit_status of -1 means the child has not been collected yet. Once wait_exit() has
    // collected it, its pid may belong to another process and must not be killed.
    if (child > 0 && exit_status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
    vterm_free(vt);
}

void pty_session::send(const std::string &bytes) { answer_terminal_queries(bytes.data(), bytes.size(), &master); }

void pty_session::send(pty_key key) {
    VTermKey k = VTERM_KEY_NONE;
    switch (key) {
    case pty_key::up: k = VTERM_KEY_UP; break;
    case pty_key::down: k = VTERM_KEY_DOWN; break;
    case pty_key::left: k = VTERM_KEY_LEFT; break;
    case pty_key::right: k = VTERM_KEY_RIGHT; break;
    case pty_key::home: k = VTERM_KEY_HOME; break;
    case pty_key::end: k = VTERM_KEY_END; break;
    case pty_key::del: k = VTERM_KEY_DEL; break;
    case pty_key::backspace: k = VTERM_KEY_BACKSPACE; break;
    case pty_key::enter: k = VTERM_KEY_ENTER; break;
    case pty_key::escape: k = VTERM_KEY_ESCAPE; break;
    }
    // Going through libvterm picks the sequence for the current mode: up is ESC [ A normally and
    // ESC O A in application cursor mode.
    vterm_keyboard_key(vt, k, VTERM_MOD_NONE);  // the answer goes out through the output callback
}

void pty_session::hang_up() {
    if (master >= 0) close(master);
    // Keeps the destructor from closing the descriptor again and turns pump() into a plain pause.
    master = -1;
}

// Makes at most one read of up to 4096 bytes, so callers loop. A timeout or a failed read leaves
// the screen as it was.
void pty_session::pump(int wait_ms) {
    if (master < 0) {
        // With no descriptors poll just sleeps, which keeps the loop in wait_exit() from spinning
        // after a hang-up.
        poll(nullptr, 0, wait_ms);
        return;
    }
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) vterm_input_write(vt, buffer, size_t(n));
}

bool pty_session::wait_for(const std::function<bool()> &ready, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Tested before the deadline, so even a timeout of 0 checks the condition once, and output
        // from the last pump still counts.
        if (ready()) return true;
        if (clock_type::now() >= deadline) return false;
        pump(20);
    }
}

bool pty_session::wait_for_text(const std::string &utf8, int timeout_ms) {
    return wait_for([&] { return screen_text().find(utf8) != std::string::npos; }, timeout_ms);
}

int pty_session::wait_exit(int timeout_ms) {
    // A child can be collected only once, so later calls return the remembered status.
    if (exit_status != -1) return exit_status;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status;
        // WNOHANG keeps this from blocking, so the loop goes on draining output that could
        // otherwise fill the terminal and stall the program. The result is the raw wait status:
        // exit(1) comes back as 256.
        if (waitpid(child, &status, WNOHANG) == child) {
            exit_status = status;
            pump(0);  // the last words of the program
            return status;
        }
        if (clock_type::now() >= deadline) return -1;
        pump(20);
    }
}

pty_cell pty_session::cell(int row, int column) const {
    VTermScreenCell c;
    VTermPos pos = {row, column};
    vterm_screen_get_cell(screen, pos, &c);
    // A cell that was never written has character 0 and is read as a space, which lets row_text()
    // trim it.
    return {c.chars[0] ? char32_t(c.chars[0]) : U' ', colour_index(c.fg, true), colour_index(c.bg, false)};
}

std::string pty_session::row_text(int row) const {
    std::string s;
    for (int col = 0; col < width; col++) s += utf8_of(cell(row, col).ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string pty_session::screen_text() const {
    std::string s;
    for (int row = 0; row < height; row++) s += row_text(row) + "\n";
    return s;
}

int pty_session::cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.row;
}

int pty_session::cursor_column() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.col;
}

// Reads the modes through the master side, which shares them with the program's side. After
// hang_up() the answer is false.
bool pty_session::terminal_echoes() const {
    struct termios t;
    if (master < 0) return false;
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO);
}

bool pty_session::terminal_canonical() const {
    struct termios t;
    if (master < 0) return false;
    return tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON);
}
