// builder_layout.cpp - lays a parsed adventure out in memory as a PAWS database.

#include "builder.h"
#include "builder_internal.h"

#include <algorithm>

namespace {

// Turns a parsed adventure into a 64 KB memory image by appending blocks at rising addresses and
// remembering where each one landed. Texts, exit lists and process tables go in before the address
// lists that point to them, and those lists before the fixed pointer slots that are aimed at them.
// One memory_writer hands out the data addresses, so a block must be put before anything can refer
// to it. Numbers that the source skips share small filler blocks. Raw pokes are copied last and so
// override whatever was laid out before them.
constexpr unsigned header_start = 0x9300;
constexpr unsigned data_start = 0x944E;   // first byte after the header
constexpr unsigned pointer_table = 0xFFD9;

// Places data upwards from the end of the header and refuses to reach the pointer table.
struct memory_writer {
    bytes &image;
    int error_line;
    unsigned next = data_start;

    unsigned put(const bytes &data) {
        // A block may end on 0xFFD8 but not beyond: from 0xFFD0, 9 bytes fit and 10 throw. The
        // test comes before the copy, so a refused block writes nothing.
        if (next + data.size() > pointer_table)
            throw source_error(error_line, "the database does not fit in memory (it would pass 0xFFD8)");
        // An empty block gets the current address and takes no room, so the next block shares that
        // address.
        unsigned at = next;
        std::copy(data.begin(), data.end(), image.begin() + at);
        next += (unsigned)data.size();
        return at;
    }
    unsigned put_byte(uint8_t b) { return put(bytes{b}); }
};

void poke_word(bytes &image, unsigned at, unsigned value) {
    // Low byte first, as the Z80 reads words: 0x5E00 is stored as 00 5E.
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
    // 'A' (0x41) is stored as 0xBE. The end byte 0xE0 is the complement of 31, so a value of 31
    // inside a text could not be told from its end.
    for (uint8_t v : values) out.push_back((uint8_t)~v);
    out.push_back(0xE0);
    return out;
}

template <typename T>
int used_count(const std::map<int, T> &entries, const std::optional<int> &forced) {
    int used = entries.empty() ? 0 : entries.rbegin()->first + 1;
    // A forced count wins even when it is below the highest number used. The tables still cover
    // every used entry, so only the count in the header shrinks.
    return forced ? *forced : used;
}

// Entries 0..max(count, used)-1 of a numbered table of texts; gaps share `empty`.
std::vector<unsigned> put_texts(memory_writer &mem, const std::map<int, bytes> &texts, int count, unsigned empty) {
    // With a count of 3 and texts 0 and 4 there are five entries, and 1, 2 and 3 point to the
    // shared empty text.
    int entries = std::max(count, texts.empty() ? 0 : texts.rbegin()->first + 1);
    std::vector<unsigned> addresses;
    for (int i = 0; i < entries; i++) {
        auto it = texts.find(i);
        addresses.push_back(it == texts.end() ? empty : mem.put(encode_text(it->second)));
    }
    return addresses;
}

bytes vocabulary_bytes(const std::vector<voc_word> &vocabulary) {
    bytes out;
    for (const voc_word &w : vocabulary) {
        // Short words are padded with spaces before complementing, which keeps every entry at 7
        // bytes: "GO" gives B8 B0 DF DF DF, then its number and type uncomplemented.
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
        // Bit 7 on the last character is all that separates the entries: "ing" ends in 0xE7 and an
        // unused entry is the single byte 0xA0. An entry must have at least one character.
        text.back() |= 0x80;
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

void write_header(const adventure &adv, bytes &image, int counts[5], unsigned charsets, unsigned abbreviations) {
    // Each code has 8 bytes, so code 144 lands at 0x9300 and code 162 at 0x9390.
    for (auto &[code, rows] : adv.udgs) std::copy(rows.begin(), rows.end(), image.begin() + header_start + (code - 144) * 8);
    image[0x9419] = (uint8_t)adv.charset;
    image[0x9437] = 16;  // the PAWS signature
    image[0x9438] = (uint8_t)adv.ink;
    image[0x943A] = (uint8_t)adv.paper;
    for (int i = 0; i < 5; i++) image[0x9444 + i] = (uint8_t)counts[i];
    image[0x9449] = (uint8_t)adv.charsets.size();
    poke_word(image, 0x944A, charsets);
    poke_word(image, 0x944C, abbreviations);
}

}  // namespace

void lay_out(const adventure &adv, bytes &image) {
    image.assign(65536, 0);
    // The writer keeps a reference to the image, which therefore has its full size already.
    // Running out of room is no single line's fault, so it is reported at the last line.
    memory_writer mem{image, adv.last_line};
    // The snapshot forms that pop the PC from the stack (SNA) find it here, in the
    // printer buffer, which no PAWS database uses; every form carries the same image.
    poke_word(image, snapshot_sp, snapshot_pc);

    int n_obj = used_count(adv.objects, adv.counts.objects);
    // A location may have connections but no text, so both maps count: texts up to 3 and
    // connections for 5 give 6 locations.
    int loc_used = std::max(adv.locations.empty() ? 0 : adv.locations.rbegin()->first + 1,
                            adv.connections.empty() ? 0 : adv.connections.rbegin()->first + 1);
    int n_loc = adv.counts.locations ? *adv.counts.locations : loc_used;
    int n_mess = used_count(adv.messages, adv.counts.messages);
    int n_sysmess = used_count(adv.sysmess, adv.counts.sysmess);
    int n_pro = used_count(adv.processes, adv.counts.processes);
    // Each count is stored in one header byte, where 256 would wrap to 0.
    for (int n : {n_obj, n_loc, n_mess, n_sysmess, n_pro})
        if (n > 255) throw source_error(adv.last_line, "a table has more than 255 entries");

    // The sets follow one another from here. With none, this is also the address of the
    // abbreviations, and the header's set count is 0.
    unsigned charsets = mem.next;
    for (const bytes &set : adv.charsets) mem.put(set);
    unsigned abbreviations = mem.put(abbreviation_table(adv.abbreviations));
    unsigned vocabulary = mem.put(vocabulary_bytes(adv.vocabulary));

    // The shared fillers of entries that the source leaves out.
    unsigned empty_text = mem.put_byte(0xE0);
    unsigned empty_exits = mem.put_byte(0xFF);
    unsigned empty_table = mem.put(bytes(4, 0));

    std::vector<unsigned> sysmess = put_texts(mem, adv.sysmess, n_sysmess, empty_text);
    std::vector<unsigned> messages = put_texts(mem, adv.messages, n_mess, empty_text);
    std::vector<unsigned> locations = put_texts(mem, adv.locations, n_loc, empty_text);

    int objects = std::max(n_obj, adv.objects.empty() ? 0 : adv.objects.rbegin()->first + 1);
    std::vector<unsigned> names;
    // These arrays and the names run in step, one entry per object and two bytes each in words. A
    // gap must add to all of them, or later objects would read their neighbour's values.
    bytes initial, words, attributes;
    for (int i = 0; i < objects; i++) {
        auto it = adv.objects.find(i);
        if (it == adv.objects.end()) {
            // A gap in the object numbers: a nameless object that is never created.
            names.push_back(empty_text);
            initial.push_back(252);
            words.insert(words.end(), {255, 255});
            attributes.push_back(0);
            continue;
        }
        const object_def &o = it->second;
        names.push_back(mem.put(encode_text(o.name)));
        initial.push_back((uint8_t)o.initial);
        words.insert(words.end(), {(uint8_t)o.noun, (uint8_t)o.adjective});
        attributes.push_back((uint8_t)o.attributes);
    }

    int exit_lists = std::max(n_loc, loc_used);
    std::vector<unsigned> exits;
    for (int l = 0; l < exit_lists; l++) {
        auto it = adv.connections.find(l);
        if (it == adv.connections.end()) {
            exits.push_back(empty_exits);
            continue;
        }
        bytes list;
        // Two exits, word 1 to location 5 and word 2 to location 3, become 01 05 02 03 FF.
        for (auto [word, dest] : it->second) list.insert(list.end(), {(uint8_t)word, (uint8_t)dest});
        list.push_back(0xFF);
        exits.push_back(mem.put(list));
    }

    int tables = std::max(n_pro, adv.processes.empty() ? 0 : adv.processes.rbegin()->first + 1);
    std::vector<unsigned> processes;
    for (int n = 0; n < tables; n++) {
        auto it = adv.processes.find(n);
        if (it == adv.processes.end()) {
            processes.push_back(empty_table);
            continue;
        }
        bytes table;
        for (const process_entry &e : it->second) {
            // The condacts go in before their table because its 4-byte row needs their address: a
            // list at 0x9A10 makes the row end in 10 9A.
            unsigned list = mem.put(e.condacts);
            table.insert(table.end(), {(uint8_t)e.verb, (uint8_t)e.noun, (uint8_t)(list & 0xFF), (uint8_t)(list >> 8)});
        }
        table.insert(table.end(), 4, 0);  // verb 0 ends the table
        processes.push_back(mem.put(table));
    }

    unsigned initial_at = mem.put(initial);
    unsigned words_at = mem.put(words);
    unsigned attributes_at = mem.put(attributes);
    unsigned colour_at = mem.put_byte((uint8_t)adv.colour);

    // Each list is put first and its address then poked into the slot. The slots lie where the
    // writer refuses to go, hence poke_word.
    poke_word(image, 0xFFD9, mem.put(word_list(processes)));
    poke_word(image, 0xFFDB, mem.put(word_list(names)));
    poke_word(image, 0xFFDD, mem.put(word_list(locations)));
    poke_word(image, 0xFFDF, mem.put(word_list(messages)));
    poke_word(image, 0xFFE1, mem.put(word_list(sysmess)));
    poke_word(image, 0xFFE3, mem.put(word_list(exits)));
    poke_word(image, 0xFFE5, vocabulary);
    poke_word(image, 0xFFE7, initial_at);
    poke_word(image, 0xFFE9, words_at);
    poke_word(image, 0xFFEB, attributes_at);
    poke_word(image, 0xFFF3, colour_at);

    // The order is fixed by the header, which stores these from 0x9444 to 0x9448.
    int counts[5] = {n_obj, n_loc, n_mess, n_sysmess, n_pro};
    write_header(adv, image, counts, charsets, abbreviations);

    // Pokes can replace header and pointer bytes too, and where two overlap the later one wins.
    for (const raw_poke &p : adv.pokes) std::copy(p.data.begin(), p.data.end(), image.begin() + p.address);
}
