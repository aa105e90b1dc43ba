// picture - the adventure's location pictures: where they lie in the image,
// and drawing one into the Spectrum's upper screen.
//
// Each memory page holds its own pictures (lookup/pages.h): the pointer
// table's words at 0xFFEF (the start of the picture data), 0xFFF1
// (a list of picture addresses, one per location and one more for the end of
// the data) and 0xFFF3 (one attribute byte per location) say where they are.
// Every byte is read through the image's bounded helpers.
#pragma once

#include <cstdint>
#include <vector>

// The picture area: the 22 character rows above the Spectrum's two input lines.
constexpr int PICTURE_WIDTH = 256;
constexpr int PICTURE_HEIGHT = 176;
constexpr int PICTURE_COLUMNS = PICTURE_WIDTH / 8;
constexpr int PICTURE_ROWS = PICTURE_HEIGHT / 8;

// The screen a picture is drawn on, in the Spectrum's own form: a bit per
// pixel (bit 7 the leftmost of each byte, row 0 the top) and an attribute
// byte per cell (flash 0x80, bright 0x40, paper in bits 3-5, ink in bits 0-2).
struct picture_screen {
    uint8_t pixels[PICTURE_HEIGHT][PICTURE_COLUMNS];
    uint8_t attributes[PICTURE_ROWS][PICTURE_COLUMNS];

    bool pixel(int x, int row) const { return pixels[row][x >> 3] & (0x80 >> (x & 7)); }
    uint8_t attribute_at(int x, int row) const { return attributes[row >> 3][x >> 3]; }
    // The Spectrum colour (0..7) that pixel x, row shows; bright adds 8.
    int colour_at(int x, int row) const;
};

// Attribute byte bit 7: the picture is drawn by itself when its location is
// described; without it the picture is a subroutine.
constexpr int PICTURE_DRAWN_BY_ITSELF = 0x80;

// Pictures the image holds: one per location.
int picture_count(void);
// Picture n's attribute byte (0 when there is none).
int picture_attribute(int n);
// Picture n has at least one byte of drawing.
bool picture_exists(int n);
// Picture n's bytes as the image holds them, from its address to the next
// picture's (empty when there is none, or when they lie past memory's end).
std::vector<uint8_t> picture_bytes(int n);

// Clears the screen to picture n's own paper and ink and draws it.
void draw_picture(int n, picture_screen &screen);
// Draws picture n over what the screen already shows, as the PICTURE condact does.
void draw_picture_over(int n, picture_screen &screen);

// The sixteen shade patterns, eight rows each, kept after the UDGs.
constexpr unsigned SHADE_PATTERNS = 0x9398;
