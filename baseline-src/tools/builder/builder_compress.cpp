// builder_compress.cpp - chooses abbreviations from the texts (--compress) and puts their tokens in.
//
// Greedy: each round takes the substring that saves the most bytes, counted
// without overlaps, until 92 are chosen or nothing saves anything.

#include "builder_internal.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int max_abbreviation = 12;
constexpr int fixed_unit = 1000;  // a unit that no abbreviation may cover: fixed_unit + value
constexpr int token_unit = 2000;  // an abbreviation token: token_unit + k

// A text as units: a plain value below 128 may be abbreviated, anything else stays.
typedef std::vector<int> units;

// The placeholder "_" is expanded by the printer and must stay a character; so must
// the byte after it (an empty object name leaves that byte to be lowered), the first
// letter of an object name (lowered when printed through the placeholder) and every
// control with its parameter.
units to_units(const bytes &text, bool object_name, int line) {
    units out;
    for (size_t i = 0; i < text.size(); i++) {
        int v = text[i];
        bool fixed = v < 32 || v >= 128 || v == '_' || (object_name && i == 0) || (i > 0 && text[i - 1] == '_');
        if (v >= 164) throw source_error(line, "a text holds the token " + std::to_string(v) +
                                                   ", which --compress would give another meaning");
        out.push_back(fixed ? fixed_unit + v : v);
        if (v >= 16 && v <= 19 && i + 1 < text.size()) out.push_back(fixed_unit + text[++i]);
    }
    return out;
}

bytes from_units(const units &u) {
    bytes out;
    for (int x : u) out.push_back((uint8_t)(x >= token_unit ? 164 + (x - token_unit) : x >= fixed_unit ? x - fixed_unit : x));
    return out;
}

// Occurrences of every candidate substring within the plain runs of the texts.
std::unordered_map<std::string, int> count_candidates(const std::vector<units *> &texts) {
    std::unordered_map<std::string, int> counts;
    std::string run;
    auto count_run = [&]() {
        for (size_t i = 0; i < run.size(); i++)
            for (size_t len = 2; len <= (size_t)max_abbreviation && i + len <= run.size(); len++)
                counts[run.substr(i, len)]++;
        run.clear();
    };
    for (units *t : texts) {
        for (int x : *t) {
            if (x < fixed_unit) run += (char)x;
            else count_run();
        }
        count_run();
    }
    return counts;
}

bool matches_at(const units &t, size_t i, const std::string &s) {
    if (i + s.size() > t.size()) return false;
    for (size_t k = 0; k < s.size(); k++)
        if (t[i + k] != (unsigned char)s[k]) return false;
    return true;
}

// Replaces the non-overlapping occurrences, left to right, by the token; `apply`
// false only counts them.
int replace_all(const std::vector<units *> &texts, const std::string &s, int k, bool apply) {
    int found = 0;
    for (units *t : texts) {
        units out;
        size_t i = 0;
        while (i < t->size()) {
            if (matches_at(*t, i, s)) {
                found++;
                out.push_back(token_unit + k);
                i += s.size();
            } else {
                out.push_back((*t)[i++]);
            }
        }
        if (apply) *t = out;
    }
    return found;
}

}  // namespace

void compress_texts(adventure &adv) {
    std::vector<units> storage;
    std::vector<bytes *> originals;
    for (auto *table : {&adv.sysmess, &adv.messages, &adv.locations}) {
        char kind = table == &adv.sysmess ? 'S' : table == &adv.messages ? 'M' : 'L';
        for (auto &[n, text] : *table) {
            storage.push_back(to_units(text, false, adv.text_lines[{kind, n}]));
            originals.push_back(&text);
        }
    }
    for (auto &[n, obj] : adv.objects) {
        storage.push_back(to_units(obj.name, true, adv.text_lines[{'O', n}]));
        originals.push_back(&obj.name);
    }
    std::vector<units *> texts;
    for (units &u : storage) texts.push_back(&u);

    for (int k = 0; k < 92; k++) {
        std::unordered_map<std::string, int> counts = count_candidates(texts);
        std::unordered_set<std::string> refused;
        std::string best;
        for (;;) {
            // The estimate counts overlapping occurrences; the exact count decides.
            long best_saving = 0;
            best.clear();
            for (auto &[s, n] : counts) {
                long saving = (long)n * ((long)s.size() - 1) - (long)s.size();
                if (saving > best_saving && !refused.count(s)) {
                    best_saving = saving;
                    best = s;
                } else if (saving == best_saving && saving > 0 && !refused.count(s) && s < best) {
                    best = s;  // ties go the same way on every run
                }
            }
            if (best.empty()) break;
            long exact = (long)replace_all(texts, best, k, false) * ((long)best.size() - 1) - (long)best.size();
            if (exact > 0) break;
            refused.insert(best);
        }
        if (best.empty()) break;
        replace_all(texts, best, k, true);
        adv.abbreviations[k] = bytes(best.begin(), best.end());
    }
    for (size_t i = 0; i < originals.size(); i++) *originals[i] = from_units(storage[i]);
}
