// picture_showing - the location pictures on the screen, for the front ends
// that can show them (the plain stream never does).

#include "player/picture_showing.h"

#include "draw/picture.h"
#include "front/device.h"
#include "korvel.h"

int pictures_wanted = 1;

namespace {

picture_screen upper_screen;
int showing = -1;  // the location whose picture shows, or -1

// Flag 29's bit 7 asks for the picture to be drawn even when it shows.
constexpr int picture_flag = 29, redraw_bit = 0x80;

// There is a picture area, and the front end can draw in it.
bool can_draw(void) { return pictures_wanted && grf_line > 0 && dev && dev->picture; }

void show(void) { dev->picture(upper_screen, grf_line); }

}  // namespace

void picture_for_description(int location) {
    if (!can_draw() || !(picture_attribute(location) & PICTURE_DRAWN_BY_ITSELF)) return;
    bool forced = flag[picture_flag] & redraw_bit;
    if (showing == location && !forced) return;
    flag[picture_flag] &= (byte)~redraw_bit;
    draw_picture(location, upper_screen);
    showing = location;
    show();
}

void picture_condact(int n) {
    if (!can_draw()) return;
    // Over a screen that shows no picture, the drawing starts from the picture's own colours.
    if (showing < 0) draw_picture(n, upper_screen);
    else draw_picture_over(n, upper_screen);
    show();
}

void picture_note_clear(void) { showing = -1; }
