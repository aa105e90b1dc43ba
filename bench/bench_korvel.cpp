// bench_korvel.cpp - Google Benchmark of korvel's snapshot loader, its printer with the word wrap, a parser turn and a whole typed turn.
//
// The snapshots are built from games/demo.adv (and one small adventure with a
// long description) by the builder library at start-up, into a temporary
// folder; the plain device writes to /dev/null.

#include "builder.h"
#include "front/device.h"
#include "korvel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

struct form_row {
    const char *name;
    const char *file;
    bool z80_145;
};
const form_row forms[] = {
    {"sp", "demo.sp", false},   {"sna", "demo.sna", false},        {"raw", "demo.raw", false},
    {"z80", "demo.z80", false}, {"z80-145", "demo-145.z80", true},
};

std::filesystem::path folder;
FILE *null_out;

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds `source` into folder/file; exits on failure, since no number would mean anything.
std::string build(const std::string &source, const char *file, bool z80_145) {
    std::string path = (folder / file).string();
    std::vector<uint8_t> image, bytes;
    std::string error;
    snapshot_form form;
    if (!build_image_from_source(source, file, build_options{}, image, error) ||
        !snapshot_form_from_name(path, z80_145, form) || !snapshot_bytes(image, form, bytes, error) ||
        !write_file_whole(path, bytes, error)) {
        fprintf(stderr, "bench: cannot build %s: %s\n", file, error.c_str());
        exit(1);
    }
    return path;
}

// One location whose description is a dozen sentences with accents and
// line breaks, some words long enough to be cut: about 1500 characters.
std::string long_description_source(void) {
    std::string text;
    for (int i = 0; i < 12; i++) {
        text += "Estás en una sala enorme y polvorienta, donde los relojes de pared marcan horas distintas; ";
        text += i % 3 == 2 ? "nadie recuerda cuándo se pararon.\\n" : "supercalifragilisticoespialidoso. ";
    }
    return "/CTL\nlayout A\n/LTX\n0 \"" + text + "\"\n";
}

void load_or_exit(const std::string &path) {
    if (!load_snapshot(path.c_str())) {
        fprintf(stderr, "bench: korvel refused %s\n", path.c_str());
        exit(1);
    }
}

void start_screen(void) {
    dev = &plain_device;
    plain_device_streams(nullptr, null_out);
    grf_init();
    rb_reset();
}

std::string demo_path(int form) { return (folder / forms[form].file).string(); }

void BM_load(benchmark::State &state) {
    std::string path = demo_path((int)state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(load_snapshot(path.c_str()));
    state.SetLabel(forms[state.range(0)].name);
}
BENCHMARK(BM_load)->DenseRange(0, 4);

void BM_print_long_description(benchmark::State &state) {
    load_or_exit((folder / "long.sna").string());
    start_screen();
    // The characters one print puts in the ring (fewer than the ring holds).
    const byte *start = rb_ptr;
    out_text(locdesc, 0);
    long characters = ((rb_ptr - start) + (long)sizeof rb) % (long)sizeof rb;
    rb_update();
    for (auto _ : state) {
        out_text(locdesc, 0);
        rb_update();
    }
    fflush(null_out);
    state.SetBytesProcessed(characters * (long)state.iterations());
    state.SetLabel(std::to_string(characters) + " characters");
}
BENCHMARK(BM_print_long_description);

void BM_parser_turn(benchmark::State &state) {
    load_or_exit(demo_path(1));
    start_screen();
    start_game();
    static const char line[] = "COGE EL RELOJ Y METELO EN LA BOLSA";
    for (auto _ : state) {
        snprintf(input_buffer, sizeof input_buffer, "%s", line);
        search_words();
        parser();
        benchmark::DoNotOptimize(flag[33]);
    }
    state.SetLabel(line);
}
BENCHMARK(BM_parser_turn);

// One typed line played as the turn loop plays it, in the plain front end:
// the prompt, the line read key by key through the line editor, the words
// looked up, the response table and the answer wrapped onto the screen.
void BM_typed_turn(benchmark::State &state) {
    load_or_exit(demo_path(1));
    start_screen();
    start_game();
    static char line[] = "ayuda\n";
    FILE *typed = fmemopen(line, sizeof line - 1, "r");
    plain_device_streams(typed, null_out);
    for (auto _ : state) {
        rewind(typed);
        words_in_buffer = 0;
        no_input = 0;
        parser();
        dec_auto_flags();
        must_match = 1;
        benchmark::DoNotOptimize(do_process(0));
        rb_update();
    }
    plain_device_streams(nullptr, null_out);
    fclose(typed);
    fflush(null_out);
    state.SetLabel("AYUDA, whose answer is four wrapped lines");
}
BENCHMARK(BM_typed_turn);

}  // namespace

int main(int argc, char **argv) {
    folder = std::filesystem::temp_directory_path() / ("korvel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    null_out = fopen("/dev/null", "w");
    std::string demo = read_text(KORVEL_SOURCE_DIR "/games/demo.adv");
    for (const form_row &f : forms) build(demo, f.file, f.z80_145);
    build(long_description_source(), "long.sna", false);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
