// p_out - the message printer, the output ring with its word wrap, and line input.

#include "korvel.h"

byte rb[4096];
byte *rb_ptr = rb;
byte *rb_out = rb;
int rb_col;
int nocaps;
int showingdebug;
