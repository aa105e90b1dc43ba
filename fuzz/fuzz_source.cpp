// fuzz_source.cpp - libFuzzer target: the builder's source parser and layout on fuzzed adventure sources.
//
// The input is the text of a source. Whatever the builder accepts must be a
// database that korvel's own loader takes, in every snapshot form; a source
// it refuses must say where, as "FILE:LINE: message".

#include "builder.h"

#include "korvel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

char snapshot_path[64];

void fail(const char *what, const std::string &detail) {
    fprintf(stderr, "fuzz_source: %s: %s\n", what, detail.c_str());
    abort();
}

void check_loads(const std::vector<uint8_t> &image) {
    for (snapshot_form form : {SNAP_SP, SNAP_SNA, SNAP_RAW, SNAP_Z80_145, SNAP_Z80_V3}) {
        std::vector<uint8_t> bytes;
        std::string error;
        // A Z80 1.45 file holds one compressed block: big data may not fit it.
        if (!snapshot_bytes(image, form, bytes, error)) {
            if (form == SNAP_Z80_145) continue;
            fail("no snapshot of an accepted source", error);
        }
        if (!write_file_whole(snapshot_path, bytes, error)) fail("cannot write", error);
        if (!load_snapshot(snapshot_path)) fail("korvel refuses an accepted source in form", std::to_string(form));
    }
}

void check_build(const std::string &source, bool compress) {
    build_options options;
    options.compress = compress;
    std::vector<uint8_t> image;
    std::string error;
    if (build_image_from_source(source, "fuzz.adv", options, image, error)) {
        if (image.size() != 65536) fail("image size", std::to_string(image.size()));
        check_loads(image);
    } else if (error.rfind("fuzz.adv:", 0) != 0) {
        fail("a refusal that does not name its line", error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(snapshot_path, sizeof snapshot_path, "%s/korvel-fuzz-source-%d.sna", dir, (int)getpid());
    // The loader's refusals go to standard output: not worth seeing per input.
    if (!freopen("/dev/null", "w", stdout)) abort();
    atexit([] { unlink(snapshot_path); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string source(reinterpret_cast<const char *>(data), size);
    check_build(source, false);
    check_build(source, true);
    return 0;
}
