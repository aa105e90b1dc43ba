// picture_showing - when the location's picture is drawn on the screen: at a
// description, by the PICTURE condact, and not again while it still shows.
#pragma once

// 0 after --no-pictures: nothing is ever drawn.
extern int pictures_wanted;

// The turn loop describes location `location`: its picture is drawn when its
// attribute says so, unless it already shows (bit 7 of flag 29 forces it).
void picture_for_description(int location);
// PICTURE n: picture n drawn over what the picture area shows, whatever its attribute.
void picture_condact(int n);
// The screen was cleared: no picture shows any more.
void picture_note_clear(void);
