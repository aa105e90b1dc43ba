// condact_kinds.cpp - what each condact parameter names.

#include "player/condact_kinds.h"

#include "korvel.h"

#include <cstring>

namespace {

// The condacts whose parameters name something; every other parameter is a plain value.
// Keyed by the names of korvel's condact table, which gives the codes and counts.
const struct {
    // Matched with strcmp, so the spelling and case must be exactly those of the condact table. A
    // name that matches nothing there raises no error: its row is just never found, and that
    // condact's parameters count as plain values.
    const char *name;
    // PARAM_VALUE in second does not tell whether the condact has a second parameter at all; the
    // caller must take the count from elsewhere, as put_condacts does.
    parameter_kind first, second;
} parameter_kinds[] = {
    {"AT", PARAM_LOCATION, PARAM_VALUE},       {"NOTAT", PARAM_LOCATION, PARAM_VALUE},
    {"ATGT", PARAM_LOCATION, PARAM_VALUE},     {"ATLT", PARAM_LOCATION, PARAM_VALUE},
    {"PRESENT", PARAM_OBJECT, PARAM_VALUE},    {"ABSENT", PARAM_OBJECT, PARAM_VALUE},
    {"WORN", PARAM_OBJECT, PARAM_VALUE},       {"NOTWORN", PARAM_OBJECT, PARAM_VALUE},
    {"CARRIED", PARAM_OBJECT, PARAM_VALUE},    {"NOTCARR", PARAM_OBJECT, PARAM_VALUE},
    {"ZERO", PARAM_FLAG, PARAM_VALUE},         {"NOTZERO", PARAM_FLAG, PARAM_VALUE},
    {"EQ", PARAM_FLAG, PARAM_VALUE},           {"NOTEQ", PARAM_FLAG, PARAM_VALUE},
    {"GT", PARAM_FLAG, PARAM_VALUE},           {"LT", PARAM_FLAG, PARAM_VALUE},
    {"SAME", PARAM_FLAG, PARAM_FLAG},          {"NOTSAME", PARAM_FLAG, PARAM_FLAG},
    {"ISAT", PARAM_OBJECT, PARAM_POSITION},    {"ISNOTAT", PARAM_OBJECT, PARAM_POSITION},
    {"ADJECT1", PARAM_ADJECTIVE, PARAM_VALUE}, {"ADJECT2", PARAM_ADJECTIVE, PARAM_VALUE},
    {"ADVERB", PARAM_ADVERB, PARAM_VALUE},     {"PREP", PARAM_PREPOSITION, PARAM_VALUE},
    {"NOUN2", PARAM_NOUN, PARAM_VALUE},        {"SET", PARAM_FLAG, PARAM_VALUE},
    {"CLEAR", PARAM_FLAG, PARAM_VALUE},        {"LET", PARAM_FLAG, PARAM_VALUE},
    {"PLUS", PARAM_FLAG, PARAM_VALUE},         {"MINUS", PARAM_FLAG, PARAM_VALUE},
    {"ADD", PARAM_FLAG, PARAM_FLAG},           {"SUB", PARAM_FLAG, PARAM_FLAG},
    {"COPYFF", PARAM_FLAG, PARAM_FLAG},        {"COPYOF", PARAM_OBJECT, PARAM_FLAG},
    {"COPYFO", PARAM_FLAG, PARAM_OBJECT},      {"COPYOO", PARAM_OBJECT, PARAM_OBJECT},
    {"GOTO", PARAM_LOCATION, PARAM_VALUE},     {"PROMPT", PARAM_SYSMESS, PARAM_VALUE},
    {"RANDOM", PARAM_FLAG, PARAM_VALUE},       {"REMOVE", PARAM_OBJECT, PARAM_VALUE},
    {"GET", PARAM_OBJECT, PARAM_VALUE},        {"DROP", PARAM_OBJECT, PARAM_VALUE},
    {"WEAR", PARAM_OBJECT, PARAM_VALUE},       {"DESTROY", PARAM_OBJECT, PARAM_VALUE},
    {"CREATE", PARAM_OBJECT, PARAM_VALUE},     {"SWAP", PARAM_OBJECT, PARAM_OBJECT},
    {"PLACE", PARAM_OBJECT, PARAM_POSITION},   {"WEIGH", PARAM_OBJECT, PARAM_FLAG},
    {"PUTIN", PARAM_OBJECT, PARAM_CONTAINER},  {"TAKEOUT", PARAM_OBJECT, PARAM_CONTAINER},
    {"WEIGHT", PARAM_FLAG, PARAM_VALUE},       {"PUTO", PARAM_POSITION, PARAM_VALUE},
    {"AUTOP", PARAM_CONTAINER, PARAM_VALUE},   {"AUTOT", PARAM_CONTAINER, PARAM_VALUE},
    {"MESSAGE", PARAM_MESSAGE, PARAM_VALUE},   {"MES", PARAM_MESSAGE, PARAM_VALUE},
    {"SYSMESS", PARAM_SYSMESS, PARAM_VALUE},   {"LISTAT", PARAM_POSITION, PARAM_VALUE},
    {"PROCESS", PARAM_PROCESS, PARAM_VALUE},   {"DOALL", PARAM_POSITION, PARAM_VALUE},
    {"MOVE", PARAM_FLAG, PARAM_VALUE},
};

}  // namespace

// Looks the condact up by name, not by code, so the rows above can stand in any order. The code
// indexes condact unchecked: the caller must keep it within 0 to 107, as put_condacts does by
// stopping at a larger one. For PLACE, index 0 gives PARAM_OBJECT and index 1 PARAM_POSITION, so
// the lister writes a second parameter of 254 as CARRIED; for LET the same 254 is a plain value
// and stays a number.
parameter_kind condact_parameter_kind(int code, int index) {
    for (const auto &row : parameter_kinds)
        if (strcmp(row.name, condact[code].name) == 0) return index == 0 ? row.first : row.second;
    // A condact without a row is normal, not a failure.
    return PARAM_VALUE;
}

// Indexed by word_type, so the order must follow that enum: entry 2 is "noun" because NOUN is 2. A
// type read from a database can be larger, so it has to be compared with WORD_TYPES first.
const char *const word_type_names[WORD_TYPES] = {"verb",        "adverb",      "noun",   "adjective",
                                                  "preposition", "conjunction", "pronoun"};

// None is -1 and not 0, because 0 is VERB; callers test for >= 0.
int parameter_word_type(parameter_kind kind) {
    switch (kind) {
    case PARAM_NOUN: return NOUN;
    case PARAM_ADJECTIVE: return ADJECTIVE;
    case PARAM_ADVERB: return ADVERB;
    case PARAM_PREPOSITION: return PREPOSITION;
    // PARAM_OBJECT and PARAM_CONTAINER end here too, though a noun can stand for them: that noun
    // has to be matched through the objects' own words, as parameter_text does, not taken as the
    // parameter's number.
    default: return -1;
    }
}

const char *parameter_description(parameter_kind kind) {
    // With no default case, a compiler that checks switches over enums can warn when a new kind
    // has no description.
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
    // Reached only by a value that is none of the listed kinds; the caller still gets a valid
    // string, not null.
    return "";
}

