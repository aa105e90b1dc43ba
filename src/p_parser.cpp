// p_parser - the word scanner and the sentence parser.

#include "korvel.h"
#include "language/condacts.h"
#include "lookup/voc_index.h"
#include "player/backslash_commands.h"

#include <cstring>

int current_noun;
int last_noun;
int no_input;
int last_verb;

void init_parser(void) { current_noun = last_noun = no_input = last_verb = 0; }

// The double quote's marker in the word buffer, a type after the vocabulary's
// own (a comma, a period or a semicolon is marked as a conjunction).
static const int WORD_QUOTE = WORD_TYPES;

static const int buffer_size = (int)(sizeof word_buffer / sizeof word_buffer[0]);
static const int key_letters = 5;
static const byte key_filler = 0xDF;  // a complemented space pads a short word
static const byte none = 255;         // a sentence flag without a word

// ---------------------------------------------------------------------------
// Word scanner
// ---------------------------------------------------------------------------

// What the scanner needs of each typed character, looked up once instead of
// worked out by compares: whether it ends a word, and its key byte (the
// letter in upper case, complemented as the vocabulary stores it).
struct character_table {
    bool ends_word[256] = {};
    byte key[256] = {};
    constexpr character_table() {
        const char marks[] = " ,.;\"";
        ends_word[0] = true;
        for (const char *m = marks; *m; m++) ends_word[(unsigned char)*m] = true;
        for (int c = 0; c < 256; c++) key[c] = (byte)~ascii_upper(c);
    }
};
static constexpr character_table characters;

static int is_separator(int c) { return characters.ends_word[c & 0xFF]; }

// Character i of the typed line; the line's end also ends a buffer left without a 0.
static int typed(long i) { return i < (long)sizeof input_buffer ? (byte)input_buffer[i] : 0; }

static void append_word(int number, int type) {
    word_buffer[words_in_buffer].wordnum = (byte)number;
    word_buffer[words_in_buffer].wordtype = (byte)type;
    words_in_buffer++;
}

int fill_word(char *word) {
    if (words_in_buffer >= buffer_size) return -1;
    // The first entry with these five stored letters; the vocabulary ends at
    // an entry starting with 0, or where the image ends.
    const voc_word *w = voc_with_letters((const byte *)word);
    if (!w) return -1;
    append_word(w->number, w->type);
    return w->type;
}

// The typed word of `len` characters at `start` ends in `suffix`.
static int ends_with(long start, long len, const char *suffix) {
    long n = (long)strlen(suffix);
    if (len < n) return 0;
    for (long k = 0; k < n; k++)
        if (ascii_upper(typed(start + len - n + k)) != suffix[k]) return 0;
    return 1;
}

// A verb with an object pronoun glued to its end: ...LA, ...LO, ...LAS, ...LOS.
static int has_pronoun_suffix(long start, long len) {
    return ends_with(start, len, "LA") || ends_with(start, len, "LO") || ends_with(start, len, "LAS") ||
           ends_with(start, len, "LOS");
}

// The key decoded back to letters is exactly one of the four object pronouns.
static int key_is_pronoun(const char *key) {
    char letters[key_letters + 1];
    int n = 0;
    for (; n < key_letters && (byte)key[n] != key_filler; n++) letters[n] = (char)~key[n];
    letters[n] = 0;
    return strcmp(letters, "LA") == 0 || strcmp(letters, "LO") == 0 || strcmp(letters, "LAS") == 0 ||
           strcmp(letters, "LOS") == 0;
}

// The sentence ends: its first high noun becomes the one a pronoun stands for.
static void end_noun_context(void) {
    if (current_noun > 0) last_noun = current_noun;
    current_noun = 0;
}

static void insert_pronoun_noun(void) {
    if (words_in_buffer < buffer_size && last_noun != 0) append_word(last_noun, NOUN);
}

void search_words(void) {
    words_in_buffer = 0;
    current_noun = 0;
    int pronoun = 0;
    int last_word_pro = 0;  // 2 after a separate pronoun word, counted down per word
    long pos = 0;
    for (;;) {
        long start = pos;
        // Padded first: a shorter word overwrites only its own letters.
        char key[key_letters + 1] = {(char)key_filler, (char)key_filler, (char)key_filler, (char)key_filler,
                                     (char)key_filler, 0};
        for (int letters = 0, c; letters < key_letters && !is_separator(c = typed(pos)); pos++)
            key[letters++] = (char)characters.key[c];
        while (!is_separator(typed(pos))) pos++;
        long len = pos - start;

        switch (fill_word(key)) {
        case VERB:
            if (last_word_pro != 0 && words_in_buffer < buffer_size && last_noun != 0) {
                append_word(last_noun, NOUN);
            } else if ((byte)key[3] != key_filler) {
                // Verbs shorter than four letters are never tested for a suffix.
                pronoun = has_pronoun_suffix(start, len);
                if (pronoun) insert_pronoun_noun();
            }
            break;
        case NOUN:
            if (current_noun == 0) current_noun = word_buffer[words_in_buffer - 1].wordnum;
            // Low nouns (movement words and the like) never stand for a pronoun.
            if (current_noun <= 49) current_noun = 0;
            break;
        case CONJUNCTION:
            end_noun_context();
            break;
        case -1:
            if (key_is_pronoun(key)) last_word_pro = 2;
            break;
        default:
            break;
        }
        if (last_word_pro != 0) last_word_pro--;

        int separator = typed(pos);
        if (separator != 0 && separator != ' ' && words_in_buffer < buffer_size) {
            append_word(0, separator == '"' ? WORD_QUOTE : CONJUNCTION);
            end_noun_context();
        }
        if (separator == 0) {
            if (current_noun > 0) last_noun = current_noun;
            return;
        }
        pos++;
    }
}

// ---------------------------------------------------------------------------
// Sentence parser
// ---------------------------------------------------------------------------

void newtext(void) {
    words_in_buffer = 0;
    no_input = 0;
}

// The sentence flags that pair with flag_quoted's bytes 0 to 8.
static const int quoted_pairs[9] = {33, 34, 35, 36, 43, 44, 45, 46, 47};

void swap_quoted(void) {
    for (int k = 0; k < 9; k++) {
        byte keep = flag[quoted_pairs[k]];
        flag[quoted_pairs[k]] = flag_quoted[k];
        flag_quoted[k] = keep;
    }
}

void parse_quoted(void) {
    if (has_quoted == 1) swap_quoted();
}

// The typed line DEBUG switches the step debugger instead of being a sentence.
static int toggled_debug(void) {
    // The first letter decides nearly every line without a call.
    if (input_buffer[0] != 'D' || strcmp(input_buffer, "DEBUG") != 0) return 0;
    debug = debug == 0 ? 1 : 0;
    grf_printf("Debug esta %s.\n", debug == 1 ? "activo" : "inactivo");
    return 1;
}

static void read_new_line(void) {
    out_text(sysmess, flag[42] != 0 ? flag[42] : 2 + x_random(4));
    last_verb = 0;
    input_buffer[0] = 0;
    // A line that korvel takes for itself is no sentence: another is read,
    // unless it asked for the location to be described first.
    while (input_buffer[0] == 0 && must_desc == 0) {
        rb_update_nextline();
        out_colors(sysmess, 34);
        out_text(sysmess, 33);
        input();
        if (toggled_debug() || backslash_command(input_buffer)) input_buffer[0] = 0;
    }
    search_words();
}

static void fill_slot(int flagno, int word) {
    if (flag[flagno] == none) flag[flagno] = (byte)word;
}

// A noun numbered 14 or lower stands for a verb of its own (movement words).
static void noun_as_verb(byte &verb, byte noun) {
    if (verb == none && noun <= 14) verb = noun;
}

void parser(void) {
    if (words_in_buffer == 0 && no_input == 0) read_new_line();

    no_input = 0;
    for (int k = 0; k < 9; k++) flag[quoted_pairs[k]] = none;
    memset(flag_quoted, none, sizeof flag_quoted);
    has_quoted = 0;
    int in_quotes = 0;

    int taken = 0;
    while (taken < words_in_buffer) {
        const input_word w = word_buffer[taken++];
        if (w.wordtype == CONJUNCTION) {
            no_input = 1;
            break;
        }
        switch (w.wordtype) {
        case VERB: fill_slot(33, w.wordnum); break;
        case ADVERB: fill_slot(36, w.wordnum); break;
        case NOUN:
            if (flag[34] == none)
                flag[34] = w.wordnum;
            else
                fill_slot(44, w.wordnum);
            break;
        case ADJECTIVE: fill_slot(flag[34] == none ? 35 : 45, w.wordnum); break;
        case PREPOSITION: fill_slot(43, w.wordnum); break;
        case WORD_QUOTE:
            has_quoted = 1;
            swap_quoted();
            in_quotes = !in_quotes;
            break;
        default: break;  // pronoun words of the vocabulary and unknown types
        }
    }
    if (in_quotes) {
        // The quote is left open: its words up to the closing quote are lost.
        while (taken < words_in_buffer)
            if (word_buffer[taken++].wordtype == WORD_QUOTE) break;
        swap_quoted();
    }

    noun_as_verb(flag[33], flag[34]);
    if (flag[33] == none && flag[34] != none && last_verb != 0) flag[33] = (byte)last_verb;
    // The quoted sentence's verb and noun are flag_quoted's first two bytes.
    noun_as_verb(flag_quoted[0], flag_quoted[1]);

    words_in_buffer -= taken;
    if (words_in_buffer > 0) {
        last_verb = flag[33];
        memmove(word_buffer, word_buffer + taken, words_in_buffer * sizeof word_buffer[0]);
    }
}
