// layout_guess - judges the character layout from the words of the adventure, when the probe finds none.
//
// A real adventure may never spell ESTÁ, yet write "misi%n", "aqu$" and
// "]Alguna otra idea?". The texts are taken to use a layout when they read as
// Spanish (two or more of its common short words, and more of them than of
// the English ones) and at least
// three pieces of evidence stand in them: different words with one of the
// layout's letter symbols inside them, right after a letter ("misi%n",
// "aqu$"), and sentences opened by "[" or "]" ("]Alguna"). Symbols that stand
// apart from letters ("$5", "#3", " - ") count against the layout. One odd
// word, prices, numbers, e-mail addresses and hyphens in English texts leave
// the symbols as they are.

#include "player/layout.h"
#include "korvel.h"

#include <cstring>
#include <set>

layout_choice forced_layout = LAYOUT_PROBE;

bool layout_from_name(const char *name, layout_choice *layout) {
    struct named {
        const char *name;
        layout_choice layout;
    };
    static const named names[] = {{"a", LAYOUT_A}, {"b", LAYOUT_B}, {"none", LAYOUT_NONE}, {"font", LAYOUT_FONT}};
    std::string lower;
    for (const char *c = name; *c; c++) lower += (char)ascii_lower((unsigned char)*c);
    for (const named &n : names)
        if (lower == n.name) {
            *layout = n.layout;
            return true;
        }
    return false;
}

namespace {

// The symbols that stand for letters (accented vowels and ñ) in each layout.
const char layout_a_letters[] = "#$%&@|";
const char layout_b_letters[] = "&*+-^|";

const char *const spanish_words[] = {
    "DE",   "LA",   "EL",   "EN",    "QUE",   "Y",     "LOS",  "LAS",   "UN",    "UNA",  "ES",   "POR",
    "CON",  "SE",   "DEL",  "AL",    "SU",    "LO",    "LE",   "TU",    "TE",    "MUY",  "HAY",  "PERO",
    "PARA", "COMO", "ESTE", "ESTA",  "ESTO",  "YA",    "SIN",  "SOBRE", "NADA",  "AQUI", "OTRA", "OTRO",
    "ALGO", "ALGUNA", "ALGUN", "ESO", "ESA",  "ESE",   "ERES", "HACIA", "DESDE", "HASTA", "TODO", "MAS"};
const char *const english_words[] = {"THE", "AND", "OF",   "TO",   "YOU", "IS",  "IT",    "THAT", "WITH",
                                     "FOR", "ON",  "ARE",  "THIS", "BE",  "YOUR", "AN",   "AT",   "AS",
                                     "BUT", "CAN", "FROM", "OR",   "HAVE", "THERE", "WHAT", "NOTHING", "HERE"};

bool listed(const std::string &word, const char *const *list, size_t count) {
    for (size_t i = 0; i < count; i++)
        if (word == list[i]) return true;
    return false;
}

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_symbol_of(int c, const char *letters) { return c != 0 && strchr(letters, c) != nullptr; }

// What the texts say for one layout.
struct evidence {
    const char *letters;
    std::set<std::string> words;  // different words with the layout's symbols inside
    int misfits = 0;              // symbols with no letter beside them
};

// A word of letters and layout symbols: evidence when it has two letters or
// more, its symbols all stand right after a letter, and all are the layout's.
// A word whose only symbols are hyphens proves nothing: Spanish joins words
// with them too ("hombre-lobo"), where layout B would read an ú.
void weigh_word(const std::string &word, evidence &e) {
    int letters = 0, symbols = 0, hyphens = 0;
    for (size_t i = 0; i < word.size(); i++) {
        int c = (unsigned char)word[i];
        if (is_letter(c)) {
            letters++;
            continue;
        }
        if (!is_symbol_of(c, e.letters) || i == 0 || !is_letter((unsigned char)word[i - 1])) return;
        symbols++;
        if (c == '-') hyphens++;
    }
    if (letters >= 2 && symbols > hyphens) {
        std::string upper;
        for (char c : word) upper += (char)ascii_upper((unsigned char)c);
        e.words.insert(upper);
    }
}

void count_misfits(const std::string &text, evidence &e) {
    for (size_t i = 0; i < text.size(); i++) {
        if (!is_symbol_of((unsigned char)text[i], e.letters)) continue;
        bool before = i > 0 && is_letter((unsigned char)text[i - 1]);
        bool after = i + 1 < text.size() && is_letter((unsigned char)text[i + 1]);
        if (!before && !after) e.misfits++;
    }
}

// "[" or "]" opening a sentence: at the start or after a space, before a letter.
int count_openers(const std::string &text) {
    int openers = 0;
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '[' && text[i] != ']') continue;
        bool opens = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n' || text[i - 1] == '"';
        if (opens && is_letter((unsigned char)text[i + 1])) openers++;
    }
    return openers;
}

bool word_char(int c) { return is_letter(c) || is_symbol_of(c, layout_a_letters) || is_symbol_of(c, layout_b_letters); }

// Cuts the text into runs of letters and symbols and hands each to `take`.
template <class F> void for_each_word(const std::string &text, F take) {
    size_t i = 0;
    while (i < text.size()) {
        if (!word_char((unsigned char)text[i])) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < text.size() && word_char((unsigned char)text[i])) i++;
        take(text.substr(start, i - start));
    }
}

// The plain words of letters only, upper case, for telling Spanish from English.
void count_language(const std::string &text, int &spanish, int &english) {
    std::string word;
    for (size_t i = 0; i <= text.size(); i++) {
        int c = i < text.size() ? (unsigned char)text[i] : 0;
        if (is_letter(c)) {
            word += (char)ascii_upper(c);
            continue;
        }
        if (word.empty()) continue;
        if (listed(word, spanish_words, sizeof spanish_words / sizeof *spanish_words)) spanish++;
        if (listed(word, english_words, sizeof english_words / sizeof *english_words)) english++;
        word.clear();
    }
}

}  // namespace

layout_choice layout_of_texts(const std::vector<std::string> &texts) {
    evidence a, b;
    a.letters = layout_a_letters;
    b.letters = layout_b_letters;
    int openers = 0, spanish = 0, english = 0;
    for (const std::string &text : texts) {
        for_each_word(text, [&](const std::string &word) {
            weigh_word(word, a);
            weigh_word(word, b);
        });
        count_misfits(text, a);
        count_misfits(text, b);
        openers += count_openers(text);
        count_language(text, spanish, english);
    }
    if (spanish < 2 || spanish <= english) return LAYOUT_NONE;
    // Ties go to layout A, as in the probe.
    evidence &best = b.words.size() > a.words.size() ? b : a;
    int support = (int)best.words.size() + openers;
    if (support < 3 || best.misfits * 2 >= support) return LAYOUT_NONE;
    return &best == &a ? LAYOUT_A : LAYOUT_B;
}

layout_choice layout_of_adventure(void) {
    std::vector<std::string> texts;
    char plain[1024];
    auto add = [&](const byte *const *table, int count) {
        for (int i = 0; i < count; i++) {
            desenc_message(table[i], plain, 1020);
            texts.push_back(plain);
        }
    };
    add(mess, n_mess);
    add(sysmess, n_sysmess);
    add(locdesc, n_loc);
    add(objname, n_obj);
    return layout_of_texts(texts);
}
