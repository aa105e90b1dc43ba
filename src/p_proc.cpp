// p_proc - the process engine, the condacts, the turn loop, saved games and the step debugger.

#include "korvel.h"

int continue_response, continue_process, continue_game;
int must_desc, notdone, must_match;
int is_doall;
int doall_loc;
int current_proc;
int p1, p2;

int f = 34;
int autodebug;
