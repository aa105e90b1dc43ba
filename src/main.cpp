// main - the process entry; everything else lives in the library.
#include "korvel.h"

int main(int argc, char **argv) {
    init_korvel();
    return run_korvel(argc, argv);
}
