// p_misc - the world queries (objects, weights, connections) and the debugger's word lookup.

#include "korvel.h"
