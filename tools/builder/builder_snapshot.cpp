// builder_snapshot.cpp - writes a 64 KB image as an SP, SNA, RAW or Z80 (1.45 or 3) snapshot file.

#include "builder.h"
#include "files/standard_descriptors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

typedef std::vector<uint8_t> bytes;

constexpr unsigned ram_start = 0x4000;
constexpr size_t ram_size = 49152;
constexpr size_t page_size = 16384;

void put_word(bytes &out, size_t at, unsigned value) {
    out[at] = (uint8_t)(value & 0xFF);
    out[at + 1] = (uint8_t)(value >> 8);
}

void append_ram(bytes &out, const bytes &image, unsigned from, size_t size) {
    out.insert(out.end(), image.begin() + from, image.begin() + from + size);
}

std::string lower(const std::string &s) {
    std::string out = s;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return out;
}

// Registers of a 48K machine stopped with interrupts on: IY at the system
// variables, I at 0x3F as the ROM leaves it.
constexpr unsigned reg_iy = 0x5C3A, reg_i = 0x3F;

bytes sp_file(const bytes &image) {
    bytes out(38, 0);
    out[0] = 'S';
    out[1] = 'P';
    put_word(out, 2, ram_size);
    put_word(out, 4, ram_start);
    put_word(out, 16, reg_iy);
    out[27] = reg_i;
    put_word(out, 28, snapshot_sp + 2);  // SP holds the PC itself, so nothing is on the stack
    put_word(out, 30, snapshot_pc);
    out[34] = 7;                        // border
    put_word(out, 36, 0x0001);          // status: interrupts enabled, mode 1
    append_ram(out, image, ram_start, ram_size);
    return out;
}

bytes sna_file(const bytes &image) {
    bytes out(27, 0);
    out[0] = reg_i;
    put_word(out, 15, reg_iy);
    out[19] = 0x04;                   // IFF2: interrupts enabled
    put_word(out, 23, snapshot_sp);   // the PC lies on the stack
    out[25] = 1;                      // interrupt mode 1
    out[26] = 7;                      // border
    append_ram(out, image, ram_start, ram_size);
    return out;
}

bytes raw_file(const bytes &image) { return bytes(image.begin(), image.begin() + 65535); }

// The 30-byte main header shared by both Z80 versions.
bytes z80_main_header(unsigned pc, bool compressed) {
    bytes out(30, 0);
    put_word(out, 6, pc);
    put_word(out, 8, snapshot_sp + 2);
    out[10] = reg_i;
    out[12] = (uint8_t)((7 << 1) | (compressed ? 0x20 : 0));  // border 7, data compressed
    put_word(out, 23, reg_iy);
    out[27] = 1;    // IFF1
    out[28] = 1;    // IFF2
    out[29] = 1;    // interrupt mode 1
    return out;
}

bool z80_145_file(const bytes &image, bytes &out, std::string &error) {
    out = z80_main_header(snapshot_pc, true);
    bytes data = z80_compress(image.data() + ram_start, ram_size);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), {0x00, 0xED, 0xED, 0x00});
    // A version-1.45 file must be smaller than the memory it holds, or readers take it as uncompressed.
    if (out.size() > ram_size) {
        error = "the memory does not compress enough for a version 1.45 Z80 file";
        return false;
    }
    return true;
}

// One compressed page of a Z80 file: its length, its number, its data.
bool put_z80_page(bytes &out, int page, const uint8_t *memory, std::string &error) {
    bytes data = z80_compress(memory, page_size);
    if (data.size() >= page_size) {
        error = "a memory page does not compress below 16384 bytes";
        return false;
    }
    bytes block(3, 0);
    put_word(block, 0, (unsigned)data.size());
    block[2] = (uint8_t)page;
    out.insert(out.end(), block.begin(), block.end());
    out.insert(out.end(), data.begin(), data.end());
    return true;
}

// A 128K machine with RAM page 0 in at 0xC000 and the 48K BASIC ROM.
constexpr uint8_t port_7ffd = 0x10;

bool z80_v3_file(const bytes &image, bytes &out, std::string &error, const std::map<int, bytes> *pages = nullptr) {
    out = z80_main_header(0, false);
    bytes extra(2 + 54, 0);
    put_word(extra, 0, 54);
    put_word(extra, 2, snapshot_pc);
    extra[4] = pages ? 4 : 0;  // hardware mode: 128K or 48K
    extra[5] = pages ? port_7ffd : 0;
    extra[6] = 0;  // file offset 36: Interface 1 ROM not paged
    out.insert(out.end(), extra.begin(), extra.end());
    if (!pages) {
        const struct {
            int page;
            unsigned address;
        } pages_48k[] = {{8, 0x4000}, {4, 0x8000}, {5, 0xC000}};
        for (auto p : pages_48k)
            if (!put_z80_page(out, p.page, image.data() + p.address, error)) return false;
        return true;
    }
    // Pages 3 to 10 are the RAM pages 0 to 7; 5 and 2 are the 48K RAM at 0x4000 and 0x8000.
    bytes empty(page_size, 0);
    for (int ram = 0; ram < 8; ram++) {
        const uint8_t *memory = empty.data();
        if (ram == 0) memory = image.data() + 0xC000;
        else if (ram == 2) memory = image.data() + 0x8000;
        else if (ram == 5) memory = image.data() + 0x4000;
        else if (auto it = pages->find(ram); it != pages->end()) memory = it->second.data();
        if (!put_z80_page(out, ram + 3, memory, error)) return false;
    }
    return true;
}

// A 128K SNA: the 48K RAM with page 0 in, the PC, the port, and the other
// pages (1, 3, 4, 6, 7) after it.
bytes sna_128k_file(const bytes &image, const std::map<int, bytes> &pages) {
    bytes out = sna_file(image);
    put_word(out, 23, snapshot_sp + 2);  // the PC is in the file, not on the stack
    out.push_back((uint8_t)(snapshot_pc & 0xFF));
    out.push_back((uint8_t)(snapshot_pc >> 8));
    out.push_back(port_7ffd);
    out.push_back(0);  // TR-DOS not paged
    for (int ram : {1, 3, 4, 6, 7}) {
        auto it = pages.find(ram);
        if (it == pages.end()) out.insert(out.end(), page_size, 0);
        else out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

}  // namespace

std::vector<uint8_t> z80_compress(const uint8_t *data, size_t size) {
    bytes out;
    size_t i = 0;
    while (i < size) {
        uint8_t b = data[i];
        size_t run = 1;
        while (i + run < size && data[i + run] == b && run < 255) run++;
        if (run >= 5 || (b == 0xED && run >= 2)) {
            out.insert(out.end(), {0xED, 0xED, (uint8_t)run, b});
            i += run;
        } else if (b == 0xED) {
            // A lone ED: its next byte goes out as it is, never as the start of a
            // run, so that ED and a run's ED ED cannot meet.
            out.push_back(0xED);
            i++;
            if (i < size) out.push_back(data[i++]);
        } else {
            out.push_back(b);
            i++;
        }
    }
    return out;
}

bool snapshot_form_from_name(const std::string &name, bool z80_145, snapshot_form &form) {
    size_t dot = name.rfind('.');
    size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = lower(name.substr(dot));
    if (ext == ".z80") form = z80_145 ? SNAP_Z80_145 : SNAP_Z80_V3;
    else if (z80_145) return false;
    else if (ext == ".sp") form = SNAP_SP;
    else if (ext == ".sna") form = SNAP_SNA;
    else if (ext == ".raw") form = SNAP_RAW;
    else if (ext == ".tap") form = SNAP_TAP;
    else if (ext == ".tzx") form = SNAP_TZX;
    else return false;
    return true;
}

bool snapshot_bytes(const std::vector<uint8_t> &image, snapshot_form form, std::vector<uint8_t> &out,
                    std::string &error) {
    if (image.size() != 65536) {
        error = "the image is not 65536 bytes";
        return false;
    }
    switch (form) {
    case SNAP_SP: out = sp_file(image); return true;
    case SNAP_SNA: out = sna_file(image); return true;
    case SNAP_RAW: out = raw_file(image); return true;
    case SNAP_Z80_145: return z80_145_file(image, out, error);
    case SNAP_Z80_V3: return z80_v3_file(image, out, error);
    case SNAP_TAP:
    case SNAP_TZX: return tape_bytes(game_tape_files(image, "game"), form == SNAP_TZX, out, error);
    }
    error = "unknown snapshot form";
    return false;
}

bool form_holds_pages(snapshot_form form) {
    return form == SNAP_SNA || form == SNAP_Z80_V3 || form == SNAP_TAP || form == SNAP_TZX;
}

bool game_bytes(const built_game &game, snapshot_form form, page_blocks blocks, std::vector<uint8_t> &out,
                std::string &error) {
    if (game.pages.empty() || !form_holds_pages(form)) return snapshot_bytes(game.image, form, out, error);
    for (auto &[page, bytes] : game.pages)
        if (bytes.size() != page_size) {
            error = "page " + std::to_string(page) + " is not 16384 bytes";
            return false;
        }
    switch (form) {
    case SNAP_SNA: out = sna_128k_file(game.image, game.pages); return true;
    case SNAP_Z80_V3: return z80_v3_file(game.image, out, error, &game.pages);
    default: break;
    }
    std::vector<tape_file> files = game_tape_files(game.image, "game");
    std::vector<tape_file> pages = page_tape_files(game.pages, "game", blocks);
    files.insert(files.end(), pages.begin(), pages.end());
    return tape_bytes(files, form == SNAP_TZX, out, error);
}

bool write_file_whole(const std::string &path, const std::vector<uint8_t> &data, std::string &error) {
    std::string temporary = path + ".partial-" + std::to_string(getpid());
    FILE *f = open_above_standard(temporary.c_str(), "wb");
    if (!f) {
        error = "cannot create " + temporary + ": " + strerror(errno);
        return false;
    }
    bool written = fwrite(data.data(), 1, data.size(), f) == data.size();
    written = (fclose(f) == 0) && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + strerror(errno);
        remove(temporary.c_str());
        return false;
    }
    return true;
}
