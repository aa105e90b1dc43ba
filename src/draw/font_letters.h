// font_letters - the accented letters and inverted marks that an adventure's character set draws with its own letters.
#pragma once

#include <cstdint>

// Reads a character set (768 bytes: the glyphs of codes 32 to 127, eight
// bytes each) and sets shown[code - 32] to the Latin-1 character that code's
// glyph draws: the set's own letter with a mark above (acute, grave,
// circumflex, tilde or a bar over n, diaeresis; the letter may sit a pixel
// away from where it stands alone), the set's "?" or "!" upside down, or a
// drawing of £, ©, º or ª; 0 for every other code. Returns how many codes
// draw accented letters or inverted marks (£ © º ª not counted).
int font_letters(const uint8_t set[768], uint8_t shown[96]);

// As many as this make the set's map the adventure's translation table.
constexpr int FONT_LETTERS_NEEDED = 3;
