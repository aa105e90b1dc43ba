// p_load - reads a Spectrum 48K snapshot into the image and builds the adventure database.

#include "korvel.h"
#include "lookup/condact_lists.h"
#include "files/standard_descriptors.h"
#include "files/tape.h"
#include "lookup/decoded_texts.h"
#include "lookup/pages.h"
#include "lookup/object_nouns.h"
#include "lookup/table_index.h"
#include "lookup/voc_index.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

byte *z80_block;
int missing_pages_refused = 1;

// The Z80 main header, then its additional header, and the latter's length.
static byte header[128];
static unsigned headsize;

void init_load(void) {
    load_detail[0] = 0;
    missing_pages_refused = 1;
}

static const long scratch_size = 65536;
static const long page_size = 16384;
static const long oldz80_area = 49152;  // 0x4000..0xFFFF
static const long main_header_size = 30;

// The formats that carry memory without compression are told apart by their size.
static const long sp_size = 49190;
static const long sna_size = 49179;
// A 128K SNA: the 48K one, four more bytes, then the five pages that are not
// at 0x4000, 0x8000 or 0xC000; six when the page at 0xC000 is 2 or 5 (twice).
static const long sna128_extra = 4;
static const long sna128_size = sna_size + sna128_extra + 5 * page_size;
static const long sna128_twice_size = sna128_size + page_size;
static const long raw_size = 65535;

// A PAWS database has the byte 16 here.
static const unsigned signature_address = 0x9437;
static const int signature_value = 16;

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

char load_detail[256];
int game_from_standard_input;

// Whether `file` is standard input itself, opened again under another name.
static int is_standard_input(FILE *file) {
    struct stat opened, input;
    return fstat(fileno(file), &opened) == 0 && fstat(0, &input) == 0 && opened.st_dev == input.st_dev &&
           opened.st_ino == input.st_ino;
}

// Names the pages, so it is made for each refusal.
static char missing_pages_message[128];

static void say_missing_pages(unsigned missing) {
    std::string pages = page_list(missing);
    bool one = (missing & (missing - 1)) == 0;
    snprintf(missing_pages_message, sizeof missing_pages_message, "%s %s de esta aventura de 128K.",
             one ? "Falta la página" : "Faltan las páginas", pages.c_str());
}

static char tape_fault_message[192];

load_failure tape_fail(const char *reason, ...) {
    char said[128];
    va_list args;
    va_start(args, reason);
    vsnprintf(said, sizeof said, reason, args);
    va_end(args);
    snprintf(tape_fault_message, sizeof tape_fault_message, "Cinta dañada: %s.", said);
    return LOAD_BAD_TAPE;
}

const char *load_message(load_failure why) {
    switch (why) {
    case LOAD_CANNOT_OPEN: return "Error al abrir fichero";
    case LOAD_BAD_FORMAT:
        return "Formato de fichero no reconocido.\n"
               "Debe ser un fichero Z80 (v1.45 o v2.0+), SNA, SP o RAW";
    case LOAD_NOT_48K: return "Solo se admiten snapshots Z80 de 48K.";
    case LOAD_NOT_PAWS: return "No parece una aventura tipo PAWS";
    case LOAD_MISSING_PAGES: return missing_pages_message;
    case LOAD_BAD_TAPE: return tape_fault_message;
    case LOAD_OK:
    case LOAD_NO_MEMORY: break;  // nothing to say
    }
    return nullptr;
}

load_failure load_fail(load_failure why, const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(load_detail, sizeof load_detail, format, args);
    va_end(args);
    return why;
}

// For the Z80 readers, whose result is 1 or 0: a format error with its detail.
__attribute__((format(printf, 1, 2))) static int z80_refused(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(load_detail, sizeof load_detail, format, args);
    va_end(args);
    return 0;
}

// The specified message on standard output, then the file and the reason on
// standard error, where a player looks for why.
void report_load_failure(const char *name, load_failure why) {
    const char *message = load_message(why);
    if (message) printf("%s\n", message);
    fflush(stdout);
    if (load_detail[0]) fprintf(stderr, "korvel: %s: %s\n", name, load_detail);
}

// ---------------------------------------------------------------------------
// Reading the snapshot file
// ---------------------------------------------------------------------------

static int img_byte(unsigned addr) { return run_byte(img_ptr(addr), 0, 0); }

// The file's size; the read position is left where it was.
static long file_size(FILE *file) {
    long here = ftell(file);
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    long size = ftell(file);
    fseek(file, here, SEEK_SET);
    return size;
}

// Expands Z80 run-length data (ED ED n b = n copies of b) into exactly `room`
// bytes. Reads only the `length` bytes actually present; a run of 0, a run
// longer than the room left, or data that ends before the area is full is a
// format error, and the result names it (nullptr when the area is full).
static const char *expand(const byte *data, long length, byte *target, long room) {
    long in = 0, out = 0;
    while (out < room) {
        if (in >= length) return "ends before its memory is full";
        if (data[in] == 0xED && in + 1 < length && data[in + 1] == 0xED) {
            if (in + 3 >= length) return "ends inside a run";
            long count = data[in + 2];
            if (count == 0) return "holds a run of 0 bytes";
            if (count > room - out) return "holds a run past the end of its memory";
            memset(target + out, data[in + 3], count);
            out += count;
            in += 4;
        } else {
            target[out++] = data[in++];
        }
    }
    return nullptr;
}

// SP, SNA and RAW: memory stored plainly from `offset` on.
static load_failure read_plain(FILE *file, long offset, long length, unsigned address) {
    // The size was exact, so a failed read means the file changed under us.
    if (fseek(file, offset, SEEK_SET) != 0 || (long)fread(zxmem + address, 1, length, file) != length)
        return load_fail(LOAD_BAD_FORMAT, "the file changed while it was read");
    return LOAD_OK;
}

int load_oldz80(FILE *file) {
    long size = file_size(file);
    // An uncompressed version-1.45 file (header + 49152 bytes) cannot fit.
    if (size < main_header_size || size > oldz80_area)
        return z80_refused("Z80 v1.45 file of %ld bytes, more than 49152: stored uncompressed", size);
    long got = (long)fread(z80_block, 1, size - main_header_size, file);
    const char *fault = expand(z80_block, got, zxmem + 0x4000, oldz80_area);
    return fault ? z80_refused("Z80 v1.45 memory %s", fault) : 1;
}

// Where each page of a 48K machine goes in the image.
struct page_slot {
    int page;
    unsigned address;
};
static const page_slot pages_48k[3] = {{4, 0x8000}, {5, 0xC000}, {8, 0x4000}};

// The slot of a page, or -1 for a page that a 48K machine lacks.
static int page_slot_of(int page) {
    for (int slot = 0; slot < 3; slot++)
        if (pages_48k[slot].page == page) return slot;
    return -1;
}

// Where a Z80 page of a 128K machine goes: pages 3 to 10 are its RAM pages 0
// to 7. RAM 5 and 2 are the 48K RAM at 0x4000 and 0x8000, RAM 0 is page 0 of
// the database at 0xC000 (whatever page the machine had in when it stopped),
// and the database's other pages go to their windows. Pages 2..7 of the Z80
// format (ROMs) and RAM pages that no database uses are skipped.
static byte *z80_128k_target(int page, bool &skip) {
    skip = false;
    if (page < 3 || page > 10) return nullptr;
    int ram = page - 3;
    if (ram == 5) return zxmem + 0x4000;
    if (ram == 2) return zxmem + 0x8000;
    if (is_database_page(ram)) return page_window(ram);
    skip = true;
    return z80_block + page_size;  // read and thrown away
}

// A version 2 or 3 file's memory block: its header, then its compressed bytes.
struct z80_block_head {
    long length;
    int page;
};

// Reads the next block's header into `head`: 1 when there is one, 0 when it
// is refused; `ended` says that the file ended before a block.
static int read_z80_block_head(FILE *file, z80_block_head &head, bool &ended) {
    byte bytes[3];
    ended = fread(bytes, 1, 2, file) != 2;
    if (ended) return 1;
    if (fread(bytes + 2, 1, 1, file) != 1) return z80_refused("Z80 block header cut short");
    head = {bytes[0] | bytes[1] << 8, bytes[2]};
    // Also refuses 0xFFFF, the Z80 format's mark of an uncompressed page.
    if (head.length > page_size)
        return z80_refused("Z80 block of %ld bytes for page %d, more than 16384", head.length, head.page);
    return 1;
}

// Reads the block's compressed bytes and expands them into the page at target.
static int expand_z80_block(FILE *file, const z80_block_head &head, byte *target) {
    long got = (long)fread(z80_block, 1, head.length, file);
    const char *fault = expand(z80_block, got, target, page_size);
    if (fault && got < head.length) return z80_refused("Z80 block for page %d cut short", head.page);
    if (fault) return z80_refused("Z80 block for page %d %s", head.page, fault);
    return 1;
}

static int load_z80_128k(FILE *file) {
    unsigned seen = 0;
    for (;;) {
        z80_block_head head;
        bool ended;
        if (!read_z80_block_head(file, head, ended)) return 0;
        if (ended) break;
        int page = head.page;
        bool skip;
        byte *target = z80_128k_target(page, skip);
        if (!target) return z80_refused("Z80 page %d is not a RAM page of a 128K Spectrum", page);
        if (seen & (1u << page)) return z80_refused("Z80 page %d twice", page);
        seen |= 1u << page;
        if (!expand_z80_block(file, head, target)) return 0;
    }
    if (!seen) return z80_refused("Z80 file without memory");
    return 1;
}

// The hardware byte (file offset 34) of a version 2 or 3 file names a 128K
// machine: the 128, the +2, the +2A, the +3, with or without an interface.
static bool z80_is_128k(unsigned version_header_size, int hardware) {
    if (version_header_size == 23) return hardware == 3 || hardware == 4;
    return hardware == 4 || hardware == 5 || hardware == 6 || hardware == 7 || hardware == 12 || hardware == 13;
}

int load_z80(FILE *file) {
    int haspage[3] = {0, 0, 0};
    for (;;) {
        z80_block_head head;
        bool ended;
        if (!read_z80_block_head(file, head, ended)) return 0;
        if (ended) break;
        int page = head.page;
        int slot = page_slot_of(page);
        if (slot < 0) return z80_refused("Z80 page %d is not a page of a 48K Spectrum", page);
        if (haspage[slot]) return z80_refused("Z80 page %d twice", page);
        haspage[slot] = 1;
        if (!expand_z80_block(file, head, zxmem + pages_48k[slot].address)) return 0;
    }
    if (!haspage[0] && !haspage[1] && !haspage[2]) return z80_refused("Z80 file without memory");
    return 1;
}

static load_failure read_z80(FILE *file) {
    if (fread(header, 1, main_header_size, file) != (size_t)main_header_size)
        return load_fail(LOAD_BAD_FORMAT, "shorter than a Z80 header (30 bytes)");
    // A non-zero program counter marks version 1.45.
    if (header[6] != 0 || header[7] != 0) return load_oldz80(file) ? LOAD_OK : LOAD_BAD_FORMAT;

    byte length[2];
    if (fread(length, 1, 2, file) != 2) return load_fail(LOAD_BAD_FORMAT, "Z80 additional header cut short");
    headsize = length[0] | length[1] << 8;
    if (headsize >= sizeof header)
        return load_fail(LOAD_BAD_FORMAT, "Z80 additional header of %u bytes, more than 127", headsize);
    // Cleared first, so a header too short to hold the Interface 1 byte reads it as 0.
    memset(header, 0, sizeof header);
    if (fread(header, 1, headsize, file) != headsize) return load_fail(LOAD_BAD_FORMAT, "Z80 additional header cut short");
    // File offset 36: set when the Interface 1 ROM is paged in.
    if (header[4] != 0)
        return load_fail(LOAD_NOT_48K, "byte 36 is 0x%02X, not 0: the Interface 1 ROM is paged in", header[4]);
    if (z80_is_128k(headsize, header[2])) return load_z80_128k(file) ? LOAD_OK : LOAD_BAD_FORMAT;
    return load_z80(file) ? LOAD_OK : LOAD_BAD_FORMAT;
}

// A 128K SNA: the 48K RAM with the page that was in at 0xC000, the port that
// says which, and the other pages in their order.
static load_failure read_sna_128k(FILE *file, long size) {
    load_failure why = read_plain(file, 27, 3 * page_size, 0x4000);
    if (why != LOAD_OK) return why;
    byte extra[sna128_extra];
    if (fread(extra, 1, sizeof extra, file) != sizeof extra)
        return load_fail(LOAD_BAD_FORMAT, "the file changed while it was read");
    int paged_in = extra[2] & 7;
    bool twice = paged_in == 2 || paged_in == 5;
    if (twice != (size == sna128_twice_size))
        return load_fail(LOAD_BAD_FORMAT, "128K SNA of %ld bytes with page %d at 0xC000", size, paged_in);
    // Page 0 of the database is RAM page 0, wherever the machine had it.
    if (paged_in != 0 && !twice) memcpy(page_window(paged_in), zxmem + 0xC000, page_size);
    for (int ram = 0; ram < 8; ram++) {
        if (ram == 2 || ram == 5 || (ram == paged_in && !twice)) continue;
        byte *target = is_database_page(ram) ? page_window(ram) : z80_block;
        if ((long)fread(target, 1, page_size, file) != page_size)
            return load_fail(LOAD_BAD_FORMAT, "the file changed while it was read");
    }
    return LOAD_OK;
}

static load_failure read_image(FILE *file) {
    long size = file_size(file);
    switch (size) {
    case sna128_size:
    case sna128_twice_size: return read_sna_128k(file, size);
    case sp_size: return read_plain(file, 38 + 7168, 41984, 0x5C00);
    case raw_size: return read_plain(file, 0, raw_size, 0x0000);
    case sna_size: return read_plain(file, 27 + 7168, 41984, 0x5C00);
    }
    return read_z80(file);
}

// A file named as a plain format whose size is not that format's is better
// explained by its size than by why it is no Z80 file either.
static void explain_by_extension(const std::string &name, size_t size) {
    struct named_size {
        const char *extension;
        const char *form;
        long size;
    };
    static const named_size sizes[] = {{".sna", "SNA", sna_size}, {".sp", "SP", sp_size}, {".raw", "RAW", raw_size}};
    for (const named_size &n : sizes)
        if (name_ends_with(name, n.extension))
            load_fail(LOAD_BAD_FORMAT, "%ld bytes expected for %s, not %zu", n.size, n.form, size);
}

// The snapshot rules, read from memory through a stream as from the file itself.
static load_failure read_snapshot_bytes(const std::vector<byte> &bytes, const std::string &name) {
    if (bytes.empty()) return load_fail(LOAD_BAD_FORMAT, "the file is empty");
    FILE *file = fmemopen(const_cast<byte *>(bytes.data()), bytes.size(), "rb");
    if (!file) return load_fail(LOAD_NO_MEMORY, "%s", strerror(errno));
    load_failure why = read_image(file);
    fclose(file);
    if (why == LOAD_BAD_FORMAT) explain_by_extension(name, bytes.size());
    return why;
}

// The one place that decides a file's form: a tape, or else a snapshot.
static load_failure read_any_image(const std::vector<byte> &bytes, const std::string &name) {
    switch (tape_form_of(bytes.data(), bytes.size(), name.c_str())) {
    case TAPE_TZX: return read_tape(bytes.data(), bytes.size(), TAPE_TZX);
    case TAPE_TAP: return read_tape(bytes.data(), bytes.size(), TAPE_TAP);
    case TAPE_NONE: break;
    }
    found_databases.clear();
    load_failure why = read_snapshot_bytes(bytes, name);
    if (why == LOAD_OK && wanted_database > 1)
        return load_fail(LOAD_NOT_PAWS, "a snapshot holds one database, not %d", wanted_database);
    // A .tap name that failed as a snapshot too: the tape's fault is the one to show.
    if (why == LOAD_BAD_FORMAT && name_ends_with(name, ".tap")) return tape_fault(bytes.data(), bytes.size());
    return why;
}

// Read whole, so that pipes work and the form is decided from the bytes.
static const size_t largest_file = 16u << 20;

static load_failure read_whole(FILE *file, std::vector<byte> &bytes) {
    // Straight into `bytes`, a piece at a time: a file is read at every start,
    // and a copy on the way would be memory the start-up touches twice.
    const size_t piece = 65536;
    for (;;) {
        size_t had = bytes.size();
        bytes.resize(had + piece);
        size_t got = fread(bytes.data() + had, 1, piece, file);
        bytes.resize(had + got);
        if (bytes.size() > largest_file) return load_fail(LOAD_BAD_FORMAT, "larger than 16 MB");
        if (got < piece) break;
    }
    if (ferror(file)) return load_fail(LOAD_CANNOT_OPEN, "%s", strerror(errno));
    return LOAD_OK;
}

static int is_directory(FILE *file) {
    struct stat about;
    return fstat(fileno(file), &about) == 0 && S_ISDIR(about.st_mode);
}

// The name as given, then with each extension appended in upper case, then in
// lower case (the builder writes lower-case names). A folder is passed over.
// `opened` receives the name that opened; the detail says why the name as
// given did not.
static FILE *open_snapshot(const char *name, std::string &opened) {
    static const char *const extensions[] = {"",     ".SNA", ".SP", ".Z80", ".TAP", ".TZX",
                                             ".sna", ".sp",  ".z80", ".tap", ".tzx"};
    for (const char *extension : extensions) {
        std::string tried = std::string(name) + extension;
        FILE *file = open_above_standard(tried.c_str(), "rb");
        int why = errno;
        if (file && is_directory(file)) {
            fclose(file);
            file = nullptr;
            why = EISDIR;
        }
        if (file) {
            opened = tried;
            load_detail[0] = 0;
            game_from_standard_input = is_standard_input(file);
            return file;
        }
        if (extension[0] == 0) load_fail(LOAD_CANNOT_OPEN, "%s", strerror(why));
    }
    return nullptr;
}

// A 128K database needs every page its maps use, each with its own number at
// its 0xFFFF: without one, its texts would be whatever that memory holds.
static load_failure check_pages(void) {
    if (!is_128k_database()) return LOAD_OK;
    pages_complete();
    unsigned missing = pages_used() & ~pages_present();
    if (!missing || !missing_pages_refused) return LOAD_OK;
    say_missing_pages(missing);
    std::string used = page_list(pages_used(), " and "), present = page_list(pages_present() & pages_used(), " and ");
    return load_fail(LOAD_MISSING_PAGES, "a 128K database: its maps use pages %s; the file holds %s", used.c_str(),
                     present.c_str());
}

static load_failure read_snapshot(const char *name, std::string &opened) {
    if (!z80_block) z80_block = static_cast<byte *>(malloc(scratch_size));
    if (!z80_block) return load_fail(LOAD_NO_MEMORY, "not enough memory");
    FILE *file = open_snapshot(name, opened);
    if (!file) return LOAD_CANNOT_OPEN;
    std::vector<byte> bytes;
    load_failure why = read_whole(file, bytes);
    fclose(file);
    if (why == LOAD_OK) why = read_any_image(bytes, opened);
    if (why == LOAD_OK && img_byte(signature_address) != signature_value)
        why = load_fail(LOAD_NOT_PAWS, "byte 0x9437 is %d, not 16", img_byte(signature_address));
    if (why == LOAD_OK) why = check_pages();
    return why;
}

// Every table back to "no adventure", so one process can load many.
static void clear_database(void) {
    memset(zxmem, 0, sizeof zxmem);
    pages_forget();
    n_obj = n_loc = n_mess = n_sysmess = n_pro = n_charsets = 0;
    for (int i = 0; i < 256; i++) {
        objname[i] = locdesc[i] = mess[i] = sysmess[i] = empty_text;
        locexits[i] = empty_exits;
        pro[i] = empty_process;
        abbindex[i] = img_ptr(0xFFFF);
    }
    memset(objinitpos, 0, sizeof objinitpos);
    memset(objwords, 0, sizeof objwords);
    object_nouns_read();
    memset(objweight, 0, sizeof objweight);
    carried_weight_forget();
    memset(objpos, 0, sizeof objpos);
    memset(flag, 0, sizeof flag);
    pro_base = voc = abbtable = charsets = img_ptr(0);
}

int load_snapshot(const char *name) {
    clear_database();
    load_detail[0] = 0;
    std::string opened = name;
    load_failure why = read_snapshot(name, opened);
    if (why != LOAD_OK) {
        report_load_failure(opened.c_str(), why);
        return 0;
    }
    load_zxmem();
    return 1;
}

// ---------------------------------------------------------------------------
// The database build
// ---------------------------------------------------------------------------

// Entries below `count` point where the list at the address held in
// `list_holder` says; the rest, and entries whose address word would lie
// beyond the image's end, get the filler.
static void fill_list(const byte **table, unsigned list_holder, int count, const byte *filler) {
    unsigned list = img_word(list_holder);
    for (int i = 0; i < 256; i++) {
        unsigned entry = list + 2u * i;
        table[i] = (i < count && entry + 1 <= 0xFFFF) ? img_ptr(img_word(entry)) : filler;
    }
}

// Byte i of the object table at the address held in `holder`; 0 beyond the image's end.
static byte object_byte(unsigned holder, long i) { return (byte)run_byte(img_ptr(img_word(holder)), i, 0); }

// The three object tables are copied; objects from n_obj on stay 0.
static void copy_object_tables(void) {
    for (int i = 0; i < 256; i++) {
        int known = i < n_obj;
        objinitpos[i] = known ? object_byte(0xFFE7, i) : 0;
        objwords[i].noun = known ? object_byte(0xFFE9, 2L * i) : 0;
        objwords[i].adj = known ? object_byte(0xFFE9, 2L * i + 1) : 0;
        objweight[i] = known ? object_byte(0xFFEB, i) : 0;
    }
}

static void set_colours(void) {
    int ink = img_byte(0x9438);
    int paper = img_byte(0x943A);
    // Ink 9 means "contrast with the paper".
    if (ink == 9) ink = ~paper & 7;
    grf_ink = grf_defink = (byte)ink;
    grf_paper = grf_defpaper = (byte)paper;
    // The header counts character sets from 1; the screen from 0 (8-bit, so 0 gives 255).
    grf_charno = grf_defcharno = (byte)(img_byte(0x9419) - 1);
}

// Each abbreviation ends at its first byte with bit 7 set; the scan stops at the image's end.
static void index_abbreviations(void) {
    unsigned at = img_word(0x944C);
    abbtable = img_ptr(at);
    for (int k = 0; k < 256; k++) {
        abbindex[k] = img_ptr(at);
        if (k >= 92) continue;
        while (at < 0xFFFF && (img_byte(at) & 0x80) == 0) at++;
        if (at < 0xFFFF) at++;
    }
}

// A 128K database: entry n of a table of locations or messages comes from the
// page that holds n, through that page's own pointer table and count.
static void fill_paged_list(const byte **table, unsigned list_holder, paged_kind kind, int total,
                            unsigned count_address, const byte *filler) {
    for (int n = 0; n < 256; n++) {
        table[n] = filler;
        if (n >= total) continue;
        int page = page_of(kind, n), local = local_number(kind, n);
        if (!page_view(page) || local >= page_byte(page, count_address)) continue;
        unsigned entry = page_word(page, list_holder) + 2u * local;
        if (entry + 1 <= 0xFFFF) table[n] = page_ptr(page, page_word(page, entry));
    }
}

// The counts that each page of a 128K database keeps for itself.
static const unsigned page_message_count = 0xFFF8, page_location_count = 0xFFFB;

void load_zxmem(void) {
    n_obj = img_byte(0x9444);
    n_loc = img_byte(0x9445);
    n_mess = img_byte(0x9446);
    n_sysmess = img_byte(0x9447);
    n_pro = img_byte(0x9448);
    n_charsets = img_byte(0x9449);

    set_colours();
    voc = img_ptr(img_word(0xFFE5));
    voc_forget();
    table_index_forget();
    grf_forget_prompt();
    decoded_texts_forget();
    decoded_lists_forget();
    charsets = img_ptr(img_word(0x944A));

    // The default colour byte: ink in the low four bits, paper in the high four.
    // The current colours stay as the header gave them until the first restore.
    int colour = img_byte(img_word(0xFFF3));
    grf_defink = (byte)(colour & 0x0F);
    grf_defpaper = (byte)(colour >> 4);

    grf_udg(img_ptr(0x9300));
    if (n_charsets != 0) grf_charset(charsets);

    index_abbreviations();

    fill_list(objname, 0xFFDB, n_obj, empty_text);
    copy_object_tables();
    object_nouns_read();
    carried_weight_forget();
    if (is_128k_database()) {
        fill_paged_list(mess, 0xFFDF, PAGED_MESSAGES, n_mess, page_message_count, empty_text);
        fill_paged_list(locdesc, 0xFFDD, PAGED_LOCATIONS, n_loc, page_location_count, empty_text);
        fill_paged_list(locexits, 0xFFE3, PAGED_LOCATIONS, n_loc, page_location_count, empty_exits);
    } else {
        fill_list(mess, 0xFFDF, n_mess, empty_text);
        fill_list(locdesc, 0xFFDD, n_loc, empty_text);
        fill_list(locexits, 0xFFE3, n_loc, empty_exits);
    }
    fill_list(sysmess, 0xFFE1, n_sysmess, empty_text);
    fill_list(pro, 0xFFD9, n_pro, empty_process);
    pro_base = img_ptr(0);
}
