// pages - the views of a 128K database's memory pages, and the header's maps of what each holds.

#include "lookup/pages.h"

#include <cstring>
#include <memory>

namespace {

constexpr unsigned view_size = 65536;
constexpr unsigned window_start = 0xC000;
constexpr unsigned page_number_address = 0xFFFF;

std::unique_ptr<byte[]> views[most_pages];  // kept across files: a page is allocated once
bool loaded[most_pages];

// The maps: byte pairs (first number, page), ended by a page byte 0xFF.
constexpr unsigned message_map = 0x941A, location_map = 0x9428;
constexpr int most_pairs = 7;  // six pages and the end

struct map_pair {
    int first, page;
};

// The pairs of a map that place texts: in the map's order, each with a first
// number other than 0xFF. The first pair is page 0's whatever it says; a later
// pair naming page 0 places nothing (a header of zeros is no map), nor does
// one naming a page that no database uses (2, 5, 8 and up).
int read_map(paged_kind kind, map_pair pairs[most_pairs], const byte *memory = zxmem) {
    unsigned at = kind == PAGED_MESSAGES ? message_map : location_map;
    int count = 0;
    for (int i = 0; i < most_pairs; i++) {
        int first = memory[at + 2 * i], page = memory[at + 2 * i + 1];
        if (page == 0xFF) break;
        if (i == 0) {
            pairs[count++] = {0, 0};
            continue;
        }
        if (first == 0xFF || page == 0 || !is_database_page(page)) continue;
        pairs[count++] = {first, page};
    }
    if (count == 0) pairs[count++] = {0, 0};
    return count;
}

// The pair that holds n: the last whose first number is n or below.
map_pair pair_of(paged_kind kind, int n) {
    map_pair pairs[most_pairs];
    int count = read_map(kind, pairs);
    map_pair found = pairs[0];
    for (int i = 0; i < count; i++)
        if (pairs[i].first <= n) found = pairs[i];
    return found;
}

}  // namespace

bool is_database_page(int page) {
    return page == 0 || page == 1 || page == 3 || page == 4 || page == 6 || page == 7;
}

const byte *page_view(int page) {
    if (page == 0) return zxmem;
    if (page < 0 || page >= most_pages || !loaded[page]) return nullptr;
    return views[page].get();
}

int page_byte(int page, unsigned addr) {
    const byte *view = page_view(page);
    return view && addr < view_size ? view[addr] : 0;
}

unsigned page_word(int page, unsigned addr) {
    return (unsigned)page_byte(page, addr) | (unsigned)page_byte(page, addr + 1) << 8;
}

const byte *page_ptr(int page, unsigned addr) {
    const byte *view = page_view(page);
    return (view ? view : zxmem) + (addr & 0xFFFF);
}

bool is_128k_database(void) { return is_128k_memory(zxmem); }

bool is_128k_memory(const byte *memory) {
    for (paged_kind kind : {PAGED_MESSAGES, PAGED_LOCATIONS}) {
        map_pair pairs[most_pairs];
        if (read_map(kind, pairs, memory) > 1) return true;
    }
    return false;
}

int page_of(paged_kind kind, int n) { return pair_of(kind, n).page; }

int local_number(paged_kind kind, int n) { return n - pair_of(kind, n).first; }

unsigned pages_used(void) { return pages_used_in(zxmem); }

unsigned pages_used_in(const byte *memory) {
    unsigned used = 1;
    for (paged_kind kind : {PAGED_MESSAGES, PAGED_LOCATIONS}) {
        map_pair pairs[most_pairs];
        int count = read_map(kind, pairs, memory);
        for (int i = 0; i < count; i++) used |= 1u << pairs[i].page;
    }
    return used;
}

unsigned pages_present(void) {
    unsigned present = 1;
    for (int p = 1; p < most_pages; p++)
        if (is_database_page(p) && loaded[p] && views[p][page_number_address] == p) present |= 1u << p;
    return present;
}

std::string page_list(unsigned pages, const char *last_join) {
    std::string out;
    int left = __builtin_popcount(pages);
    for (int p = 0; p < 32; p++) {
        if (!(pages & (1u << p))) continue;
        left--;
        out += std::to_string(p);
        if (left > 1) out += ", ";
        else if (left == 1) out += last_join;
    }
    return out;
}

void pages_forget(void) {
    for (bool &l : loaded) l = false;
}

byte *page_window(int page) {
    if (page == 0) return zxmem + window_start;
    if (page < 0 || page >= most_pages) return nullptr;
    if (!views[page]) views[page].reset(new byte[view_size]);
    if (!loaded[page]) memset(views[page].get(), 0, view_size);
    loaded[page] = true;
    return views[page].get() + window_start;
}

bool page_loaded(int page) { return page == 0 || (page > 0 && page < most_pages && loaded[page]); }

void pages_complete(void) {
    for (int p = 1; p < most_pages; p++)
        if (loaded[p]) memcpy(views[p].get(), zxmem, window_start);
}

long room_in_pages(const byte *p) {
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    for (int page = 1; page < most_pages; page++) {
        if (!loaded[page]) continue;
        uintptr_t start = reinterpret_cast<uintptr_t>(views[page].get());
        if (at >= start && at < start + view_size) return (long)(start + view_size - at);
    }
    return 0;
}
