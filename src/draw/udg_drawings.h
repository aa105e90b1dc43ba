// udg_drawings - what each of the adventure's UDGs shows, chosen by its shape once at load.
#pragma once

#include <cstdint>

// Reads the 19 UDG bitmaps (codes 144 to 162, eight bytes each) at data, a
// pointer into the image, and sets the character each one shows: what its
// bitmap draws (character_drawn), a space for a blank one, the placeholder
// for one like nothing korvel knows. With data nullptr every UDG shows the
// placeholder.
void show_udg_drawings(const uint8_t *data);
