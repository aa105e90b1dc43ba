// p_main - the program entry, its options, and the globals that every module shares.

#include "korvel.h"
#include "front/device.h"
#include "player/layout.h"
#include "player/lister.h"
#include "player/picture_files.h"
#include "player/picture_showing.h"
#include "files/tape.h"
#include "front/plain/transcript.h"
#include "lookup/pages.h"
#include "player/backslash_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

byte zxmem[65536];

int n_obj, n_loc, n_mess, n_sysmess, n_pro, n_charsets;
const byte *objname[256];
const byte *locdesc[256];
const byte *mess[256];
const byte *sysmess[256];
const byte *locexits[256];
const byte *pro[256];
const byte *pro_base;
const byte *voc;
byte objinitpos[256];
obj_tab objwords[256];
byte objweight[256];
byte objpos[256];
const byte *abbtable;
const byte *abbindex[256];
const byte *charsets;
byte flag[256];

char input_buffer[512];
input_word word_buffer[128];
int words_in_buffer;
byte flag_quoted[10];
int has_quoted;
byte saved_flag[256];
byte saved_objpos[256];
int saved;
int debug;

void init_main(void) {
    memset(zxmem, 0, sizeof zxmem);
    n_obj = n_loc = n_mess = n_sysmess = n_pro = n_charsets = 0;
    for (int i = 0; i < 256; i++) {
        objname[i] = locdesc[i] = mess[i] = sysmess[i] = locexits[i] = pro[i] = nullptr;
        abbindex[i] = nullptr;
    }
    pro_base = voc = abbtable = charsets = nullptr;
    memset(objinitpos, 0, sizeof objinitpos);
    memset(objwords, 0, sizeof objwords);
    memset(objweight, 0, sizeof objweight);
    memset(objpos, 0, sizeof objpos);
    memset(flag, 0, sizeof flag);
    memset(saved_flag, 0, sizeof saved_flag);
    memset(saved_objpos, 0, sizeof saved_objpos);
    saved = 0;
    memset(input_buffer, 0, sizeof input_buffer);
    memset(word_buffer, 0, sizeof word_buffer);
    words_in_buffer = 0;
    memset(flag_quoted, 0, sizeof flag_quoted);
    has_quoted = 0;
    debug = 0;
}

void init_korvel(void) {
    transcript_stop();
    init_devices();
    init_tape_databases();
    init_layout_choice();
    init_main();
    init_load();
    init_misc();
    init_parser();
    backslash_reset();
    init_proc();
    init_out();
    init_curses();
}

// The three fillers: constants of the program, never part of the image.
const byte empty_text[] = {0xE0};
const byte empty_exits[] = {0xFF};
const byte empty_process[] = {0x00, 0x00, 0x00, 0x00};

// How many bytes of the run's block lie at and after p: the image or the
// filler that p points into (addresses compared as integers, since the blocks
// are unrelated arrays).
static long room_in(const byte *p, const byte *block, size_t size) {
    uintptr_t at = reinterpret_cast<uintptr_t>(p), start = reinterpret_cast<uintptr_t>(block);
    return (at >= start && at < start + size) ? (long)(start + size - at) : 0;
}

static long room_after(const byte *p) {
    if (long room = room_in(p, zxmem, sizeof zxmem)) return room;
    if (long room = room_in_pages(p)) return room;
    if (long room = room_in(p, empty_text, sizeof empty_text)) return room;
    if (long room = room_in(p, empty_exits, sizeof empty_exits)) return room;
    return room_in(p, empty_process, sizeof empty_process);
}

int run_byte_slow(const byte *p, long i, int past) {
    if (i < 0 || i >= room_after(p)) return past;
    return p[i];
}

const byte *run_bytes_slow(const byte *p, long i, long n) {
    if (i < 0 || n < 0 || i > room_after(p) - n) return nullptr;
    return p + i;
}

long run_bytes_in_image_slow(const byte *p, long i) {
    long room = room_in_pages(p);
    return (i < 0 || i >= room) ? 0 : room - i;
}

unsigned img_word(unsigned addr) {
    addr &= 0xFFFF;
    unsigned high = addr < 0xFFFF ? zxmem[addr + 1] : 0;
    return zxmem[addr] | high << 8;
}

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

static const char usage_text[] =
    "KORVEL - Spectrum PAWS terp, by the korvel authors\n"
    "\n"
    "korvel <spectrum_snapshot.sp>\n";

enum option_id {
    OPT_HELP, OPT_VERSION, OPT_PLAIN, OPT_DATABASES, OPT_DATABASE, OPT_LAYOUT, OPT_TRANSCRIPT, OPT_NO_PAUSE, OPT_NO_COLOR,
    OPT_LIST, OPT_PICTURES, OPT_NO_PICTURES
};

struct option_row {
    option_id id;
    const char *name;
    const char *value;  // the value's name in the help, or nullptr for an option without one
    const char *help;
    const char *short_name = nullptr;  // "-h", or nullptr
};

// One table gives both the parser and the help text. These lines go straight
// to standard output, so they are written in UTF-8 like the terminal.
static const option_row options[] = {
    {OPT_HELP, "--help", nullptr, "muestra esta ayuda", "-h"},
    {OPT_VERSION, "--version", nullptr, "muestra la versión de korvel", "-V"},
    {OPT_PLAIN, "--plain", nullptr, "texto sin formato por la salida estándar, sin curses"},
    {OPT_DATABASES, "--databases", nullptr, "lista las bases de datos de la cinta (o del snapshot) y termina"},
    {OPT_DATABASE, "--database", "N", "juega la base de datos número N de la cinta"},
    {OPT_LAYOUT, "--layout", "A|B|none|font", "impone la tabla de acentos (none: los símbolos tal cual; font: las letras que dibuja el juego)"},
    {OPT_LIST, "--list", nullptr, "escribe la base de datos como fuente de korvel-build y termina"},
    {OPT_PICTURES, "--pictures", "CARPETA", "escribe cada dibujo del juego en CARPETA/NNN.png y termina"},
    {OPT_NO_PICTURES, "--no-pictures", nullptr, "no dibuja los dibujos de las localidades"},
    {OPT_TRANSCRIPT, "--transcript", "FICHERO", "añade a FICHERO lo que se ve y se teclea, como texto sin formato"},
    {OPT_NO_PAUSE, "--no-pause", nullptr, "no espera una tecla cuando la pantalla se llena"},
    {OPT_NO_COLOR, "--no-color", nullptr, "todo el texto en los colores del terminal (como NO_COLOR)"},
};

int option_names(int i, const char **name, const char **short_name, const char **value) {
    if (i < 0 || i >= int(sizeof options / sizeof options[0])) return 0;
    *name = options[i].name;
    *short_name = options[i].short_name;
    *value = options[i].value;
    return 1;
}

static void print_help(void) {
    fputs(usage_text, stdout);
    fputs("\nkorvel [opciones] <snapshot> [debug|DEBUG]\n", stdout);
    for (const option_row &o : options) {
        char left[64];
        snprintf(left, sizeof left, "%s%s%s%s%s", o.short_name ? o.short_name : "", o.short_name ? ", " : "    ",
                 o.name, o.value ? " " : "", o.value ? o.value : "");
        printf("  %-26s %s\n", left, o.help);
    }
}

// The option that arg names: "--name", its short form, or "--name=value" for
// one that takes a value.
static const option_row *find_option(const char *arg, const char **inline_value) {
    *inline_value = nullptr;
    for (const option_row &o : options) {
        if (o.short_name && strcmp(arg, o.short_name) == 0) return &o;
        size_t n = strlen(o.name);
        if (strncmp(arg, o.name, n) != 0) continue;
        if (arg[n] == 0) return &o;
        if (arg[n] == '=' && o.value) {
            *inline_value = arg + n + 1;
            return &o;
        }
    }
    return nullptr;
}

// Words before the snapshot's name that start with "-" are options ("-" alone
// is a name).
static int is_option_word(const char *arg) { return arg[0] == '-' && arg[1] != 0; }

static int is_debug_word(const char *arg) { return strcmp(arg, "debug") == 0 || strcmp(arg, "DEBUG") == 0; }

// Only debug or DEBUG may follow the snapshot's name; anything else is said
// and left alone, and the game still starts.
static void report_words_after_name(int argc, char **argv, int name_at) {
    for (int at = name_at + 1; at < argc; at++) {
        if (at == name_at + 1 && is_debug_word(argv[at])) continue;
        if (is_option_word(argv[at]))
            fprintf(stderr, "korvel: %s no se tiene en cuenta: las opciones van antes del nombre del snapshot\n",
                    argv[at]);
        else
            fprintf(stderr, "korvel: %s no se tiene en cuenta: tras el nombre del snapshot solo cabe debug o DEBUG\n",
                    argv[at]);
    }
}

// A database number from 1 on, or 0 when `value` is none.
static int database_number(const char *value) {
    char *end;
    long n = strtol(value, &end, 10);
    return (*value && *end == 0 && n >= 1 && n <= 1000000) ? (int)n : 0;
}

// --list: the database as builder source on standard output, under the
// layout that the game would show.
static int list_database(const char *name) {
    fill_translation_table();
    std::string source = database_listing(name);
    if (fwrite(source.data(), 1, source.size(), stdout) != source.size() || fflush(stdout) != 0) {
        fprintf(stderr, "korvel: no se pudo escribir el listado\n");
        return 1;
    }
    return 0;
}

// What a command printed must reach standard output: when it cannot (a full
// disk, a closed output), one line on standard error says so and the status is 1.
static int printed(int status) {
    int failed = fflush(stdout) != 0;
    int error = failed ? errno : EIO;
    if (!failed && !ferror(stdout)) return status;
    fprintf(stderr, "korvel: no se pudo escribir la salida: %s\n", strerror(error));
    return 1;
}

// The game came through standard input: the typed lines come from the
// terminal when there is one (then the screen can be played there too), or
// else input is at its end at once. The rest of the game's file is never
// taken for typed lines.
static void input_after_game_from_standard_input(void) {
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    int input = terminal >= 0 ? terminal : open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0) return;
    if (input != 0) {
        dup2(input, 0);
        close(input);
    }
}

int run_korvel(int argc, char **argv) {
    int plain = 0, listing = 0, list_source = 0;
    const char *transcript_name = nullptr, *pictures_dir = nullptr;
    int arg = 1;
    // NO_COLOR set to anything but nothing asks for no colours (no-color.org).
    const char *no_color = getenv("NO_COLOR");
    if (no_color && *no_color) dev_settings.colour = 0;
    for (; arg < argc && is_option_word(argv[arg]); arg++) {
        const char *value;
        const option_row *o = find_option(argv[arg], &value);
        if (!o) {
            fprintf(stderr, "korvel: opción desconocida: %s\n", argv[arg]);
            return 2;
        }
        if (o->value && !value) {
            if (arg + 1 >= argc) {
                fprintf(stderr, "korvel: %s necesita un valor (%s)\n", o->name, o->value);
                return 2;
            }
            value = argv[++arg];
        }
        switch (o->id) {
        case OPT_HELP: print_help(); return printed(0);
        case OPT_VERSION: printf("korvel %s\n", KORVEL_VERSION); return printed(0);
        case OPT_PLAIN: plain = 1; break;
        case OPT_DATABASES: listing = 1; break;
        case OPT_LIST: list_source = 1; break;
        case OPT_DATABASE:
            if (!(wanted_database = database_number(value))) {
                fprintf(stderr, "korvel: --database necesita un número desde 1: %s\n", value);
                return 2;
            }
            break;
        case OPT_LAYOUT:
            if (!layout_from_name(value, &forced_layout)) {
                fprintf(stderr, "korvel: --layout admite A, B, none o font: %s\n", value);
                return 2;
            }
            break;
        case OPT_TRANSCRIPT: transcript_name = value; break;
        case OPT_PICTURES: pictures_dir = value; break;
        case OPT_NO_PICTURES: pictures_wanted = 0; break;
        case OPT_NO_PAUSE: dev_settings.pause = 0; break;
        case OPT_NO_COLOR: dev_settings.colour = 0; break;
        }
    }
    if (arg >= argc) {
        fputs(usage_text, stdout);
        fputs("korvel --help shows the options\n", stderr);
        return 2;
    }
    const char *name = argv[arg];
    if (listing) return printed(list_databases(name));
    if (arg + 1 < argc && is_debug_word(argv[arg + 1])) debug = 1;
    report_words_after_name(argc, argv, arg);

    if (!load_snapshot(name)) {
        fflush(stdout);
        return 1;
    }
    if (list_source) return list_database(name);
    if (pictures_dir) return write_picture_files(pictures_dir);
    if (game_from_standard_input) input_after_game_from_standard_input();
    dev = choose_device(plain);
    if (transcript_name) transcript_start(transcript_name);
    grf_init();
    fill_translation_table();
    start_game();
    main_loop();
    rb_update();
    grf_end();
    return 0;
}

void input_ended(void) {
    rb_update();
    grf_end();
    fflush(stdout);
    exit(0);
}
