// condact_kinds.h - what each condact parameter names (a location, an object, a
// flag...), and the vocabulary's word types that some of them name.
//
// korvel-build reads and checks parameters by it, and korvel --list writes them
// by it; the condact table of p_proc gives the codes and the counts. The parser
// and the object search take the word types from it too.
#pragma once

enum parameter_kind {
    PARAM_VALUE,       // any number, or a vocabulary word's number
    PARAM_FLAG,
    PARAM_LOCATION,    // a location only
    PARAM_POSITION,    // a location, a container, or CARRIED, WORN, NOTCREATED, HERE
    PARAM_OBJECT,      // an object number, or a noun naming the object
    PARAM_CONTAINER,   // the same, for a container
    PARAM_MESSAGE,
    PARAM_SYSMESS,
    PARAM_PROCESS,
    PARAM_NOUN,
    PARAM_ADJECTIVE,
    PARAM_ADVERB,
    PARAM_PREPOSITION,
};

// The vocabulary's word types by number, and their names in a source.
enum word_type { VERB, ADVERB, NOUN, ADJECTIVE, PREPOSITION, CONJUNCTION, PRONOUN, WORD_TYPES };
extern const char *const word_type_names[WORD_TYPES];

// The word type whose words stand for a parameter of this kind (nouns for
// PARAM_NOUN, and so on), or -1 for a kind written with no word of its own.
int parameter_word_type(parameter_kind kind);

// The kind of parameter `index` (0 or 1) of condact `code` (0 to 107).
parameter_kind condact_parameter_kind(int code, int index);
// "an object number or a noun", and so on.
const char *parameter_description(parameter_kind kind);
