// builder_tape.cpp - writes a 64 KB image as a game tape (TAP or TZX) the way a PAWS game is saved.

#include "builder.h"

#include <libspectrum.h>

#include <cstring>
#include <memory>

namespace {

typedef std::vector<uint8_t> bytes;

constexpr unsigned runtime_start = 0x7000;
constexpr unsigned database_start = 0x9300;
constexpr unsigned header_end = 0x944E;       // the database header ends here
constexpr unsigned pointer_table = 0xFFD9;    // and the pointer table starts here
constexpr size_t smallest_gap = 256;          // a shorter run of zeros stays inside one block

void put_word(bytes &out, unsigned value) {
    out.push_back((uint8_t)(value & 0xFF));
    out.push_back((uint8_t)(value >> 8));
}

// A number in a BASIC line: its digits, then the hidden five-byte integer form.
void put_number(bytes &line, unsigned value) {
    for (char c : std::to_string(value)) line.push_back((uint8_t)c);
    line.push_back(0x0E);
    line.push_back(0);
    line.push_back(0);
    put_word(line, value);
    line.push_back(0);
}

// 10 CLEAR 28671: LOAD ""CODE (once per CODE file): RANDOMIZE USR 28672; the
// CLEAR keeps BASIC below the runtime at 0x7000.
bytes loader_program(int code_files) {
    enum { CLEAR = 0xFD, LOAD = 0xEF, CODE = 0xAF, RANDOMIZE = 0xF9, USR = 0xC0 };
    bytes line = {CLEAR};
    put_number(line, runtime_start - 1);
    for (int i = 0; i < code_files; i++) {
        const uint8_t load_code[] = {':', LOAD, '"', '"', CODE};
        line.insert(line.end(), load_code, load_code + sizeof load_code);
    }
    const uint8_t run[] = {':', RANDOMIZE, USR};
    line.insert(line.end(), run, run + sizeof run);
    put_number(line, runtime_start);
    line.push_back(0x0D);
    bytes program;
    program.reserve(4 + line.size());
    program.push_back(0);  // the line number 10, high byte first
    program.push_back(10);
    put_word(program, (unsigned)line.size());
    program.insert(program.end(), line.begin(), line.end());
    return program;
}

// The longest run of zeros between the database's header and its pointer
// table: where the data from 0x9300 ends and the high data begins.
void find_gap(const bytes &image, unsigned &gap_start, unsigned &gap_end) {
    gap_start = gap_end = header_end;
    for (unsigned at = header_end; at < pointer_table;) {
        if (image[at] != 0) {
            at++;
            continue;
        }
        unsigned end = at;
        while (end < pointer_table && image[end] == 0) end++;
        if (end - at > gap_end - gap_start) gap_start = at, gap_end = end;
        at = end;
    }
}

tape_file code_file(const std::string &name, const bytes &image, unsigned from, unsigned to) {
    return {3, name, from, bytes(image.begin() + from, image.begin() + to)};
}

std::string tape_name(const std::string &name, const char *suffix) { return (name + suffix).substr(0, 10); }

// A block's bytes: flag, payload, checksum (all XOR to 0, unless spoilt on purpose).
bytes block_bytes(uint8_t flag, const bytes &payload, bool bad_checksum) {
    bytes block;
    block.reserve(payload.size() + 2);
    block.push_back(flag);
    block.insert(block.end(), payload.begin(), payload.end());
    uint8_t sum = 0;
    for (uint8_t b : block) sum ^= b;
    block.push_back(bad_checksum ? (uint8_t)~sum : sum);
    return block;
}

bytes header_payload(const tape_file &f) {
    bytes header = {(uint8_t)f.type};
    std::string name = f.name.substr(0, 10);
    name.resize(10, ' ');
    header.insert(header.end(), name.begin(), name.end());
    put_word(header, f.stated_length ? f.stated_length : (unsigned)f.data.size());
    put_word(header, f.start);
    // CODE: 32768 by custom; a program: where its variables start (none here).
    put_word(header, f.type == 3 ? 32768 : (unsigned)f.data.size());
    return header;
}

struct tape_deleter {
    void operator()(libspectrum_tape *tape) const { libspectrum_tape_free(tape); }
};

void append_rom_block(libspectrum_tape *tape, const bytes &block) {
    libspectrum_tape_block *b = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_ROM);
    libspectrum_byte *data = libspectrum_new(libspectrum_byte, block.size());
    memcpy(data, block.data(), block.size());
    libspectrum_tape_block_set_data_length(b, block.size());
    libspectrum_tape_block_set_data(b, data);
    libspectrum_tape_block_set_pause(b, 1000);
    libspectrum_tape_append_block(tape, b);
}

}  // namespace

std::vector<tape_file> database_tape_files(const std::vector<uint8_t> &image, const std::string &name) {
    unsigned gap_start, gap_end;
    find_gap(image, gap_start, gap_end);
    if (gap_end - gap_start < smallest_gap) return {code_file(tape_name(name, "DB"), image, database_start, 0x10000)};
    return {code_file(tape_name(name, "DB1"), image, database_start, gap_start),
            code_file(tape_name(name, "DB2"), image, gap_end, 0x10000)};
}

std::vector<tape_file> page_tape_files(const std::map<int, std::vector<uint8_t>> &pages, const std::string &name,
                                       page_blocks blocks) {
    std::vector<tape_file> files;
    for (auto &[page, data] : pages) {
        std::string number = std::to_string(page);
        if (blocks == PAGES_AT_8000) {
            files.push_back({3, tape_name(name, ("P" + number).c_str()), 0x8000, data});
            continue;
        }
        size_t half = data.size() / 2;
        files.push_back({3, tape_name(name, ("P" + number + "a").c_str()), 0xC000, bytes(data.begin(), data.begin() + half)});
        files.push_back({3, tape_name(name, ("P" + number + "b").c_str()), (unsigned)(0xC000 + half),
                         bytes(data.begin() + half, data.end())});
    }
    return files;
}

std::vector<tape_file> game_tape_files(const std::vector<uint8_t> &image, const std::string &name) {
    std::vector<tape_file> database = database_tape_files(image, name);
    std::vector<tape_file> files = {{0, name.substr(0, 10), 10, loader_program(1 + (int)database.size())},
                                    code_file(tape_name(name, "RUN"), image, runtime_start, database_start)};
    files.insert(files.end(), database.begin(), database.end());
    return files;
}

bool tape_bytes(const std::vector<tape_file> &files, bool tzx, std::vector<uint8_t> &out, std::string &error) {
    static bool ready = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
    if (!ready) {
        error = "libspectrum could not start";
        return false;
    }
    std::unique_ptr<libspectrum_tape, tape_deleter> tape(libspectrum_tape_alloc());
    for (const tape_file &f : files) {
        append_rom_block(tape.get(), block_bytes(0x00, header_payload(f), false));
        append_rom_block(tape.get(), block_bytes(f.data_flag, f.data, f.bad_checksum));
    }
    libspectrum_byte *buffer = nullptr;
    size_t length = 0;
    if (libspectrum_tape_write(&buffer, &length, tape.get(), tzx ? LIBSPECTRUM_ID_TAPE_TZX : LIBSPECTRUM_ID_TAPE_TAP) !=
        LIBSPECTRUM_ERROR_NONE) {
        error = "libspectrum could not write the tape";
        return false;
    }
    out.assign(buffer, buffer + length);
    libspectrum_free(buffer);
    return true;
}
