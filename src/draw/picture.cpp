// picture - finds the location pictures in the image and draws them as the
// Spectrum would: PLOT and DRAW's own line, fills, shades, cell colours, text.

#include "draw/picture.h"

#include "draw/picture_commands.h"
#include "draw/spectrum_font.h"
#include "korvel.h"
#include "lookup/pages.h"

#include <algorithm>

namespace {

// Where the picture tables are: words of the pointer table.
constexpr unsigned picture_list_holder = 0xFFF1;
constexpr unsigned picture_attributes_holder = 0xFFF3;
constexpr unsigned udg_bitmaps = 0x9300;

// GOSUB inside GOSUB, at most this deep: a picture that calls itself stops here.
constexpr int most_gosub_depth = 8;
// A drawing stops after this much work (a command, a byte read, a pixel
// filled each count one): real pictures take a few thousand, while damaged
// ones, calling each other thousands of times or filling again and again,
// would otherwise hold the game for minutes.
constexpr long most_drawing_work = 8000000;

// Colour values of INK, PAPER, BRIGHT and FLASH that are not colours.
constexpr int transparent = 8, contrast = 9;

int image_byte(unsigned address) { return run_byte(img_ptr(address), 0, 0); }

// A picture lies in the memory page of its location, found through that
// page's own tables under its number there (page 0 and n itself in a 48K game).
struct picture_place {
    int page, local;
};

picture_place place_of(int n) { return {location_page(n), local_number(PAGED_LOCATIONS, n)}; }

unsigned picture_address(picture_place at, int k) {
    return page_word(at.page, page_word(at.page, picture_list_holder) + 2u * (unsigned)(at.local + k));
}

// ---------------------------------------------------------------------------
// The drawing's state: the current point, colours and scale
// ---------------------------------------------------------------------------

struct pen {
    int x = 0, y = 0;
    int ink = 0, paper = 7, bright = 0, flash = 0;
    // Relative deltas are multiplied by scale_numerator / 8^scale_depth.
    long long scale_numerator = 1;
    int scale_depth = 0;
};

struct drawing {
    explicit drawing(picture_screen &on) : screen(on) {}

    picture_screen &screen;
    pen p;
    int depth = 0;
    long work = 0;
    std::vector<uint8_t> seen;  // the fill's marks, cleared again after each fill

    bool spent(long units) {
        work += units;
        return work > most_drawing_work;
    }

    // The choices of what a command changes besides its pixels, in one place.
    static bool sets_cell_colours(picture_op op) { return op == PIC_PLOT || op == PIC_LINE || op == PIC_TEXT; }

    int scaled(int delta) const {
        long long magnitude = delta < 0 ? -delta : delta;
        long long v = (magnitude * p.scale_numerator) >> (3 * p.scale_depth);
        return delta < 0 ? -(int)v : (int)v;
    }

    static bool inside(int x, int y) { return x >= 0 && x < PICTURE_WIDTH && y >= 0 && y < PICTURE_HEIGHT; }

    void colour_cell(int cell_row, int cell_column) {
        if (cell_row < 0 || cell_row >= PICTURE_ROWS || cell_column < 0 || cell_column >= PICTURE_COLUMNS) return;
        uint8_t &a = screen.attributes[cell_row][cell_column];
        int ink = a & 7, paper = (a >> 3) & 7, bright = (a >> 6) & 1, flash = a >> 7;
        if (p.paper < transparent) paper = p.paper;
        if (p.ink < transparent) ink = p.ink;
        // As the Spectrum's 9: white on the dark papers, black on the light ones.
        if (p.paper == contrast) paper = ink < 4 ? 7 : 0;
        if (p.ink == contrast) ink = paper < 4 ? 7 : 0;
        if (p.bright < 2) bright = p.bright;
        if (p.flash < 2) flash = p.flash;
        a = (uint8_t)(flash << 7 | bright << 6 | paper << 3 | ink);
    }

    // A point in the picture's own coordinates (y counted up from the bottom).
    void plot(int x, int y, bool over, bool inverse, picture_op op) {
        if (!inside(x, y)) return;
        int row = PICTURE_HEIGHT - 1 - y;
        uint8_t &b = screen.pixels[row][x >> 3];
        uint8_t bit = (uint8_t)(0x80 >> (x & 7));
        if (over) b ^= inverse ? 0 : bit;
        else if (inverse) b &= (uint8_t)~bit;
        else b |= bit;
        if (sets_cell_colours(op)) colour_cell(row >> 3, x >> 3);
    }

    // The Spectrum's DRAW: the larger of the two distances is stepped one
    // pixel at a time, the smaller one whenever its running sum passes the larger.
    void line(int dx, int dy, bool over, bool inverse) {
        int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
        int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        int big = std::max(ax, ay), small = std::min(ax, ay);
        bool x_major = ax >= ay;
        int sum = big >> 1;
        for (int i = 0; i < big; i++) {
            sum += small;
            if (sum >= big) {
                sum -= big;
                p.x += sx;
                p.y += sy;
            } else if (x_major) {
                p.x += sx;
            } else {
                p.y += sy;
            }
            plot(p.x, p.y, over, inverse, PIC_LINE);
        }
    }

    // The cleared pixels 4-connected to the seed (none when the seed is set or outside).
    std::vector<int> region(int x, int y) {
        std::vector<int> found;
        if (!inside(x, y)) return found;
        int row = PICTURE_HEIGHT - 1 - y;
        if (screen.pixel(x, row)) return found;
        if (seen.empty()) seen.assign(PICTURE_WIDTH * PICTURE_HEIGHT, 0);
        std::vector<int> stack{row * PICTURE_WIDTH + x};
        seen[stack[0]] = 1;
        while (!stack.empty()) {
            int at = stack.back();
            stack.pop_back();
            found.push_back(at);
            int cx = at % PICTURE_WIDTH, cy = at / PICTURE_WIDTH;
            const int next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
            for (const auto &n : next) {
                if (n[0] < 0 || n[0] >= PICTURE_WIDTH || n[1] < 0 || n[1] >= PICTURE_HEIGHT) continue;
                int k = n[1] * PICTURE_WIDTH + n[0];
                if (seen[k] || screen.pixel(n[0], n[1])) continue;
                seen[k] = 1;
                stack.push_back(k);
            }
        }
        for (int at : found) seen[at] = 0;
        return found;
    }

    static int pattern_row(int pattern, int row) { return image_byte(SHADE_PATTERNS + 8u * pattern + (row & 7)); }

    // FILL sets the region; SHADE sets the pixels of it that its patterns
    // (the two combined by OR, inverse taking their complement) set.
    void fill(const picture_command &c) {
        bool shade = c.op == PIC_SHADE;
        std::vector<int> pixels = region(p.x + scaled(c.x), p.y + scaled(c.y));
        if (spent((long)pixels.size())) return;
        for (int at : pixels) {
            int x = at % PICTURE_WIDTH, row = at / PICTURE_WIDTH;
            if (shade) {
                int bits = pattern_row(c.pattern_high, row) | pattern_row(c.pattern_low, row);
                if (c.inverse) bits = ~bits;
                if (!(bits & (0x80 >> (x & 7)))) continue;
            }
            screen.pixels[row][x >> 3] |= (uint8_t)(0x80 >> (x & 7));
        }
    }

    void block(const picture_command &c) {
        for (int r = c.row; r < c.row + c.height; r++)
            for (int col = c.column; col < c.column + c.width; col++) colour_cell(r, col);
    }

    // The eight rows of a character: set 0 is the Spectrum's own (its ROM's
    // letters, the block graphics, the game's UDGs); set k the game's set k for
    // codes 32 to 127. False when the code has no glyph there.
    static bool glyph(int set, int code, uint8_t rows[8]) {
        if (code >= 32 && code <= 127 && set >= 1 && set <= n_charsets) {
            for (int r = 0; r < 8; r++) rows[r] = (uint8_t)run_byte(charsets, 768L * (set - 1) + 8L * (code - 32) + r, 0);
            return true;
        }
        if (const uint8_t *rom = spectrum_rom_glyph(code)) {
            std::copy(rom, rom + 8, rows);
            return true;
        }
        if (code >= 128 && code <= 143) {
            // The quadrants: bit 0 top right, bit 1 top left, bit 2 bottom right, bit 3 bottom left.
            int q = code - 128;
            uint8_t top = (uint8_t)((q & 2 ? 0xF0 : 0) | (q & 1 ? 0x0F : 0));
            uint8_t bottom = (uint8_t)((q & 8 ? 0xF0 : 0) | (q & 4 ? 0x0F : 0));
            for (int r = 0; r < 8; r++) rows[r] = r < 4 ? top : bottom;
            return true;
        }
        if (code >= 144 && code <= 162) {
            for (int r = 0; r < 8; r++) rows[r] = (uint8_t)image_byte(udg_bitmaps + 8u * (code - 144) + r);
            return true;
        }
        return false;
    }

    // A character replaces its cell's pixels and colours, as PRINT does.
    void text(const picture_command &c) {
        uint8_t rows[8];
        if (c.row >= PICTURE_ROWS || c.column >= PICTURE_COLUMNS || !glyph(c.set, c.code, rows)) return;
        for (int r = 0; r < 8; r++) screen.pixels[c.row * 8 + r][c.column] = rows[r];
        if (sets_cell_colours(PIC_TEXT)) colour_cell(c.row, c.column);
    }

    void gosub(const picture_command &c) {
        if (depth >= most_gosub_depth) return;
        pen outer = p;
        p.scale_numerator *= c.scale ? c.scale : 8;
        p.scale_depth++;
        depth++;
        run(c.picture);
        depth--;
        // The subroutine's point and colours stay; only its scale ends with it.
        p.scale_numerator = outer.scale_numerator;
        p.scale_depth = outer.scale_depth;
    }

    void colour(const picture_command &c) {
        switch (c.op) {
        case PIC_INK: p.ink = c.value; break;
        case PIC_PAPER: p.paper = c.value; break;
        // BRIGHT and FLASH take 0 and 1; 8 and anything else leave the cell's own.
        case PIC_BRIGHT: p.bright = c.value < 2 ? c.value : transparent; break;
        case PIC_FLASH: p.flash = c.value < 2 ? c.value : transparent; break;
        default: break;
        }
    }

    // Returns false at END (or a byte that is no command).
    bool step(const picture_command &c) {
        if (spent(1)) return false;
        switch (c.op) {
        case PIC_PLOT:
            p.x = c.x;
            p.y = c.y;
            plot(p.x, p.y, c.over, c.inverse, PIC_PLOT);
            break;
        case PIC_MOVE:
            p.x = c.x;
            p.y = c.y;
            break;
        case PIC_LINE: line(scaled(c.x), scaled(c.y), c.over, c.inverse); break;
        case PIC_RMOVE:
            p.x += scaled(c.x);
            p.y += scaled(c.y);
            break;
        case PIC_FILL:
        case PIC_SHADE: fill(c); break;
        case PIC_BLOCK: block(c); break;
        case PIC_GOSUB: gosub(c); break;
        case PIC_TEXT: text(c); break;
        case PIC_INK:
        case PIC_PAPER:
        case PIC_BRIGHT:
        case PIC_FLASH: colour(c); break;
        case PIC_END:
        case PIC_UNKNOWN: return false;
        }
        return true;
    }

    void run(int n) {
        std::vector<uint8_t> bytes = picture_bytes(n);
        if (spent((long)bytes.size())) return;
        int at = 0, size = (int)bytes.size();
        while (at < size) {
            int length;
            picture_command c = decode_picture_command(bytes.data() + at, size - at, &length);
            if (!step(c)) return;
            at += length;
        }
    }
};

}  // namespace

int picture_screen::colour_at(int x, int row) const {
    uint8_t a = attribute_at(x, row);
    int colour = pixel(x, row) ? (a & 7) : ((a >> 3) & 7);
    return colour | ((a & 0x40) ? 8 : 0);
}

int picture_count(void) { return n_loc; }

int picture_attribute(int n) {
    if (n < 0 || n >= picture_count()) return 0;
    picture_place at = place_of(n);
    return page_byte(at.page, page_word(at.page, picture_attributes_holder) + (unsigned)at.local);
}

std::vector<uint8_t> picture_bytes(int n) {
    if (n < 0 || n >= picture_count()) return {};
    picture_place at = place_of(n);
    unsigned start = picture_address(at, 0), end = std::min(picture_address(at, 1), 0x10000u);
    std::vector<uint8_t> bytes;
    for (unsigned a = start; a < end; a++) bytes.push_back((uint8_t)page_byte(at.page, a));
    return bytes;
}

bool picture_exists(int n) {
    std::vector<uint8_t> bytes = picture_bytes(n);
    int length;
    return !bytes.empty() && decode_picture_command(bytes.data(), (int)bytes.size(), &length).op != PIC_END;
}

void draw_picture_over(int n, picture_screen &screen) {
    drawing d(screen);
    int a = picture_attribute(n);
    d.p.paper = a & 7;
    d.p.ink = (a >> 3) & 7;
    d.run(n);
}

void draw_picture(int n, picture_screen &screen) {
    int a = picture_attribute(n);
    std::fill(&screen.pixels[0][0], &screen.pixels[0][0] + sizeof screen.pixels, 0);
    std::fill(&screen.attributes[0][0], &screen.attributes[0][0] + sizeof screen.attributes,
              (uint8_t)(((a & 7) << 3) | ((a >> 3) & 7)));
    draw_picture_over(n, screen);
}
