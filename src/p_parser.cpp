// p_parser - the word scanner and the sentence parser.

#include "korvel.h"

int current_noun;
int last_noun;
int no_input;
int last_verb;
