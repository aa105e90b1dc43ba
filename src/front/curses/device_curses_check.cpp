// device_curses_check - whether curses can drive the terminal that TERM names.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <term.h>

// The reason, in one line for standard error, or nullptr when it can. Asking
// first keeps curses from ending the program with its own message.
const char *curses_unusable(void) {
    static char reason[96];
    const char *term = getenv("TERM");
    if (!term || !*term) return "TERM no tiene valor";
    if (strcmp(term, "dumb") == 0) return "el terminal dumb no puede mostrar la pantalla completa";
    int error = 0;
    if (setupterm(term, 1, &error) != OK) {
        snprintf(reason, sizeof reason, "terminal desconocido: %.40s", term);
        return reason;
    }
    // A terminal without cursor addressing cannot hold a screen.
    const char *cup = tigetstr("cup");
    int can_move = cup && cup != (const char *)-1;
    del_curterm(cur_term);
    if (!can_move) {
        snprintf(reason, sizeof reason, "el terminal %.40s no puede mover el cursor", term);
        return reason;
    }
    return nullptr;
}
