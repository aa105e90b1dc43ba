/* bare_curses - the start-up floor for a program linked with curses: it loads
 * ncursesw, asks it one thing, and reads standard input to its end, the way
 * korvel --plain starts with its input closed at once. */
#include <curses.h>
#include <stdio.h>

int main(void) {
    const char *version = curses_version();
    while (getchar() != EOF) {
    }
    return version[0] == 0;
}
