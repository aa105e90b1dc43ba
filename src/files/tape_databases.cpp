// tape_databases - finds the PAWS databases that a tape's CODE blocks load, chooses one, and lists them.

#include "files/tape.h"

#include "lookup/pages.h"

#include <algorithm>
#include <bitset>
#include <cstring>

int wanted_database;
std::vector<found_database> found_databases;

void init_tape_databases(void) {
    wanted_database = 0;
    found_databases.clear();
}

bool name_ends_with(const std::string &name, const char *extension) {
    size_t n = strlen(extension);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (ascii_lower((unsigned char)name[name.size() - n + i]) != ascii_lower((unsigned char)extension[i]))
            return false;
    return true;
}

tape_form tape_form_of(const byte *data, size_t size, const char *name) {
    static const char tzx_signature[] = "ZXTape!\x1A";
    std::vector<std::vector<byte>> blocks;
    if (size >= 8 && memcmp(data, tzx_signature, 8) == 0) return TAPE_TZX;
    if (name_ends_with(name, ".tap") && read_tape_blocks(data, size, TAPE_TAP, blocks)) return TAPE_TAP;
    return TAPE_NONE;
}

load_failure tape_fault(const byte *data, size_t size) {
    std::vector<std::vector<byte>> blocks;
    if (read_tape_blocks(data, size, TAPE_TAP, blocks)) return LOAD_BAD_FORMAT;  // a TAP after all: the snapshot rules spoke
    if (tape_blocks_failure() != LOAD_BAD_TAPE) return LOAD_BAD_FORMAT;
    std::string why = load_detail;
    load_fail(LOAD_BAD_FORMAT, "not a TAP to its last byte (%s)", why.c_str());
    return LOAD_BAD_TAPE;
}

// ---------------------------------------------------------------------------
// The walk: headers, data blocks, and the databases they complete
// ---------------------------------------------------------------------------

// The ROM's standard header: flag 0, type, 10-character name, length, start, a
// second parameter, checksum.
enum { HEADER_SIZE = 19, TYPE_PROGRAM = 0, TYPE_CODE = 3, DATA_FLAG = 0xFF };

struct tape_header {
    int type;
    std::string name;
    unsigned length, start;
};

// A block's bytes: the flag, the payload and the checksum, as the ROM reads them.
struct tape_bytes {
    const byte *data;
    size_t size;
};

// The ROM loads a block only when all its bytes, checksum included, XOR to 0.
static bool checksum_holds(tape_bytes b) {
    byte sum = 0;
    for (size_t i = 0; i < b.size; i++) sum ^= b.data[i];
    return sum == 0;
}

// The name as printable ASCII, trailing spaces dropped.
static std::string header_name(const byte *name) {
    std::string s;
    for (int i = 0; i < 10; i++) s += (name[i] >= 32 && name[i] < 127) ? (char)name[i] : '?';
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

static bool read_header(tape_bytes b, tape_header &h) {
    if (b.size != HEADER_SIZE || b.data[0] != 0) return false;
    h.type = b.data[1];
    h.name = header_name(b.data + 2);
    h.length = b.data[12] | b.data[13] << 8;
    h.start = b.data[14] | b.data[15] << 8;
    return true;
}

// The two areas a database must have received: its header and its pointer table.
static bool covers_database(const std::bitset<65536> &covered) {
    for (unsigned a = 0x9300; a <= 0x944D; a++)
        if (!covered[a]) return false;
    for (unsigned a = 0xFFD9; a <= 0xFFF4; a++)
        if (!covered[a]) return false;
    return true;
}

// A 128K database's further pages: CODE blocks after the database that fill
// the 16 KB window at 0xC000 (as blocks there, or as one block of 16 KB at
// 0x8000 that the game's loader copies up), the window's last byte naming the page.
constexpr unsigned window_start = 0xC000, window_size = 0x4000;

struct page_window_fill {
    std::vector<byte> bytes = std::vector<byte>(window_size, 0);
    std::bitset<window_size> covered;
    std::vector<std::pair<unsigned, unsigned>> blocks;  // start and length, in the image
    std::vector<std::string> names;
    std::vector<size_t> name_places;  // where each name stands in the walk's list of names

    static bool carries(unsigned start, unsigned length) {
        return (start >= window_start && length > 0) || (start == 0x8000 && length == window_size);
    }
    // Puts a block in; true when the window is full.
    bool put(const byte *payload, unsigned start, unsigned length, const std::string &name, size_t name_place) {
        unsigned at = start == 0x8000 ? 0 : start - window_start;
        memcpy(bytes.data() + at, payload, length);
        for (unsigned a = at; a < at + length; a++) covered[a] = true;
        blocks.push_back({start, length});
        names.push_back(name);
        name_places.push_back(name_place);
        return covered.all();
    }
    void clear() {
        std::fill(bytes.begin(), bytes.end(), 0);
        covered.reset();
        blocks.clear();
        names.clear();
        name_places.clear();
    }
};

// Walks the tape's blocks in order. Every database found goes into `found`,
// with the pages that follow it. When database number `keep` (from 1) is
// found, the image as it stands then goes into zxmem and the pages that
// follow it into their windows, and the walk ends at the next database (0
// walks the whole tape and keeps nothing).
class tape_walk {
  public:
    tape_walk(std::vector<byte> &image, std::vector<found_database> &found) : image(image), found(found) {}

    load_failure run(const std::vector<std::vector<byte>> &blocks, int keep) {
        keeping = keep;
        int number = 0;
        for (const std::vector<byte> &block : blocks) {
            tape_bytes b = {block.data(), block.size()};
            load_failure why = take(b, ++number);
            if (why != LOAD_OK) return why;
            if (keep && (int)found.size() > keep) return LOAD_OK;
        }
        return LOAD_OK;
    }

  private:
    std::vector<byte> &image;
    std::vector<found_database> &found;
    std::bitset<65536> covered;
    std::vector<std::string> names;  // of the blocks placed since the last database
    bool has_header = false;
    tape_header header;
    bool after_program = false;  // a BASIC program's header has gone by
    int keeping = 0;
    page_window_fill window;

    load_failure take(tape_bytes b, int number) {
        bool header_before = has_header;
        has_header = false;
        if (b.size == 0) return LOAD_OK;
        // A bad checksum only skips the block, as a failed load would.
        if (b.data[0] == 0) {
            has_header = checksum_holds(b) && read_header(b, header);
            if (has_header && header.type == TYPE_PROGRAM) after_program = true;
            return LOAD_OK;
        }
        // LOAD "" CODE takes only the data block that follows the header, flag 255.
        if (!header_before || header.type != TYPE_CODE || b.data[0] != DATA_FLAG) return LOAD_OK;
        // Checked before the checksum: a block cut short seldom ends in its own
        // checksum, and it is damage, not a failed load to skip.
        if (b.size < header.length + 2u) {
            size_t held = b.size < 2 ? 0 : b.size - 2;
            load_fail(LOAD_BAD_FORMAT, "tape block %d cut short: %zu bytes of %u", number, held, header.length);
            return tape_fail("el bloque %d termina antes de tiempo: %zu bytes de %u", number, held, header.length);
        }
        if (!checksum_holds(b)) return LOAD_OK;
        if (header.start + header.length > 0x10000) {
            load_fail(LOAD_BAD_FORMAT, "tape block %d of %u bytes at %u runs past 65535", number, header.length,
                      header.start);
            return tape_fail("el bloque %d, de %u bytes desde %u, pasa de 65535", number, header.length,
                             header.start);
        }
        place(b.data + 1);
        return LOAD_OK;
    }

    void place(const byte *payload) {
        memcpy(image.data() + header.start, payload, header.length);
        for (unsigned a = header.start; a < header.start + header.length; a++) covered[a] = true;
        names.push_back(header.name);
        if (!found.empty() && page_window_fill::carries(header.start, header.length) &&
            window.put(payload, header.start, header.length, header.name, names.size() - 1))
            take_page();
        if (!covers_database(covered) || image[0x9437] != 16) return;
        found.push_back({names, image[0x9445], image[0x9444], image[0x9446], after_program, false,
                         pages_used_in(image.data()), 1});
        if (!is_128k_memory(image.data())) found.back().pages_used = found.back().pages_present = 0;
        if ((int)found.size() == keeping) memcpy(zxmem, image.data(), 65536);
        names.clear();
        covered.reset();
        window.clear();
    }

    // A full window: a page of the last database when its last byte names one.
    // Its blocks then made no part of a database to come.
    void take_page() {
        int page = window.bytes[window_size - 1];
        if (page == 0 || !is_database_page(page)) {
            window.clear();
            return;
        }
        found_database &d = found.back();
        d.pages_present |= 1u << page;
        d.blocks.insert(d.blocks.end(), window.names.begin(), window.names.end());
        if ((int)found.size() == keeping) memcpy(page_window(page), window.bytes.data(), window_size);
        for (auto [start, length] : window.blocks)
            for (unsigned a = start; a < start + length; a++) covered[a] = false;
        for (size_t k = window.name_places.size(); k-- > 0;) names.erase(names.begin() + (long)window.name_places[k]);
        window.clear();
    }
};

// Number N from 1: the wanted one, or the first found after the first BASIC
// program, or else the first of all.
static int default_database(const std::vector<found_database> &found) {
    for (size_t i = 0; i < found.size(); i++)
        if (found[i].after_program) return (int)i + 1;
    return 1;
}

load_failure read_tape(const byte *data, size_t size, tape_form form) {
    found_databases.clear();
    std::vector<std::vector<byte>> blocks;
    if (!read_tape_blocks(data, size, form, blocks)) return tape_blocks_failure();
    std::vector<byte> image(65536, 0);
    load_failure why = tape_walk(image, found_databases).run(blocks, 0);
    if (why != LOAD_OK) return why;
    if (found_databases.empty()) return load_fail(LOAD_NOT_PAWS, "no PAWS database on the tape");
    int by_default = default_database(found_databases);
    found_databases[by_default - 1].is_default = true;
    int chosen = wanted_database ? wanted_database : by_default;
    if (chosen > (int)found_databases.size())
        return load_fail(LOAD_NOT_PAWS, "no database %d on the tape, which holds %zu", chosen,
                         found_databases.size());
    // Walked again up to the chosen one and its pages, so that only one image is ever kept.
    std::vector<found_database> again;
    std::fill(image.begin(), image.end(), 0);
    pages_forget();
    tape_walk(image, again).run(blocks, chosen);
    return LOAD_OK;
}

// ---------------------------------------------------------------------------
// --databases
// ---------------------------------------------------------------------------

// A 128K database's pages: those it has, and those its maps use that are missing.
static std::string pages_text(unsigned used, unsigned present) {
    if (!used) return "";
    unsigned has = used & present, missing = used & ~present;
    std::string out = "; " + std::string((has & (has - 1)) ? "páginas " : "página ") + page_list(has);
    if (missing) out += std::string((missing & (missing - 1)) ? "; faltan " : "; falta ") + page_list(missing);
    return out;
}

static void print_database(int number, const std::vector<std::string> &blocks, int locations, int objects,
                           int messages, const std::string &pages, bool is_default) {
    printf("%d:", number);
    for (size_t i = 0; i < blocks.size(); i++) printf("%s \"%s\"", i ? "," : "", blocks[i].c_str());
    printf(" (%d localidades, %d objetos, %d mensajes%s)%s\n", locations, objects, messages, pages.c_str(),
           is_default ? " [por defecto]" : "");
}

int list_databases(const char *name) {
    wanted_database = 0;
    // A database without some of its pages is listed with what it lacks.
    missing_pages_refused = 0;
    int loaded = load_snapshot(name);
    missing_pages_refused = 1;
    if (!loaded) return 1;
    if (found_databases.empty()) {
        std::string pages = is_128k_database() ? pages_text(pages_used(), pages_present()) : "";
        print_database(1, {name}, n_loc, n_obj, n_mess, pages, true);
        return 0;
    }
    for (size_t i = 0; i < found_databases.size(); i++) {
        const found_database &d = found_databases[i];
        print_database((int)i + 1, d.blocks, d.locations, d.objects, d.messages,
                       pages_text(d.pages_used, d.pages_present), d.is_default);
    }
    return 0;
}
