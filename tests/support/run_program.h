// run_program.h - runs one of the project's real programs and collects what it wrote.
//
//   program_result run_program(program, args, input = "")
//       Starts `program` (a path) with `args`, feeds `input` on its standard input,
//       and returns its exit status (-1 when it did not exit normally), standard
//       output and standard error.
#pragma once

#include <string>
#include <vector>

struct program_result {
    int status;
    std::string out, err;
};

program_result run_program(const std::string &program, const std::vector<std::string> &args,
                           const std::string &input = "");
