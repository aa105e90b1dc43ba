// lister.cpp - korvel --list: the loaded database written back as korvel-build source.
//
// Everything comes from the tables that load_zxmem built and from the image
// through the bounded readers, so a damaged database is listed as far as its
// parts lie inside memory. Each part is written so that the builder gives back
// exactly the bytes the interpreter reads: names and words only where they
// read back as the same numbers, raw values wherever the readable form would
// lose a byte.

#include "player/lister.h"

#include "draw/picture.h"
#include "draw/picture_commands.h"
#include "language/condacts.h"
#include "player/layout.h"
#include "korvel.h"
#include "lookup/pages.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const char *const past_the_end = "runs past the end of memory; it ends there";

std::string number(int n) { return std::to_string(n); }

// A damaged table can send the listing over the same bytes again and again
// (a process table of thousands of entries, each with a condact list running
// over most of memory: hundreds of megabytes from two wrong bytes). Past this
// size the listing ends with a comment instead of taking all the machine's
// memory; a real database lists in well under a megabyte.
constexpr size_t most_listing_bytes = size_t(16) << 20;
bool listing_full(size_t size) { return size >= most_listing_bytes; }

// ---------------------------------------------------------------------------
// Characters
// ---------------------------------------------------------------------------

// The layout that translation_table shows, as the builder's /CTL names it
// ('F' for the letters of the character set, "layout font").
char shown_layout(void) {
    if (shown_layout_choice == LAYOUT_FONT) return 'F';
    if (translation_table[64] == 225) return 'A';
    if (translation_table[38] == 225) return 'B';
    return 0;
}

// A code below 128 that the layout shows as an accented letter or an inverted
// mark, written in UTF-8; "" for every other code.
std::string layout_letter(int code) {
    if (code < 32 || code > 127) return "";
    int latin1 = translation_table[code];
    if (latin1 < 0xA0 || latin1 == code) return "";
    // The builder gives a letter the first code that shows it: a later one
    // that a font draws the same is written as its own symbol.
    for (int earlier = 32; earlier < code; earlier++)
        if (translation_table[earlier] == latin1) return "";
    return std::string{char(0xC0 | latin1 >> 6), char(0x80 | (latin1 & 0x3F))};
}

// One character value of a text in the source's escapes.
std::string text_char(int v) {
    if (std::string letter = layout_letter(v); !letter.empty()) return letter;
    if (v == 7) return "\\n";
    if (v >= 1 && v <= 5) return "{CHARSET " + number(v) + "}";
    if (v == '"' || v == '\\' || v == '{') return std::string{'\\', char(v)};
    if (v >= 32 && v < 127) return std::string(1, char(v));
    return "{" + number(v) + "}";
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

struct text_listing {
    std::string source;    // one or more quoted strings, a line break after each \n
    bool cut = false;      // the text ran into the end of memory
    std::string expanded;  // the text with its abbreviations written out, when it has any
};

// The characters of abbreviation k in the source's escapes; `cut` when it runs
// into the end of memory before its last byte.
std::string abbreviation_chars(int k, bool &cut) {
    std::string chars;
    cut = true;
    for (long i = 0;; i++) {
        int b = run_byte(abbindex[k], i, -1);
        if (b < 0) return chars;
        chars += text_char(b & 0x7F);
        if (b & 0x80) {
            cut = false;
            return chars;
        }
    }
}

// An encoded text: complemented bytes up to the stored 0xE0. A colour control
// keeps its parameter with it; one without a parameter is written raw.
text_listing list_text(const byte *text, const std::string &indent) {
    text_listing t;
    std::string open = "\"", plain;
    bool tokens = false;
    for (long i = 0;; i++) {
        int b = run_byte(text, i, -1);
        if (b < 0) {
            t.cut = true;
            break;
        }
        if (b == 0xE0) break;
        int v = 255 - b;
        if (v >= 16 && v <= 19) {
            static const char *const controls[] = {"INK", "PAPER", "FLASH", "BRIGHT"};
            int p = run_byte(text, i + 1, -1);
            if (p >= 0 && p != 0xE0) {
                std::string control = "{" + std::string(controls[v - 16]) + " " + number(255 - p) + "}";
                open += control;
                plain += control;
                i++;
                continue;
            }
        }
        open += text_char(v);
        bool cut;
        plain += v >= 164 ? abbreviation_chars(v - 164, cut) : text_char(v);
        tokens = tokens || v >= 164;
        int next = run_byte(text, i + 1, -1);
        if (v == 7 && next >= 0 && next != 0xE0) {
            t.source += open + "\"\n" + indent;
            open = "\"";
        }
    }
    t.source += open + "\"";
    if (tokens) t.expanded = plain;
    return t;
}

void put_text_entry(std::string &out, int n, const byte *text) {
    text_listing t = list_text(text, "    ");
    out += number(n) + " " + t.source + "\n";
    if (!t.expanded.empty()) out += "    ; " + t.expanded + "\n";
    if (t.cut) out += "; text " + number(n) + " " + past_the_end + "\n";
}

void put_texts(std::string &out, const char *section, const byte *const *table, int count) {
    if (count == 0) return;
    out += std::string("\n/") + section + "\n";
    for (int i = 0; i < count && !listing_full(out.size()); i++) put_text_entry(out, i, table[i]);
}

// Messages or locations of a 128K database: a section for each page's run of
// them, which names the page unless it is page 0.
void put_paged_texts(std::string &out, const char *section, const byte *const *table, int count, paged_kind kind) {
    if (!is_128k_database()) return put_texts(out, section, table, count);
    for (int i = 0, shown = -1; i < count && !listing_full(out.size()); i++) {
        int page = page_of(kind, i);
        if (page != shown) {
            out += std::string("\n/") + section + (page ? " " + number(page) : "") + "\n";
            shown = page;
        }
        put_text_entry(out, i, table[i]);
    }
}

// ---------------------------------------------------------------------------
// Vocabulary
// ---------------------------------------------------------------------------

struct voc_entry {
    std::string letters;  // the five codes, trailing spaces dropped
    int number, type;
};

std::vector<voc_entry> read_vocabulary(bool &cut) {
    std::vector<voc_entry> words;
    cut = false;
    for (long at = 0;; at += 7) {
        int first = run_byte(voc, at, -1);
        if (first == 0) break;
        int number = run_byte(voc, at + 5, -1), type = run_byte(voc, at + 6, -1);
        if (first < 0 || number < 0 || type < 0) {
            cut = true;
            break;
        }
        voc_entry w{"", number, type};
        for (int k = 0; k < 5; k++) w.letters += char(255 - run_byte(voc, at + k, 0));
        while (!w.letters.empty() && w.letters.back() == ' ') w.letters.pop_back();
        words.push_back(w);
    }
    return words;
}

// A word that the builder reads back as these codes when written as it is.
bool plain_word(const std::string &letters) {
    if (letters.empty()) return false;
    for (size_t k = 0; k < letters.size(); k++) {
        int c = (byte)letters[k];
        bool fits = (c >= 'A' && c <= 'Z') || !layout_letter(c).empty() || (k > 0 && c >= '0' && c <= '9') ||
                    (k > 0 && c != 0 && std::string("!?'-.,:*+&@$%=").find(char(c)) != std::string::npos);
        if (!fits) return false;
    }
    return true;
}

std::string word_text(const std::string &letters) {
    std::string out;
    for (char c : letters) out += layout_letter((byte)c).empty() ? std::string(1, c) : layout_letter((byte)c);
    return out;
}

struct vocabulary {
    std::vector<voc_entry> words;

    // The number the builder gives a word written by name where `preferred` is
    // the type it looks for first: that type's first entry, else the first entry.
    int resolves_to(const std::string &letters, int preferred) const {
        for (const voc_entry &w : words)
            if (w.letters == letters && w.type == preferred) return w.number;
        for (const voc_entry &w : words)
            if (w.letters == letters) return w.number;
        return -1;
    }

    // A word of this type for `n` that reads back as `n` where only that type
    // is looked for, or "".
    std::string word_of_type(int n, int type) const {
        for (const voc_entry &w : words)
            if (w.number == n && w.type == type && plain_word(w.letters)) {
                for (const voc_entry &first : words)
                    if (first.letters == w.letters && first.type == type) {
                        if (first.number == n) return word_text(w.letters);
                        break;
                    }
            }
        return "";
    }

    // A word for `n` that reads back as `n`, or the number itself; 255 is "_".
    std::string name(int n, int preferred, bool underscore) const {
        if (underscore && n == 255) return "_";
        for (int pass = 0; pass < 2; pass++)
            for (const voc_entry &w : words)
                if (w.number == n && (pass == 1 || w.type == preferred) && plain_word(w.letters) &&
                    resolves_to(w.letters, preferred) == n)
                    return word_text(w.letters);
        return number(n);
    }
};

void put_vocabulary(std::string &out, const vocabulary &v, bool cut) {
    out += "\n/VOC\n";
    for (size_t i = 0; i < v.words.size(); i++) {
        const voc_entry &w = v.words[i];
        // A second entry with the same letters is written quoted: the quoted
        // form stores the letters exactly and accepts such an entry as it is.
        bool repeated = false;
        for (size_t j = 0; j < i; j++)
            repeated = repeated || (v.words[j].letters == w.letters &&
                                    (v.words[j].number != w.number || v.words[j].type != w.type));
        std::string word;
        if (plain_word(w.letters) && !repeated) {
            word = word_text(w.letters);
        } else {
            word = "\"";
            for (char c : w.letters) word += text_char((byte)c);
            word += "\"";
        }
        std::string type = w.type < WORD_TYPES ? word_type_names[w.type] : number(w.type);
        size_t width = 0;  // in characters: a UTF-8 letter is one
        for (char c : word) width += ((byte)c & 0xC0) != 0x80;
        out += word + std::string(width < 8 ? 8 - width : 1, ' ') + number(w.number) + " " + type + "\n";
    }
    if (cut) out += std::string("; the vocabulary ") + past_the_end + "\n";
}

// ---------------------------------------------------------------------------
// Abbreviations
// ---------------------------------------------------------------------------

void put_abbreviations(std::string &out) {
    std::string section;
    for (int k = 0; k < 92; k++) {
        bool cut;
        std::string chars = abbreviation_chars(k, cut);
        // The builder fills the entries a source leaves out with one space.
        if (chars == " " && !cut) continue;
        section += number(k) + " \"" + chars + "\"\n";
        if (cut) section += "; abbreviation " + number(k) + " " + past_the_end + "\n";
    }
    if (!section.empty()) out += "\n/ABB\n" + section;
}

// ---------------------------------------------------------------------------
// Objects and connections
// ---------------------------------------------------------------------------

std::string position_name(int p) {
    if (p == 254) return "CARRIED";
    if (p == 253) return "WORN";
    if (p == 252) return "NOTCREATED";
    return number(p);
}

void put_objects(std::string &out, const vocabulary &v) {
    if (n_obj == 0) return;
    out += "\n/OBJ\n";
    for (int i = 0; i < n_obj && !listing_full(out.size()); i++) {
        int attributes = objweight[i];
        std::string line = number(i) + " " + position_name(objinitpos[i]) + " " + v.name(objwords[i].noun, NOUN, true) +
                           " " + v.name(objwords[i].adj, ADJECTIVE, true) + " " + number(attributes & 0x3F);
        if (attributes & 0x40) line += " container";
        if (attributes & 0x80) line += " wearable";
        text_listing t = list_text(objname[i], "    ");
        out += line + " " + t.source + "\n";
        if (!t.expanded.empty()) out += "    ; " + t.expanded + "\n";
        if (t.cut) out += "; the name of object " + number(i) + " " + past_the_end + "\n";
    }
}

void put_connections(std::string &out, const vocabulary &v) {
    std::string section;
    for (int l = 0; l < n_loc && !listing_full(out.size() + section.size()); l++) {
        std::string pairs;
        bool cut = false;
        for (long pair = 0;; pair += 2) {
            int word = run_byte(locexits[l], pair, -1), destination = run_byte(locexits[l], pair + 1, -1);
            if (word == 0xFF) break;
            if (word < 0 || destination < 0) {
                cut = true;
                break;
            }
            pairs += " " + v.name(word, VERB, false) + " " + number(destination);
        }
        if (!pairs.empty()) section += number(l) + pairs + "\n";
        if (cut) section += "; the connection list of location " + number(l) + " " + past_the_end + "\n";
    }
    if (!section.empty()) out += "\n/CON\n" + section;
}

// ---------------------------------------------------------------------------
// Process tables
// ---------------------------------------------------------------------------

// A condact parameter as the builder reads it back: a noun for an object (the
// first object that has it), a word of the kind's type, a named position, or
// the number.
std::string parameter_text(int code, int index, int value, const vocabulary &v) {
    parameter_kind kind = condact_parameter_kind(code, index);
    if ((kind == PARAM_OBJECT || kind == PARAM_CONTAINER) && value < n_obj) {
        int first = 0;
        while (objwords[first].noun != objwords[value].noun) first++;
        std::string noun = first == value ? v.word_of_type(objwords[value].noun, NOUN) : "";
        if (!noun.empty()) return noun;
    }
    if (int type = parameter_word_type(kind); type >= 0)
        if (std::string word = v.word_of_type(value, type); !word.empty()) return word;
    if ((kind == PARAM_POSITION || kind == PARAM_LOCATION) && value >= 252)
        return value == 255 ? "HERE" : position_name(value);
    return number(value);
}

// One condact list, one condact a line, as the engine runs it: up to the end
// marker or a code that no condact has.
void put_condacts(std::string &out, unsigned address, const vocabulary &v) {
    const byte *list = img_ptr(address);
    for (long at = 0; !listing_full(out.size());) {
        int code = run_byte(list, at, -1);
        if (code == 0xFF) return;
        if (code < 0) {
            out += std::string("    ; the condact list ") + past_the_end + "\n";
            return;
        }
        if (code > 107) {
            out += "    #" + number(code) + "  ; no condact has this code: the list ends here\n";
            return;
        }
        int params = condact_facts[code].params;
        if (params > 0 && run_byte(list, at + params, -1) < 0) {
            out += std::string("    ; ") + condact_facts[code].name + " loses its parameters: the condact list " +
                   past_the_end + "\n";
            return;
        }
        std::string line = std::string("    ") + condact_facts[code].name;
        for (int p = 1; p <= params; p++) line += " " + parameter_text(code, p - 1, run_byte(list, at + p, 0), v);
        out += line + "\n";
        at += 1 + params;
    }
}

void put_process_table(std::string &out, int n, const vocabulary &v) {
    out += "\n/PRO " + number(n) + "\n";
    for (long entry = 0; !listing_full(out.size()); entry++) {
        int b[4];
        for (int k = 0; k < 4; k++) b[k] = run_byte(pro[n], entry * 4 + k, -1);
        if (b[0] == 0) return;
        if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0) {
            out += "; process table " + number(n) + " " + past_the_end + "\n";
            return;
        }
        out += "> " + v.name(b[0], VERB, true) + " " + v.name(b[1], NOUN, true) + "\n";
        put_condacts(out, unsigned(b[2]) | unsigned(b[3]) << 8, v);
    }
}

// ---------------------------------------------------------------------------
// Header, character sets and graphics
// ---------------------------------------------------------------------------

void put_control(std::string &out, char layout) {
    char colour[8];
    snprintf(colour, sizeof colour, "0x%02X", (grf_defpaper << 4 | grf_defink) & 0xFF);
    out += "/CTL\nink " + number(zxmem[0x9438]) + "\npaper " + number(zxmem[0x943A]) + "\ncolour " + colour +
           "\ncharset " + number(zxmem[0x9419]) + "\n";
    if (layout) out += std::string("layout ") + (layout == 'F' ? "font" : std::string(1, layout)) + "\n";
    out += "objects " + number(n_obj) + "\nlocations " + number(n_loc) + "\nmessages " + number(n_mess) +
           "\nsysmess " + number(n_sysmess) + "\nprocesses " + number(n_pro) + "\n";
}

// Bytes from..from+count-1 of the run at data, in hex.
void put_hex_bytes(std::string &out, const byte *data, long from, long count, bool &cut) {
    static const char digits[] = "0123456789ABCDEF";
    for (long i = from; i < from + count; i++) {
        int b = run_byte(data, i, -1);
        if (b < 0) {
            cut = true;
            b = 0;
        }
        out += digits[b >> 4];
        out += digits[b & 15];
    }
}

void put_charsets(std::string &out) {
    if (n_charsets == 0) return;
    out += "\n/CHR\n";
    bool cut = false;
    for (int set = 0; set < n_charsets; set++) {
        // An offset, not a pointer: the sets may lie past the image's end.
        put_hex_bytes(out, charsets, 768L * set, 768, cut);
        out += "\n";
    }
    if (cut) out += std::string("; the character sets ") + past_the_end + "; zeros stand for the missing bytes\n";
}

void put_graphics(std::string &out) {
    std::string section;
    for (int code = 144; code <= 162; code++) {
        unsigned at = 0x9300 + (code - 144) * 8;
        std::string rows;
        bool used = false;
        for (int r = 0; r < 8; r++) {
            rows += " " + number(zxmem[at + r]);
            used = used || zxmem[at + r] != 0;
        }
        if (used) section += number(code) + rows + "\n";
    }
    if (!section.empty()) out += "\n/UDG\n" + section;
}

void put_shade_patterns(std::string &out) {
    std::string section;
    for (int n = 0; n < 16; n++) {
        std::string rows;
        bool used = false;
        for (int r = 0; r < 8; r++) {
            int b = zxmem[SHADE_PATTERNS + 8 * n + r];
            rows += " " + number(b);
            used = used || b != 0;
        }
        if (used) section += number(n) + rows + "\n";
    }
    if (!section.empty()) out += "\n/PAT\n" + section;
}

std::string picture_header(int n) {
    int a = picture_attribute(n);
    std::string header = "\n/PIC " + number(n);
    // Bit 6 has no name: such a byte is written whole.
    if (a & 0x40) return header + " attribute " + number(a) + "\n";
    if (a & PICTURE_DRAWN_BY_ITSELF) header += " drawn";
    return header + " ink " + number((a >> 3) & 7) + " paper " + number(a & 7) + "\n";
}

// Each command on a line of its own; bytes that the readable form would not
// give back (a command cut short, bits no command uses) are written as BYTES.
void put_picture(std::string &out, int n) {
    std::vector<uint8_t> data = picture_bytes(n);
    out += picture_header(n);
    for (size_t at = 0; at < data.size();) {
        int length;
        picture_command c = decode_picture_command(data.data() + at, int(data.size() - at), &length);
        std::vector<uint8_t> own(data.begin() + (long)at, data.begin() + (long)at + length);
        if (c.op != PIC_UNKNOWN && encode_picture_command(c) == own) {
            out += picture_command_text(c) + "\n";
        } else {
            out += "BYTES";
            for (uint8_t b : own) out += " " + number(b);
            out += "\n";
        }
        at += (size_t)length;
    }
}

void put_pictures(std::string &out) {
    for (int n = 0; n < picture_count() && !listing_full(out.size()); n++)
        if (!picture_bytes(n).empty()) put_picture(out, n);
}

}  // namespace

std::string database_listing(const char *source_name) {
    std::string out = std::string("; ") + source_name + ", listed by korvel --list\n";
    char layout = shown_layout();
    put_control(out, layout);
    vocabulary v;
    bool vocabulary_cut;
    v.words = read_vocabulary(vocabulary_cut);
    put_vocabulary(out, v, vocabulary_cut);
    put_abbreviations(out);
    const std::function<void()> parts[] = {
        [&] { put_texts(out, "STX", sysmess, n_sysmess); },
        [&] { put_paged_texts(out, "MTX", mess, n_mess, PAGED_MESSAGES); },
        [&] { put_paged_texts(out, "LTX", locdesc, n_loc, PAGED_LOCATIONS); },
        [&] { put_objects(out, v); },
        [&] { put_connections(out, v); },
        [&] {
            for (int n = 0; n < n_pro && !listing_full(out.size()); n++) put_process_table(out, n, v);
        },
        [&] { put_charsets(out); },
        [&] { put_graphics(out); },
        [&] { put_shade_patterns(out); },
        [&] { put_pictures(out); },
    };
    for (const auto &part : parts) {
        part();
        if (listing_full(out.size()))
            return out + "\n; the listing stops here: it has grown past " + number(int(most_listing_bytes >> 20)) +
                   " MB, which only a damaged database makes it do\n";
    }
    return out;
}
