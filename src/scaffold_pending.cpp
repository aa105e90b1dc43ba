// Temporary: weak placeholders for functions that are still being written, so
// that the parts already written can be linked and tested. Every real
// definition replaces its placeholder; this file goes once all exist.

#include "korvel.h"
#include "device.h"
#include <cstdio>
#include <cstdlib>

// Ends the program at the first call that reaches a placeholder. Because it never returns,
// placeholders with a non-void result need no return statement.
[[noreturn]] static void pending(const char *what) {
    // stderr is unbuffered, so the name is out before abort, which need not flush stdio buffers.
    fprintf(stderr, "korvel: %s is not written yet\n", what);
    abort();
}
// At link time a weak definition yields to an ordinary one instead of causing a duplicate symbol
// error.
#define W __attribute__((weak))
// args brings its own parentheses, so commas between parameter types do not split the macro
// argument. P(int, go_exit, (int)) becomes a weak int go_exit(int) that calls pending("go_exit").
#define P(ret, name, args) W ret name args { pending(#name); }

// Parameter types must match the header's: in C++ a different list defines another overload and
// leaves the declared function undefined.
P(const char *, load_message, (load_failure))
P(int, load_snapshot, (const char *))
P(int, load_oldz80, (FILE *))
P(int, load_z80, (FILE *))
P(void, load_zxmem, (void))
P(int, objsearch, (int, int, int))
P(void, fill_whato_flags, (void))
P(int, weight_in, (int))
P(int, carried_weight, (void))
P(int, count_in, (int))
P(int, present, (int))
P(int, absent, (int))
P(int, is_exit, (void))
P(int, go_exit, (int))
P(void, palabra, (unsigned char *, int, int))
P(void, out_text, (const byte *const *, int))
P(void, out_abb, (int))
P(void, out_colors, (const byte *const *, int))
P(void, rb_putchar, (int))
P(void, rb_puts, (const char *))
P(void, rb_check, (void))
P(void, rb_display, (int))
P(void, rb_nextline, (void))
P(void, rb_update, (void))
P(void, rb_update_nextline, (void))
P(void, out_newline, (void))
P(void, input, (void))
P(void, search_words, (void))
P(int, fill_word, (char *))
P(void, parser, (void))
P(void, newtext, (void))
P(void, swap_quoted, (void))
P(void, parse_quoted, (void))
P(int, do_process, (int))
P(void, start_game, (void))
P(void, exit_game, (void))
P(void, main_loop, (void))
P(void, dec_auto_flags, (void))
P(void, debug_walk_banner, (int))
P(void, debug_entry_line, (int, int))
P(void, debug_condact_prompt, (int, const byte *))
P(void, c_auto_object, (void (*)(void), int))
#define PH(n) P(void, c_##n, (void))
KORVEL_CONDACTS(PH)
P(void, grf_init, (void))
P(void, grf_end, (void))
P(void, grf_cls, (void))
P(void, grf_charset, (const byte *))
P(void, grf_udg, (const byte *))
P(void, grf_restore_defaults, (void))
P(void, grf_save_defaults, (void))
P(void, grf_save, (void))
P(void, grf_restore, (void))
P(void, grf_color_change, (void))
P(void, grf_scroll, (void))
P(void, grf_gotoxy, (int, int))
P(void, grf_char, (const byte *, byte))
P(void, grf_puts, (const byte *))
W void grf_printf(const char *, ...) { pending("grf_printf"); }
P(void, grf_putchar, (int))
P(void, grf_separator, (void))
P(int, grf_getch, (void))
P(void, desenc_message, (const byte *, char *, int))
P(int, word_exists, (const char *))
P(void, fill_translation_table, (void))
P(void, grf_input, (char *, const byte *))
P(int, grf_enc_len, (const byte *))
P(void, grf_enc_puts, (const byte *))
P(int, sig_hist, (int))
P(int, ant_hist, (int))
P(void, grf_menu, (const char *, int, int))
P(int, x_random, (int))
P(char32_t, display_char, (uint8_t))
P(int, utf8_encode, (char32_t, char *))
W const korvel_device *dev;
// A namespace-scope const has internal linkage by default, which weak does not allow, hence
// extern; the initializer still makes this a definition. Data cannot call pending, so reading it
// gives no message.
W extern const korvel_device curses_device = {};
W extern const korvel_device plain_device = {};
// Codes 0 to 107 have a row.
W extern const condact_row condact[108] = {};
