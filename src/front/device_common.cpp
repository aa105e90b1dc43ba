// device_common - what both front ends share: the glyph of each screen byte, the locale's character set, UTF-8 coding.

#include "front/device.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <unistd.h>

device_settings dev_settings;

static int utf8_locale;

void terminal_locale_setup(void) {
    static int done;
    if (done) return;
    done = 1;
    // Only the character type: korvel's own case rules and tests stay ASCII.
    const char *chosen = setlocale(LC_CTYPE, "");
    if (!chosen || strcmp(chosen, "C") == 0 || strcmp(chosen, "POSIX") == 0) {
        if (!setlocale(LC_CTYPE, "C.UTF-8")) setlocale(LC_CTYPE, "C");
    }
    utf8_locale = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

int locale_is_utf8(void) { return utf8_locale; }

int locale_encode(char32_t c, char *out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (utf8_locale) return utf8_encode(c, out);
    char bytes[MB_LEN_MAX];
    mbstate_t state = {};
    size_t n = wcrtomb(bytes, wchar_t(c), &state);
    if (n == size_t(-1) || n > 8) return 0;
    memcpy(out, bytes, n);
    return int(n);
}

// Latin-1 160..255 in ASCII: the letter without its accent, the nearest sign.
static const char latin1_in_ascii[] =
    " !cL#Y|S\"ca<--r-o+23'uP.,1o>###?"
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUYTs"
    "aaaaaaaceeeeiiii"
    "dnooooo/ouuuuyty";

// The drawings that a UDG may show, in ASCII: lines as their strokes, corners
// as "+", arrows as their heads; blocks, shades and the rest stay "#".
struct ascii_stand_in {
    char32_t c;
    char ascii;
};
static const ascii_stand_in drawings_in_ascii[] = {
    {U'─', '-'}, {U'│', '|'}, {U'┌', '+'}, {U'┐', '+'}, {U'└', '+'}, {U'┘', '+'}, {U'├', '+'}, {U'┤', '+'},
    {U'┬', '+'}, {U'┴', '+'}, {U'┼', '+'}, {U'╴', '-'}, {U'╶', '-'}, {U'╵', '|'}, {U'╷', '|'},
    {U'▁', '_'}, {U'▔', '-'}, {U'▏', '|'}, {U'▕', '|'},
    {U'◢', '/'}, {U'◣', '\\'}, {U'◤', '/'}, {U'◥', '\\'},
    {U'←', '<'}, {U'→', '>'}, {U'↑', '^'}, {U'↓', 'v'}, {U'↖', '\\'}, {U'↗', '/'}, {U'↘', '\\'}, {U'↙', '/'},
    {U'●', 'o'}, {U'○', 'o'}, {U'□', '#'}, {U'▲', '^'}, {U'▼', 'v'}, {U'◀', '<'}, {U'▶', '>'},
    {U'◆', '*'}, {U'♥', '*'}, {U'♦', '*'}, {U'♣', '*'}, {U'♠', '*'}, {U'★', '*'}, {U'☺', ':'},
    {U'♪', 'd'}, {U'✓', 'v'}, {U'✎', '/'},
};

char ascii_fallback(char32_t c) {
    if (c < 0x80) return char(c);
    if (c >= 0xA0 && c <= 0xFF) return latin1_in_ascii[c - 0xA0];
    for (const ascii_stand_in &d : drawings_in_ascii)
        if (d.c == c) return d.ascii;
    return '#';
}

// The Spectrum's block graphics 128..143: bit 0 top right, bit 1 top left,
// bit 2 bottom right, bit 3 bottom left.
static const char32_t block_graphics[16] = {
    U' ', 0x259D, 0x2598, 0x2580, 0x2597, 0x2590, 0x259A, 0x259C,
    0x2596, 0x259E, 0x258C, 0x259B, 0x2584, 0x259F, 0x2599, 0x2588,
};

// What the adventure's UDGs draw, as the screen writer set it at load.
static char32_t udg_chars[UDG_COUNT] = {
    DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER,
    DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER,
    DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER,
    DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER, DISPLAY_PLACEHOLDER,
};
unsigned display_chars_generation;

void set_udg_char(int udg, char32_t c) {
    if (udg < 0 || udg >= UDG_COUNT || udg_chars[udg] == c) return;
    udg_chars[udg] = c;
    display_chars_generation++;
}

char32_t display_char(uint8_t code) {
    if (code >= 32 && code < 127) return code;
    if (code == 127) return 0xA9;  // the Spectrum shows 127 as the copyright sign
    if (code >= 128 && code <= 143) return block_graphics[code - 128];
    if (code >= 144 && code <= 159) return udg_chars[code - 144];
    if (code >= DISPLAY_LAST_UDGS && code < DISPLAY_LAST_UDGS + 3) return udg_chars[16 + code - DISPLAY_LAST_UDGS];
    if (code >= 160) return code;  // Latin-1
    return DISPLAY_PLACEHOLDER;
}

int utf8_encode(char32_t c, char *out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

int utf8_decode(const unsigned char *s, int len, char32_t *c) {
    unsigned lead = s[0];
    int follow = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    if (lead < 0x80 || follow == 0 || follow >= len) {
        *c = lead;
        return 1;
    }
    char32_t value = lead & (0x3F >> follow);
    for (int i = 1; i <= follow; i++) {
        if ((s[i] & 0xC0) != 0x80) {
            *c = lead;
            return 1;
        }
        value = value << 6 | (s[i] & 0x3F);
    }
    // An overlong form (E0 80 8A would be a newline), a surrogate or a code
    // beyond U+10FFFF is no character: its bytes count as Latin-1.
    static const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (value < least[follow] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        *c = lead;
        return 1;
    }
    *c = value;
    return follow + 1;
}

void output_failed(int error) {
    fprintf(stderr, "korvel: no se puede escribir la salida del juego: %s\n", strerror(error));
    exit(1);
}

int key_for_char(char32_t c) {
    if (c < 128) return int(c);
    if (c >= 160 && c <= 255) return KEY_TYPED_LETTER | int(c);
    return DEV_KEY_OTHER;
}

// Until the program entry chooses, the plain stream: tests and tools that
// print through the screen writer need no terminal.
const korvel_device *dev = &plain_device;

void init_devices(void) {
    dev_settings = device_settings{};
    dev = &plain_device;
    plain_device_streams(nullptr, nullptr);
}
