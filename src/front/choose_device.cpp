// choose_device - the plain stream or this build's screen front end, for this run.
//
// It is linked with the screen front end (curses, or the page), which provides
// screen_device(), so that the plain stream's library needs no screen.

#include "front/device.h"

#include <cstdio>
#include <unistd.h>

const korvel_device *choose_device(int plain_wanted) {
    if (plain_wanted || !isatty(0) || !isatty(1)) return &plain_device;
    const korvel_device *screen = screen_device();
    if (screen->unusable) {
        if (const char *why = screen->unusable()) {
            fprintf(stderr, "korvel: %s: se juega en texto simple\n", why);
            return &plain_device;
        }
    }
    return screen;
}
