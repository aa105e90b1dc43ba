// builder_checks.cpp - what condact parameters name, and the warnings for what a source uses but never defines.

#include "builder_internal.h"
#include "korvel.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The condacts whose parameters name something; every other parameter is a plain value.
// Keyed by the names of korvel's condact table, which gives the codes and counts.
const struct {
    const char *name;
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

// The system messages that korvel prints by itself, and when. The turn loop's
// (condact nullptr) are needed by every game.
const struct {
    const char *condact;
    std::initializer_list<int> numbers;
    const char *when;
} printed_system_messages[] = {
    {nullptr, {6}, "when a sentence has no verb that the vocabulary knows"},
    {nullptr, {7}, "when the player goes where no connection leads"},
    {nullptr, {8}, "when no entry of process table 0 answers a sentence"},
    {nullptr, {33}, "before every typed line, as the input prompt"},
    {"INVEN", {9, 10, 11}, "for INVEN"},
    {"QUIT", {12, 30}, "for QUIT's question and the letter of its answer"},
    {"END", {13, 31}, "for END's question and the letter of its answer"},
    {"OK", {15}, "for OK"},
    {"ANYKEY", {16}, "for ANYKEY"},
    {"TURNS", {17, 18, 19, 20}, "for TURNS"},
    {"SCORE", {21, 22}, "for SCORE"},
    {"GET", {25, 26, 27, 36, 43}, "for GET"},
    {"AUTOG", {8, 25, 26, 27, 36, 43}, "for AUTOG"},
    {"DROP", {24, 28, 39, 49}, "for DROP"},
    {"AUTOD", {8, 26, 24, 28, 39, 49}, "for AUTOD"},
    {"WEAR", {28, 29, 37, 40, 49}, "for WEAR"},
    {"AUTOW", {8, 26, 28, 29, 37, 40, 49}, "for AUTOW"},
    {"REMOVE", {23, 38, 41, 42, 50}, "for REMOVE"},
    {"AUTOR", {8, 26, 23, 38, 41, 42, 50}, "for AUTOR"},
    {"PUTIN", {24, 28, 44, 49, 51}, "for PUTIN"},
    {"AUTOP", {8, 26, 24, 28, 44, 49, 51}, "for AUTOP"},
    {"TAKEOUT", {25, 36, 45, 46, 47, 51, 52}, "for TAKEOUT"},
    {"AUTOT", {8, 26, 25, 36, 45, 46, 47, 51, 52}, "for AUTOT"},
    {"LISTOBJ", {1, 46, 47, 48}, "for LISTOBJ"},
    {"LISTAT", {46, 47, 48, 53}, "for LISTAT"},
    {"SAVE", {54}, "for SAVE's question"},
    {"LOAD", {54}, "for LOAD's question"},
};

std::string what(parameter_kind kind) {
    switch (kind) {
    case PARAM_MESSAGE: return "message";
    case PARAM_SYSMESS: return "system message";
    case PARAM_PROCESS: return "process table";
    case PARAM_OBJECT:
    case PARAM_CONTAINER: return "object";
    default: return "location";
    }
}

bool is_container(const adventure &adv, int n) {
    auto it = adv.objects.find(n);
    return it != adv.objects.end() && (it->second.attributes & 0x40);
}

bool has_word(const adventure &adv, int number) {
    for (const voc_word &w : adv.vocabulary)
        if (w.number == number) return true;
    return false;
}

// Whether the source defines what a parameter of this kind names.
bool defined(const adventure &adv, const table_counts &n, parameter_kind kind, int v) {
    switch (kind) {
    case PARAM_MESSAGE: return adv.messages.count(v) > 0;
    case PARAM_SYSMESS: return adv.sysmess.count(v) > 0;
    case PARAM_PROCESS: return adv.processes.count(v) > 0;
    case PARAM_OBJECT:
    case PARAM_CONTAINER: return v < n.objects;
    case PARAM_LOCATION: return v < n.locations || v >= 252;
    case PARAM_POSITION: return v < n.locations || v >= 252 || is_container(adv, v);
    default: return true;
    }
}

void warn(adventure &adv, int line, const std::string &message) { adv.diagnostics.push_back({line, message, true}); }

void check_printed_system_messages(adventure &adv) {
    // A game that sets its own prompt does not need the random ones.
    bool own_prompt = adv.condact_uses.count("PROMPT") > 0;
    for (const reference &r : adv.references) own_prompt = own_prompt || (r.kind == PARAM_FLAG && r.value == 42);
    int loop_line = adv.sysmess_line ? adv.sysmess_line : 1;
    std::set<int> warned;
    // One warning per use, naming every missing message of it.
    auto warn_missing = [&](int line, std::initializer_list<int> numbers, const std::string &when) {
        std::vector<int> missing;
        for (int m : numbers)
            if (!adv.sysmess.count(m) && warned.insert(m).second) missing.push_back(m);
        if (missing.empty()) return;
        std::string list;
        for (size_t i = 0; i < missing.size(); i++)
            list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + std::to_string(missing[i]);
        warn(adv, line, (missing.size() == 1 ? "system message " + list + " is missing: korvel prints it "
                                             : "system messages " + list + " are missing: korvel prints them ") +
                            when);
    };
    if (!own_prompt) warn_missing(loop_line, {2, 3, 4, 5}, "at random as the prompt while flag 42 is 0");
    for (const auto &row : printed_system_messages) {
        int line = loop_line;
        if (row.condact) {
            auto use = adv.condact_uses.find(row.condact);
            if (use == adv.condact_uses.end()) continue;
            line = use->second;
        }
        warn_missing(line, row.numbers, row.when);
    }
}

}  // namespace

parameter_kind condact_parameter_kind(int code, int index) {
    for (const auto &row : parameter_kinds)
        if (strcmp(row.name, condact[code].name) == 0) return index == 0 ? row.first : row.second;
    return PARAM_VALUE;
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
    return "";
}

void check_references(adventure &adv) {
    table_counts n = counts_of(adv);
    for (const reference &r : adv.references)
        if (!defined(adv, n, r.kind, r.value) && !(r.kind == PARAM_SYSMESS && r.condact == "PROMPT" && r.value == 0))
            warn(adv, r.line, r.condact + " " + std::to_string(r.value) + ": the source defines no " + what(r.kind) + " " +
                                  std::to_string(r.value));
    for (const reference &r : adv.entry_words)
        if (!has_word(adv, r.value))
            warn(adv, r.line, std::string("no vocabulary word has the number ") + std::to_string(r.value) +
                                  (r.kind == PARAM_NOUN ? " (the entry's noun)" : " (the entry's verb)"));
    for (const auto &[location, exits] : adv.connections)
        for (auto [word, destination] : exits)
            if (!defined(adv, n, PARAM_LOCATION, destination))
                warn(adv, adv.connection_lines[location], "location " + std::to_string(location) +
                                                              " connects to location " + std::to_string(destination) +
                                                              ", which the source does not define");
    for (const auto &[k, obj] : adv.objects)
        if (!defined(adv, n, PARAM_POSITION, obj.initial))
            warn(adv, adv.text_lines[{'O', k}], "object " + std::to_string(k) + " starts at location " +
                                                     std::to_string(obj.initial) + ", which the source does not define");
    check_printed_system_messages(adv);
}
