// glyph_shapes - the reference set of shapes, and the distance that picks the character a bitmap draws.
//
// The set: the Spectrum's own printable characters (from the ROM), the
// Spanish letters made of the ROM's letters with a mark above, and shapes of
// korvel's own drawn below as text art ('#' ink, '.' paper). Box drawing is
// made for every place in the cell where its lines may run. The choice is
// made once per UDG at load, so plain loops are fast enough.

#include "draw/glyph_shapes.h"

#include "draw/spectrum_font.h"

#include <algorithm>
#include <vector>

glyph_bits pack_glyph(const uint8_t rows[8]) {
    glyph_bits g = 0;
    for (int r = 0; r < 8; r++) g |= glyph_bits(rows[r]) << (8 * r);
    return g;
}

// Counted in parallel, without the library call that std::popcount becomes
// where the processor's own instruction is not assumed.
int ink_count(glyph_bits g) {
    g = g - ((g >> 1) & 0x5555555555555555ull);
    g = (g & 0x3333333333333333ull) + ((g >> 2) & 0x3333333333333333ull);
    g = (g + (g >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((g * 0x0101010101010101ull) >> 56);
}

glyph_bits shift_glyph(glyph_bits g, int dx, int dy) {
    for (; dx > 0; dx--) g = (g >> 1) & 0x7F7F7F7F7F7F7F7Full;
    for (; dx < 0; dx++) g = (g << 1) & 0xFEFEFEFEFEFEFEFEull;
    for (; dy > 0; dy--) g <<= 8;
    for (; dy < 0; dy++) g >>= 8;
    return g;
}

glyph_bits turn_glyph(glyph_bits g) {
    glyph_bits turned = 0;
    for (int r = 0; r < 8; r++) {
        unsigned row = glyph_row(g, r), mirrored = 0;
        for (int b = 0; b < 8; b++)
            if (row & (1u << b)) mirrored |= 0x80u >> b;
        turned |= glyph_bits(mirrored) << (8 * (7 - r));
    }
    return turned;
}

namespace {

// Shapes drawn side by side: the characters, then eight rows of art with a
// space between neighbours.
struct drawn_shapes {
    const char32_t *chars;
    bool may_shift;  // a letter or a symbol moved a pixel is the same; a block is not
    const char *rows[8];
};

const drawn_shapes korvel_shapes[] = {
    // Block elements: halves, eighths at the edges, quadrants.
    {U"█▀▄▌▐▁▔▏▕", false,
     {"######## ######## ........ ####.... ....#### ........ ######## #....... .......#",
      "######## ######## ........ ####.... ....#### ........ ........ #....... .......#",
      "######## ######## ........ ####.... ....#### ........ ........ #....... .......#",
      "######## ######## ........ ####.... ....#### ........ ........ #....... .......#",
      "######## ........ ######## ####.... ....#### ........ ........ #....... .......#",
      "######## ........ ######## ####.... ....#### ........ ........ #....... .......#",
      "######## ........ ######## ####.... ....#### ........ ........ #....... .......#",
      "######## ........ ######## ####.... ....#### ######## ........ #....... .......#"}},
    {U"▘▝▖▗▚▞▛▜▙▟", false,
     {"####.... ....#### ........ ........ ####.... ....#### ######## ######## ####.... ....####",
      "####.... ....#### ........ ........ ####.... ....#### ######## ######## ####.... ....####",
      "####.... ....#### ........ ........ ####.... ....#### ######## ######## ####.... ....####",
      "####.... ....#### ........ ........ ####.... ....#### ######## ######## ####.... ....####",
      "........ ........ ####.... ....#### ....#### ####.... ####.... ....#### ######## ########",
      "........ ........ ####.... ....#### ....#### ####.... ####.... ....#### ######## ########",
      "........ ........ ####.... ....#### ....#### ####.... ####.... ....#### ######## ########",
      "........ ........ ####.... ....#### ....#### ####.... ####.... ....#### ######## ########"}},
    // A coarse checker is a shade too (the fine ones are told by their density).
    {U"▒▒", false,
     {"##..##.. ..##..##", "##..##.. ..##..##", "..##..## ##..##..", "..##..## ##..##..",
      "##..##.. ..##..##", "##..##.. ..##..##", "..##..## ##..##..", "..##..## ##..##.."}},
    // The four triangles, with and without their diagonal.
    {U"◢◢◣◣◤◤◥◥", false,
     {".......# ........ #....... ........ ######## ######## ######## ########",
      "......## .......# ##...... #....... #######. ######.. .####### ..######",
      ".....### ......## ###..... ##...... ######.. #####... ..###### ...#####",
      "....#### .....### ####.... ###..... #####... ####.... ...##### ....####",
      "...##### ....#### #####... ####.... ####.... ###..... ....#### .....###",
      "..###### ...##### ######.. #####... ###..... ##...... .....### ......##",
      ".####### ..###### #######. ######.. ##...... #....... ......## .......#",
      "######## .####### ######## #######. #....... ........ .......# ........"}},
    // Arrows.
    {U"←↑→↓↖↗↘↙", true,
     {"........ ...#.... ........ ...#.... ........ ........ ........ ........",
      "..#..... ..###... .....#.. ...#.... .####... ...####. .#...... ......#.",
      ".##..... .#.#.#.. .....##. ...#.... .##..... .....##. ..#..... .....#..",
      "######## ...#.... ######## ...#.... .#.#.... ....#.#. ...#.... ....#...",
      ".##..... ...#.... .....##. .#.#.#.. .#..#... ...#..#. ....#.#. .#.#....",
      "..#..... ...#.... .....#.. ..###... .....#.. ..#..... .....##. .##.....",
      "........ ...#.... ........ ...#.... ......#. .#...... ...####. .####...",
      "........ ........ ........ ........ ........ ........ ........ ........"}},
    // A round blob filling the cell is a large dot.
    {U"●", true,
     {"..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.."}},
    // Shapes and card suits.
    {U"●○■□▲▼◀▶◆", true,
     {"........ ........ ........ ........ ........ ........ ........ ........ ...#....",
      "..####.. ..####.. .######. .######. ...##... .######. .....##. .##..... ..###...",
      ".######. .#....#. .######. .#....#. ..####.. .######. ...####. .####... .#####..",
      ".######. .#....#. .######. .#....#. ..####.. ..####.. .######. .######. #######.",
      ".######. .#....#. .######. .#....#. .######. ..####.. .######. .######. .#####..",
      ".######. .#....#. .######. .#....#. .######. ...##... ...####. .####... ..###...",
      "..####.. ..####.. .######. .######. ........ ........ .....##. .##..... ...#....",
      "........ ........ ........ ........ ........ ........ ........ ........ ........"}},
    {U"♥♦♣♠·★☺♪✓✎", true,
     {"........ ...#.... ...##... ...#.... ........ ...#.... .######. ....##.. ........ .....##.",
      ".##.##.. ..###... ..####.. ..###... ........ ...#.... #......# ....#.#. .......# ....#.##",
      "#######. .#####.. ...##... .#####.. ........ #######. #.#..#.# ....#... ......#. ...#.##.",
      "#######. #######. ##.##.## #######. ...##... .#####.. #......# ....#... .#...#.. ..#.##..",
      ".#####.. .#####.. ######## #######. ...##... ..###... #.#..#.# ..###... ..#.#... .#.##...",
      "..###... ..###... ##.##.## ..#.#... ........ .##.##.. #..##..# .####... ...#.... .###....",
      "...#.... ...#.... ...##... ...#.... ........ .#...#.. .######. ..##.... ........ #.......",
      "........ ........ ..####.. ..###... ........ ........ ........ ........ ........ ........"}},
    // The ordinal letters, small and high, with their bar.
    {U"ºª", true,
     {"........ ........", "..###... ..###...", ".#...#.. ....#...", "..###... ..###...",
      "........ .####...", ".#####.. ........", "........ .#####..", "........ ........"}},
};

// The marks that the Spanish letters carry, in the two rows above the letter.
const char *const acute_mark[2] = {"....#...", "...#...."};
const char *const tilde_mark[2] = {"..##..#.", ".#..##.."};
const char *const diaeresis_mark[2] = {"........", ".#...#.."};

struct reference_shape {
    glyph_bits bits;
    char32_t c;
    bool may_shift;
};

glyph_bits parse_art_row(const char *art, int r) {
    glyph_bits g = 0;
    for (int b = 0; b < 8; b++)
        if (art[b] == '#') g |= glyph_bits(0x80u >> b) << (8 * r);
    return g;
}

glyph_bits parse_mark(const char *const mark[2]) { return parse_art_row(mark[0], 0) | parse_art_row(mark[1], 1); }

void add_drawn(std::vector<reference_shape> &set, const drawn_shapes &d) {
    for (int k = 0; d.chars[k]; k++) {
        glyph_bits g = 0;
        for (int r = 0; r < 8; r++) g |= parse_art_row(d.rows[r] + 9 * k, r);
        set.push_back({g, d.chars[k], d.may_shift});
    }
}

glyph_bits rom(int code) { return pack_glyph(spectrum_rom_glyph(code)); }

// What the ROM draws for code: itself, but for the arrow at 94, the pound at
// 96 and the copyright sign at 127.
char32_t rom_char(int code) {
    if (code == 94) return U'↑';
    if (code == 96) return U'£';
    if (code == 127) return U'©';
    return char32_t(code);
}

// A lower-case letter's body with its dot taken off (the i's).
glyph_bits without_dot(glyph_bits g) {
    int r = 0;
    while (r < 8 && glyph_row(g, r) == 0) r++;
    while (r < 8 && glyph_row(g, r) != 0) r++;
    for (int k = 0; k < r; k++) g &= ~(glyph_bits(0xFF) << (8 * k));
    return g;
}

// The ROM's letter with a mark above: a capital moves down a row to make room.
void add_marked(std::vector<reference_shape> &set, char letter, glyph_bits mark, char32_t c) {
    glyph_bits body = rom(letter);
    if (letter >= 'A' && letter <= 'Z') body = shift_glyph(body, 0, 1);
    else if (letter == 'i') body = without_dot(body);
    set.push_back({(body & ~glyph_bits(0xFFFF)) | mark, c, true});
}

void add_spanish_letters(std::vector<reference_shape> &set) {
    const glyph_bits acute = parse_mark(acute_mark), tilde = parse_mark(tilde_mark),
                     diaeresis = parse_mark(diaeresis_mark);
    const char *vowels = "aeiouAEIOU";
    const char32_t accented[] = {U'á', U'é', U'í', U'ó', U'ú', U'Á', U'É', U'Í', U'Ó', U'Ú'};
    for (int k = 0; vowels[k]; k++) add_marked(set, vowels[k], acute, accented[k]);
    add_marked(set, 'n', tilde, U'ñ');
    add_marked(set, 'N', tilde, U'Ñ');
    add_marked(set, 'u', diaeresis, U'ü');
    add_marked(set, 'U', diaeresis, U'Ü');
    set.push_back({turn_glyph(rom('!')), U'¡', true});
    set.push_back({turn_glyph(rom('?')), U'¿', true});
}

// Box drawing: a horizontal band of 1 to 3 rows and a vertical band of 1 to 3
// columns, anywhere but on the cell's edge, each running to the edges that
// the piece's arms reach.
enum { ARM_LEFT = 1, ARM_RIGHT = 2, ARM_UP = 4, ARM_DOWN = 8 };

struct box_piece {
    char32_t c;
    int arms;
};

const box_piece box_pieces[] = {
    {U'─', ARM_LEFT | ARM_RIGHT}, {U'│', ARM_UP | ARM_DOWN},
    {U'┌', ARM_RIGHT | ARM_DOWN}, {U'┐', ARM_LEFT | ARM_DOWN},
    {U'└', ARM_RIGHT | ARM_UP}, {U'┘', ARM_LEFT | ARM_UP},
    {U'├', ARM_UP | ARM_DOWN | ARM_RIGHT}, {U'┤', ARM_UP | ARM_DOWN | ARM_LEFT},
    {U'┬', ARM_LEFT | ARM_RIGHT | ARM_DOWN}, {U'┴', ARM_LEFT | ARM_RIGHT | ARM_UP},
    {U'┼', ARM_LEFT | ARM_RIGHT | ARM_UP | ARM_DOWN},
    {U'╴', ARM_LEFT}, {U'╶', ARM_RIGHT}, {U'╵', ARM_UP}, {U'╷', ARM_DOWN},
};

// Pixels from column (or row) `from` to `to` of a band.
glyph_bits row_span(int row, int from, int to) {
    unsigned bits = (0xFFu >> from) & (0xFFu << (7 - to)) & 0xFFu;
    return glyph_bits(bits) << (8 * row);
}

glyph_bits box_drawing(int arms, int top, int rows, int left, int columns) {
    glyph_bits g = 0;
    int bottom = top + rows - 1, right = left + columns - 1;
    if (arms & (ARM_LEFT | ARM_RIGHT)) {
        int from = (arms & ARM_LEFT) ? 0 : left, to = (arms & ARM_RIGHT) ? 7 : right;
        for (int r = top; r <= bottom; r++) g |= row_span(r, from, to);
    }
    if (arms & (ARM_UP | ARM_DOWN)) {
        int from = (arms & ARM_UP) ? 0 : top, to = (arms & ARM_DOWN) ? 7 : bottom;
        for (int r = from; r <= to; r++) g |= row_span(r, left, right);
    }
    return g;
}

void add_box_drawing(std::vector<reference_shape> &set) {
    for (const box_piece &piece : box_pieces) {
        // A straight line has one band only, up to three thick; the pieces
        // that join two have bands of one or two.
        bool across = piece.arms == (ARM_LEFT | ARM_RIGHT), upright = piece.arms == (ARM_UP | ARM_DOWN);
        int thickest = across || upright ? 3 : 2;
        for (int rows = 1; rows <= (upright ? 1 : thickest); rows++)
            for (int top = 1; top + rows - 1 <= 6 && !(upright && top > 1); top++)
                for (int columns = 1; columns <= (across ? 1 : thickest); columns++)
                    for (int left = 1; left + columns - 1 <= 6 && !(across && left > 1); left++)
                        set.push_back({box_drawing(piece.arms, top, rows, left, columns), piece.c, false});
    }
}

// The set but box drawing: the characters, letters and symbols.
std::vector<reference_shape> characters_and_symbols(void) {
    std::vector<reference_shape> s;
    s.reserve(2048);
    for (int code = 33; code <= 127; code++) s.push_back({rom(code), rom_char(code), true});
    add_spanish_letters(s);
    for (const drawn_shapes &d : korvel_shapes) add_drawn(s, d);
    return s;
}

// Each shape of the set where it may stand: a letter or a symbol also a pixel
// away in each direction, at the cost of the shift.
struct placed_shape {
    glyph_bits bits;
    int ink;
    int shift;
    char32_t c;
};

// The shapes of the set where they may stand, ordered by their ink.
std::vector<placed_shape> placed(const std::vector<reference_shape> &set) {
    std::vector<placed_shape> p;
    p.reserve(set.size() * 3);
    for (const reference_shape &shape : set) {
        int reach = shape.may_shift ? 1 : 0;
        for (int dy = -reach; dy <= reach; dy++)
            for (int dx = -reach; dx <= reach; dx++) {
                glyph_bits bits = shift_glyph(shape.bits, dx, dy);
                p.push_back({bits, ink_count(bits), (dx != 0) + (dy != 0), shape.c});
            }
    }
    // By their ink, so that a bitmap is compared only with shapes of about as much;
    // the set's order stays among equals (the first of equal scores wins).
    int starts[66] = {};
    for (const placed_shape &shape : p) starts[shape.ink + 1]++;
    for (int ink = 1; ink <= 65; ink++) starts[ink] += starts[ink - 1];
    std::vector<placed_shape> by_ink(p.size());
    for (const placed_shape &shape : p) by_ink[size_t(starts[shape.ink]++)] = shape;
    return by_ink;
}

const std::vector<placed_shape> &placed_shapes(void) {
    static const std::vector<placed_shape> whole_set = [] {
        std::vector<reference_shape> set = characters_and_symbols();
        add_box_drawing(set);
        return placed(set);
    }();
    return whole_set;
}

// Ink in each of the sixteen 2×2 squares.
bool evenly_inked(glyph_bits g, int *per_square) {
    int least = 4, most = 0, total = 0;
    for (int r = 0; r < 8; r += 2)
        for (int c = 0; c < 8; c += 2) {
            unsigned square = 0xC0u >> c;
            int ink = ink_count(glyph_row(g, r) & square) + ink_count(glyph_row(g, r + 1) & square);
            least = ink < least ? ink : least;
            most = ink > most ? ink : most;
            total += ink;
        }
    *per_square = total;
    return most - least <= 1;
}

// A row pattern that repeats every two or four pixels.
bool repeats_across(unsigned row) {
    unsigned by2 = ((row << 2) | (row >> 6)) & 0xFF, by4 = ((row << 4) | (row >> 4)) & 0xFF;
    return row == by2 || row == by4;
}

// Rows that repeat every two or four rows, each repeating across.
bool is_texture(glyph_bits g) {
    bool by2 = true, by4 = true;
    for (int r = 0; r < 8; r++) {
        if (!repeats_across(glyph_row(g, r))) return false;
        by2 = by2 && glyph_row(g, r) == glyph_row(g, (r + 2) % 8);
        by4 = by4 && glyph_row(g, r) == glyph_row(g, (r + 4) % 8);
    }
    return by2 || by4;
}

// A texture of even ink over the whole cell is a shade, by its density.
char32_t shade_of(glyph_bits g) {
    int total;
    if (!is_texture(g) || !evenly_inked(g, &total)) return 0;
    if (total < 8 || total > 56) return 0;
    if (total <= 24) return U'░';
    if (total <= 40) return U'▒';
    return U'▓';
}

// How many pixels may differ between a bitmap and a shape with this much ink:
// none for a dot or a dash, a pixel for a small drawing, an eighth of the ink
// for a large one.
int allowed_difference(int ink) {
    if (ink < 6) return 0;
    if (ink < 14) return 1;
    if (ink < 24) return 2;
    if (ink < 36) return 3;
    return ink / 8;  // a blob of ink: its outline may differ more
}

}  // namespace

namespace {

bool among(char32_t c, const char32_t *wanted) {
    for (; *wanted; wanted++)
        if (*wanted == c) return true;
    return false;
}

// The closest of these shapes (ordered by ink).
char32_t closest_shape(glyph_bits g, const std::vector<placed_shape> &shapes) {
    const int ink = ink_count(g);
    char32_t best = 0;
    int best_score = 1 << 30;
    // Only a shape with about as much ink can be close: from ink - allowed
    // to the most ink whose own allowance still reaches down to ink.
    int least = ink - allowed_difference(ink);
    auto first = std::lower_bound(shapes.begin(), shapes.end(), least,
                                  [](const placed_shape &shape, int ink_wanted) { return shape.ink < ink_wanted; });
    int most_ink = ink;
    while (most_ink < 64 && most_ink + 1 - allowed_difference(most_ink + 1) <= ink) most_ink++;
    for (auto at = first; at != shapes.end() && at->ink <= most_ink; ++at) {
        const placed_shape &shape = *at;
        int most = ink > shape.ink ? ink : shape.ink;
        int allowed = allowed_difference(most);
        // The counts of ink alone may already differ too much.
        if (ink - shape.ink > allowed || shape.ink - ink > allowed) continue;
        int differ = ink_count(g ^ shape.bits);
        if (differ > allowed) continue;
        // A pixel of difference weighs more than a shift.
        int score = differ * 4 + shape.shift;
        if (score < best_score) {
            best_score = score;
            best = shape.c;
        }
    }
    return best;
}

}  // namespace

char32_t character_drawn(const uint8_t rows[8]) {
    glyph_bits g = pack_glyph(rows);
    if (g == 0) return U' ';
    if (char32_t shade = shade_of(g)) return shade;
    return closest_shape(g, placed_shapes());
}

char32_t character_drawn_among(const uint8_t rows[8], const char32_t *wanted) {
    // The shapes of the characters wanted, kept for the next call that wants the same.
    static const char32_t *kept_for;
    static std::vector<placed_shape> kept;
    if (wanted != kept_for) {
        std::vector<reference_shape> chosen;
        for (const reference_shape &shape : characters_and_symbols())
            if (among(shape.c, wanted)) chosen.push_back(shape);
        kept = placed(chosen);
        kept_for = wanted;
    }
    glyph_bits g = pack_glyph(rows);
    return g == 0 ? 0 : closest_shape(g, kept);
}
