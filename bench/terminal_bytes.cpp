// terminal_bytes - plays a walkthrough on korvel's curses front end and tells where the terminal's bytes go.
//
//   terminal_bytes KORVEL SNAPSHOT WALKTHROUGH [ROWS COLUMNS [RAW]]
//
// Runs KORVEL SNAPSHOT on a pseudo-terminal (libvterm as the screen, the
// test harness's TERM), types each line of WALKTHROUGH key by key as a
// player would (waiting until the screen shows each key) and Enter, waiting
// for the next prompt before the next line. It prints every byte korvel wrote
// to the terminal by kind (text, colours and attributes, cursor moves,
// erasing, scrolling, modes), and two checksums, so that two builds can be
// shown to draw the same screens: one of the screens at each prompt
// (characters, colours and cursor), and one of the screens as seen at each
// prompt and after each key (the ink of cells that show no character left
// out). RAW, if given, receives the bytes themselves.

#include "pty_harness.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The game's prompt is ">" with the cursor text "_" right after it, the
// terminal's cursor on the "_" (as the demo and the benchmark game draw it).
bool at_prompt(const pty_session &s) {
    int row = s.cursor_row(), column = s.cursor_column();
    return column > 0 && s.cell(row, column).ch == U'_' && s.cell(row, column - 1).ch == U'>';
}

// A checksum of the screen: every cell's character and colours, and the
// cursor. With `as_seen`, the ink of a cell that shows no character (a space
// or an empty cell) is left out, since nobody can see it.
uint64_t screen_checksum(const pty_session &s, bool as_seen = false) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (int r = 0; r < s.rows(); r++)
        for (int c = 0; c < s.columns(); c++) {
            pty_cell cell = s.cell(r, c);
            bool blank = cell.ch == 0 || cell.ch == U' ';
            mix(as_seen && blank ? U' ' : cell.ch);
            int fg = as_seen && blank ? -2 : cell.fg;
            mix(uint64_t(fg + 2) << 8 | uint64_t(cell.bg + 2));
        }
    mix(uint64_t(s.cursor_row()) << 16 | uint64_t(s.cursor_column()));
    return h;
}

enum kind { TEXT, ATTRIBUTES, CURSOR, ERASE, SCROLL, MODES, OTHER, KINDS };
const char *const kind_names[KINDS] = {
    "text", "colours and attributes", "cursor moves", "erasing", "scrolling", "modes", "other",
};

kind csi_kind(char final) {
    switch (final) {
    case 'm': return ATTRIBUTES;
    case 'H': case 'f': case 'A': case 'B': case 'C': case 'D': case 'G': case 'd': case 'E': case 'F':
        return CURSOR;
    case 'K': case 'J': case 'X': case 'P': case '@': return ERASE;
    case 'r': case 'L': case 'M': case 'S': case 'T': return SCROLL;
    case 'h': case 'l': return MODES;
    default: return OTHER;
    }
}

// Splits the byte stream into escape sequences, controls and text.
void count_kinds(const std::string &bytes, long counts[KINDS]) {
    size_t i = 0, n = bytes.size();
    while (i < n) {
        unsigned char c = (unsigned char)bytes[i];
        if (c == 0x1B && i + 1 < n && bytes[i + 1] == '[') {
            size_t j = i + 2;
            while (j < n && ((unsigned char)bytes[j] < 0x40 || (unsigned char)bytes[j] > 0x7E)) j++;
            kind k = j < n ? csi_kind(bytes[j]) : OTHER;
            counts[k] += long(j + 1 - i);
            i = j + 1;
        } else if (c == 0x1B && i + 2 < n && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
            counts[ATTRIBUTES] += 3;  // the character set part of "normal attributes"
            i += 3;
        } else if (c == 0x1B && i + 1 < n) {
            char f = bytes[i + 1];
            counts[f == 'M' || f == 'D' ? SCROLL : f == '7' || f == '8' ? CURSOR : OTHER] += 2;
            i += 2;
        } else if (c == '\r' || c == '\b') {
            counts[CURSOR]++;
            i++;
        } else if (c == '\n') {
            counts[SCROLL]++;
            i++;
        } else if (c < 32 || c == 127) {
            counts[OTHER]++;
            i++;
        } else {
            counts[TEXT]++;
            i++;
        }
    }
}

// The UTF-8 characters of a line, one string each (one key each).
std::vector<std::string> keys_of(const std::string &line) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < line.size();) {
        size_t len = 1;
        while (i + len < line.size() && ((unsigned char)line[i + len] & 0xC0) == 0x80) len++;
        keys.push_back(line.substr(i, len));
        i += len;
    }
    return keys;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4 && argc != 6 && argc != 7) {
        fprintf(stderr, "uso: terminal_bytes KORVEL SNAPSHOT WALKTHROUGH [FILAS COLUMNAS [BYTES]]\n");
        return 2;
    }
    int rows = argc >= 6 ? atoi(argv[4]) : 25, columns = argc >= 6 ? atoi(argv[5]) : 80;
    std::ifstream walkthrough(argv[3]);
    std::vector<std::string> lines;
    for (std::string line; std::getline(walkthrough, line);) lines.push_back(line);

    pty_session s({argv[1], argv[2]}, rows, columns);
    uint64_t screens = 1469598103934665603ull, seen = screens;
    auto add_seen = [&] { seen = (seen ^ screen_checksum(s, true)) * 1099511628211ull; };
    long keys = 0;
    for (size_t n = 0; n < lines.size(); n++) {
        if (!s.wait_for([&] { return at_prompt(s); }, 20000)) {
            fprintf(stderr, "terminal_bytes: no prompt before line %zu\n%s", n + 1, s.screen_text().c_str());
            return 1;
        }
        screens = (screens ^ screen_checksum(s)) * 1099511628211ull;
        add_seen();
        for (const std::string &key : keys_of(lines[n])) {
            int column = s.cursor_column();
            s.send(key);
            keys++;
            // Shown once the cursor stands on the cursor text again, at its new place.
            auto shown = [&] { return s.cursor_column() != column && s.cell(s.cursor_row(), s.cursor_column()).ch == U'_'; };
            if (!s.wait_for(shown, 20000)) {
                fprintf(stderr, "terminal_bytes: key %s of line %zu not shown\n", key.c_str(), n + 1);
                return 1;
            }
            add_seen();
        }
        uint64_t before = screen_checksum(s);
        s.send(keys::enter);
        keys++;
        // The next prompt: the screen has changed, since the accepted line
        // now stands without its cursor text.
        if (n + 1 < lines.size() &&
            !s.wait_for([&] { return at_prompt(s) && screen_checksum(s) != before; }, 20000)) {
            fprintf(stderr, "terminal_bytes: no answer to line %zu\n%s", n + 1, s.screen_text().c_str());
            return 1;
        }
    }
    int status = s.wait_exit(20000);
    if (status != 0) {
        fprintf(stderr, "terminal_bytes: korvel did not end with status 0 (%d)\n", status);
        return 1;
    }
    if (argc == 7) std::ofstream(argv[6], std::ios::binary) << s.received();
    long counts[KINDS] = {};
    count_kinds(s.received(), counts);
    printf("terminal bytes: %zu for %zu lines, %ld keys\n", s.received().size(), lines.size(), keys);
    for (int k = 0; k < KINDS; k++) printf("  %-24s %ld\n", kind_names[k], counts[k]);
    // curses ends every screen update in the normal attributes; a reset is
    // written only when the update left other colours in force.
    const std::string reset = "\x1b(B\x1b[m";
    long resets = 0;
    for (size_t at = s.received().find(reset); at != std::string::npos; at = s.received().find(reset, at + 1))
        resets++;
    printf("normal-attribute resets: %ld\n", resets);
    printf("screens checksum: %016llx\n", (unsigned long long)screens);
    printf("screens as seen, at every prompt and after every key: %016llx\n", (unsigned long long)seen);
    return 0;
}
