// korvel.h - the state and the functions that korvel's seven modules share.
//
// Everything is a plain global or a plain function, grouped by the module that
// defines it. Bytes of the 64 KB image are untrusted: they are read only through
// the run helpers below, which never leave the image (or the constant fillers).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

typedef unsigned char byte;

// ---------------------------------------------------------------------------
// p_main: the image, the database tables and the other shared globals
// ---------------------------------------------------------------------------

extern byte zxmem[65536];  // the Spectrum's memory; index = address

struct obj_tab {
    byte noun;
    byte adj;
};

struct input_word {
    byte wordnum;
    byte wordtype;
};

extern int n_obj, n_loc, n_mess, n_sysmess, n_pro, n_charsets;
extern const byte *objname[256];
extern const byte *locdesc[256];
extern const byte *mess[256];
extern const byte *sysmess[256];
extern const byte *locexits[256];
extern const byte *pro[256];
extern const byte *pro_base;
extern const byte *voc;
extern byte objinitpos[256];
extern obj_tab objwords[256];
extern byte objweight[256];
extern byte objpos[256];
extern const byte *abbtable;
extern const byte *abbindex[256];
extern const byte *charsets;
extern byte flag[256];

extern char input_buffer[512];
extern input_word word_buffer[128];
extern int words_in_buffer;
extern byte flag_quoted[10];
extern int has_quoted;
extern byte saved_flag[256];
extern byte saved_objpos[256];
extern int saved;
extern int debug;

// Each module's globals back to their start, as a fresh run has them:
// init_main the image, the database tables, the game and the input buffers;
// the others the state of their own module.
void init_main(void);
void init_load(void);
void init_misc(void);
void init_parser(void);
void init_proc(void);    // the random numbers too, as before any srand
void init_out(void);
void init_curses(void);  // all but what grf_init starts anew for a screen
// All of them, and the state of the files around them (devices, options,
// transcript, undo): what the program has before it loads a snapshot. The
// screen writer is then started by grf_init on the chosen device.
void init_korvel(void);

// The three constant fillers for table entries that the database lacks.
extern const byte empty_text[];        // { 0xE0 }
extern const byte empty_exits[];       // { 0xFF }
extern const byte empty_process[];     // one entry of four zero bytes

// Bounded reads. A "run" is a text, list or table that starts at `p`, a
// pointer into the image, into a memory page's view or into a filler. run_byte gives byte `i` of it, or
// `past` when that byte would lie beyond the image's end (or the filler's):
// callers pass the end marker of what they read, so a damaged database simply
// ends where the image ends.
int run_byte_slow(const byte *p, long i, int past);
inline int run_byte(const byte *p, long i, int past) {
    // The common case, a byte of the image, takes one range test; the
    // fillers and the reads off the image's end take the slow path.
    unsigned long at = (unsigned long)(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(zxmem));
    if (at < sizeof zxmem && (unsigned long)i < sizeof zxmem - at) return p[i];
    return run_byte_slow(p, i, past);
}
// The n bytes of the run from byte i on, or nullptr when any of them would
// lie beyond the image's end (or the filler's): for reading a whole record at once.
const byte *run_bytes_slow(const byte *p, long i, long n);
inline const byte *run_bytes(const byte *p, long i, long n) {
    unsigned long at = (unsigned long)(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(zxmem));
    if (at < sizeof zxmem) {
        unsigned long room = sizeof zxmem - at;
        if ((unsigned long)i <= room && (unsigned long)n <= room - (unsigned long)i) return p + i;
    }
    return run_bytes_slow(p, i, n);
}
// How many bytes of the run from byte i on lie in the image: 0 when byte i
// does not (past the image's end, or in a filler), for reading them straight.
// A 128K database's texts lie in the views of its pages (lookup/pages.h),
// which count as the image here.
long run_bytes_in_image_slow(const byte *p, long i);
inline long run_bytes_in_image(const byte *p, long i) {
    unsigned long at = (unsigned long)(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(zxmem));
    if (at >= sizeof zxmem) return run_bytes_in_image_slow(p, i);
    if (i < 0 || (unsigned long)i >= sizeof zxmem - at) return 0;
    return (long)(sizeof zxmem - at - (unsigned long)i);
}
// The 16-bit little-endian word at an image address; a byte beyond 0xFFFF reads as 0.
unsigned img_word(unsigned addr);
// A pointer into the image for a 16-bit address.
inline const byte *img_ptr(unsigned addr) { return zxmem + (addr & 0xFFFF); }

// The program entry without the process's `main` (which only calls it).
int run_korvel(int argc, char **argv);
// Option i of the command line's table (for the tests that hold the help and
// the manual to it): its long name, short name and value's name, each nullptr
// when it has none. Returns 0 past the last option.
int option_names(int i, const char **name, const char **short_name, const char **value);
// Standard input ended while the game waited for it: show what is pending,
// close the screen and leave with status 0.
[[noreturn]] void input_ended(void);

// ASCII-only case mapping and classification: the interpreter never uses the
// locale's versions, whatever the terminal's locale is.
constexpr int ascii_upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline int ascii_lower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline int ascii_alnum(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ---------------------------------------------------------------------------
// p_load: snapshot loader and database build
// ---------------------------------------------------------------------------

// Why a snapshot could not be used; each has one message (load_message).
enum load_failure {
    LOAD_OK = 0,
    LOAD_NO_MEMORY,     // scratch buffer unavailable: no message
    LOAD_CANNOT_OPEN,
    LOAD_BAD_FORMAT,
    LOAD_NOT_48K,
    LOAD_NOT_PAWS,
    LOAD_MISSING_PAGES,  // a 128K database without some of its pages
    LOAD_BAD_TAPE,       // a tape that cannot be read: its own reason (tape_fail)
};
const char *load_message(load_failure why);  // the Spanish text, or nullptr

// What exactly was wrong, for the line on standard error that follows the message.
extern char load_detail[256];
// The last snapshot or tape loaded was read from standard input (a name such
// as /dev/stdin): what followed it there is no typed input.
extern int game_from_standard_input;
// Writes the detail into load_detail and returns `why`, for `return load_fail(...)`.
load_failure load_fail(load_failure why, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The failure's message on standard output, then file `name` and load_detail
// on standard error.
void report_load_failure(const char *name, load_failure why);
// A damaged tape: the player's message names the tape's own reason, a
// Spanish phrase (a printf format) that follows "Cinta dañada: ". The
// detail for standard error is set before, with load_fail. Returns LOAD_BAD_TAPE.
load_failure tape_fail(const char *reason, ...) __attribute__((format(printf, 1, 2)));

// 1 (as for play): a 128K database without some of its pages does not load.
extern int missing_pages_refused;

// The Z80 readers' scratch buffer (a page and more), set while a Z80 file loads.
extern byte *z80_block;
// Reads the snapshot or tape `name` into zxmem and builds the database's
// tables (load_zxmem); 1 on success, else 0 with the failure already reported.
int load_snapshot(const char *name);
// The memory of a version-1.45 Z80 file, at the position after its header, into
// zxmem from 0x4000; 1, or 0 with load_detail set.
int load_oldz80(FILE *file);
// The 48K pages of a version-2 or later Z80 file, from its first page block,
// into zxmem; 1, or 0 with load_detail set.
int load_z80(FILE *file);
// Builds the database's tables from the image now in zxmem: the counts, the
// pointer tables (a filler for what lies beyond the image), the colours, the
// vocabulary and character sets; forgets the lookups made from the last image.
// Needs a PAWS image; never reads outside zxmem.
void load_zxmem(void);

// ---------------------------------------------------------------------------
// p_misc: world queries and the debugger's word lookup
// ---------------------------------------------------------------------------

// The object named by noun and adjective (adject 255 or 0: any), preferring
// one at position `priority` (255: flag 38's location; 0: only there; -1: no
// preference). Returns its number, -1 when the vocabulary lacks the words,
// -2 when no object has them.
int objsearch(int noun, int adject, int priority);
// Flags 54 to 57: the position and weight bits of the object in flag 51.
void fill_whato_flags(void);
// The weight of the objects at position locno, with what their containers hold.
int weight_in(int locno);
// The weight of what is carried and worn, with what their containers hold.
int carried_weight(void);
// A new adventure was loaded: its weights are new, and the carried weight is summed afresh.
void carried_weight_forget(void);
// How many objects are at position locno (0 outside 0 to 255).
int count_in(int locno);
// Whether object nobj is carried, worn or at the player's location (flag 38).
int present(int nobj);
// Not present(nobj).
int absent(int nobj);
// Whether the sentence's verb (flag 33) is a movement word (0 to 13).
int is_exit(void);
// Follows the movement word in flag 33 from the location in flag `flagno`:
// sets the flag to the connection's destination and returns 1, or 0 when none leads there.
int go_exit(int flagno);
// The five letters (and a 0) of word n of type t into pal, or "_    " for
// word 1 and "*    " for others that the vocabulary lacks: for the debugger.
void palabra(unsigned char *pal, int n, int t);

// ---------------------------------------------------------------------------
// p_out: message printer, output ring and word wrap, line input
// ---------------------------------------------------------------------------

// The output ring: written at rb_ptr, shown from rb_out; rb_col is the
// screen column that the next shown item lands in.
extern byte rb[4096];
extern byte *rb_ptr;
extern byte *rb_out;
extern int rb_col;
extern int nocaps;
extern int showingdebug;

// Puts text `no` of the table (messages, system messages, locations, objects)
// into the ring, expanding abbreviations; then shows what fills lines (rb_check).
void out_text(const byte *const *table, int no);
// Puts abbreviation `no` into the ring.
void out_abb(int no);
// Puts only the colour controls and character-set switches of text `no` into the ring.
void out_colors(const byte *const *table, int no);
// One byte into the ring; when it is full, finished lines (then items) are
// shown first, so that nothing unshown is overwritten.
void rb_putchar(int c);
// A C string into the ring, then rb_check.
void rb_puts(const char *s);
// The wrap scan: shows every line of the ring that is complete (a newline, or
// wrapped at the last space that fits the screen's width) and keeps the
// unfinished one; remembers where it stopped, so that the next scan goes on.
void rb_check(void);
// Shows up to numchars items from the read position on, controls included.
void rb_display(int numchars);
// The screen writer's next row; the ring's column back to 0.
void rb_nextline(void);
// Shows all that the ring holds, the unfinished line too.
void rb_update(void);
// Empties the ring as at the start of a run (tests and fuzz targets start each game so).
void rb_reset(void);
// rb_update, then a new row unless the cursor is at a row's start.
void rb_update_nextline(void);
// A newline into the ring (code 7), then rb_check.
void out_newline(void);
// Shows the ring, then reads a typed line into input_buffer with the line
// editor, prompted by system message 34; ends the game when input is gone.
void input(void);

// ---------------------------------------------------------------------------
// p_parser: word scanner and sentence parser
// ---------------------------------------------------------------------------

extern int current_noun;
extern int last_noun;
extern int no_input;
extern int last_verb;

// Scans input_buffer into word_buffer: the number and type of each word the
// vocabulary knows, the last noun standing in for a pronoun, quotes marked.
void search_words(void);
// Appends the vocabulary word with these five letters to word_buffer; its
// type, or -1 when the buffer is full or no word has them.
int fill_word(char *word);
// Takes the next sentence from word_buffer (reading a new line, with its
// prompt, when none is left) into flags 33 to 36 and 43 to 47, and a quoted
// one into flag_quoted; no_input is 1 when a conjunction leaves more for later.
void parser(void);
// Forgets the rest of the typed line: the next parser() reads a new one.
void newtext(void);
// Exchanges the sentence flags with the quoted sentence's (flag_quoted).
void swap_quoted(void);
// PARSE: the quoted sentence becomes the sentence, when there is one.
void parse_quoted(void);

// ---------------------------------------------------------------------------
// p_proc: process engine, condacts, turn loop, saved games, step debugger
// ---------------------------------------------------------------------------

extern int continue_response, continue_process, continue_game;
extern int must_desc, notdone, must_match;
extern int is_doall;
extern int doall_loc;
extern int current_proc;
extern int p1, p2;
extern int looping;  // walks in progress: 0 when no walk runs
// Walks in progress at once, at most (the turn loop's and nine PROCESS levels).
constexpr int most_walks = 10;

// The engine's condact table, by code: the name and parameter count of
// language/condacts.h with the handler that carries the condact out.
struct condact_row {
    const char *name;
    int params;
    void (*execute)(void);
};
extern const std::array<condact_row, 108> condact;

// Walks process table np (in the turn loop's table 0, only the entries that
// match the sentence, when must_match), running their condacts; at most
// most_walks deep. Returns 1 when an entry ended the table (DONE and the like)
// or DOALL passes ran, else 0.
int do_process(int np);

// A new game: objects at their start, flags cleared but for their start values, no typed line.
void start_game(void);
// Ends the turn loop and every walk in progress.
void exit_game(void);
// The turn loop: describes the location (table 1 after each description),
// runs table 2, parses each sentence and runs table 0 on it, then the movement
// words; until the game ends (or input does).
void main_loop(void);
// Counts down flags 5 to 10 for a sentence with a verb (9 and 10 only in the dark).
void dec_auto_flags(void);

// Step debugger state and its three places in the walk.
extern int f;
extern int autodebug;
// The debugger's line naming table np as its walk starts.
void debug_walk_banner(int np);
// The debugger's line for the entry with these words, before its condacts.
void debug_entry_line(int verb, int noun);
// The debugger's prompt for a condact and its parameters; waits for its
// commands while stepping (debug 1), flag f being watched.
void debug_condact_prompt(int code, int first_param, int second_param);

// AUTOG and the like: the object named by the sentence (objsearch, preferring
// `priority`) into p1, then func; system message 8 for unknown words, 26 for no such object.
void c_auto_object(void (*func)(void), int priority);

#define KORVEL_CONDACTS(X)                                                     \
    X(at) X(notat) X(atgt) X(atlt) X(present) X(absent) X(worn) X(notworn)    \
    X(carried) X(notcarr) X(chance) X(zero) X(notzero) X(eq) X(gt) X(lt)      \
    X(adject1) X(adverb) X(inven) X(desc) X(quit) X(end) X(done) X(ok)        \
    X(anykey) X(save) X(load) X(turns) X(score) X(cls) X(dropall) X(autog)    \
    X(autod) X(autow) X(autor) X(pause) X(timeout) X(goto) X(message)         \
    X(remove) X(get) X(drop) X(wear) X(destroy) X(create) X(swap) X(place)    \
    X(set) X(clear) X(plus) X(minus) X(let) X(newline) X(print) X(sysmess)    \
    X(isat) X(copyof) X(copyoo) X(copyfo) X(copyff) X(listobj) X(extern)      \
    X(ramsave) X(ramload) X(beep) X(paper) X(ink) X(border) X(prep) X(noun2)  \
    X(adject2) X(add) X(sub) X(parse) X(listat) X(process) X(same) X(mes)     \
    X(charset) X(noteq) X(notsame) X(mode) X(line) X(time) X(picture)         \
    X(doall) X(prompt) X(graphic) X(isnotat) X(weigh) X(putin) X(takeout)     \
    X(newtext) X(ability) X(weight) X(random) X(input) X(saveat) X(backat)    \
    X(printat) X(whato) X(reset) X(puto) X(notdone) X(autop) X(autot) X(move) \
    X(protect)

#define KORVEL_DECLARE_HANDLER(n) void c_##n(void);
KORVEL_CONDACTS(KORVEL_DECLARE_HANDLER)
#undef KORVEL_DECLARE_HANDLER

// ---------------------------------------------------------------------------
// p_curses: screen writer, character translation, line editor, popup menu
// ---------------------------------------------------------------------------

extern byte grf_ink, grf_paper, grf_charno;
extern byte grf_flash;  // FLASH 1 in force: cells written now flash where the front end draws them
extern byte grf_defink, grf_defpaper, grf_defcharno;
extern byte grf_saveink, grf_savepaper, grf_savecharno;
extern int grf_line;
extern int cx, cy;
extern int savedcx, savedcy;
extern const byte *charset;
extern const byte *udg;
extern int corresp_color[16];
// The screen writer copies the codes that the table shows as themselves (the
// letters, the space, the run of codes around the dot) without looking them
// up: whatever changes the table then calls translation_table_changed, as
// fill_translation_table does.
extern byte translation_table[256];
void translation_table_changed(void);

// Opens dev and starts the writer on a clear screen: colour pairs, controls, cursor at 0,0.
void grf_init(void);
// Clears the screen in ink 7 on paper 0, shows it and closes dev.
void grf_end(void);
// Clears the screen in the default colours; the cursor to the text area's top.
void grf_cls(void);
// Registers the adventure's character set (a text screen never draws it).
void grf_charset(const byte *data);
// Registers the UDGs, which change how codes 144 to 162 are written.
void grf_udg(const byte *data);
// Ink and paper back to the defaults.
void grf_restore_defaults(void);
// The current ink, paper and character set become the defaults.
void grf_save_defaults(void);
// Keeps ink, paper and character set for grf_restore.
void grf_save(void);
// Ink, paper and character set as grf_save kept them.
void grf_restore(void);
// Hands the screen a colour pair for the current ink and paper, when they changed.
void grf_color_change(void);
// Scrolls the text area one row up.
void grf_scroll(void);
// Moves the cursor (negative is 0), scrolling the screen when y is below it.
void grf_gotoxy(int x, int y);
// Writes one character code at the cursor and moves it on (bitmap unused).
void grf_char(const byte *bitmap, byte code);
// Writes codes up to a 0 or 31 (controls act, a waiting control takes its parameter).
void grf_puts(const byte *txt);
// Writes the characters (codes 32 to 163) at p, at most length of them, as
// grf_puts would write them, up to the first other code; returns how many
// bytes it took (a control's parameter still to come is the first of them).
int grf_put_characters(const byte *p, int length);
// grf_puts of the formatted text (256 bytes at most).
void grf_printf(const char *format, ...);
// Writes one code as grf_puts would.
void grf_putchar(int c);
// What grf_putchar(10) does: the next row, unless a control waits for it as
// its parameter.
void grf_newline(void);
// A colour control (16 to 19) and its parameter: what grf_putchar(code) and
// then grf_putchar(parameter) do.
void grf_put_control(int code, int parameter);
void grf_separator(void);
// The byte the writer hands the screen for a printable code 32..163.
byte grf_shown_byte(byte code);
int grf_getch(void);  // a key wait (ANYKEY, PAUSE); ends the game when input is gone
// The step debugger's command line: read at the writer's cursor with the
// terminal's own echo, then a newline; ends the game when input is gone.
void grf_read_line(char *buffer, int size);

// Text m decoded into out as plain characters, abbreviations expanded, at most
// len bytes and a 0.
void desenc_message(const byte *m, char *out, int len);
// Whether some message holds this word: for the layout guess.
int word_exists(const char *word);
// Fills translation_table for the layout forced or probed (A, B or none), then
// translation_table_changed.
void fill_translation_table(void);

// The line editor's history: 64 lines in a ring, the newest at num_hist (-1: none yet).
extern char hist[64][128];
extern int num_hist;
// The line editor: reads one line into buffer (ended by 31, at most 127
// codes), the prompt's width reserved; keys edit and walk the history. Ends
// the game when input is gone; leaves the cursor at the next row's start.
void grf_input(char *buffer, const byte *prompt);
// How many columns text ptr takes on the screen, controls not counted.
int grf_enc_len(const byte *ptr);
void grf_forget_prompt(void);  // a new adventure: its prompts are measured anew
// Writes stored text ptr through grf_putchar; a colour control cut off by its end is dropped.
void grf_enc_puts(const byte *ptr);
// The history slot after n, and (ant_hist) before it.
int sig_hist(int n);
int ant_hist(int n);

// A framed menu of option_count options (option_size bytes each) that the
// arrow keys move through, until Enter closes it; ends the game when input is gone.
void grf_menu(const char *options, int option_size, int option_count);

// A number from 0 to max - 1 (0 when max is 0 or less), the same sequence every run.
int x_random(int max);
