// korvel_build_main.cpp - korvel-build SOURCE -o OUT [--z80-145] [--compress]: adventure source to a snapshot.

#include "builder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Reads the command line, loads the whole source, builds the image and writes it in the snapshot
// form that the output name selects. Bad arguments return 2 and later failures 1, both with text
// on standard error, while --help prints the same usage but returns 0. The output file is touched
// only in the last step.
static int usage(void) {
    fprintf(stderr,
            "usage: korvel-build SOURCE -o OUT [--z80-145] [--compress]\n"
            "  OUT ends in .sp, .sna, .raw or .z80 (version 3; --z80-145 for version 1.45)\n"
            "  --compress  choose the abbreviations automatically (the source has no /ABB)\n");
    return 2;
}

int main(int argc, char **argv) {
    std::string source_name, out_name;
    bool z80_145 = false;
    build_options options;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // A final -o without a name falls through to the dash test and gets the usage text; a
        // repeated -o keeps the last name.
        if (arg == "-o" && i + 1 < argc) out_name = argv[++i];
        else if (arg == "--z80-145") z80_145 = true;
        else if (arg == "--compress") options.compress = true;
        else if (arg == "--help") return usage(), 0;
        else if (!arg.empty() && arg[0] == '-') return usage();
        else if (source_name.empty()) source_name = arg;
        else return usage();
    }
    if (source_name.empty() || out_name.empty()) return usage();

    snapshot_form form;
    // Checked before the source is read, so a bad output name costs no build.
    if (!snapshot_form_from_name(out_name, z80_145, form)) {
        fprintf(stderr, "korvel-build: %s: %s\n", out_name.c_str(),
                z80_145 ? "--z80-145 needs an output name ending in .z80"
                        : "the output name must end in .sp, .sna, .raw or .z80");
        return 1;
    }
    std::ifstream in(source_name, std::ios::binary);
    if (!in) {
        fprintf(stderr, "korvel-build: cannot read %s\n", source_name.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    std::vector<uint8_t> image, file;
    std::string error;
    if (!build_image_from_source(text.str(), source_name, options, image, error)) {
        fprintf(stderr, "%s\n", error.c_str());  // already FILE:LINE: message
        return 1;
    }
    // The write runs only if the conversion succeeded, and whichever fails has set the error.
    if (!snapshot_bytes(image, form, file, error) || !write_file_whole(out_name, file, error)) {
        fprintf(stderr, "korvel-build: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
