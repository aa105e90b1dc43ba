// condacts.cpp - the word types' names and what each kind of parameter is called.

#include "language/condacts.h"

// Turns the language's numbers into text and links parameter kinds to word types, holding no state
// beyond constant strings. The names stand in the order of word_type, so index 2 (NOUN) gives
// "noun"; reordering either one alone would mislabel words.
const char *const word_type_names[WORD_TYPES] = {"verb",        "adverb",      "noun",   "adjective",
                                                  "preposition", "conjunction", "pronoun"};

int parameter_word_type(parameter_kind kind) {
    switch (kind) {
    case PARAM_NOUN: return NOUN;
    case PARAM_ADJECTIVE: return ADJECTIVE;
    case PARAM_ADVERB: return ADVERB;
    case PARAM_PREPOSITION: return PREPOSITION;
    // Not 0, since 0 is VERB. PARAM_OBJECT and PARAM_VALUE land here too, although a word may be
    // written for them.
    default: return -1;
    }
}

const char *parameter_description(parameter_kind kind) {
    switch (kind) {
    case PARAM_VALUE: return "a number or a vocabulary word";
    case PARAM_FLAG: return "a flag number";
    case PARAM_LOCATION: return "a location number";
    case PARAM_POSITION: return "a location number, a container's object number, CARRIED, WORN, NOTCREATED or HERE";
    case PARAM_OBJECT: return "an object number or a noun";
    case PARAM_CONTAINER: return "a container's object number or its noun";
    case PARAM_MESSAGE: return "a message number";
    case PARAM_SYSMESS: return "a system message number";
    case PARAM_PROCESS: return "a process table number";
    case PARAM_NOUN: return "a noun or a number";
    case PARAM_ADJECTIVE: return "an adjective or a number";
    case PARAM_ADVERB: return "an adverb or a number";
    case PARAM_PREPOSITION: return "a preposition or a number";
    }
    // Reached only by a value outside the enum, as each kind has its case above; the caller still
    // gets a printable string, not a null pointer.
    return "";
}

