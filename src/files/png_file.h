// png_file - a picture screen written as a PNG file in the Spectrum's colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct picture_screen;

// The sixteen colours the Spectrum shows (0..7, then the same bright) as
// 0xRRGGBB: one table for every place that shows a picture.
extern const uint32_t spectrum_palette[16];

// The PNG bytes of the screen: 256 × 176 pixels, an indexed image of the
// sixteen colours, its data kept in stored deflate blocks (no compression
// library needed, and every viewer reads it).
std::vector<uint8_t> picture_png(const picture_screen &screen);

// Writes the screen as a PNG file; false, with errno set, on failure.
bool write_picture_png(const picture_screen &screen, const std::string &path);
