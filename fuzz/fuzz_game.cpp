// fuzz_game.cpp - libFuzzer target: the whole korvel program in the plain front end on fuzzed arguments and keys.
//
// Input: a first byte, then text.
//   first byte, bit 0 clear: the demo adventure as it is built;
//               bit 0 set:   the demo's image with patches: the next byte is
//                            their count, then three bytes each (address low,
//                            address high, value), written as a RAW snapshot.
//   text, first line: the argument words (see argument_words: options, "@"
//                     for the snapshot, "debug" after it);
//   text, the rest:   standard input, line by line: typed lines with every
//                     key the editor reads, history keys, MENU (refused by
//                     the plain front end), debugger commands, SAVE and LOAD
//                     names, answers.
// A patched image whose turns might never end without input (a walk that is
// too long, or DESC in table 1 or 2, which the turn loop answers with another
// description) is left out: the game does that by design.

#include "whole_program.h"
#include "work_budget.h"

#include "builder.h"

#include "korvel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long walk_cap = 100000;  // units of one walk (work_budget.h)
const char patched_snapshot[] = "patched.raw";

// The demo's image with the input's patches; returns the bytes they used.
size_t apply_patches(const uint8_t *data, size_t size, std::vector<uint8_t> &image) {
    image = demo_image();
    if (size < 1) return 0;
    size_t count = data[0], at = 1;
    for (size_t i = 0; i < count && at + 3 <= size; i++, at += 3) image[data[at] | data[at + 1] << 8] = data[at + 2];
    return at < size ? at : size;
}

// Whether every turn of this database ends: each of the turn loop's walks
// fits its cap and tables 1 and 2 never ask for a description.
int turns_end(void) {
    budget_start(too_much / 2);
    measure_database();
    must_match = 0;
    for (int np = 0; np < 3; np++)
        if (walk_bound(np) > walk_cap) return 0;
    return !walk_may_describe(1) && !walk_may_describe(2);
}

int write_patched(const std::vector<uint8_t> &image) {
    std::vector<uint8_t> raw;
    std::string error;
    if (!snapshot_bytes(image, SNAP_RAW, raw, error)) abort();
    write_folder_file(patched_snapshot, raw.data(), raw.size());
    if (!load_snapshot(patched_snapshot)) return 0;
    return turns_end();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    whole_program_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    clear_folder();
    std::string snapshot = demo_snapshot;
    size_t at = 1;
    if (data[0] & 1) {
        std::vector<uint8_t> image;
        at += apply_patches(data + 1, size - 1, image);
        if (!write_patched(image)) return 0;
        snapshot = patched_snapshot;
    }
    const uint8_t *text = data + at;
    size_t text_size = size - at;
    const uint8_t *newline = static_cast<const uint8_t *>(memchr(text, '\n', text_size));
    size_t first_line = newline ? size_t(newline - text) : text_size;
    std::vector<std::string> args =
        argument_words(std::string(reinterpret_cast<const char *>(text), first_line), snapshot);
    size_t keys_from = newline ? first_line + 1 : text_size;
    run_whole_program(args, text + keys_from, text_size - keys_from);
    return 0;
}
