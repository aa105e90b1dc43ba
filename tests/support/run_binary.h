// run_binary.h - runs the real binaries as a player would start them.
//
//   run_result run_binary(program, args, piped = nullptr)
//   run_result run_korvel_binary(args, piped = nullptr)
//       Runs the program (korvel) with these arguments, standard input from /dev/null, or from a
//       pipe that carries `piped`; collects its exit status, standard output and
//       standard error.
//   std::vector<std::string> lines_of(text)
//       The text cut at its newlines (a last line without one counts too).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct run_result {
    int status;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

run_result run_binary(const std::string &program, const std::vector<std::string> &args,
                      const std::vector<uint8_t> *piped = nullptr);
run_result run_korvel_binary(const std::vector<std::string> &args, const std::vector<uint8_t> *piped = nullptr);
std::vector<std::string> lines_of(const std::string &text);
