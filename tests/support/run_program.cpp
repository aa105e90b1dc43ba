// run_program.cpp - runs a real program with files for its three streams.

#include "run_program.h"

#include "fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

// Runs a program with its three standard streams bound to files, then reads the output files back
// once the child has ended. run_program writes the input file before the fork, because the child
// opens it straight away.
std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

program_result run_program(const std::string &program, const std::vector<std::string> &args,
                           const std::string &input) {
    // Files rather than pipes: a program that writes much and reads little cannot block.
    std::string in_path = fixture_path("stdin.txt"), out_path = fixture_path("stdout.txt"),
                err_path = fixture_path("stderr.txt");
    std::ofstream(in_path, std::ios::binary) << input;
    pid_t child = fork();
    if (child == 0) {
        // The reopened streams take over descriptors 0, 1 and 2, which survive execv.
        if (!freopen(in_path.c_str(), "rb", stdin) || !freopen(out_path.c_str(), "wb", stdout) ||
            !freopen(err_path.c_str(), "wb", stderr))
            _exit(126);
        std::vector<std::string> copies = args;
        std::vector<char *> argv;
        std::string name = program;
        argv.push_back(name.data());
        for (std::string &a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached when execv fails; _exit leaves the parent's copied stdio buffers unflushed.
        _exit(127);
    }
    int wstatus = 0;
    // The output files are complete once waitpid returns, so they are read after it.
    if (child < 0 || waitpid(child, &wstatus, 0) != child) return {-1, "", "cannot start " + program};
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, file_text(out_path), file_text(err_path)};
}
