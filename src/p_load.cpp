// p_load - reads a Spectrum 48K snapshot into the image and builds the adventure database.

#include "korvel.h"

byte *z80_block;
