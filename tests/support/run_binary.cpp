// run_binary - runs the real korvel binary with pipes for its three streams.

#include "run_binary.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Everything that comes out of a file descriptor until it closes.
static std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)got);
    close(fd);
    return text;
}

// Runs the real binary with these arguments, standard input from /dev/null, or
// from a pipe that carries `piped` when it is given, and collects its standard
// output and standard error.
run_result run_binary(const std::string &program, const std::vector<std::string> &args, const std::vector<uint8_t> *piped) {
    int out_fds[2], err_fds[2], in_fds[2];
    if (pipe(out_fds) != 0 || pipe(err_fds) != 0 || pipe(in_fds) != 0) return {-1, "pipe failed", ""};
    pid_t child = fork();
    if (child == 0) {
        // No controlling terminal, as under a service: a run never reads the
        // terminal that the tests were started from.
        setsid();
        int in = piped ? in_fds[0] : open("/dev/null", O_RDONLY);
        close(in_fds[1]);
        dup2(in, 0);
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
    close(in_fds[0]);
    // korvel reads the whole file before it writes anything; one that
    // refuses it may stop reading first, which must not end the test with
    // SIGPIPE: its answer is what the test looks at.
    signal(SIGPIPE, SIG_IGN);
    if (piped && !piped->empty() && write(in_fds[1], piped->data(), piped->size()) != (ssize_t)piped->size() &&
        errno != EPIPE)
        return {-1, "write to the pipe failed", ""};
    close(in_fds[1]);
    // Standard error is short: read after standard output without filling its pipe.
    std::string out = read_all(out_fds[0]);
    std::string err = read_all(err_fds[0]);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, out, err};
}

run_result run_korvel_binary(const std::vector<std::string> &args, const std::vector<uint8_t> *piped) {
    return run_binary(KORVEL_BINARY, args, piped);
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

