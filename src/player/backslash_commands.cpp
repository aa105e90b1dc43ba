// backslash_commands - \undo, \u and \help: korvel's own commands, between the accepted line and the parser.
//
// Before each line of the game is parsed, the flags and the object positions
// (with the parser's memory of the last object named, which a pronoun stands
// for) are kept in a ring of the last 32 lines. \undo puts back the newest and
// has the location described again, as after a move. Nothing else is taken
// back: the RAMSAVE copy and saved files stay as the player made them, like
// the screen, the line editor's history and the step debugger's switches.

#include "player/backslash_commands.h"

#include "korvel.h"

#include <cstring>

namespace {

constexpr int undo_depth = 32;

struct game_state {
    byte flags[256];
    byte positions[256];
    int pronoun_noun;
};

game_state kept[undo_depth];
int newest;      // the slot of the newest kept state
int kept_count;  // how many lines can be taken back

void keep_state(void) {
    newest = (newest + 1) % undo_depth;
    game_state &s = kept[newest];
    memcpy(s.flags, flag, sizeof s.flags);
    memcpy(s.positions, objpos, sizeof s.positions);
    s.pronoun_noun = last_noun;
    if (kept_count < undo_depth) kept_count++;
}

void undo(void) {
    if (kept_count == 0) {
        grf_puts((const byte *)"No hay nada que deshacer.\n");
        return;
    }
    const game_state &s = kept[newest];
    memcpy(flag, s.flags, sizeof flag);
    memcpy(objpos, s.positions, sizeof objpos);
    last_noun = s.pronoun_noun;
    newest = (newest + undo_depth - 1) % undo_depth;
    kept_count--;
    must_desc = 1;
}

void help(void) {
    grf_puts((const byte *)"Comandos de korvel (la aventura no los ve):\n"
                           "\\undo o \\u  deshace la entrada anterior (hasta 32)\n"
                           "\\help       muestra esta lista\n");
}

// The command word, upper-cased as the editor types it, is one of these names.
int is_command(const char *word, const char *name) {
    size_t n = strlen(name);
    for (size_t i = 0; i < n; i++)
        if (ascii_upper((byte)word[i]) != ascii_upper((byte)name[i])) return 0;
    for (const char *rest = word + n; *rest; rest++)
        if (*rest != ' ') return 0;
    return 1;
}

}  // namespace

int backslash_command(const char *line) {
    if (line[0] != '\\') {
        keep_state();
        return 0;
    }
    const char *word = line + 1;
    if (is_command(word, "undo") || is_command(word, "u"))
        undo();
    else if (is_command(word, "help"))
        help();
    else
        grf_puts((const byte *)"Comando de korvel desconocido; \\help los muestra.\n");
    return 1;
}

void backslash_reset(void) {
    newest = 0;
    kept_count = 0;
}
