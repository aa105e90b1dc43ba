// condacts.h - the facts of the process tables' language: each condact's name,
// its number of parameter bytes and what each parameter names (a location, an
// object, a flag...), and the vocabulary's word types that some of them name.
//
// The engine (p_proc, which holds the handlers), the builder, the lister and
// the debugger all read this one table; it needs nothing else, so korvel-build
// links it without the engine.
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

struct condact_fact {
    const char *name;         // as a source and the debugger write it
    int params;               // parameter bytes after the code: 0, 1 or 2
    parameter_kind kinds[2];  // what each parameter names; PARAM_VALUE past `params`
};

constexpr int condact_codes = 108;

// Every code of the process-table bytecode, by code.
inline constexpr condact_fact condact_facts[condact_codes] = {
    {"AT", 1, {PARAM_LOCATION}},                // 0
    {"NOTAT", 1, {PARAM_LOCATION}},             // 1
    {"ATGT", 1, {PARAM_LOCATION}},              // 2
    {"ATLT", 1, {PARAM_LOCATION}},              // 3
    {"PRESENT", 1, {PARAM_OBJECT}},             // 4
    {"ABSENT", 1, {PARAM_OBJECT}},              // 5
    {"WORN", 1, {PARAM_OBJECT}},                // 6
    {"NOTWORN", 1, {PARAM_OBJECT}},             // 7
    {"CARRIED", 1, {PARAM_OBJECT}},             // 8
    {"NOTCARR", 1, {PARAM_OBJECT}},             // 9
    {"CHANCE", 1, {PARAM_VALUE}},               // 10
    {"ZERO", 1, {PARAM_FLAG}},                  // 11
    {"NOTZERO", 1, {PARAM_FLAG}},               // 12
    {"EQ", 2, {PARAM_FLAG, PARAM_VALUE}},       // 13
    {"GT", 2, {PARAM_FLAG, PARAM_VALUE}},       // 14
    {"LT", 2, {PARAM_FLAG, PARAM_VALUE}},       // 15
    {"ADJECT1", 1, {PARAM_ADJECTIVE}},          // 16
    {"ADVERB", 1, {PARAM_ADVERB}},              // 17
    {"INVEN", 0, {}},                           // 18
    {"DESC", 0, {}},                            // 19
    {"QUIT", 0, {}},                            // 20
    {"END", 0, {}},                             // 21
    {"DONE", 0, {}},                            // 22
    {"OK", 0, {}},                              // 23
    {"ANYKEY", 0, {}},                          // 24
    {"SAVE", 0, {}},                            // 25
    {"LOAD", 0, {}},                            // 26
    {"TURNS", 0, {}},                           // 27
    {"SCORE", 0, {}},                           // 28
    {"CLS", 0, {}},                             // 29
    {"DROPALL", 0, {}},                         // 30
    {"AUTOG", 0, {}},                           // 31
    {"AUTOD", 0, {}},                           // 32
    {"AUTOW", 0, {}},                           // 33
    {"AUTOR", 0, {}},                           // 34
    {"PAUSE", 1, {PARAM_VALUE}},                // 35
    {"TIMEOUT", 0, {}},                         // 36
    {"GOTO", 1, {PARAM_LOCATION}},              // 37
    {"MESSAGE", 1, {PARAM_MESSAGE}},            // 38
    {"REMOVE", 1, {PARAM_OBJECT}},              // 39
    {"GET", 1, {PARAM_OBJECT}},                 // 40
    {"DROP", 1, {PARAM_OBJECT}},                // 41
    {"WEAR", 1, {PARAM_OBJECT}},                // 42
    {"DESTROY", 1, {PARAM_OBJECT}},             // 43
    {"CREATE", 1, {PARAM_OBJECT}},              // 44
    {"SWAP", 2, {PARAM_OBJECT, PARAM_OBJECT}},  // 45
    {"PLACE", 2, {PARAM_OBJECT, PARAM_POSITION}},// 46
    {"SET", 1, {PARAM_FLAG}},                   // 47
    {"CLEAR", 1, {PARAM_FLAG}},                 // 48
    {"PLUS", 2, {PARAM_FLAG, PARAM_VALUE}},     // 49
    {"MINUS", 2, {PARAM_FLAG, PARAM_VALUE}},    // 50
    {"LET", 2, {PARAM_FLAG, PARAM_VALUE}},      // 51
    {"NEWLINE", 0, {}},                         // 52
    {"PRINT", 1, {PARAM_VALUE}},                // 53
    {"SYSMESS", 1, {PARAM_SYSMESS}},            // 54
    {"ISAT", 2, {PARAM_OBJECT, PARAM_POSITION}},// 55
    {"COPYOF", 2, {PARAM_OBJECT, PARAM_FLAG}},  // 56
    {"COPYOO", 2, {PARAM_OBJECT, PARAM_OBJECT}},// 57
    {"COPYFO", 2, {PARAM_FLAG, PARAM_OBJECT}},  // 58
    {"COPYFF", 2, {PARAM_FLAG, PARAM_FLAG}},    // 59
    {"LISTOBJ", 0, {}},                         // 60
    {"EXTERN", 1, {PARAM_VALUE}},               // 61
    {"RAMSAVE", 0, {}},                         // 62
    {"RAMLOAD", 1, {PARAM_VALUE}},              // 63
    {"BEEP", 2, {PARAM_VALUE, PARAM_VALUE}},    // 64
    {"PAPER", 1, {PARAM_VALUE}},                // 65
    {"INK", 1, {PARAM_VALUE}},                  // 66
    {"BORDER", 1, {PARAM_VALUE}},               // 67
    {"PREP", 1, {PARAM_PREPOSITION}},           // 68
    {"NOUN2", 1, {PARAM_NOUN}},                 // 69
    {"ADJECT2", 1, {PARAM_ADJECTIVE}},          // 70
    {"ADD", 2, {PARAM_FLAG, PARAM_FLAG}},       // 71
    {"SUB", 2, {PARAM_FLAG, PARAM_FLAG}},       // 72
    {"PARSE", 0, {}},                           // 73
    {"LISTAT", 1, {PARAM_POSITION}},            // 74
    {"PROCESS", 1, {PARAM_PROCESS}},            // 75
    {"SAME", 2, {PARAM_FLAG, PARAM_FLAG}},      // 76
    {"MES", 1, {PARAM_MESSAGE}},                // 77
    {"CHARSET", 1, {PARAM_VALUE}},              // 78
    {"NOTEQ", 2, {PARAM_FLAG, PARAM_VALUE}},    // 79
    {"NOTSAME", 2, {PARAM_FLAG, PARAM_FLAG}},   // 80
    {"MODE", 2, {PARAM_VALUE, PARAM_VALUE}},    // 81
    {"LINE", 1, {PARAM_VALUE}},                 // 82
    {"TIME", 2, {PARAM_VALUE, PARAM_VALUE}},    // 83
    {"PICTURE", 1, {PARAM_VALUE}},              // 84
    {"DOALL", 1, {PARAM_POSITION}},             // 85
    {"PROMPT", 1, {PARAM_SYSMESS}},             // 86
    {"GRAPHIC", 1, {PARAM_VALUE}},              // 87
    {"ISNOTAT", 2, {PARAM_OBJECT, PARAM_POSITION}},// 88
    {"WEIGH", 2, {PARAM_OBJECT, PARAM_FLAG}},   // 89
    {"PUTIN", 2, {PARAM_OBJECT, PARAM_CONTAINER}},// 90
    {"TAKEOUT", 2, {PARAM_OBJECT, PARAM_CONTAINER}},// 91
    {"NEWTEXT", 0, {}},                         // 92
    {"ABILITY", 2, {PARAM_VALUE, PARAM_VALUE}}, // 93
    {"WEIGHT", 1, {PARAM_FLAG}},                // 94
    {"RANDOM", 1, {PARAM_FLAG}},                // 95
    {"INPUT", 1, {PARAM_VALUE}},                // 96
    {"SAVEAT", 0, {}},                          // 97
    {"BACKAT", 0, {}},                          // 98
    {"PRINTAT", 2, {PARAM_VALUE, PARAM_VALUE}}, // 99
    {"WHATO", 0, {}},                           // 100
    {"RESET", 1, {PARAM_VALUE}},                // 101
    {"PUTO", 1, {PARAM_POSITION}},              // 102
    {"NOTDONE", 0, {}},                         // 103
    {"AUTOP", 1, {PARAM_CONTAINER}},            // 104
    {"AUTOT", 1, {PARAM_CONTAINER}},            // 105
    {"MOVE", 1, {PARAM_FLAG}},                  // 106
    {"PROTECT", 0, {}},                         // 107
};

// The vocabulary's word types by number, and their names in a source.
enum word_type { VERB, ADVERB, NOUN, ADJECTIVE, PREPOSITION, CONJUNCTION, PRONOUN, WORD_TYPES };
extern const char *const word_type_names[WORD_TYPES];

// The word type whose words stand for a parameter of this kind (nouns for
// PARAM_NOUN, and so on), or -1 for a kind written with no word of its own.
int parameter_word_type(parameter_kind kind);

// The kind of parameter `index` (0 or 1) of condact `code` (0 to 107).
inline parameter_kind condact_parameter_kind(int code, int index) { return condact_facts[code].kinds[index]; }
// "an object number or a noun", and so on.
const char *parameter_description(parameter_kind kind);
