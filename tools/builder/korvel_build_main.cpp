// korvel_build_main.cpp - korvel-build SOURCE -o OUT [options]: adventure source to a snapshot or tape.

#include "builder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Turns a command line into one build: main reads the options, checks the form the output name
// asks for, loads the source whole, has it built in memory, then makes the output bytes and writes
// them. Each stage runs only if the one before succeeded, and the first failure ends the run. A
// malformed command line exits with status 2, a later failure with 1, so scripts can tell them
// apart.
static const char usage_text[] =
    "usage: korvel-build SOURCE -o OUT [--z80-145] [--compress] [--strict] [--pages-at-8000]\n"
    "                    [--leave-out-page N]\n"
    "  -o OUT      the snapshot or tape to write; OUT ends in .sp, .sna, .raw, .z80, .tap or .tzx\n"
    "  --z80-145   a Z80 snapshot of version 1.45 (version 3 otherwise)\n"
    "  --compress  choose the abbreviations automatically (the source has no /ABB)\n"
    "  --strict    warnings are errors: nothing is written when the source has any\n"
    "  --pages-at-8000     a 128K game's tape carries each page as one 16 KB block at\n"
    "                      0x8000 (as two blocks at 0xC000 otherwise)\n"
    "  --leave-out-page N  write a 128K game without its page N, as a tape cut short\n"
    "  --help      show this help\n"
    "  --version   show korvel-build's version\n";

// Asked for, the help goes to standard output; after a mistake, to standard error.
static int usage(FILE *to, int status) {
    fputs(usage_text, to);
    return status;
}

// What was asked for must reach standard output: when it cannot (a full
// disk, a closed output), one line on standard error and status 1.
static int printed(int status) {
    // Output is buffered, so a full disk may show only at this flush.
    int failed = fflush(stdout) != 0;
    // errno is taken at once, before another call can change it. When the flush succeeds but an
    // earlier write had failed, that write's errno is no longer known, and EIO stands in.
    int error = failed ? errno : EIO;
    if (!failed && !ferror(stdout)) return status;
    fprintf(stderr, "korvel-build: cannot write to standard output: %s\n", strerror(error));
    return 1;
}

// The whole source file; false with the reason when it is a folder or cannot be read.
static bool read_source(const std::string &name, std::string &text, std::string &error) {
    // With an error code given, is_directory does not throw: a missing file counts as no folder
    // and is reported below as unreadable.
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored)) {
        error = "is a folder, not a source file";
        return false;
    }
    std::ifstream in(name, std::ios::binary);
    std::stringstream contents;
    // For an empty file this sets the fail bit of contents, not of in, so an empty source is still
    // read successfully, as empty text.
    if (in) contents << in.rdbuf();
    if (!in || in.bad()) {
        error = "cannot be read";
        return false;
    }
    text = contents.str();
    return true;
}

int main(int argc, char **argv) {
    std::string source_name, out_name;
    bool z80_145 = false;
    build_options options;
    page_blocks blocks = PAGES_AT_C000;
    std::vector<int> left_out;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // An -o that ends the command line has no value, fails this test and falls through to the
        // '-' case: "game.txt -o" gives the usage text and status 2. If -o is repeated, the last
        // one counts.
        if (arg == "-o" && i + 1 < argc) out_name = argv[++i];
        else if (arg == "--z80-145") z80_145 = true;
        else if (arg == "--compress") options.compress = true;
        else if (arg == "--strict") options.strict = true;
        else if (arg == "--pages-at-8000") blocks = PAGES_AT_8000;
        else if (arg == "--leave-out-page" && i + 1 < argc) left_out.push_back(atoi(argv[++i]));
        else if (arg == "--help") return printed(usage(stdout, 0));
        else if (arg == "--version") return printf("korvel-build %s\n", KORVEL_VERSION), printed(0);
        else if (!arg.empty() && arg[0] == '-') return usage(stderr, 2);
        else if (source_name.empty()) source_name = arg;
        else return usage(stderr, 2);
    }
    if (source_name.empty() || out_name.empty()) return usage(stderr, 2);

    snapshot_form form;
    // Checked before the source is read, so an unusable output name is reported without a build.
    if (!snapshot_form_from_name(out_name, z80_145, form)) {
        fprintf(stderr, "korvel-build: %s: %s\n", out_name.c_str(),
                z80_145 ? "--z80-145 needs an output name ending in .z80"
                        : "the output name must end in .sp, .sna, .raw, .z80, .tap or .tzx");
        return 1;
    }
    std::string text, error;
    if (!read_source(source_name, text, error)) {
        fprintf(stderr, "korvel-build: %s: %s\n", source_name.c_str(), error.c_str());
        return 1;
    }

    built_game game;
    std::vector<uint8_t> file;
    std::vector<std::string> warnings;
    bool built = build_game_from_source(text, source_name, options, game, error, &warnings);
    // Printed before the result is looked at, so warnings appear for a failed build too.
    for (const std::string &w : warnings) fprintf(stderr, "%s\n", w.c_str());  // FILE:LINE: warning: message
    if (!built) {
        fprintf(stderr, "%s\n", error.c_str());  // every error, FILE:LINE: message
        return 1;
    }
    if (!game.pages.empty() && !form_holds_pages(form))
        fprintf(stderr, "korvel-build: %s: warning: this form holds 48K: the game's memory pages are left out\n",
                out_name.c_str());
    // Must come before game_bytes, which makes the file from the pages still in game.
    for (int page : left_out) game.pages.erase(page);
    // The write is tried only once the bytes were made; either step leaves its reason in error.
    if (!game_bytes(game, form, blocks, file, error) || !write_file_whole(out_name, file, error)) {
        fprintf(stderr, "korvel-build: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
