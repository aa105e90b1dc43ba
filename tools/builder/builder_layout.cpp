// builder_layout.cpp - lays a parsed adventure out in memory as a PAWS database.

#include "builder.h"
#include "builder_internal.h"

#include <algorithm>
#include <functional>

namespace {

constexpr unsigned header_start = 0x9300;
constexpr unsigned data_start = 0x944E;   // first byte after the header
constexpr unsigned pointer_table = 0xFFD9;

// Places data upwards from the end of the header (or a page's start) and
// refuses to reach the pointer table.
struct memory_writer {
    bytes &image;
    int error_line;
    unsigned start = data_start;
    unsigned next = data_start;
    std::string what = "the database";

    unsigned put(const bytes &data) {
        // Bytes already laid out are shared: nothing laid out changes later, and
        // every table, text and list is read only as far as its own bytes go.
        // A damaged database listed back (many texts at one address, condact
        // lists inside one run of zeros) fits only this way.
        auto begin = image.begin() + start, end = image.begin() + next;
        if (!data.empty()) {
            auto found = std::search(begin, end, std::boyer_moore_horspool_searcher(data.begin(), data.end()));
            if (found != end) return start + (unsigned)(found - begin);
        }
        if (next + data.size() > pointer_table)
            throw source_error(error_line, what + " does not fit in memory (it would pass 0xFFD8)");
        unsigned at = next;
        std::copy(data.begin(), data.end(), image.begin() + at);
        next += (unsigned)data.size();
        return at;
    }
    unsigned put_byte(uint8_t b) { return put(bytes{b}); }
};

void poke_word(bytes &image, unsigned at, unsigned value) {
    image[at] = (uint8_t)(value & 0xFF);
    image[at + 1] = (uint8_t)(value >> 8);
}

bytes word_list(const std::vector<unsigned> &addresses) {
    bytes out;
    for (unsigned a : addresses) {
        out.push_back((uint8_t)(a & 0xFF));
        out.push_back((uint8_t)(a >> 8));
    }
    return out;
}

// Texts are stored complemented and end at the stored byte 0xE0.
bytes encode_text(const bytes &values) {
    bytes out;
    for (uint8_t v : values) out.push_back((uint8_t)~v);
    out.push_back(0xE0);
    return out;
}

template <typename T>
int used_count(const std::map<int, T> &entries, const std::optional<int> &forced) {
    int used = entries.empty() ? 0 : entries.rbegin()->first + 1;
    return forced ? *forced : used;
}

// Texts and lists that the pointer tables name, laid out together once all are
// known: the longest first, so that one found inside a longer one is shared.
struct blobs {
    std::vector<bytes> data;
    std::vector<unsigned> address;

    // A handle for `bytes`; its address is known after place().
    long add(bytes b) {
        data.push_back(std::move(b));
        return (long)data.size() - 1;
    }
    void place(memory_writer &mem) {
        std::vector<size_t> order(data.size());
        for (size_t i = 0; i < order.size(); i++) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return data[a].size() > data[b].size(); });
        address.assign(data.size(), 0);
        for (size_t i : order) address[i] = mem.put(data[i]);
    }
    // The address of a handle, or `filler` for -1.
    unsigned at(long handle, unsigned filler) const { return handle < 0 ? filler : address[(size_t)handle]; }
};

// Entries 0..max(count, used)-1 of a numbered table of texts; gaps (-1) take the empty text.
std::vector<long> add_texts(blobs &laid, const std::map<int, bytes> &texts, int count) {
    int entries = std::max(count, texts.empty() ? 0 : texts.rbegin()->first + 1);
    std::vector<long> handles;
    for (int i = 0; i < entries; i++) {
        auto it = texts.find(i);
        handles.push_back(it == texts.end() ? -1 : laid.add(encode_text(it->second)));
    }
    return handles;
}

std::vector<unsigned> addresses(const blobs &laid, const std::vector<long> &handles, unsigned filler) {
    std::vector<unsigned> out;
    for (long h : handles) out.push_back(laid.at(h, filler));
    return out;
}

bytes vocabulary_bytes(const std::vector<voc_word> &vocabulary) {
    bytes out;
    for (const voc_word &w : vocabulary) {
        for (int i = 0; i < 5; i++) out.push_back((uint8_t)~(i < (int)w.letters.size() ? w.letters[i] : ' '));
        out.push_back((uint8_t)w.number);
        out.push_back((uint8_t)w.type);
    }
    out.insert(out.end(), 7, 0);  // the entry whose first byte 0 ends the list
    return out;
}

// All 92 entries must be present for the index scan; an unused one is a single space.
bytes abbreviation_table(const std::map<int, bytes> &abbreviations) {
    bytes out;
    for (int k = 0; k < 92; k++) {
        auto it = abbreviations.find(k);
        bytes text = it == abbreviations.end() ? bytes{' '} : it->second;
        text.back() |= 0x80;
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

void write_header(const adventure &adv, bytes &image, int counts[5], unsigned charsets, unsigned abbreviations) {
    for (auto &[code, rows] : adv.udgs) std::copy(rows.begin(), rows.end(), image.begin() + header_start + (code - 144) * 8);
    for (auto &[n, rows] : adv.shade_patterns) std::copy(rows.begin(), rows.end(), image.begin() + 0x9398 + n * 8);
    image[0x9419] = (uint8_t)adv.charset;
    image[0x9437] = 16;  // the PAWS signature
    image[0x9438] = (uint8_t)adv.ink;
    image[0x943A] = (uint8_t)adv.paper;
    for (int i = 0; i < 5; i++) image[0x9444 + i] = (uint8_t)counts[i];
    image[0x9449] = (uint8_t)adv.charsets.size();
    poke_word(image, 0x944A, charsets);
    poke_word(image, 0x944C, abbreviations);
}

int locations_used(const adventure &adv) {
    return std::max({adv.locations.empty() ? 0 : adv.locations.rbegin()->first + 1,
                     adv.connections.empty() ? 0 : adv.connections.rbegin()->first + 1,
                     adv.pictures.empty() ? 0 : adv.pictures.rbegin()->first + 1});
}

// The pictures of the locations first .. first + count - 1 (a page's range),
// one after another, and the list of their addresses with one more for the
// end. The attribute table of page 0 starts with the byte that is also the
// default colour byte: location 0's picture sets it.
struct picture_tables {
    unsigned data = 0, list = 0, attributes = 0;
};

bool any_picture_in(const adventure &adv, int first, int count) {
    auto it = adv.pictures.lower_bound(first);
    return it != adv.pictures.end() && it->first < first + count;
}

// A picture numbered beyond the locations could never be found.
void check_picture_numbers(const adventure &adv, int n_loc) {
    if (adv.pictures.empty() || adv.pictures.rbegin()->first < n_loc) return;
    int last = adv.pictures.rbegin()->first;
    throw source_error(adv.pictures.rbegin()->second.line, "picture " + std::to_string(last) +
                                                               " has no location (locations " +
                                                               std::to_string(n_loc) + ")");
}

picture_tables put_pictures(const adventure &adv, int first, int count, int none_at_0, memory_writer &mem) {
    picture_tables at;
    bytes all, attributes;
    std::vector<unsigned> offsets;
    for (int l = first; l < first + count; l++) {
        offsets.push_back((unsigned)all.size());
        auto it = adv.pictures.find(l);
        int none = l == 0 ? none_at_0 : 0;
        attributes.push_back((uint8_t)(it == adv.pictures.end() ? none : it->second.attribute));
        if (it != adv.pictures.end()) all.insert(all.end(), it->second.data.begin(), it->second.data.end());
    }
    offsets.push_back((unsigned)all.size());
    if (attributes.empty()) attributes.push_back((uint8_t)none_at_0);
    // Laid out as a run of its own (never shared), since each picture ends where the next begins.
    if (mem.next + all.size() > pointer_table)
        throw source_error(mem.error_line, mem.what + " does not fit in memory (it would pass 0xFFD8)");
    at.data = mem.next;
    std::copy(all.begin(), all.end(), mem.image.begin() + mem.next);
    mem.next += (unsigned)all.size();
    std::vector<unsigned> addresses;
    for (unsigned o : offsets) addresses.push_back(at.data + o);
    at.list = mem.put(word_list(addresses));
    at.attributes = mem.put(attributes);
    return at;
}

void poke_picture_tables(bytes &image, const picture_tables &pictures) {
    poke_word(image, 0xFFEF, pictures.data);
    poke_word(image, 0xFFF1, pictures.list);
    poke_word(image, 0xFFF3, pictures.attributes);
}

// The object tables, one entry per object: its name's handle and its bytes.
struct object_columns {
    std::vector<long> names;
    bytes initial, words, attributes;
};

object_columns add_objects(const adventure &adv, int n_obj, blobs &laid) {
    int objects = std::max(n_obj, adv.objects.empty() ? 0 : adv.objects.rbegin()->first + 1);
    object_columns c;
    for (int i = 0; i < objects; i++) {
        auto it = adv.objects.find(i);
        if (it == adv.objects.end()) {
            // A gap in the object numbers: a nameless object that is never created.
            c.names.push_back(-1);
            c.initial.push_back(252);
            c.words.insert(c.words.end(), {255, 255});
            c.attributes.push_back(0);
            continue;
        }
        const object_def &o = it->second;
        c.names.push_back(laid.add(encode_text(o.name)));
        c.initial.push_back((uint8_t)o.initial);
        c.words.insert(c.words.end(), {(uint8_t)o.noun, (uint8_t)o.adjective});
        c.attributes.push_back((uint8_t)o.attributes);
    }
    return c;
}

// One connection list per location; a location without connections (-1)
// takes the empty list.
std::vector<long> add_exit_lists(const adventure &adv, int count, blobs &laid) {
    std::vector<long> exits;
    for (int l = 0; l < count; l++) {
        auto it = adv.connections.find(l);
        if (it == adv.connections.end()) {
            exits.push_back(-1);
            continue;
        }
        bytes list;
        for (auto [word, dest] : it->second) list.insert(list.end(), {(uint8_t)word, (uint8_t)dest});
        list.push_back(0xFF);
        exits.push_back(laid.add(list));
    }
    return exits;
}

// The condact list of every entry of every table, by table.
std::vector<std::vector<long>> add_condact_lists(const adventure &adv, int tables, blobs &laid) {
    std::vector<std::vector<long>> lists(tables);
    for (int n = 0; n < tables; n++) {
        auto it = adv.processes.find(n);
        if (it != adv.processes.end())
            for (const process_entry &e : it->second) lists[n].push_back(laid.add(e.condacts));
    }
    return lists;
}

// The process tables, once their condact lists have addresses: four bytes an
// entry (verb, noun, the list's address) and an entry of zeros at the end. A
// table the source leaves out takes the shared empty one.
std::vector<unsigned> put_process_tables(const adventure &adv, const std::vector<std::vector<long>> &condact_lists,
                                         const blobs &laid, memory_writer &mem, unsigned empty_table) {
    std::vector<unsigned> processes;
    for (int n = 0; n < (int)condact_lists.size(); n++) {
        auto it = adv.processes.find(n);
        if (it == adv.processes.end()) {
            processes.push_back(empty_table);
            continue;
        }
        bytes table;
        for (size_t k = 0; k < it->second.size(); k++) {
            const process_entry &e = it->second[k];
            unsigned list = laid.at(condact_lists[n][k], 0);
            table.insert(table.end(), {(uint8_t)e.verb, (uint8_t)e.noun, (uint8_t)(list & 0xFF), (uint8_t)(list >> 8)});
        }
        table.insert(table.end(), 4, 0);  // verb 0 ends the table
        processes.push_back(mem.put(table));
    }
    return processes;
}

// ---------------------------------------------------------------------------
// The memory pages of a 128K game
// ---------------------------------------------------------------------------

constexpr int page_order[] = {0, 1, 3, 4, 6, 7};
constexpr unsigned page_start = 0xC000;
constexpr unsigned message_map = 0x941A, location_map = 0x9428;

// Which numbers of one kind (locations or messages) each page holds: from
// its first number up to the next used page's first, in the page order.
struct page_ranges {
    int first[8];  // -1: the page holds none of this kind
    int total;

    bool used(int page) const { return first[page] >= 0; }
    // The first number of the next used page after `page`; the last page's
    // numbers go on without end.
    int end(int page) const {
        bool after = false;
        for (int p : page_order) {
            if (after && used(p)) return first[p];
            after = after || p == page;
        }
        return 256;
    }
    int count(int page) const { return used(page) ? std::max(0, std::min(end(page), total) - first[page]) : 0; }
    int page_of(int n) const {
        int found = 0;
        for (int p : page_order)
            if (used(p) && first[p] <= n) found = p;
        return found;
    }
};

// The ranges that the pages named in the source give; throws when a number
// lies outside its page's range (the pages hold increasing numbers in order).
page_ranges ranges_of(const std::map<int, int> &pages, int total, const char *what, const adventure &adv, char kind) {
    page_ranges r;
    std::fill(std::begin(r.first), std::end(r.first), -1);
    r.first[0] = 0;
    r.total = total;
    for (auto [n, page] : pages)
        if (page != 0 && (r.first[page] < 0 || n < r.first[page])) r.first[page] = n;
    for (auto [n, page] : pages) {
        if (n >= r.first[page] && n < r.end(page)) continue;
        auto line = adv.text_lines.find({kind, n});
        throw source_error(line == adv.text_lines.end() ? adv.last_line : line->second,
                           std::string(what) + " " + std::to_string(n) + " is in page " + std::to_string(page) +
                               ", whose numbers end before it: the pages 0, 1, 3, 4, 6 and 7 hold increasing "
                               "numbers, in that order");
    }
    return r;
}

bool any_paged(const page_ranges &r) {
    for (int p : page_order)
        if (p != 0 && r.used(p)) return true;
    return false;
}

// A map: (first number, page) for each page in order, 0xFF for a page that
// holds none, and the pair that ends it.
void write_map(bytes &image, unsigned at, const page_ranges &r) {
    for (int p : page_order) {
        image[at++] = (uint8_t)(r.used(p) ? r.first[p] : 0xFF);
        image[at++] = (uint8_t)p;
    }
    image[at++] = 0xFF;
    image[at++] = 0xFF;
}

// The entries of `texts` that lie in the range of a page, by their number in it.
std::map<int, bytes> texts_in_page(const std::map<int, bytes> &texts, const page_ranges &r, int page) {
    std::map<int, bytes> local;
    for (auto &[n, text] : texts)
        if (r.used(page) && n >= r.first[page] && n < r.end(page)) local[n - r.first[page]] = text;
    return local;
}

// Connection lists of the locations in a page's range, by their number in it.
std::vector<long> add_page_exits(const adventure &adv, const page_ranges &r, int page, blobs &laid) {
    std::vector<long> exits;
    for (int i = 0; i < r.count(page); i++) {
        auto it = adv.connections.find(r.first[page] + i);
        if (it == adv.connections.end()) {
            exits.push_back(-1);
            continue;
        }
        bytes list;
        for (auto [word, dest] : it->second) list.insert(list.end(), {(uint8_t)word, (uint8_t)dest});
        list.push_back(0xFF);
        exits.push_back(laid.add(list));
    }
    return exits;
}

// The counts at a page's 0xFFF8, where its data start, and its own number.
void write_page_trailer(bytes &image, int messages, int sysmess, int objects, int locations, int processes,
                        unsigned data_from, int page) {
    image[0xFFF8] = (uint8_t)messages;
    image[0xFFF9] = (uint8_t)sysmess;
    image[0xFFFA] = (uint8_t)objects;
    image[0xFFFB] = (uint8_t)locations;
    image[0xFFFC] = (uint8_t)processes;
    poke_word(image, 0xFFFD, data_from);
    image[0xFFFF] = (uint8_t)page;
}

// A page other than 0: its locations, messages and connections, one-entry
// stand-ins for the lists that only page 0 holds, laid out from 0xC000.
bytes lay_out_page(const adventure &adv, const page_ranges &locations, const page_ranges &messages, int page) {
    bytes view(65536, 0);
    memory_writer mem{view, adv.last_line, page_start, page_start, "page " + std::to_string(page)};
    unsigned empty_text = mem.put_byte(0xE0);
    unsigned empty_exits = mem.put_byte(0xFF);
    unsigned empty_table = mem.put(bytes(4, 0));
    unsigned nothing = mem.put(bytes(7, 0));
    blobs laid;
    std::vector<long> message_texts =
        add_texts(laid, texts_in_page(adv.messages, messages, page), messages.count(page));
    std::vector<long> location_texts =
        add_texts(laid, texts_in_page(adv.locations, locations, page), locations.count(page));
    std::vector<long> exits = add_page_exits(adv, locations, page, laid);
    laid.place(mem);
    poke_word(view, 0xFFD9, mem.put(word_list({empty_table})));
    poke_word(view, 0xFFDB, mem.put(word_list({empty_text})));
    poke_word(view, 0xFFDD, mem.put(word_list(addresses(laid, location_texts, empty_text))));
    poke_word(view, 0xFFDF, mem.put(word_list(addresses(laid, message_texts, empty_text))));
    poke_word(view, 0xFFE1, mem.put(word_list({empty_text})));
    poke_word(view, 0xFFE3, mem.put(word_list(addresses(laid, exits, empty_exits))));
    for (unsigned holder = 0xFFE5; holder <= 0xFFEB; holder += 2) poke_word(view, holder, nothing);
    poke_word(view, 0xFFF3, nothing);
    int first = locations.used(page) ? locations.first[page] : 0;
    if (locations.used(page) && any_picture_in(adv, first, locations.count(page)))
        poke_picture_tables(view, put_pictures(adv, first, locations.count(page), 0, mem));
    write_page_trailer(view, (int)message_texts.size(), 1, 1, (int)location_texts.size(), 1, page_start, page);
    for (const raw_poke &p : adv.pokes)
        if (p.page == page) std::copy(p.data.begin(), p.data.end(), view.begin() + p.address);
    return bytes(view.begin() + page_start, view.end());
}

}  // namespace

table_counts counts_of(const adventure &adv) {
    return {used_count(adv.objects, adv.counts.objects),
            adv.counts.locations ? *adv.counts.locations : locations_used(adv),
            used_count(adv.messages, adv.counts.messages), used_count(adv.sysmess, adv.counts.sysmess),
            used_count(adv.processes, adv.counts.processes)};
}

void lay_out(const adventure &adv, bytes &image, std::map<int, bytes> &pages) {
    image.assign(65536, 0);
    pages.clear();
    memory_writer mem{image, adv.last_line};
    // The snapshot forms that pop the PC from the stack (SNA) find it here, in the
    // printer buffer, which no PAWS database uses; every form carries the same image.
    poke_word(image, snapshot_sp, snapshot_pc);

    table_counts counts = counts_of(adv);
    int n_obj = counts.objects, n_loc = counts.locations, n_mess = counts.messages, n_sysmess = counts.sysmess,
        n_pro = counts.processes;
    int loc_used = locations_used(adv);
    for (int n : {n_obj, n_loc, n_mess, n_sysmess, n_pro})
        if (n > 255) throw source_error(adv.last_line, "a table has more than 255 entries");

    // One run for all the sets: the game finds set k 768 * k bytes after the
    // first, so a set that is the same as another is laid out again.
    bytes all_sets;
    for (const bytes &set : adv.charsets) all_sets.insert(all_sets.end(), set.begin(), set.end());
    unsigned charsets = all_sets.empty() ? mem.next : mem.put(all_sets);
    unsigned abbreviations = mem.put(abbreviation_table(adv.abbreviations));
    unsigned vocabulary = mem.put(vocabulary_bytes(adv.vocabulary));

    // The shared fillers of entries that the source leaves out.
    unsigned empty_text = mem.put_byte(0xE0);
    unsigned empty_exits = mem.put_byte(0xFF);
    unsigned empty_table = mem.put(bytes(4, 0));

    // A 128K game: page 0 holds the locations and messages of its range, the
    // other pages theirs.
    page_ranges location_ranges = ranges_of(adv.location_pages, std::max(n_loc, loc_used), "location", adv, 'L');
    page_ranges message_ranges = ranges_of(adv.message_pages, n_mess, "message", adv, 'M');
    bool paged = any_paged(location_ranges) || any_paged(message_ranges);
    for (const raw_poke &p : adv.pokes)
        if (p.page && !location_ranges.used(p.page) && !message_ranges.used(p.page))
            throw source_error(p.line, "/RAW " + std::to_string(p.page) + ": no location or message is in page " +
                                           std::to_string(p.page));

    blobs laid;
    std::vector<long> sysmess = add_texts(laid, adv.sysmess, n_sysmess);
    std::vector<long> messages, locations, exits;
    if (paged) {
        messages = add_texts(laid, texts_in_page(adv.messages, message_ranges, 0), message_ranges.count(0));
        locations = add_texts(laid, texts_in_page(adv.locations, location_ranges, 0), location_ranges.count(0));
    } else {
        messages = add_texts(laid, adv.messages, n_mess);
        locations = add_texts(laid, adv.locations, n_loc);
    }

    object_columns objects = add_objects(adv, n_obj, laid);
    exits = paged ? add_page_exits(adv, location_ranges, 0, laid) : add_exit_lists(adv, std::max(n_loc, loc_used), laid);
    int tables = std::max(n_pro, adv.processes.empty() ? 0 : adv.processes.rbegin()->first + 1);
    std::vector<std::vector<long>> condact_lists = add_condact_lists(adv, tables, laid);
    laid.place(mem);
    std::vector<unsigned> processes = put_process_tables(adv, condact_lists, laid, mem, empty_table);

    unsigned initial_at = mem.put(objects.initial);
    unsigned words_at = mem.put(objects.words);
    unsigned attributes_at = mem.put(objects.attributes);
    check_picture_numbers(adv, n_loc);
    int page_0_locations = paged ? location_ranges.count(0) : n_loc;
    // Only the default colour byte when page 0 has no pictures; their tables otherwise.
    bool pictures_here = any_picture_in(adv, 0, page_0_locations);
    picture_tables pictures;
    if (pictures_here) pictures = put_pictures(adv, 0, page_0_locations, adv.colour, mem);
    else pictures.attributes = mem.put_byte((uint8_t)adv.colour);

    poke_word(image, 0xFFD9, mem.put(word_list(processes)));
    poke_word(image, 0xFFDB, mem.put(word_list(addresses(laid, objects.names, empty_text))));
    poke_word(image, 0xFFDD, mem.put(word_list(addresses(laid, locations, empty_text))));
    poke_word(image, 0xFFDF, mem.put(word_list(addresses(laid, messages, empty_text))));
    poke_word(image, 0xFFE1, mem.put(word_list(addresses(laid, sysmess, empty_text))));
    poke_word(image, 0xFFE3, mem.put(word_list(addresses(laid, exits, empty_exits))));
    poke_word(image, 0xFFE5, vocabulary);
    poke_word(image, 0xFFE7, initial_at);
    poke_word(image, 0xFFE9, words_at);
    poke_word(image, 0xFFEB, attributes_at);
    poke_picture_tables(image, pictures);

    int header_counts[5] = {n_obj, n_loc, n_mess, n_sysmess, n_pro};
    write_header(adv, image, header_counts, charsets, abbreviations);
    write_map(image, message_map, message_ranges);
    write_map(image, location_map, location_ranges);
    if (paged) {
        write_page_trailer(image, (int)messages.size(), n_sysmess, n_obj, (int)locations.size(), n_pro, header_start, 0);
        for (int p : page_order)
            if (p != 0 && (location_ranges.used(p) || message_ranges.used(p)))
                pages[p] = lay_out_page(adv, location_ranges, message_ranges, p);
    }

    for (const raw_poke &p : adv.pokes)
        if (p.page == 0) std::copy(p.data.begin(), p.data.end(), image.begin() + p.address);
}
