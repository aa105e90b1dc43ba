// fuzz_saved_game.cpp - libFuzzer target: LOAD of a fuzzed saved game in the demo, then a few turns from the state it gives.
//
// The input is the file's bytes. Only a file of exactly 512 bytes loads; the
// game then goes on from object positions and flags that no play could
// reach (a location without a description, objects inside themselves, the
// counters at 255), through moves, lists, DOALL, weights and a second save.

#include "whole_program.h"

#include <cstdint>
#include <cstring>

namespace {

const char typed[] =
    "carga\npartida\n"
    "mira\ni\nn\ns\ne\no\nsube\nbaja\ncoge todo\ndeja todo\nexamina la bolsa\nsaca las cerillas\n"
    "coge el reloj y mételo en la bolsa\nponte el abrigo\nquítate el abrigo\nenciende la lámpara\n"
    "puntos\nturnos\nguarda\notra\ncarga\notra\nfin\nn\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    whole_program_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    clear_folder();
    write_folder_file("PARTIDA.sav", data, size);
    run_whole_program({"--plain", demo_snapshot}, reinterpret_cast<const uint8_t *>(typed), strlen(typed));
    return 0;
}
