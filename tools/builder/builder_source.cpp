// builder_source.cpp - reads the adventure source format into the builder's adventure model.

#include "builder_internal.h"
#include "draw/font_letters.h"
#include "draw/picture_commands.h"
#include "draw/spectrum_font.h"

#include <cstring>

namespace {

// Turns the text of an adventure into the fields of an adventure model in two passes: the text is
// cut into sections of tokens, then each section goes to the reader for its name. parse_source
// drives both and does not keep the written order, since character codes depend on the layout, and
// words and objects are looked up while other sections are read. Faults travel as source_error and
// are caught around a line, a condact, an entry or a section, where they become diagnostics and
// reading goes on. The model can thus be partly filled after a fault. The letter table of the font
// layout sits in file-level variables, so two parses must not overlap.
enum token_kind { T_SECTION, T_NUMBER, T_WORD, T_STRING, T_HASH, T_GT, T_HEX };

// A number keeps its source text beside its value, because messages quote it. The value means
// something for T_NUMBER and T_HASH and stays 0 for the other kinds.
struct token {
    token_kind kind;
    std::string text;  // section name, word, raw string contents or hex digits
    long value = 0;    // numbers and #n
    int line;
    bool first_on_line;
};

// An empty name marks an unknown section, which read_section matches to no reader. The line is
// that of the header: readers compare a token's line with it to tell the header's own arguments
// from the entries below.
struct section {
    std::string name;
    int line;
    std::vector<token> tokens;  // the header's own tokens (the n of /PRO n) come first
};

// Compared with the capitalised name, so /pro and /PRO are the same. A name added here also needs
// its branch in read_section, or its lines are lexed and then dropped without a message.
const char *const section_names[] = {"CTL", "VOC", "ABB", "STX", "MTX", "LTX",
                                     "OBJ", "CON", "PRO", "CHR", "UDG", "RAW", "PAT", "PIC"};

// The vocabulary keeps its words in capitals; only ASCII letters have them here.
int ascii_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Bytes above 127 pass unchanged, so UTF-8 sequences survive. The cast to unsigned char keeps such
// bytes from reaching ascii_upper as negative numbers.
std::string upper(const std::string &s) {
    std::string out = s;
    for (char &c : out) c = (char)ascii_upper((unsigned char)c);
    return out;
}

// Takes decimal or 0x hexadecimal digits without a sign: "0x1F" gives 1 * 16 + 15 = 31, and "010"
// is plain ten. On failure the caller's value is left as it was.
bool parse_number(const std::string &s, long &value) {
    if (s.empty()) return false;
    int base = 10;
    size_t i = 0;
    // The length test sends a bare "0x" down the decimal path, where the x makes it fail instead
    // of counting as zero.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    long v = 0;
    for (; i < s.size(); i++) {
        int c = (unsigned char)s[i], d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // Tested after each digit, so v stays far below the limit of a long however many digits
        // the word has.
        if (v > 0xFFFFFF) return false;
    }
    value = v;
    return true;
}

// ---------------------------------------------------------------------------
// Lexer: the file becomes sections of tokens, each token knowing its line.
// ---------------------------------------------------------------------------

std::string strip_comment(const std::string &line) {
    // Quoting starts afresh on each line, because a text in quotes has to close on the line where
    // it opens.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        char c = line[i];
        // Inside quotes a backslash takes the next character with it, so the quote in \" does not
        // end the text and a semicolon after it is still text. Outside quotes a backslash has no
        // such effect.
        if (quoted && c == '\\' && i + 1 < line.size()) i++;
        else if (c == '"') quoted = !quoted;
        else if (c == ';' && !quoted) return line.substr(0, i);
    }
    return line;
}

// The carriage return counts as a blank so that files with CR LF line ends read like the others;
// the line feed has already been cut off by lex.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Eight pixels of a drawing: '#' ink, '.' paper.
bool is_glyph_art(const std::string &word) {
    if (word.size() != 8) return false;
    for (char c : word)
        if (c != '#' && c != '.') return false;
    return true;
}

// The leftmost character is the highest bit: "#......#" gives 0x80 | 0x01 = 0x81. The word must
// have at least eight characters, which callers check beforehand.
uint8_t glyph_art_row(const std::string &word) {
    uint8_t row = 0;
    for (int b = 0; b < 8; b++)
        if (word[b] == '#') row |= uint8_t(0x80 >> b);
    return row;
}

// Appends the tokens of one line to the section. When it throws, the tokens already pushed are
// still there, and lex_into takes them out again.
void lex_line(const std::string &text, int line, section &into) {
    size_t i = 0;
    bool first = true;
    // Fills in the line and the first-on-line mark, so the 0 and false given for them in the calls
    // below are placeholders. The first token pushed in a call gets the mark; the tokens after a
    // section name get it too, counted from there.
    auto push = [&](token t) {
        t.line = line;
        t.first_on_line = first;
        first = false;
        into.tokens.push_back(std::move(t));
    };
    while (i < text.size()) {
        if (is_space(text[i])) {
            i++;
            continue;
        }
        if (text[i] == '"') {
            size_t j = i + 1;
            std::string raw;
            while (j < text.size() && text[j] != '"') {
                // Both the backslash and the character after it are kept. Here the pair just stops
                // \" from ending the text; decode_string turns it into a code later, when the
                // layout is known.
                if (text[j] == '\\' && j + 1 < text.size()) raw += text[j++];
                raw += text[j++];
            }
            if (j >= text.size()) throw source_error(line, "unterminated text (missing \")");
            push({T_STRING, raw, 0, 0, false});
            i = j + 1;
            continue;
        }
        // A > is a token by itself only where a token starts: ">LOOK" gives > and LOOK, while
        // "A>B" stays one word.
        if (text[i] == '>') {
            push({T_GT, ">", 0, 0, false});
            i++;
            continue;
        }
        // The character at i is neither a blank, a quote nor >, so the word gets at least one
        // character and word[0] below exists.
        size_t j = i;
        while (j < text.size() && !is_space(text[j]) && text[j] != '"') j++;
        std::string word = text.substr(i, j - i);
        i = j;
        long value;
        // Must come before the test for #, since a row such as "########" would otherwise be
        // refused as a bad raw byte.
        if (is_glyph_art(word)) {
            push({T_WORD, word, 0, 0, false});  // a row of a drawing, not a raw byte
        } else if (word[0] == '#') {
            // The digits after # go through parse_number, so #31 and #0x1F are the same byte. A
            // lone # leaves an empty string, which fails.
            if (!parse_number(word.substr(1), value) || value > 255)
                throw source_error(line, "bad raw byte '" + word + "' (#0 to #255)");
            push({T_HASH, word, value, 0, false});
        } else if (word[0] >= '0' && word[0] <= '9') {
            // A word that starts with a digit has to be a number to its end, so "3D" is a fault. A
            // vocabulary word of that shape must be written in quotes.
            if (!parse_number(word, value)) throw source_error(line, "bad number '" + word + "'");
            push({T_NUMBER, word, value, 0, false});
        } else {
            // Signed numbers such as "-12" end up here as words; picture_delta reads them from
            // their text.
            push({T_WORD, word, 0, 0, false});
        }
    }
}

// One line into the current section. A faulty line is recorded and left out
// whole, so that its half-read tokens start no second fault.
void lex_into(std::vector<section> &sections, const std::string &text, size_t start, int line,
              std::vector<diagnostic> &faults) {
    try {
        // The first character that is not blank decides, so a header may be indented.
        if (text[start] == '/') {
            size_t stop = start + 1;
            while (stop < text.size() && !is_space(text[stop])) stop++;
            std::string name = upper(text.substr(start + 1, stop - start - 1));
            bool known = false;
            for (const char *n : section_names) known = known || name == n;
            // An unknown section still takes its lines, which are then skipped.
            sections.push_back({known ? name : "", line, {}});
            // Thrown after the nameless section was added, so the lines that follow land there and
            // not in the section before it.
            if (!known) throw source_error(line, "unknown section /" + name);
            lex_line(text.substr(stop), line, sections.back());
            return;
        }
        // Without a section there is nowhere to put tokens, so each such line is a fault of its
        // own.
        if (sections.empty()) throw source_error(line, "text before the first section");
        // A line of /CHR becomes one token with its blanks removed. Hex data like "00 3C" would
        // otherwise be split into numbers and words, and the eight rows of a glyph may be spaced
        // apart freely.
        if (sections.back().name == "CHR") {
            std::string hex;
            for (char c : text)
                if (!is_space(c)) hex += c;
            sections.back().tokens.push_back({T_HEX, hex, 0, line, true});
            return;
        }
        lex_line(text, line, sections.back());
    } catch (const source_error &e) {
        faults.push_back({e.line, e.what(), false});
        // The list is still empty when the fault was text before the first section.
        if (!sections.empty()) {
            auto &tokens = sections.back().tokens;
            while (!tokens.empty() && tokens.back().line == line) tokens.pop_back();
        }
    }
}

// Lines count from 1, and blank or comment lines count as well, so the numbers in messages match
// the source text.
std::vector<section> lex(const std::string &source, int &last_line, std::vector<diagnostic> &faults) {
    std::vector<section> sections;
    size_t pos = 0;
    int line = 0;
    while (pos < source.size()) {
        size_t end = source.find('\n', pos);
        // The last line may lack its line feed; pos then moves past the end and the loop stops.
        if (end == std::string::npos) end = source.size();
        std::string text = strip_comment(source.substr(pos, end - pos));
        line++;
        pos = end + 1;
        size_t start = text.find_first_not_of(" \t\r");
        if (start != std::string::npos) lex_into(sections, text, start, line, faults);
    }
    last_line = line > 0 ? line : 1;
    return sections;
}

// ---------------------------------------------------------------------------
// Character codes: ASCII as it is, accented letters through the layout.
// ---------------------------------------------------------------------------

struct accent {
    unsigned codepoint;
    // The byte that stands for the letter under layout A and under layout B.
    int code_a, code_b;
};

// Both layouts have one code per letter; the capitals share the small letter's code.
const accent accents[] = {
    {0xE1, 64, 38}, {0xE9, 35, 42}, {0xED, 36, 94}, {0xF3, 37, 43}, {0xFA, 38, 45},
    {0xF1, 124, 124}, {0xA1, 91, 91}, {0xBF, 93, 93}, {0xC1, 64, 38}, {0xC9, 35, 42},
    {0xCD, 36, 94}, {0xD3, 37, 43}, {0xDA, 38, 45}, {0xD1, 124, 124},
};

// Under `layout font`, the letters that the start's character set draws
// (as korvel finds them), made when the first letter needs them.
const adventure *font_adventure;
// Indexed by Latin-1 character, giving the code that draws it or -1. The content belongs to one
// adventure's sets and is valid only while font_codes_made is true.
int font_codes[256];
bool font_codes_made;

// The first code 32 to 127 that the set draws as this Latin-1 character (a
// capital that no code draws as the small letter's, as the layouts have it), or -1.
int font_code(unsigned cp) {
    // Built on first use, which comes after /CTL and /CHR have been read: the chosen set and the
    // sets themselves must be final by then, as the table is not rebuilt within a parse.
    if (!font_codes_made) {
        font_codes_made = true;
        for (int &c : font_codes) c = -1;
        const adventure &adv = *font_adventure;
        if (!adv.charsets.empty()) {
            // The charset setting counts from 1, so 2 picks index 1. A number outside the sets
            // present falls back to the first set.
            size_t set = adv.charset >= 1 && size_t(adv.charset) <= adv.charsets.size() ? size_t(adv.charset - 1) : 0;
            uint8_t shown[96];
            font_letters(adv.charsets[set].data(), shown);
            // Runs downwards so that, when several codes draw the same letter, the lowest one is
            // written last and stays. A zero in shown is skipped as no letter.
            for (int code = 127; code >= 32; code--)
                if (shown[code - 32]) font_codes[shown[code - 32]] = code;
        }
    }
    // The table ends at 255, so this test has to come before the lookups.
    if (cp > 255) return -1;
    // In Latin-1 a capital lies 32 below its small letter: 0xC9 falls back to 0xE9. 0xD7 is the
    // multiplication sign and has no small letter.
    if (font_codes[cp] < 0 && cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return font_codes[cp + 32];
    return font_codes[cp];
}

// Reads one UTF-8 character from s at i (moving i past it) and gives its code.
int char_code(const std::string &s, size_t &i, char layout, int line) {
    unsigned c = (unsigned char)s[i];
    // ASCII is taken as it is under each layout, even where a layout uses the same code for a
    // letter: under layout A both # and the letter 0xE9 come out as 35.
    if (c < 0x80) {
        i++;
        if (c < 32) throw source_error(line, "control character in text (write {" + std::to_string(c) + "})");
        return (int)c;
    }
    // The lead byte tells how many bytes follow. 0x80 to 0xBF can only continue a character, so
    // one found here gives -1 and is malformed.
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0 || i + extra >= s.size()) throw source_error(line, "malformed UTF-8 in text");
    // Keeps the payload bits of the lead byte: five, four or three of them for one, two or three
    // bytes that follow. For C3 A9 this is 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    unsigned cp = c & (0x3F >> extra);
    std::string letter = s.substr(i, extra + 1);
    for (int k = 1; k <= extra; k++) {
        unsigned b = (unsigned char)s[i + k];
        if ((b & 0xC0) != 0x80) throw source_error(line, "malformed UTF-8 in text");
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    // Zero means that no layout was chosen. Plain ASCII text has already returned above and needs
    // none.
    if (!layout) throw source_error(line, "letter '" + letter + "' needs a layout (layout A or layout B in /CTL)");
    if (layout == 'F') {
        int code = font_code(cp);
        if (code < 0) throw source_error(line, "letter '" + letter + "' is drawn by no code of the character set");
        return code;
    }
    for (const accent &a : accents)
        if (a.codepoint == cp) return layout == 'A' ? a.code_a : a.code_b;
    throw source_error(line, std::string("letter '") + letter + "' has no code in layout " + layout);
}

// The parser takes no sign, so 0 is the lower limit without a test. An empty argument fails here
// as well, which is how {INK} without a number is refused.
long control_number(const std::string &s, int line, long max) {
    long v;
    if (!parse_number(s, v) || v > max)
        throw source_error(line, "bad value '" + s + "' in a text control (0 to " + std::to_string(max) + ")");
    return v;
}

// {INK n}, {CHARSET n}, {n} and the rest.
void text_control(const std::string &inside, bytes &out, int line) {
    // The capitals are for matching alone; the message at the end quotes the control as it was
    // written.
    std::string body = upper(inside);
    size_t space = body.find(' ');
    size_t arg_at = space == std::string::npos ? space : body.find_first_not_of(' ', space);
    std::string name = space == std::string::npos ? body : body.substr(0, space);
    std::string arg = arg_at == std::string::npos ? "" : body.substr(arg_at);  // "{INK }" has none
    static const char *const colours[] = {"INK", "PAPER", "FLASH", "BRIGHT"};
    for (int k = 0; k < 4; k++)
        if (name == colours[k]) {
            // The order of the colours array is part of the encoding: INK is 16, PAPER 17, FLASH
            // 18 and BRIGHT 19. {PAPER 3} becomes the two bytes 17 and 3.
            out.push_back((uint8_t)(16 + k));
            out.push_back((uint8_t)control_number(arg, line, 255));
            return;
        }
    if (name == "CHARSET") {
        long n = control_number(arg, line, 5);
        if (n < 1) throw source_error(line, "{CHARSET n} takes 1 to 5");
        // A single byte without a prefix, so {CHARSET 2} and {2} give the same output.
        out.push_back((uint8_t)n);
        return;
    }
    // A bare number is written as that byte, which is the way to put control codes and codes above
    // 127 into a text.
    if (arg.empty() && !name.empty() && name[0] >= '0' && name[0] <= '9') {
        out.push_back((uint8_t)control_number(name, line, 255));
        return;
    }
    throw source_error(line, "unknown text control {" + inside + "}");
}

// The character values of one quoted string.
void decode_string(const std::string &raw, char layout, int line, bytes &out) {
    // Appends to out without clearing it, which lets reader::text join several strings into one.
    size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        if (c == '\\') {
            // Zero stands for a backslash with nothing after it, and ends in the unknown-escape
            // fault.
            char e = i + 1 < raw.size() ? raw[i + 1] : 0;
            if (e == 'n') out.push_back(7);
            else if (e == '"' || e == '\\' || e == '{') out.push_back((uint8_t)e);
            else throw source_error(line, std::string("unknown escape \\") + (e ? std::string(1, e) : ""));
            i += 2;
        } else if (c == '{') {
            // Looks for the brace in the rest of this string, so a control cannot be split over
            // two strings. A } without a { before it is an ordinary character, while a literal {
            // has to be written \{.
            size_t close = raw.find('}', i);
            if (close == std::string::npos) throw source_error(line, "text control without its closing }");
            text_control(raw.substr(i + 1, close - i - 1), out, line);
            i = close + 1;
        } else {
            // char_code moves i past the whole UTF-8 character, so nothing is added to i here.
            out.push_back((uint8_t)char_code(raw, i, layout, line));
        }
    }
}

// ---------------------------------------------------------------------------
// Sections
// ---------------------------------------------------------------------------

struct reader {
    // Both members are references: the adventure and the section must outlive the reader. The
    // tokens are not changed during reading, so token references returned by next stay valid while
    // later tokens are read.
    adventure &adv;
    const section &sec;
    size_t pos = 0;

    bool done() const { return pos >= sec.tokens.size(); }
    // Must not be called at the end of the section; callers test done() first, or same_line(),
    // which includes that test.
    const token &peek() const { return sec.tokens[pos]; }
    // The line to blame for a fault at the current place: that of the next token, at the end that
    // of the last token, and in an empty section that of the header.
    int line() const { return done() ? (sec.tokens.empty() ? sec.line : sec.tokens.back().line) : peek().line; }
    // True when the next token still belongs to the line of `t`.
    bool same_line(const token &t) const { return !done() && !peek().first_on_line && peek().line == t.line; }

    [[noreturn]] void fail(const std::string &message) const { throw source_error(line(), message); }

    // Goes on to the next line if need be. Where a value must stand on the line of its entry,
    // next_on_line is the one to use.
    const token &next(const char *what) {
        if (done()) throw source_error(line(), std::string("missing ") + what);
        return sec.tokens[pos++];
    }
    // Blames the line of start, because the next token, if there is one, may lie many lines
    // further down.
    const token &next_on_line(const token &start, const char *what) {
        if (!same_line(start)) throw source_error(start.line, std::string("missing ") + what);
        return sec.tokens[pos++];
    }
    // Both limits are allowed values. Raw bytes written as #n are another kind of token and are
    // refused here.
    long number(const token &t, long min, long max, const char *what) const {
        if (t.kind != T_NUMBER) throw source_error(t.line, std::string("expected ") + what + ", found '" + t.text + "'");
        if (t.value < min || t.value > max)
            throw source_error(t.line, std::string(what) + " " + std::to_string(t.value) + " out of range (" +
                                           std::to_string(min) + " to " + std::to_string(max) + ")");
        return t.value;
    }
    void end_of_line(const token &start) {
        if (same_line(start)) fail("unexpected '" + peek().text + "'");
    }
    // Reads one entry with `body`. A fault in it is recorded, and the reading
    // goes on at the next line whose first token `resumes` accepts.
    template <typename Body, typename Resume>
    void entry(Body body, Resume resumes) {
        // The start position shows whether the body consumed anything before it failed.
        size_t start = pos;
        try {
            body();
        } catch (const source_error &e) {
            adv.diagnostics.push_back({e.line, e.what(), false});
            // Guarantees progress: if the body failed on its first token without taking it, the
            // callers' loops would otherwise meet the same token for ever.
            if (pos == start) pos++;
            while (!done() && !(peek().first_on_line && resumes(peek()))) pos++;
        }
    }
    template <typename Body>
    void entry(Body body) {
        // Without a rule of its own, an entry resumes at the next line whatever it starts with,
        // which suits sections with one entry per line.
        entry(body, [](const token &) { return true; });
    }
    // Several quoted strings in a row make one text.
    bytes text(const token &start) {
        // The first string may stand on a later line than start, but a missing text is reported at
        // start.
        if (done() || peek().kind != T_STRING) throw source_error(start.line, "missing text in quotes");
        bytes out;
        // Strings are joined with nothing between them, so "ab" "cd" gives abcd. Each is decoded
        // with its own line, so a fault names the right one.
        while (!done() && peek().kind == T_STRING) {
            const token &t = sec.tokens[pos++];
            decode_string(t.text, adv.layout, t.line, out);
        }
        return out;
    }
};

// Gives a word the form in which the vocabulary holds it: codes of the layout, ASCII letters in
// capitals, at most five. Lookups must pass through here too, or they would not match.
bytes word_letters(const std::string &word, char layout, int line) {
    bytes codes;
    size_t i = 0;
    while (i < word.size()) codes.push_back((uint8_t)ascii_upper(char_code(word, i, layout, line)));
    // Cut after decoding, so an accented letter counts as one although it takes two bytes in the
    // source. LANTERN becomes LANTE.
    if (codes.size() > 5) codes.resize(5);
    return codes;
}

// The first entry of the vocabulary with these letters and this type, or null.
const voc_word *vocabulary_word(const adventure &adv, const bytes &letters, int type) {
    // The order of the list matters: words in quotes skip the clash check, so equal letters can
    // occur more than once and the first entry wins.
    for (const voc_word &w : adv.vocabulary)
        if (w.letters == letters && w.type == type) return &w;
    return nullptr;
}

// The first entry of the vocabulary with these letters, of any type, or null.
const voc_word *vocabulary_word(const adventure &adv, const bytes &letters) {
    for (const voc_word &w : adv.vocabulary)
        if (w.letters == letters) return &w;
    return nullptr;
}

// A word, a number or "_": the byte it stands for. Preferred types are tried first.
int word_value(reader &r, const token &t, std::initializer_list<int> preferred, bool underscore) {
    // A number is taken as it is, without asking whether the vocabulary has a word for it.
    if (t.kind == T_NUMBER) return (int)r.number(t, 0, 255, "a word number");
    if (t.kind != T_WORD) throw source_error(t.line, "expected a word or a number, found '" + t.text + "'");
    // Where the caller does not allow it, "_" is looked up like a normal word and normally ends as
    // unknown.
    if (underscore && t.text == "_") return 255;
    bytes letters = word_letters(t.text, r.adv.layout, t.line);
    // The order of the types decides when the same letters exist with several: an exit asks for a
    // verb first and then for a noun.
    for (int type : preferred)
        if (const voc_word *w = vocabulary_word(r.adv, letters, type)) return w->number;
    // No preferred type matched, so a word of another type is accepted before the word is called
    // unknown.
    if (const voc_word *w = vocabulary_word(r.adv, letters)) return w->number;
    throw source_error(t.line, "unknown word '" + t.text + "' (not in /VOC)");
}

// One key and one value per line. A key given again replaces the earlier value.
void read_ctl(reader &r) {
    adventure &adv = r.adv;
    while (!r.done()) r.entry([&] {
        const token &key = r.next("a key");
        if (key.kind != T_WORD) throw source_error(key.line, "expected a /CTL key, found '" + key.text + "'");
        std::string k = upper(key.text);
        const token &value = r.next_on_line(key, "value");
        if (k == "LAYOUT") {
            std::string v = upper(value.text);
            if (value.kind != T_WORD || (v != "A" && v != "B" && v != "FONT"))
                throw source_error(value.line, "layout is A, B or font");
            // The layout is kept as one letter, 'A', 'B' or 'F', which are the values that
            // char_code tests for.
            adv.layout = v == "FONT" ? 'F' : v[0];
        } else {
            int n = (int)r.number(value, 0, 255, "a value");
            if (k == "INK") adv.ink = n;
            else if (k == "PAPER") adv.paper = n;
            else if (k == "COLOUR" || k == "COLOR") adv.colour = n;
            else if (k == "CHARSET") adv.charset = n;
            else if (k == "OBJECTS") adv.counts.objects = n;
            else if (k == "LOCATIONS") adv.counts.locations = n;
            else if (k == "MESSAGES") adv.counts.messages = n;
            else if (k == "SYSMESS") adv.counts.sysmess = n;
            else if (k == "PROCESSES") adv.counts.processes = n;
            else throw source_error(key.line, "unknown /CTL key '" + key.text + "'");
        }
        r.end_of_line(key);
    });
}

// A word in quotes is stored exactly as written (escapes included, no capitals
// made), for letters that a plain word cannot hold.
bytes quoted_letters(const token &t, char layout) {
    bytes codes;
    decode_string(t.text, layout, t.line, codes);
    // Unlike a plain word, which is cut to five letters, a longer one in quotes is a fault. The
    // count is taken before trailing blanks are dropped, so five letters and a blank are refused.
    if (codes.size() > 5) throw source_error(t.line, "a word in quotes holds at most five letters");
    while (!codes.empty() && codes.back() == ' ') codes.pop_back();
    return codes;
}

// A number up to 255 is the type itself; a name gives its index in word_type_names, in capitals or
// not. Larger numbers fall through to the fault.
int word_type(const token &type) {
    if (type.kind == T_NUMBER && type.value <= 255) return (int)type.value;
    for (int k = 0; k < WORD_TYPES; k++)
        if (type.kind == T_WORD && upper(type.text) == upper(word_type_names[k])) return k;
    throw source_error(type.line, "unknown word type '" + type.text +
                                      "' (verb adverb noun adjective preposition conjunction pronoun, or 0 to 255)");
}

// The scanner takes the first entry with the same five letters, so a later one
// is a harmless synonym only when it has the same number and type.
void check_word_clash(const reader &r, const token &word, const bytes &letters, int number, int type) {
    // LANTERN 20 noun followed by LANTERNS 21 noun is a clash, since both are stored as LANTE.
    // With number 20 for both, the second is accepted as a synonym.
    for (const voc_word &w : r.adv.vocabulary)
        if (w.letters == letters && (w.number != number || w.type != type))
            throw source_error(word.line, "word '" + word.text + "' is the same after five letters as the word of line " +
                                              std::to_string(w.line) + " (" + std::to_string(w.number) + " " +
                                              (w.type < WORD_TYPES ? word_type_names[w.type] : std::to_string(w.type)) +
                                              "), but with another number or type");
}

void read_voc(reader &r) {
    while (!r.done()) r.entry([&] {
        const token &word = r.next("a word");
        bool quoted = word.kind == T_STRING;
        // "_" cannot be a plain word because it means 255 wherever word_value allows it.
        if (!quoted && (word.kind != T_WORD || word.text == "_"))
            throw source_error(word.line, "expected a vocabulary word, found '" + word.text + "'");
        int number = (int)r.number(r.next_on_line(word, "word number"), 0, 255, "word number");
        int type = word_type(r.next_on_line(word, "word type"));
        bytes letters = quoted ? quoted_letters(word, r.adv.layout) : word_letters(word.text, r.adv.layout, word.line);
        // Words in quotes are stored even when they repeat the letters of an earlier entry with
        // another number or type.
        if (!quoted) check_word_clash(r, word, letters, number, type);
        r.adv.vocabulary.push_back({letters, number, type, word.line});
        r.end_of_line(word);
    });
}

// Text entries may run over several lines; a fault skips to the next numbered one.
bool starts_entry(const token &t) { return t.kind == T_NUMBER; }

// The memory page that a section names on its own line (`/LTX 3`), or 0.
int section_page(reader &r) {
    // Works only as the first read of a section. Its faults arise outside an entry, so they reach
    // parse_source and the whole section is left out.
    if (r.done() || r.peek().line != r.sec.line) return 0;
    const token &t = r.next("a page");
    int page = (int)r.number(t, 0, 7, "page");
    if (page == 2 || page == 5) throw source_error(t.line, "page " + std::to_string(page) +
                                                             " holds the runtime or the screen: the pages are 0, 1, 3, 4, 6 and 7");
    if (!r.done() && r.peek().line == r.sec.line) r.fail("unexpected '" + r.peek().text + "' after the page");
    return page;
}

// The kind letter keeps system messages, messages and locations apart in the shared text_lines. A
// null pages means that this sort of text has no page, and a page on the header is then not
// accepted.
void read_numbered_texts(reader &r, std::map<int, bytes> &into, char kind, const char *what,
                         std::map<int, int> *pages = nullptr) {
    int page = pages ? section_page(r) : 0;
    while (!r.done()) r.entry([&] {
        const token &n = r.next("an entry number");
        int k = (int)r.number(n, 0, 254, what);
        // The map belongs to the adventure, not to the section, so a number repeated in a second
        // section of the same name is caught too.
        if (into.count(k)) throw source_error(n.line, std::string(what) + " " + std::to_string(k) + " given twice");
        // Recorded before the text is read, so a number whose text is faulty has a line here but
        // no text in the map.
        r.adv.text_lines[{kind, k}] = n.line;
        into[k] = r.text(n);
        if (pages) (*pages)[k] = page;
    }, starts_entry);
}

// An abbreviation is stored as the last step, after its checks, so a faulty one leaves its number
// free.
void read_abb(reader &r) {
    r.adv.abbreviations_line = r.sec.line;
    while (!r.done()) r.entry([&] {
        const token &n = r.next("an abbreviation number");
        int k = (int)r.number(n, 0, 91, "abbreviation");
        if (r.adv.abbreviations.count(k)) throw source_error(n.line, "abbreviation " + std::to_string(k) + " given twice");
        bytes text = r.text(n);
        // Bit 7 marks an abbreviation's last byte, so only codes below 128 fit.
        if (text.empty()) throw source_error(n.line, "abbreviation " + std::to_string(k) + " is empty");
        for (uint8_t b : text)
            if (b >= 128) throw source_error(n.line, "abbreviation " + std::to_string(k) + " holds a code above 127");
        r.adv.abbreviations[k] = text;
    }, starts_entry);
}

// The positions that a source may name instead of numbering them; -1 for other words.
int named_position(const token &t) {
    if (t.kind != T_WORD) return -1;
    std::string w = upper(t.text);
    if (w == "CARRIED") return 254;
    if (w == "WORN") return 253;
    if (w == "NOTCREATED") return 252;
    if (w == "HERE") return 255;
    return -1;
}

// A named position has priority; otherwise the token must be a number from 0 to 255, and another
// word is reported as not being a location.
int position_value(reader &r, const token &t) {
    if (int named = named_position(t); named >= 0) return named;
    return (int)r.number(t, 0, 255, "a location");
}

void read_obj(reader &r) {
    while (!r.done()) r.entry([&] {
        const token &n = r.next("an object number");
        int k = (int)r.number(n, 0, 254, "object number");
        if (r.adv.objects.count(k)) throw source_error(n.line, "object " + std::to_string(k) + " given twice");
        object_def obj;
        const token &initial = r.next_on_line(n, "initial position");
        // Caught before position_value, which would turn HERE into 255.
        if (initial.kind == T_WORD && upper(initial.text) == "HERE")
            throw source_error(initial.line, "an object starts at a location, CARRIED, WORN or NOTCREATED");
        obj.initial = position_value(r, initial);
        obj.noun = word_value(r, r.next_on_line(n, "noun"), {NOUN}, true);
        obj.adjective = word_value(r, r.next_on_line(n, "adjective"), {ADJECTIVE}, true);
        // The weight takes bits 0 to 6 and leaves bit 7 for WEARABLE. Weight 5 with both words
        // gives 5 | 0x40 | 0x80 = 197.
        obj.attributes = (int)r.number(r.next_on_line(n, "weight"), 0, 127, "weight");
        while (r.same_line(n) && r.peek().kind == T_WORD) {
            std::string w = upper(r.peek().text);
            // The container bit is one of the weight's seven bits, so it is set, not added.
            if (w == "CONTAINER") obj.attributes |= 0x40;
            else if (w == "WEARABLE") obj.attributes |= 0x80;
            else r.fail("expected container, wearable or the name in quotes, found '" + r.peek().text + "'");
            // Moved on only after the word was recognised, so that the fault above still quotes
            // the word in question.
            r.pos++;
        }
        obj.name = r.text(n);
        r.adv.text_lines[{'O', k}] = n.line;
        // Stored last: an object with a fault in its line does not exist for the condacts that
        // later look for it by its noun.
        r.adv.objects[k] = obj;
    }, starts_entry);
}

void read_con(reader &r) {
    while (!r.done()) r.entry([&] {
        const token &loc = r.next("a location number");
        int l = (int)r.number(loc, 0, 254, "location number");
        // Taken by reference, so further lines for the same location add exits to those already
        // there. A line with no exits still creates the location's empty list.
        auto &exits = r.adv.connections[l];
        r.adv.connection_lines.emplace(l, loc.line);
        while (r.same_line(loc)) {
            const token &word = r.next("a movement word");
            // "_" has no special meaning here, as an exit needs a real movement word or its
            // number.
            int w = word_value(r, word, {VERB, NOUN}, false);
            int dest = (int)r.number(r.next_on_line(loc, "destination"), 0, 255, "destination");
            exits.push_back({w, dest});
        }
    });
}

// The index in condact_facts is the byte written to the entry. Codes without a name are passed
// over, and -1 means that no condact has this name.
int condact_code(const std::string &name) {
    std::string n = upper(name);
    for (int code = 0; code < condact_codes; code++)
        if (condact_facts[code].name && n == condact_facts[code].name) return code;
    return -1;
}

// "GET takes one parameter: an object number or a noun".
std::string what_it_takes(int code) {
    // Indexed by the number of parameters, so a condact with more than two would need another text
    // here.
    static const char *const counts[] = {"no parameters", "one parameter: ", "two parameters: "};
    std::string out = std::string(condact_facts[code].name) + " takes " + counts[condact_facts[code].params];
    for (int p = 0; p < condact_facts[code].params; p++)
        out += std::string(p ? " and " : "") + parameter_description(condact_parameter_kind(code, p));
    return out;
}

// An object named by its noun: the first object that has that noun.
int object_by_noun(reader &r, const token &t, int code) {
    // Relies on /VOC and /OBJ having been read already; parse_source puts both before the sections
    // that hold condacts.
    const voc_word *noun = vocabulary_word(r.adv, word_letters(t.text, r.adv.layout, t.line), NOUN);
    if (!noun) throw source_error(t.line, what_it_takes(code) + "; found '" + t.text + "'");
    for (const auto &[k, obj] : r.adv.objects)
        if (obj.noun == noun->number) return k;
    throw source_error(t.line, std::string(condact_facts[code].name) + " " + t.text + ": no object has the noun '" + t.text + "'");
}

// The tries run from narrow to wide: a number as it stands, a named position, an object by its
// noun, a word of the type that the parameter wants, and for a plain value a word of whatever
// type.
int condact_parameter(reader &r, const token &t, int code, parameter_kind kind) {
    if (t.kind == T_NUMBER) return (int)r.number(t, 0, 255, "a parameter");
    int named = named_position(t);
    // For other kinds of parameter, CARRIED and its like are ordinary words and go on to the
    // lookups below.
    if (named >= 0 && (kind == PARAM_POSITION || kind == PARAM_LOCATION || kind == PARAM_VALUE)) return named;
    if (t.kind == T_WORD) {
        // The result is the number of the object, not of the noun: with object 3 having noun 50,
        // naming that noun gives 3.
        if (kind == PARAM_OBJECT || kind == PARAM_CONTAINER) return object_by_noun(r, t, code);
        bytes letters = word_letters(t.text, r.adv.layout, t.line);
        if (int type = parameter_word_type(kind); type >= 0)
            if (const voc_word *word = vocabulary_word(r.adv, letters, type)) return word->number;
        if (kind == PARAM_VALUE)
            if (const voc_word *word = vocabulary_word(r.adv, letters)) return word->number;
    }
    throw source_error(t.line, what_it_takes(code) + "; found '" + t.text + "'");
}

// Selects the parameters that read_condact notes in the adventure's references, with their line
// and the condact's name. The value is noted whether it was written as a number or as a name.
bool is_parameter_kind_checked(parameter_kind kind) {
    return kind == PARAM_MESSAGE || kind == PARAM_SYSMESS || kind == PARAM_PROCESS || kind == PARAM_OBJECT ||
           kind == PARAM_CONTAINER || kind == PARAM_LOCATION || kind == PARAM_POSITION || kind == PARAM_FLAG;
}

// One condact and its parameters, appended to the entry's list.
void read_condact(reader &r, process_entry &entry, int &previous) {
    const token &t = r.next("a condact");
    // A raw byte goes into the entry unchecked. Clearing previous matters, since a number after it
    // cannot be blamed on the condact before it.
    if (t.kind == T_HASH) {
        entry.condacts.push_back((uint8_t)t.value);
        previous = -1;
        return;
    }
    int code = t.kind == T_WORD ? condact_code(t.text) : -1;
    // A number in the place of a condact usually means one parameter too many, so the message
    // explains what the condact before it takes.
    if (code < 0 && t.kind == T_NUMBER && previous >= 0)
        throw source_error(t.line, "found '" + t.text + "' after " + condact_facts[previous].name + ": " +
                                       what_it_takes(previous));
    if (code < 0) throw source_error(t.line, "unknown condact '" + t.text + "'");
    entry.condacts.push_back((uint8_t)code);
    r.adv.condact_uses.emplace(condact_facts[code].name, t.line);
    for (int p = 0; p < condact_facts[code].params; p++) {
        // Parameters may continue on the next line, but > starts a new entry and a string is no
        // parameter, so at these the condact is reported as incomplete at its own line.
        if (r.done() || r.peek().kind == T_GT || r.peek().kind == T_STRING) throw source_error(t.line, what_it_takes(code));
        const token &param = r.next("parameter");
        parameter_kind kind = condact_parameter_kind(code, p);
        int value = condact_parameter(r, param, code, kind);
        entry.condacts.push_back((uint8_t)value);
        if (is_parameter_kind_checked(kind)) r.adv.references.push_back({kind, value, param.line, condact_facts[code].name});
    }
    // Set once the parameters were read, so a surplus number that follows is reported against this
    // condact.
    previous = code;
}

// An entry's verb or noun; a number is kept to be checked against the vocabulary.
int entry_word(reader &r, const token &t, int type) {
    int value = word_value(r, t, {type}, true);
    // 255 is what "_" gives and needs no vocabulary word; 1 is left out of the check as well.
    // Words are not recorded, because word_value has already found them.
    if (t.kind == T_NUMBER && value != 255 && value != 1)
        r.adv.entry_words.push_back({type == NOUN ? PARAM_NOUN : PARAM_VALUE, value, t.line, ""});
    return value;
}

bool starts_process_entry(const token &t) { return t.kind == T_GT; }

void read_pro(reader &r) {
    // Thrown outside an entry, so a header without its number leaves out the whole section.
    if (r.done() || r.peek().kind != T_NUMBER || !(r.peek().line == r.sec.line))
        throw source_error(r.sec.line, "/PRO needs the table number on its line");
    int n = (int)r.number(r.next("table number"), 0, 254, "process table number");
    // A table may be written in several sections: each adds its entries after the earlier ones.
    auto &table = r.adv.processes[n];
    if (!r.done() && r.peek().line == r.sec.line) r.fail("unexpected '" + r.peek().text + "' after /PRO n");
    while (!r.done()) r.entry([&] {
        const token &gt = r.next("an entry");
        if (gt.kind != T_GT) throw source_error(gt.line, "expected '> VERB NOUN', found '" + gt.text + "'");
        process_entry entry;
        // A fault in the verb or noun drops the entry, and reading resumes at the next >. Its
        // condacts are skipped with it and cause no faults of their own.
        entry.verb = entry_word(r, r.next_on_line(gt, "verb"), VERB);
        entry.noun = entry_word(r, r.next_on_line(gt, "noun"), NOUN);
        int previous = -1;
        // A faulty condact is skipped with the rest of its line; the entry goes on.
        while (!r.done() && r.peek().kind != T_GT) r.entry([&] { read_condact(r, entry, previous); });
        // Closes the condact list. An entry without condacts is therefore this single byte.
        entry.condacts.push_back(0xFF);
        table.push_back(std::move(entry));
    }, starts_process_entry);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A glyph line of /CHR: the code (a number, 32 to 127) and its eight rows of
// art, which replace that glyph of the last set.
void read_glyph_line(reader &r, const token &t) {
    // The lexer has removed the blanks, so code and art arrive joined, as "65" followed by 64
    // characters. The first character that is no digit separates them.
    size_t digits = 0;
    while (digits < t.text.size() && t.text[digits] >= '0' && t.text[digits] <= '9') digits++;
    std::string art = t.text.substr(digits);
    long code;
    if (digits == 0 || !parse_number(t.text.substr(0, digits), code) || code < 32 || code > 127 || art.size() != 64 ||
        art.find_first_not_of("#.") != std::string::npos)
        throw source_error(t.line, "a glyph line is a code 32 to 127 and eight rows of eight '#' or '.'");
    if (r.adv.charsets.empty()) throw source_error(t.line, "a glyph line needs a set before it (rom or 1536 hex digits)");
    // Changes the set in place, so a glyph line affects the set directly before it and later sets
    // start without the change.
    bytes &set = r.adv.charsets.back();
    // A set starts at code 32 with eight bytes per glyph: row 2 of code 65 is byte (65 - 32) * 8 +
    // 2 = 266. The limits tested above keep this inside the 768 bytes.
    for (int row = 0; row < 8; row++) set[(code - 32) * 8 + row] = glyph_art_row(art.substr(row * 8, 8));
}

void read_chr(reader &r) {
    while (!r.done()) r.entry([&] {
        const token &t = r.next("a character set");
        if (t.text == "rom" || t.text == "ROM") {
            // A set that starts as the Spectrum's own.
            if (r.adv.charsets.size() == 255) throw source_error(t.line, "at most 255 character sets");
            bytes set;
            // 96 glyphs of eight rows make the same 768 bytes as a set given in hex, so glyph
            // lines can change either kind.
            for (int code = 32; code <= 127; code++) set.insert(set.end(), spectrum_rom_glyph(code), spectrum_rom_glyph(code) + 8);
            r.adv.charsets.push_back(set);
            return;
        }
        // Ink or paper signs in a line that does not have the length of a full set mean a glyph
        // line. What is neither this nor rom is measured as hex data below.
        if (t.text.size() != 1536 && t.text.find_first_of("#.") != std::string::npos) {
            read_glyph_line(r, t);
            return;
        }
        if (t.text.size() != 1536)
            throw source_error(t.line, "a character set is 768 bytes: 1536 hex digits, found " +
                                           std::to_string(t.text.size()));
        // Filled apart from the adventure, so a bad digit halfway leaves no partial set behind.
        bytes set;
        for (size_t i = 0; i < t.text.size(); i += 2) {
            int hi = hex_digit(t.text[i]), lo = hex_digit(t.text[i + 1]);
            if (hi < 0 || lo < 0) throw source_error(t.line, "character set data must be hex digits");
            set.push_back((uint8_t)(hi * 16 + lo));
        }
        if (r.adv.charsets.size() == 255) throw source_error(t.line, "at most 255 character sets");
        r.adv.charsets.push_back(set);
    });
}

void read_udg(reader &r) {
    while (!r.done()) r.entry([&] {
        const token &c = r.next("a UDG code");
        int code = (int)r.number(c, 144, 162, "UDG code");
        bytes rows;
        for (int k = 0; k < 8; k++) {
            const token &row = r.next_on_line(c, "UDG row");
            // Each row may be drawn or given as a number, and the two can be mixed: "#......#" and
            // 129 are the same row.
            rows.push_back(is_glyph_art(row.text) ? glyph_art_row(row.text) : (uint8_t)r.number(row, 0, 255, "UDG row"));
        }
        // Checked before storing, so a line with a ninth row changes nothing. A code given again
        // replaces the earlier drawing.
        r.end_of_line(c);
        r.adv.udgs[code] = rows;
    });
}

// A pattern is eight rows as numbers from 0 to 255; unlike a UDG it cannot be drawn with # and
// dots.
void read_pat(reader &r) {
    while (!r.done()) r.entry([&] {
        const token &n = r.next("a pattern number");
        int pattern = (int)r.number(n, 0, 15, "shade pattern");
        bytes rows;
        for (int k = 0; k < 8; k++)
            rows.push_back((uint8_t)r.number(r.next_on_line(n, "pattern row"), 0, 255, "pattern row"));
        r.end_of_line(n);
        r.adv.shade_patterns[pattern] = rows;
    });
}

// A picture's header: /PIC n, then "drawn", "ink i", "paper p", or the whole
// byte as "attribute b".
int picture_attribute_words(reader &r) {
    // Bit 7 is DRAWN, bits 3 to 5 the ink and bits 0 to 2 the paper: drawn, ink 2 and paper 7 give
    // 0x80 | 16 | 7 = 151. These words add bits, while ATTRIBUTE replaces what the words before it
    // set.
    int attribute = 0;
    while (!r.done() && r.peek().line == r.sec.line) {
        const token &w = r.next("a picture attribute");
        std::string k = upper(w.text);
        if (k == "DRAWN") attribute |= 0x80;
        else if (k == "INK") attribute |= (int)r.number(r.next_on_line(w, "ink"), 0, 7, "ink") << 3;
        else if (k == "PAPER") attribute |= (int)r.number(r.next_on_line(w, "paper"), 0, 7, "paper");
        else if (k == "ATTRIBUTE") attribute = (int)r.number(r.next_on_line(w, "attribute"), 0, 255, "attribute");
        else throw source_error(w.line, "unknown picture attribute '" + w.text + "' (drawn, ink, paper, attribute)");
    }
    return attribute;
}

// A signed delta: "12", "-12", "+12"; "-0" keeps its sign bit.
void picture_delta(const token &t, int &value, bool &negative) {
    // Works on the text and not on the kind of token, because the lexer makes a number of "12" but
    // a word of "-12" and "+12".
    std::string text = t.text;
    // The sign is returned by itself, since the value of "-0" is a plain 0 and would lose it.
    negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text = text.substr(1);
    long v;
    if (!parse_number(text, v) || v > 255)
        throw source_error(t.line, "bad distance '" + t.text + "' (-255 to 255)");
    value = negative ? -(int)v : (int)v;
}

void read_picture_command(reader &r, bytes &data) {
    const token &name = r.next("a picture command");
    std::string op_name = upper(name.text);
    picture_op op = picture_op_named(op_name);
    // BYTES is not among the names that picture_op_named knows, so it too comes back as
    // PIC_UNKNOWN and has to be let through here.
    if (name.kind != T_WORD || (op == PIC_UNKNOWN && op_name != "BYTES"))
        throw source_error(name.line, "unknown picture command '" + name.text + "'");
    // Takes the next number of the command, which must be on the command's own line. The calls
    // below therefore fix the order of the operands in the source.
    auto value = [&](const char *what, long min, long max) {
        return (int)r.number(r.next_on_line(name, what), min, max, what);
    };
    picture_command c;
    c.op = op;
    switch (op) {
    // Only BYTES gets here. Its numbers go into the data as they are, without encoding, and it
    // returns before the flags, so each token on the line has to be a number.
    case PIC_UNKNOWN:
        if (!r.same_line(name)) throw source_error(name.line, "missing byte");
        while (r.same_line(name)) data.push_back((uint8_t)r.number(r.next("byte"), 0, 255, "byte"));
        return;
    case PIC_PLOT:
    case PIC_MOVE:
        c.x = value("x", 0, 255);
        c.y = value("y", 0, 255);
        break;
    // These four take distances with a sign, where PLOT and MOVE above take coordinates from 0 to
    // 255.
    case PIC_LINE:
    case PIC_RMOVE:
    case PIC_FILL:
    case PIC_SHADE:
        picture_delta(r.next_on_line(name, "dx"), c.x, c.x_negative);
        picture_delta(r.next_on_line(name, "dy"), c.y, c.y_negative);
        if (op == PIC_SHADE) {
            c.pattern_high = value("pattern", 0, 15);
            c.pattern_low = value("pattern", 0, 15);
        }
        break;
    case PIC_BLOCK:
        // Sizes start at 1 and go up to 256, whereas column and row are positions from 0 to 255.
        c.height = value("height", 1, 256);
        c.width = value("width", 1, 256);
        c.column = value("column", 0, 255);
        c.row = value("row", 0, 255);
        break;
    case PIC_GOSUB: c.picture = value("picture", 0, 255); break;
    case PIC_TEXT:
        c.code = value("code", 0, 255);
        c.column = value("column", 0, 255);
        c.row = value("row", 0, 255);
        break;
    case PIC_INK:
    case PIC_PAPER:
    case PIC_BRIGHT:
    case PIC_FLASH: c.value = value("value", 0, 15); break;
    case PIC_END: break;
    }
    // Flags follow the operands in free order. Each is tied to certain commands, and SCALE and SET
    // take a number after them; what does not fit is a fault.
    while (r.same_line(name)) {
        const token &w = r.next("a flag");
        std::string flag = upper(w.text);
        bool can_over = op == PIC_PLOT || op == PIC_LINE;
        if (flag == "OVER" && can_over) c.over = true;
        else if (flag == "INVERSE" && (can_over || op == PIC_SHADE)) c.inverse = true;
        else if (flag == "SCALE" && op == PIC_GOSUB) c.scale = (int)r.number(r.next_on_line(w, "scale"), 0, 7, "scale");
        else if (flag == "SET" && op == PIC_TEXT) c.set = (int)r.number(r.next_on_line(w, "set"), 0, 7, "character set");
        else throw source_error(w.line, "unexpected '" + w.text + "' after " + op_name);
    }
    // OVER and INVERSE together are the moves' own bytes.
    if (c.over && c.inverse) c.op = op == PIC_PLOT ? PIC_MOVE : PIC_RMOVE;
    // Reached only when the whole line was accepted, so a faulty command adds no bytes to the
    // picture.
    bytes command = encode_picture_command(c);
    data.insert(data.end(), command.begin(), command.end());
}

void read_pic(reader &r) {
    if (r.done() || r.peek().kind != T_NUMBER || r.peek().line != r.sec.line)
        throw source_error(r.sec.line, "/PIC needs the location number on its line");
    int n = (int)r.number(r.next("location number"), 0, 254, "picture number");
    // A second picture with the same number is left out whole and the first stays, because this
    // fault arises outside an entry.
    if (r.adv.pictures.count(n)) throw source_error(r.sec.line, "picture " + std::to_string(n) + " is written twice");
    picture_def picture{picture_attribute_words(r), {}, r.sec.line};
    while (!r.done()) r.entry([&] { read_picture_command(r, picture.data); });
    // Faults in single commands were recorded by entry, so the picture is stored without those
    // commands.
    r.adv.pictures[n] = picture;
}

void read_raw(reader &r) {
    int page = section_page(r);
    while (!r.done()) r.entry([&] {
        const token &a = r.next("an address");
        // With a page other than 0 the address must be 0xC000 or above, where the 16384 bytes of a
        // page appear. Otherwise the whole 64 KB can be addressed.
        raw_poke poke{a.line, (unsigned)r.number(a, page ? 0xC000 : 0, 0xFFFF, "address"), {}, page};
        while (r.same_line(a)) poke.data.push_back((uint8_t)r.number(r.next("byte"), 0, 255, "byte"));
        // The sum is the address after the last byte: one byte at 0xFFFF gives 0x10000 and fits,
        // two do not.
        if (poke.address + poke.data.size() > 0x10000) throw source_error(a.line, "/RAW bytes run past 0xFFFF");
        r.adv.pokes.push_back(poke);
    });
}


// Each section gets a new reader that starts at its first token, so nothing but the adventure is
// carried from one section to the next.
void read_section(const section &s, adventure &adv) {
    reader r{adv, s};
    if (s.name == "CTL") read_ctl(r);
    else if (s.name == "VOC") read_voc(r);
    else if (s.name == "ABB") read_abb(r);
    else if (s.name == "STX") read_numbered_texts(r, adv.sysmess, 'S', "system message");
    else if (s.name == "MTX") read_numbered_texts(r, adv.messages, 'M', "message", &adv.message_pages);
    else if (s.name == "LTX") read_numbered_texts(r, adv.locations, 'L', "location", &adv.location_pages);
    else if (s.name == "OBJ") read_obj(r);
    else if (s.name == "CON") read_con(r);
    else if (s.name == "PRO") read_pro(r);
    else if (s.name == "CHR") read_chr(r);
    else if (s.name == "UDG") read_udg(r);
    else if (s.name == "RAW") read_raw(r);
    else if (s.name == "PAT") read_pat(r);
    else if (s.name == "PIC") read_pic(r);
}

}  // namespace

// Adds to the adventure it is given and does not clear it first. Source faults do not leave as
// exceptions; the caller finds them in adv.diagnostics.
void parse_source(const std::string &source, adventure &adv) {
    std::vector<section> sections = lex(source, adv.last_line, adv.diagnostics);
    // /CTL first (the layout decides how letters are read), /CHR (whose letters
    // `layout font` reads), then /VOC (every other
    // section may name words), then /OBJ (condacts may name objects by their
    // nouns), then the rest in the order written.
    const char *const first[] = {"CTL", "CHR", "VOC", "OBJ"};
    // Set before any section is read, as font_code follows this pointer. It is not cleared at the
    // end, so it must not be used after the adventure is gone.
    font_adventure = &adv;
    // Discards the table of an earlier parse, which was made from the sets of another adventure.
    font_codes_made = false;
    auto read_first = [&](const section &s) {
        for (const char *name : first)
            if (s.name == name) return true;
        return false;
    };
    // Holds pointers into sections, which must therefore not grow or move from here on.
    std::vector<const section *> order;
    // The names are the outer loop, so /VOC is complete before the first /OBJ even when either is
    // split into several sections. Sections of the same name keep their written order.
    for (const char *name : first)
        for (const section &s : sections)
            if (s.name == name) order.push_back(&s);
    for (const section &s : sections)
        if (!read_first(s)) order.push_back(&s);
    for (const section *s : order) {
        // Keeps the line of the first /STX in the source, with zero meaning that none was met yet.
        if (s->name == "STX" && !adv.sysmess_line) adv.sysmess_line = s->line;
        try {
            read_section(*s, adv);
        } catch (const source_error &e) {
            adv.diagnostics.push_back({e.line, e.what(), false});  // a section header's fault: its section is left out
        }
    }
}
