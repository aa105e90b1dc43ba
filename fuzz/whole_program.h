// whole_program.h - the korvel program run in-process by a fuzz target, from its command line to the game's end.
//
// The fuzz executable is linked with exit() wrapped: when the game ends the
// process (standard input ended, an output error), run_whole_program returns
// with the status instead. Everything runs in a private folder that is the
// current directory, so SAVE and LOAD touch nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Once, from LLVMFuzzerInitialize: makes the private folder, goes into it,
// writes demo.sna there (the demo adventure, built from its source) and
// sends standard output to /dev/null.
void whole_program_init(void);

// The demo adventure's 64 KB image, and the name of its snapshot in the folder.
const std::vector<uint8_t> &demo_image(void);
extern const char demo_snapshot[];

// Writes a file in the folder; aborts when it cannot (a broken harness).
void write_folder_file(const char *name, const uint8_t *data, size_t size);

// Removes every file of the folder except the demo snapshot.
void clear_folder(void);

// Runs korvel's entry with these arguments (the program name is added), the
// typed keys as standard input, from a fresh state; returns the exit status.
int run_whole_program(const std::vector<std::string> &args, const uint8_t *keys, size_t size);

// The argument words of a fuzzed first line: at most eight words split at
// spaces, a word holding "/" left out (no file outside the folder), "@"
// replaced by `snapshot`, which is added at the end when no "@" stands.
std::vector<std::string> argument_words(const std::string &line, const std::string &snapshot);
