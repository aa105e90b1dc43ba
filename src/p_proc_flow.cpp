// p_proc_flow - the flow and output condacts, saved games and the step debugger.

#include "korvel.h"
#include "device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Flow: describing, quitting, ending, moving and the quoted sentence
// ---------------------------------------------------------------------------

static void stop_walk(void) {
    continue_response = 0;
    continue_process = 0;
}

// The answer letters of QUIT and END are the first byte of a system message,
// taken literally: no abbreviation and no case change, so an adventure whose
// answer letter is lower case can never be answered with it.
static int answer_is(int message) {
    int first_stored = run_byte(sysmess[message & 0xFF], 0, 0xE0);
    int answer = ascii_upper(static_cast<unsigned char>(input_buffer[0]));
    return answer == (first_stored ^ 0xFF);
}

void c_desc(void) {
    rb_update();
    grf_cls();
    stop_walk();
    must_desc = 1;
}

void c_quit(void) {
    out_text(sysmess, 12);
    rb_update_nextline();
    out_text(sysmess, 33);
    input();
    if (answer_is(30)) return;
    stop_walk();
    newtext();
}

void c_end(void) {
    out_text(sysmess, 13);
    rb_update_nextline();
    out_colors(sysmess, 34);
    out_text(sysmess, 33);
    input();
    stop_walk();
    if (answer_is(31)) {
        exit_game();
        return;
    }
    start_game();
    must_desc = 1;
}

void c_move(void) { continue_response = go_exit(p1); }

void c_parse(void) {
    if (has_quoted == 0) return;
    continue_response = 0;
    parse_quoted();
}

void c_newtext(void) { newtext(); }

// ---------------------------------------------------------------------------
// Printing texts, numbers and object lists
// ---------------------------------------------------------------------------

static void put_number(int value) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", value);
    rb_puts(digits);
}

void c_mes(void) { out_text(mess, p1); }
void c_sysmess(void) { out_text(sysmess, p1); }
void c_newline(void) { out_newline(); }
void c_print(void) { put_number(p1); }

// Every MESSAGE ends on a new line in the default colours (ink 255).
void c_message(void) {
    out_text(mess, p1);
    out_newline();
    rb_puts("\x10\xff");
}

void c_turns(void) {
    int turns = flag[31] * 256 + flag[32];
    out_text(sysmess, 17);
    put_number(turns);
    out_text(sysmess, 18);
    if (turns != 1) out_text(sysmess, 19);
    out_text(sysmess, 20);
}

void c_score(void) {
    out_text(sysmess, 21);
    put_number(flag[30]);
    out_text(sysmess, 22);
}

static int carried_or_worn(int obj) { return objpos[obj] == 253 || objpos[obj] == 254; }

void c_inven(void) {
    int count = 0;
    for (int i = 0; i < n_obj; i++) count += carried_or_worn(i);
    out_text(sysmess, 9);
    out_newline();
    if (count == 0) out_text(sysmess, 11);
    for (int i = 0; i < n_obj; i++) {
        if (!carried_or_worn(i)) continue;
        out_text(objname, i);
        if (objpos[i] == 253) out_text(sysmess, 10);
        out_newline();
    }
    stop_walk();
}

// The separator after each name depends on how many are still to come:
// 48 after the last, 47 after the last but one, 46 before the others.
void c_listat(void) {
    int left = count_in(p1);
    if (left == 0) {
        out_text(sysmess, 53);
        return;
    }
    for (int i = 0; i < n_obj; i++) {
        if (objpos[i] != p1) continue;
        nocaps = 1;
        out_text(objname, i);
        out_text(sysmess, left == 1 ? 48 : left == 2 ? 47 : 46);
        left--;
    }
}

void c_listobj(void) {
    p1 = flag[38];
    if (count_in(p1) == 0) return;
    out_text(sysmess, 1);
    c_listat();
}

// ---------------------------------------------------------------------------
// Waiting for a key
// ---------------------------------------------------------------------------

// The key itself is thrown away; a key wait with no input left ends the game
// (grf_getch sees to that).
static void wait_for_key(void) { grf_getch(); }

void c_anykey(void) {
    out_text(sysmess, 16);
    rb_update();
    wait_for_key();
}

void c_pause(void) {
    rb_update();
    wait_for_key();
}

// ---------------------------------------------------------------------------
// Colours, character sets and the cursor
// ---------------------------------------------------------------------------

// One byte at a time: colour 0 and character set 0 are zero bytes, which a
// string would lose.
void c_paper(void) {
    rb_putchar(17);
    rb_putchar(p1 > 7 ? 7 : p1);
}

void c_ink(void) {
    rb_putchar(16);
    rb_putchar(p1 > 7 ? 7 : p1);
}

void c_charset(void) { rb_putchar(p1 > 5 ? 5 : p1); }

void c_cls(void) {
    rb_update_nextline();
    grf_cls();
}

void c_line(void) { grf_line = p1; }

void c_saveat(void) {
    rb_update();
    savedcx = cx;
    savedcy = cy;
    grf_save();
}

void c_backat(void) {
    rb_update();
    grf_gotoxy(savedcx, savedcy);
    rb_col = savedcx;
    grf_restore();
}

void c_printat(void) {
    rb_update();
    grf_gotoxy(p2, p1);
    rb_col = p2;
}

// ---------------------------------------------------------------------------
// Saved games: 512 bytes, the object positions and then the flags
// ---------------------------------------------------------------------------

enum { SAVED_GAME_SIZE = 512 };

// Asks for the name and turns the typed line, in input_buffer itself, into
// the file name: at most eight characters, cut at the first dot, ".sav" added.
// 0 when the name would leave the current directory.
static int ask_file_name(void) {
    out_text(sysmess, 54);
    rb_update_nextline();
    out_colors(sysmess, 34);
    out_text(sysmess, 33);
    input();
    input_buffer[8] = 0;
    char *dot = strchr(input_buffer, '.');
    if (dot) *dot = 0;
    strcat(input_buffer, ".sav");
    return strchr(input_buffer, '/') == nullptr;
}

static int write_all(FILE *file, const byte *data, size_t size) {
    return fwrite(data, 1, size, file) == size;
}

// The game goes to a temporary file beside the target, which replaces the
// target only once all 512 bytes are safely written: a failed save never
// destroys the previous one.
static int save_state_to(const char *name) {
    char temp_name[] = "korvel-save-XXXXXX";
    int fd = mkstemp(temp_name);
    if (fd < 0) return 0;
    // mkstemp makes the file private; a saved game gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temp_name);
        return 0;
    }
    int ok = write_all(file, objpos, sizeof objpos) && write_all(file, flag, sizeof flag);
    ok = fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = fclose(file) == 0 && ok;
    if (ok) ok = rename(temp_name, name) == 0;
    if (!ok) unlink(temp_name);
    return ok;
}

// Only a file of exactly 512 bytes is a saved game; anything else would mix
// two games, so it is refused whole.
static int load_state_from(const char *name) {
    FILE *file = fopen(name, "rb");
    if (!file) return 0;
    byte state[SAVED_GAME_SIZE];
    int ok = fseek(file, 0, SEEK_END) == 0 && ftell(file) == SAVED_GAME_SIZE && fseek(file, 0, SEEK_SET) == 0 &&
             fread(state, 1, sizeof state, file) == sizeof state;
    fclose(file);
    if (!ok) return 0;
    memcpy(objpos, state, sizeof objpos);
    memcpy(flag, state + sizeof objpos, sizeof flag);
    return 1;
}

// A file that cannot be used is silent: the entry goes on after the prompt.
void c_save(void) {
    if (ask_file_name() && save_state_to(input_buffer)) c_desc();
}

void c_load(void) {
    if (ask_file_name() && load_state_from(input_buffer)) c_desc();
}

void c_ramsave(void) {
    saved = 1;
    memcpy(saved_flag, flag, sizeof saved_flag);
    memcpy(saved_objpos, objpos, sizeof saved_objpos);
}

// Flags above p1 keep their values; the object positions all come back.
void c_ramload(void) {
    if (saved == 0) {
        continue_response = 0;
        return;
    }
    memcpy(objpos, saved_objpos, sizeof objpos);
    memcpy(flag, saved_flag, size_t(p1) + 1);
}

// ---------------------------------------------------------------------------
// The step debugger
// ---------------------------------------------------------------------------

// 1 between an entry line and the first condact prompt of that entry, which
// then continues the entry line instead of starting its own.
static int first;

// The width of an entry line's two words: later prompts are indented by it.
static const char entry_indent[] = "                ";

static void debug_frame(void) {
    if (showingdebug != 0) return;
    showingdebug = 1;
    grf_separator();
}

static void debug_new_line(void) {
    if (cx > 0) grf_putchar(10);
}

void debug_walk_banner(int np) {
    rb_update();
    debug_frame();
    debug_new_line();
    grf_printf("                                        PROC  %d\n", np);
    if (debug > 1) debug--;
}

void debug_entry_line(int verb, int noun) {
    unsigned char verb_word[8], noun_word[8];
    rb_update();
    debug_frame();
    palabra(verb_word, verb, 0);
    palabra(noun_word, noun, 2);
    debug_new_line();
    grf_printf("%-8s%-8s", reinterpret_cast<char *>(verb_word), reinterpret_cast<char *>(noun_word));
    first = 1;
}

// The condacts whose first parameter is a flag that they test or change.
static int watches_first_parameter(int code) {
    switch (code) {
    case 11: case 12: case 13: case 14: case 15: case 47: case 48: case 49: case 50:
    case 51: case 58: case 59: case 71: case 72: case 76: case 79: case 80:
        return 1;
    default:
        return 0;
    }
}

static void show_parameter(const byte *params, int index, int count) {
    if (index < count)
        grf_printf("%-8d", run_byte(params, index, 0));
    else
        grf_printf("%-8s", "");
}

// A number that names no flag (above 255) leaves the watched flag as it was.
static void watch_typed_flag(const char *line) {
    int number = 0;
    for (const char *c = line; *c >= '0' && *c <= '9'; c++) {
        number = number * 10 + (*c - '0');
        if (number > 255) return;
    }
    f = number;
}

static void toggle_autodebug(void) {
    autodebug = 1 - autodebug;
    debug_new_line();
    grf_printf("Autoflag %s.\n", autodebug == 1 ? "activado" : "desactivado");
}

void debug_condact_prompt(int code, const byte *params) {
    int count = condact[code].params;
    if (autodebug == 1 && count >= 1 && watches_first_parameter(code)) f = run_byte(params, 0, 0);
    while (debug == 1) {
        debug_frame();
        if (first == 0) {
            debug_new_line();
            grf_printf("%s", entry_indent);
        }
        first = 0;
        grf_printf("%-8s", condact[code].name);
        show_parameter(params, 0, count);
        show_parameter(params, 1, count);
        grf_printf("F%3d=%-3d  > ", f, flag[f & 0xFF]);

        char line[256];
        grf_read_line(line, sizeof line);
        if (line[0] == 0) return;
        if (line[0] >= '0' && line[0] <= '9') watch_typed_flag(line);
        switch (ascii_upper(static_cast<unsigned char>(line[0]))) {
        case 'G': debug = 0; break;
        case 'N': debug = 2; break;
        case 'A': toggle_autodebug(); break;
        default: break;
        }
    }
}
