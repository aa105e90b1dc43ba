// font_letters - finds the set's letters with marks above, its inverted marks, and £ © º ª.
//
// A Spanish adventure redraws little-used symbols as accented letters, and it
// draws them from its own letters: so each glyph is compared with the same
// set's letter, and what lies above the letter is read as a mark.

#include "draw/font_letters.h"

#include "draw/glyph_shapes.h"

#include <cstring>

namespace {

enum mark_kind { NO_MARK, ACUTE, GRAVE, CIRCUMFLEX, TILDE, BAR, DIAERESIS };

// The Latin-1 letter of a base letter with a mark, or 0 when there is none.
struct marked_letter {
    char base;
    mark_kind mark;
    uint8_t latin1;
};

const marked_letter marked_letters[] = {
    {'a', GRAVE, 0xE0}, {'a', ACUTE, 0xE1}, {'a', CIRCUMFLEX, 0xE2}, {'a', TILDE, 0xE3}, {'a', DIAERESIS, 0xE4},
    {'e', GRAVE, 0xE8}, {'e', ACUTE, 0xE9}, {'e', CIRCUMFLEX, 0xEA}, {'e', DIAERESIS, 0xEB},
    {'i', GRAVE, 0xEC}, {'i', ACUTE, 0xED}, {'i', CIRCUMFLEX, 0xEE}, {'i', DIAERESIS, 0xEF},
    {'n', TILDE, 0xF1}, {'n', BAR, 0xF1},
    {'o', GRAVE, 0xF2}, {'o', ACUTE, 0xF3}, {'o', CIRCUMFLEX, 0xF4}, {'o', TILDE, 0xF5}, {'o', DIAERESIS, 0xF6},
    {'u', GRAVE, 0xF9}, {'u', ACUTE, 0xFA}, {'u', CIRCUMFLEX, 0xFB}, {'u', DIAERESIS, 0xFC},
};

uint8_t latin1_of(char base, mark_kind mark) {
    bool capital = base >= 'A' && base <= 'Z';
    char small = capital ? char(base + 32) : base;
    for (const marked_letter &m : marked_letters)
        if (m.base == small && m.mark == mark) return capital ? uint8_t(m.latin1 - 0x20) : m.latin1;
    return 0;
}

// Reads the mark from the columns' topmost inked rows: two separate dots are
// a diaeresis, a flat stroke a bar, a stroke rising to the right an acute, to
// the left a grave, one peak a circumflex, a wave a tilde.
mark_kind mark_of(glyph_bits mark) {
    int top[8];
    for (int c = 0; c < 8; c++) {
        top[c] = -1;
        for (int r = 7; r >= 0; r--)
            if (glyph_row(mark, r) & (0x80u >> c)) top[c] = r;
    }
    int first = 0, last = 7;
    while (first < 8 && top[first] < 0) first++;
    while (last >= 0 && top[last] < 0) last--;
    if (first > last) return NO_MARK;
    int gaps = 0;
    for (int c = first + 1; c <= last; c++)
        if (top[c] < 0 && top[c - 1] >= 0) gaps++;
    if (gaps == 1) {
        // Two dots of one or two columns each, at the same height.
        int left_end = first;
        while (top[left_end + 1] >= 0) left_end++;
        int right_start = left_end + 1;
        while (top[right_start] < 0) right_start++;
        bool small = left_end - first <= 1 && last - right_start <= 1;
        return small && top[first] == top[last] ? DIAERESIS : NO_MARK;
    }
    if (gaps > 1) return NO_MARK;
    int width = last - first + 1;
    int rises = 0, falls = 0, turns = 0, last_step = 0;
    for (int c = first + 1; c <= last; c++) {
        int step = top[c] < top[c - 1] ? 1 : top[c] > top[c - 1] ? -1 : 0;  // 1: higher to the right
        if (step > 0) rises++;
        if (step < 0) falls++;
        if (step != 0) {
            if (last_step != 0 && step != last_step) turns++;
            last_step = step;
        }
    }
    if (rises == 0 && falls == 0) return width >= 3 ? BAR : NO_MARK;
    if (turns == 0) return rises ? ACUTE : GRAVE;
    if (turns == 1 && rises && falls && top[first] > top[(first + last) / 2]) return width >= 3 ? CIRCUMFLEX : NO_MARK;
    return width >= 3 ? TILDE : NO_MARK;
}

glyph_bits rows_from(int row) { return row >= 8 ? 0 : ~glyph_bits(0) << (8 * row); }

int first_inked_row(glyph_bits g) {
    int r = 0;
    while (r < 8 && glyph_row(g, r) == 0) r++;
    return r;
}

// The letter's body alone: the i without its dot.
glyph_bits letter_body(char letter, glyph_bits g) {
    if (letter != 'i') return g;
    int r = first_inked_row(g);
    while (r < 8 && glyph_row(g, r) != 0) r++;
    return g & rows_from(r);
}

// The Latin-1 letter that glyph draws as the set's own letter (whose glyph
// is given) with a mark above, or 0.
uint8_t marked_form(glyph_bits glyph, char letter, glyph_bits letter_glyph) {
    glyph_bits body = letter_body(letter, letter_glyph);
    // The letter and a mark: more ink than the letter alone.
    if (body == 0 || glyph == letter_glyph || ink_count(glyph) <= ink_count(body)) return 0;
    for (int dy = -1; dy <= 2; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            glyph_bits moved = shift_glyph(body, dx, dy);
            if (ink_count(moved) != ink_count(body)) continue;  // the letter must stay whole
            int top = first_inked_row(moved);
            if (top < 1) continue;
            glyph_bits below = glyph & rows_from(top), above = glyph & ~rows_from(top);
            if (below != moved || above == 0) continue;
            if (uint8_t latin1 = latin1_of(letter, mark_of(above))) return latin1;
        }
    return 0;
}

// The glyph is the set's mark turned upside down (allowing a pixel or two of
// movement), and not that mark itself.
bool is_turned(glyph_bits glyph, glyph_bits mark) {
    if (mark == 0 || glyph == mark) return false;
    glyph_bits turned = turn_glyph(mark);
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (shift_glyph(turned, dx, dy) == glyph && ink_count(glyph) == ink_count(mark)) return true;
    return false;
}

bool is_ascii_letter(int code) { return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'); }

}  // namespace

int font_letters(const uint8_t set[768], uint8_t shown[96]) {
    auto glyph = [&](int code) { return pack_glyph(set + (code - 32) * 8); };
    static const char bases[] = "aeiouAEIOUn N";
    int found = 0;
    memset(shown, 0, 96);
    for (int code = 33; code <= 127; code++) {
        if (is_ascii_letter(code)) continue;
        glyph_bits g = glyph(code);
        if (g == 0) continue;
        uint8_t latin1 = 0;
        for (const char *b = bases; *b && !latin1; b++)
            if (*b != ' ') latin1 = marked_form(g, *b, glyph(*b));
        if (!latin1 && code != '?' && is_turned(g, glyph('?'))) latin1 = 0xBF;
        if (!latin1 && code != '!' && is_turned(g, glyph('!'))) latin1 = 0xA1;
        if (latin1) {
            shown[code - 32] = latin1;
            found++;
            continue;
        }
        static const char32_t signs[] = U"£©ºª";
        if (char32_t drawn = character_drawn_among(set + (code - 32) * 8, signs)) shown[code - 32] = uint8_t(drawn);
    }
    return found;
}
