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

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

layout_choice forced_layout = LAYOUT_PROBE;

void init_layout_choice(void) { forced_layout = LAYOUT_PROBE; }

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
constexpr char layout_a_letters[] = "#$%&@|";
constexpr char layout_b_letters[] = "&*+-^|";

const char *const spanish_words[] = {
    "DE",   "LA",   "EL",   "EN",    "QUE",   "Y",     "LOS",  "LAS",   "UN",    "UNA",  "ES",   "POR",
    "CON",  "SE",   "DEL",  "AL",    "SU",    "LO",    "LE",   "TU",    "TE",    "MUY",  "HAY",  "PERO",
    "PARA", "COMO", "ESTE", "ESTA",  "ESTO",  "YA",    "SIN",  "SOBRE", "NADA",  "AQUI", "OTRA", "OTRO",
    "ALGO", "ALGUNA", "ALGUN", "ESO", "ESA",  "ESE",   "ERES", "HACIA", "DESDE", "HASTA", "TODO", "MAS"};
const char *const english_words[] = {"THE", "AND", "OF",   "TO",   "YOU", "IS",  "IT",    "THAT", "WITH",
                                     "FOR", "ON",  "ARE",  "THIS", "BE",  "YOUR", "AN",   "AT",   "AS",
                                     "BUT", "CAN", "FROM", "OR",   "HAVE", "THERE", "WHAT", "NOTHING", "HERE"};

// A word of at most `most` letters, upper case, in `out`; false for a longer one.
template <size_t most> bool upper_word(const char *word, size_t length, char (&out)[most + 1]) {
    if (length > most) return false;
    for (size_t i = 0; i < length; i++) out[i] = (char)ascii_upper((unsigned char)word[i]);
    out[length] = 0;
    return true;
}

// A word of up to eight letters as one number, for comparing words at once.
uint64_t packed(const char *word) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8 && word[i]; i++) v |= uint64_t((unsigned char)word[i]) << (8 * i);
    return v;
}

// A list of words, packed and sorted once for a binary search.
template <size_t N> struct word_list {
    uint64_t words[N];
    explicit word_list(const char *const (&list)[N]) {
        for (size_t i = 0; i < N; i++) words[i] = packed(list[i]);
        std::sort(words, words + N);
    }
    bool has(uint64_t word) const { return std::binary_search(words, words + N, word); }
};

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// For each byte, whether it is one of layout A's symbols (bit 0) and of
// layout B's (bit 1): a text's every byte is asked.
// Made when compiling, so that a game that needs no guess pays nothing.
struct symbol_marks {
    unsigned char of[256] = {};
    constexpr symbol_marks() {
        for (const char *c = layout_a_letters; *c; c++) of[(unsigned char)*c] |= 1;
        for (const char *c = layout_b_letters; *c; c++) of[(unsigned char)*c] |= 2;
    }
};
constexpr symbol_marks symbols;

// Whether c is a symbol of the layout whose letters are `letters`.
bool is_layout_symbol(int c, const char *letters) {
    return symbols.of[c & 0xFF] & (letters == layout_a_letters ? 1 : 2);
}

// Different words, upper case, counted exactly: a table of their hashes
// with the words themselves kept for the comparison. A real adventure has a
// few hundred such words at most; one with more than the table holds is
// counted in a std::set instead.
class word_set {
  public:
    void insert(const char *word, size_t length) {
        if (spilled) return (void)overflow.insert(std::string(word, length));
        if (length > 255 || used + length > sizeof arena || count * 4 >= slots * 3) return spill(word, length);
        uint32_t h = hash(word, length);
        for (uint32_t i = h & (slots - 1);; i = (i + 1) & (slots - 1)) {
            entry &e = table[i];
            if (e.length == 0) {
                memcpy(arena + used, word, length);
                e = {h, uint32_t(used), uint16_t(length)};
                used += length;
                count++;
                return;
            }
            if (e.hash == h && e.length == length && memcmp(arena + e.at, word, length) == 0) return;
        }
    }
    size_t size() const { return spilled ? overflow.size() : count; }
    void clear() {
        memset(table, 0, sizeof table);
        used = count = 0;
        spilled = false;
        overflow.clear();
    }

  private:
    static constexpr uint32_t slots = 1024;
    struct entry {
        uint32_t hash, at;
        uint16_t length;
    };
    entry table[slots] = {};
    char arena[16384];
    size_t used = 0, count = 0;
    bool spilled = false;
    std::set<std::string> overflow;

    static uint32_t hash(const char *word, size_t length) {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < length; i++) h = (h ^ (unsigned char)word[i]) * 16777619u;
        return h;
    }
    void spill(const char *word, size_t length) {
        for (const entry &e : table)
            if (e.length != 0) overflow.insert(std::string(arena + e.at, e.length));
        spilled = true;
        overflow.insert(std::string(word, length));
    }
};

// What the texts say for one layout.
struct evidence {
    const char *letters;
    word_set words;  // different words with the layout's symbols inside
    int misfits = 0; // symbols with no letter beside them
};

// A word of letters and layout symbols: evidence when it has two letters or
// more, its symbols all stand right after a letter, and all are the layout's.
// A word whose only symbols are hyphens proves nothing: Spanish joins words
// with them too ("hombre-lobo"), where layout B would read an ú.
void weigh_word(const char *word, size_t length, evidence &e) {
    int letters = 0, symbols = 0, hyphens = 0;
    for (size_t i = 0; i < length; i++) {
        int c = (unsigned char)word[i];
        if (is_letter(c)) {
            letters++;
            continue;
        }
        if (!is_layout_symbol(c, e.letters) || i == 0 || !is_letter((unsigned char)word[i - 1])) return;
        symbols++;
        if (c == '-') hyphens++;
    }
    if (letters >= 2 && symbols > hyphens) {
        char upper[256];
        if (length < sizeof upper) {
            for (size_t i = 0; i < length; i++) upper[i] = (char)ascii_upper((unsigned char)word[i]);
            e.words.insert(upper, length);
        }
    }
}

void count_misfits(const char *text, size_t size, evidence &e) {
    for (size_t i = 0; i < size; i++) {
        if (!is_layout_symbol((unsigned char)text[i], e.letters)) continue;
        bool before = i > 0 && is_letter((unsigned char)text[i - 1]);
        bool after = i + 1 < size && is_letter((unsigned char)text[i + 1]);
        if (!before && !after) e.misfits++;
    }
}

// "[" or "]" opening a sentence: at the start or after a space, before a letter.
int count_openers(const char *text, size_t size) {
    int openers = 0;
    for (size_t i = 0; i + 1 < size; i++) {
        if (text[i] != '[' && text[i] != ']') continue;
        bool opens = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n' || text[i - 1] == '"';
        if (opens && is_letter((unsigned char)text[i + 1])) openers++;
    }
    return openers;
}

bool word_char(int c) { return is_letter(c) || symbols.of[c & 0xFF] != 0; }

// Cuts the text into runs of letters and symbols and hands each to `take`.
template <class F> void for_each_word(const char *text, size_t size, F take) {
    size_t i = 0;
    while (i < size) {
        if (!word_char((unsigned char)text[i])) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < size && word_char((unsigned char)text[i])) i++;
        take(text + start, i - start);
    }
}

// The plain words of letters only, upper case, for telling Spanish from English.
void count_language(const char *text, size_t size, int &spanish, int &english) {
    size_t i = 0;
    while (i < size) {
        if (!is_letter((unsigned char)text[i])) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < size && is_letter((unsigned char)text[i])) i++;
        static const word_list spanish_list(spanish_words);
        static const word_list english_list(english_words);
        char word[8];  // no listed word is longer than seven letters
        if (!upper_word<7>(text + start, i - start, word)) continue;
        uint64_t w = packed(word);
        if (spanish_list.has(w)) spanish++;
        if (english_list.has(w)) english++;
    }
}

// The evidence of every text, one text at a time.
class layout_judge {
  public:
    layout_judge() { clear(); }
    void clear() {
        a.letters = layout_a_letters;
        b.letters = layout_b_letters;
        for (evidence *e : {&a, &b}) {
            e->words.clear();
            e->misfits = 0;
        }
        openers = spanish = english = 0;
    }
    void read(const char *text, size_t size) {
        for_each_word(text, size, [&](const char *word, size_t length) {
            weigh_word(word, length, a);
            weigh_word(word, length, b);
        });
        count_misfits(text, size, a);
        count_misfits(text, size, b);
        openers += count_openers(text, size);
        count_language(text, size, spanish, english);
    }
    layout_choice verdict() const {
        if (spanish < 2 || spanish <= english) return LAYOUT_NONE;
        // Ties go to layout A, as in the probe.
        const evidence &best = b.words.size() > a.words.size() ? b : a;
        int support = (int)best.words.size() + openers;
        if (support < 3 || best.misfits * 2 >= support) return LAYOUT_NONE;
        return &best == &a ? LAYOUT_A : LAYOUT_B;
    }

  private:
    evidence a, b;
    int openers = 0, spanish = 0, english = 0;
};

}  // namespace

// One judge, kept out of the stack (its tables are larger than a stack need
// be), made the first time a game needs it.
static layout_judge &the_judge(void) {
    static layout_judge judge;
    return judge;
}

layout_choice layout_of_texts(const std::vector<std::string> &texts) {
    layout_judge &judge = the_judge();
    judge.clear();
    for (const std::string &text : texts) judge.read(text.data(), text.size());
    return judge.verdict();
}

layout_choice layout_of_adventure(void) {
    layout_judge &judge = the_judge();
    judge.clear();
    char plain[1024];
    auto add = [&](const byte *const *table, int count) {
        for (int i = 0; i < count; i++) {
            desenc_message(table[i], plain, 1020);
            judge.read(plain, strlen(plain));
        }
    };
    add(mess, n_mess);
    add(sysmess, n_sysmess);
    add(locdesc, n_loc);
    add(objname, n_obj);
    return judge.verdict();
}
