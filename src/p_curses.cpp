// p_curses - the screen writer, the character translation, the line editor and the popup menu.
//
// It reaches the terminal only through the device (device.h).

#include "korvel.h"
#include "device.h"

byte grf_ink = 7, grf_paper = 0, grf_charno = 0;
byte grf_defink = 7, grf_defpaper = 0, grf_defcharno = 0;
byte grf_saveink = 7, grf_savepaper = 0, grf_savecharno = 0;
int grf_line;
int cx, cy;
int savedcx, savedcy;
const byte *charset;
const byte *udg;
int corresp_color[16] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 4, 1, 5, 2, 6, 3, 7};
byte translation_table[256];
char hist[64][128];
int num_hist = -1;

// The adventure's character sets and UDGs are only registered: a text terminal
// never draws their bitmaps, but a registered UDG set changes how codes 144 to
// 162 are written.
void grf_charset(const byte *data) { charset = data; }
void grf_udg(const byte *data) { udg = data; }
