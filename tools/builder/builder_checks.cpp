// builder_checks.cpp - the warnings for what a source uses but never defines.

#include "builder_internal.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The system messages that korvel prints by itself, and when. The turn loop's
// (condact nullptr) are needed by every game.
const struct {
    const char *condact;
    // Missing numbers are named in the order given here.
    std::initializer_list<int> numbers;
    // Ends the warning's sentence, straight after "korvel prints it" or "korvel prints them".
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

// The noun for a warning about an undefined value. Only kinds that defined() can reject get here,
// so the default covers just locations and positions.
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

// An object number that the source does not define is simply no container.
bool is_container(const adventure &adv, int n) {
    auto it = adv.objects.find(n);
    return it != adv.objects.end() && (it->second.attributes & 0x40);
}

// Only the number is compared, so a word of any type satisfies it.
bool has_word(const adventure &adv, int number) {
    for (const voc_word &w : adv.vocabulary)
        if (w.number == number) return true;
    return false;
}

// Whether the source defines what a parameter of this kind names.
bool defined(const adventure &adv, const table_counts &n, parameter_kind kind, int v) {
    // Messages and process tables are looked up one by one, since their numbers may have gaps,
    // while objects and locations are checked against their counts. Kinds without a case name
    // nothing that the source has to define.
    switch (kind) {
    case PARAM_MESSAGE: return adv.messages.count(v) > 0;
    case PARAM_SYSMESS: return adv.sysmess.count(v) > 0;
    case PARAM_PROCESS: return adv.processes.count(v) > 0;
    case PARAM_OBJECT:
    case PARAM_CONTAINER: return v < n.objects;
    // 252 and above are the special positions, such as not created, worn and carried, and need no
    // definition.
    case PARAM_LOCATION: return v < n.locations || v >= 252;
    // An object can also lie inside a container, whose object number then serves as the position.
    case PARAM_POSITION: return v < n.locations || v >= 252 || is_container(adv, v);
    default: return true;
    }
}

// The final true marks a warning, which fails the build only under strict. Repeats are harmless
// here, because report() drops identical texts and sorts by line.
void warn(adventure &adv, int line, const std::string &message) { adv.diagnostics.push_back({line, message, true}); }

// Warns about messages that korvel prints without the source naming them, so the reference checks
// cannot notice their absence.
void check_printed_system_messages(adventure &adv) {
    // A game that sets its own prompt does not need the random ones.
    bool own_prompt = adv.condact_uses.count("PROMPT") > 0;
    // Any condact with flag 42 as a flag parameter is enough; what it does with the flag is not
    // examined.
    for (const reference &r : adv.references) own_prompt = own_prompt || (r.kind == PARAM_FLAG && r.value == 42);
    int loop_line = adv.sysmess_line ? adv.sysmess_line : 1;
    // Shared by all rows, so a missing message is reported once, by the first row that needs it.
    // If 8 is missing, the turn loop's row names it and AUTOG's row leaves it out.
    std::set<int> warned;
    // One warning per use, naming every missing message of it.
    auto warn_missing = [&](int line, std::initializer_list<int> numbers, const std::string &when) {
        std::vector<int> missing;
        for (int m : numbers)
            if (!adv.sysmess.count(m) && warned.insert(m).second) missing.push_back(m);
        if (missing.empty()) return;
        std::string list;
        // Joins the numbers as prose: 12 and 30 become "12 and 30", while 17, 18 and 19 become
        // "17, 18 and 19".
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
            // A condact that the source never uses needs none of its messages.
            if (use == adv.condact_uses.end()) continue;
            line = use->second;
        }
        warn_missing(line, row.numbers, row.when);
    }
}

}  // namespace

// Runs after parsing and before layout, and only adds diagnostics. It takes the counts once, as
// nothing here changes what they count.
void check_references(adventure &adv) {
    table_counts n = counts_of(adv);
    // PROMPT 0 is exempt, because 0 in flag 42 means the random prompt and not system message 0. A
    // typical warning reads "MES 9: the source defines no message 9".
    for (const reference &r : adv.references)
        if (!defined(adv, n, r.kind, r.value) && !(r.kind == PARAM_SYSMESS && r.condact == "PROMPT" && r.value == 0))
            warn(adv, r.line, r.condact + " " + std::to_string(r.value) + ": the source defines no " + what(r.kind) + " " +
                                  std::to_string(r.value));
    // The kind affects only the wording; verbs and nouns go through the same lookup.
    for (const reference &r : adv.entry_words)
        if (!has_word(adv, r.value))
            warn(adv, r.line, std::string("no vocabulary word has the number ") + std::to_string(r.value) +
                                  (r.kind == PARAM_NOUN ? " (the entry's noun)" : " (the entry's verb)"));
    // Lines are kept per location, so several bad destinations of one location are reported on the
    // same line.
    for (const auto &[location, exits] : adv.connections)
        for (auto [word, destination] : exits)
            if (!defined(adv, n, PARAM_LOCATION, destination))
                warn(adv, adv.connection_lines[location], "location " + std::to_string(location) +
                                                              " connects to location " + std::to_string(destination) +
                                                              ", which the source does not define");
    // Checked as a position and not as a location, so an object may start inside a container or at
    // a special position.
    for (const auto &[k, obj] : adv.objects)
        if (!defined(adv, n, PARAM_POSITION, obj.initial))
            warn(adv, adv.text_lines[{'O', k}], "object " + std::to_string(k) + " starts at location " +
                                                     std::to_string(obj.initial) + ", which the source does not define");
    check_printed_system_messages(adv);
}
