// whole_program.cpp - runs korvel's real entry inside a fuzz target and brings it back when the game ends it.

#include "whole_program.h"

#include "builder.h"
#include "front/device.h"
#include "korvel.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

// The header's extern declaration gives this const array external linkage; without it the name
// would be local to this file.
const char demo_snapshot[] = "demo.sna";

namespace {

std::vector<uint8_t> demo;
jmp_buf game_over;
// Nonzero only while game_over marks a live frame of run_whole_program, so __wrap_exit tests it
// before jumping.
int in_game;
int game_status;

std::vector<uint8_t> build_demo(void) {
    std::ifstream in(KORVEL_SOURCE_DIR "/games/demo.adv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> image;
    std::string error;
    // A source that cannot be opened stops at !in, so the message below then ends with an empty
    // error text.
    if (!in || !build_image_from_source(text.str(), "demo.adv", build_options{}, image, error)) {
        fprintf(stderr, "whole_program: cannot build the demo: %s\n", error.c_str());
        abort();
    }
    return image;
}

}  // namespace

extern "C" [[noreturn]] void __real_exit(int status);

// korvel leaves through exit() when its game ends; inside a run that is the
// run's result.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (!in_game) __real_exit(status);
    // Cleared before the jump, so an exit() called after the run reaches the real one.
    in_game = 0;
    game_status = status;
    longjmp(game_over, 1);
}

void whole_program_init(void) {
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // Static because the exit handler below captures nothing and still needs the path after this
    // function has returned.
    static char folder[64];
    snprintf(folder, sizeof folder, "%s/korvel-fuzz-XXXXXX", base);
    if (!mkdtemp(folder) || chdir(folder) != 0) abort();
    demo = build_demo();
    std::vector<uint8_t> sna;
    std::string error;
    if (!snapshot_bytes(demo, SNAP_SNA, sna, error)) abort();
    write_folder_file(demo_snapshot, sna.data(), sna.size());
    if (!freopen("/dev/null", "w", stdout)) abort();
    // The folder goes when the fuzzer ends (exit is the real one by then).
    atexit([] {
        // clear_folder spares the demo snapshot, so that is unlinked separately; rmdir succeeds
        // only on an empty folder.
        clear_folder();
        unlink(demo_snapshot);
        rmdir(folder);
    });
}

const std::vector<uint8_t> &demo_image(void) { return demo; }

void write_folder_file(const char *name, const uint8_t *data, size_t size) {
    FILE *file = fopen(name, "wb");
    if (!file) abort();
    int ok = fwrite(data, 1, size, file) == size;
    // Buffered bytes may fail to reach the file until fclose, so its result counts as well as
    // fwrite's.
    if (fclose(file) != 0 || !ok) abort();
}

void clear_folder(void) {
    DIR *dir = opendir(".");
    if (!dir) return;
    while (dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (strcmp(e->d_name, demo_snapshot) == 0) continue;
        unlink(e->d_name);
    }
    closedir(dir);
}

int run_whole_program(const std::vector<std::string> &args, const uint8_t *keys, size_t size) {
    static const char nothing[1] = {0};
    // Some libraries refuse a zero-length fmemopen, so empty input gets a one-byte buffer whose
    // byte is read off first.
    FILE *in = fmemopen(size ? (void *)keys : (void *)nothing, size ? size : 1, "r");
    if (!in) abort();
    if (!size) fgetc(in);  // an empty input: at its end at once
    init_korvel();  // as main does before run_korvel, which starts the screen writer
    plain_device_streams(in, nullptr);
    std::vector<std::string> words = {"korvel"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // These pointers lead into the strings of words, which must not change until the run ends.
    // With two arguments argv holds four entries, the last null, and the count passed is 3.
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    game_status = -1;
    // An exit() during the game comes back here as 1 and skips the branch, with game_status
    // already set; both ways out share the cleanup below.
    if (setjmp(game_over) == 0) {
        in_game = 1;
        game_status = run_korvel(int(argv.size() - 1), argv.data());
        in_game = 0;
    }
    fflush(stdout);
    // The device lets go of the stream before it is closed, so it keeps no dangling pointer.
    plain_device_streams(nullptr, nullptr);
    fclose(in);
    return game_status;
}

std::vector<std::string> argument_words(const std::string &line, const std::string &snapshot) {
    std::vector<std::string> words;
    bool named = false;
    std::istringstream split(line);
    // Only kept words count towards the eight. "-a x/y @" gives "-a" and the snapshot; eight words
    // without "@" give nine with the snapshot added.
    for (std::string word; words.size() < 8 && split >> word;) {
        if (word.find('/') != std::string::npos) continue;
        if (word == "@") {
            word = snapshot;
            named = true;
        }
        words.push_back(word);
    }
    if (!named) words.push_back(snapshot);
    return words;
}
