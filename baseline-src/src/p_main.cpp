// p_main - the program entry, its options, and the globals that every module shares.

#include "korvel.h"
#include "device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    if (long room = room_in(p, empty_text, sizeof empty_text)) return room;
    if (long room = room_in(p, empty_exits, sizeof empty_exits)) return room;
    return room_in(p, empty_process, sizeof empty_process);
}

int run_byte(const byte *p, long i, int past) {
    if (i < 0 || i >= room_after(p)) return past;
    return p[i];
}

unsigned img_word(unsigned addr) {
    addr &= 0xFFFF;
    unsigned high = addr < 0xFFFF ? zxmem[addr + 1] : 0;
    return zxmem[addr] | high << 8;
}

const byte *img_ptr(unsigned addr) { return zxmem + (addr & 0xFFFF); }

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

static const char usage_text[] =
    "KORVEL - Spectrum PAWS terp, by the korvel authors\n"
    "\n"
    "korvel <spectrum_snapshot.sp>\n";

enum option_id { OPT_HELP, OPT_VERSION, OPT_PLAIN };

struct option_row {
    option_id id;
    const char *name;
    const char *value;  // the value's name in the help, or nullptr for an option without one
    const char *help;
};

// One table gives both the parser and the help text. These lines go straight
// to standard output, so they are written in UTF-8 like the terminal.
static const option_row options[] = {
    {OPT_HELP, "--help", nullptr, "muestra esta ayuda"},
    {OPT_VERSION, "--version", nullptr, "muestra la versión de korvel"},
    {OPT_PLAIN, "--plain", nullptr, "texto sin formato por la salida estándar, sin curses"},
};

static void print_help(void) {
    fputs(usage_text, stdout);
    fputs("\nkorvel [opciones] <snapshot> [debug|DEBUG]\n", stdout);
    for (const option_row &o : options) {
        char left[64];
        snprintf(left, sizeof left, "%s%s%s", o.name, o.value ? " " : "", o.value ? o.value : "");
        printf("  %-20s %s\n", left, o.help);
    }
}

// The option that arg names: "--name", or "--name=value" for one that takes a value.
static const option_row *find_option(const char *arg, const char **inline_value) {
    *inline_value = nullptr;
    for (const option_row &o : options) {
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

static int stream_is_terminal(void) { return isatty(0) && isatty(1); }

int run_korvel(int argc, char **argv) {
    int plain = 0;
    int arg = 1;
    for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; arg++) {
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
        case OPT_HELP: print_help(); return 0;
        case OPT_VERSION: printf("korvel %s\n", KORVEL_VERSION); return 0;
        case OPT_PLAIN: plain = 1; break;
        }
    }
    if (arg >= argc) {
        fputs(usage_text, stdout);
        return 2;
    }
    const char *name = argv[arg];
    if (arg + 1 < argc && (strcmp(argv[arg + 1], "debug") == 0 || strcmp(argv[arg + 1], "DEBUG") == 0))
        debug = 1;

    if (!load_snapshot(name)) {
        fflush(stdout);
        return 1;
    }
    dev = (plain || !stream_is_terminal()) ? &plain_device : &curses_device;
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
