// fuzz_snapshot.cpp - libFuzzer target: untrusted snapshot bytes through korvel's real loader and every database walk.
//
// The first input byte chooses the mode; the rest is the data:
//   even: the data is a snapshot file (SP, SNA, RAW or Z80), loaded as is,
//         so that all of the format parsing runs;
//   odd:  the data is the 64 KB image itself, padded with zeros and marked as
//         a PAWS database, written as a RAW snapshot, so that damaged
//         databases get past the loader. A RAW file holds no memory pages,
//         so the header's page maps are made those of a 48K game, unless
//         bit 1 of the first byte is set: then a map that names pages has
//         the image refused for the pages it lacks.
// The environment variable KORVEL_FUZZ_MODE=snapshot or =image pins one mode;
// KORVEL_FUZZ_VERBOSE=1 names every call skipped for its work bound.
// ASan and UBSan report any read outside the image; the plain device writes
// to /dev/null and reads an input that never ends (exercise_fresh_start), so
// that no condact waits.

#include "exercise.h"

#include "front/device.h"
#include "korvel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t raw_size = 65535;
constexpr unsigned signature_address = 0x9437;

char snapshot_path[64];
int pinned_mode = -1;  // -1: the input's first byte decides

void remove_snapshot(void) {
    unlink(snapshot_path);
    report_exercise_counts();
}

int write_snapshot(const uint8_t *data, size_t size) {
    FILE *file = fopen(snapshot_path, "wb");
    if (!file) return 0;
    int ok = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

int write_image(const uint8_t *data, size_t size, bool keep_maps) {
    static uint8_t image[raw_size];
    memset(image, 0, sizeof image);
    memcpy(image, data, size < raw_size ? size : raw_size);
    image[signature_address] = 16;
    static const unsigned maps[] = {0x941A, 0x9428};
    static const uint8_t map_48k[] = {0x00, 0x00, 0xFF, 0x01, 0xFF, 0x03, 0xFF, 0x04, 0xFF, 0x06, 0xFF, 0x07, 0xFF, 0xFF};
    if (!keep_maps)
        for (unsigned map : maps) memcpy(image + map, map_48k, sizeof map_48k);
    return write_snapshot(image, raw_size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(snapshot_path, sizeof snapshot_path, "%s/korvel-fuzz-%d.snap", dir, (int)getpid());
    // The loader's refusals go to standard output: not worth seeing per input.
    if (!freopen("/dev/null", "w", stdout)) abort();
    if (const char *mode = getenv("KORVEL_FUZZ_MODE")) pinned_mode = strcmp(mode, "image") == 0 ? 1 : 0;
    atexit(remove_snapshot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    int image_mode = pinned_mode >= 0 ? pinned_mode : data[0] & 1;
    int written = image_mode ? write_image(data + 1, size - 1, data[0] & 2) : write_snapshot(data + 1, size - 1);
    if (!written) abort();
    exercise_fresh_start();
    if (!load_snapshot(snapshot_path)) return 0;
    grf_init();
    exercise_database();
    grf_end();
    return 0;
}
