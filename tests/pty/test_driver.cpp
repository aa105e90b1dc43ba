// korvel-test-driver - plays a snapshot like korvel; the terminal tests start it under a pseudo-terminal.
#include "korvel.h"

int main(int argc, char **argv) { return run_korvel(argc, argv); }
