// builder.h - korvel-build as a library: adventure source to a 64 KB PAWS image, and snapshot writers.
//
// The source format is described in docs/adventure-source.md. The image is laid
// out as a real PAWS database: the header at 0x9300..0x944D, the pointer table at
// 0xFFD9..0xFFF4 and the data between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct build_options {
    bool compress = false;  // choose the abbreviations automatically (no /ABB allowed)
    bool strict = false;    // warnings are errors
};

// Compiles `source`, the whole text of an adventure source; `file_name` names it in
// messages. On success `image` holds the 65536 bytes and the result is true; on
// failure `error` holds every error of the source, one "FILE:LINE: message" a
// line in the order of the lines, and `image` is left untouched. `warnings`, when
// given, receives each warning as "FILE:LINE: warning: message" (with `strict`
// they are errors instead).
bool build_image_from_source(const std::string &source, const std::string &file_name,
                             const build_options &options, std::vector<uint8_t> &image,
                             std::string &error, std::vector<std::string> *warnings = nullptr);

// A game as the builder lays it out: the 64 KB image and, for a 128K game, the
// other memory pages (1, 3, 4, 6, 7) it uses, each the 16384 bytes that it
// holds at 0xC000..0xFFFF. A 48K game has no pages.
struct built_game {
    std::vector<uint8_t> image;
    std::map<int, std::vector<uint8_t>> pages;
};

// As build_image_from_source, with the pages of a 128K game.
bool build_game_from_source(const std::string &source, const std::string &file_name, const build_options &options,
                            built_game &game, std::string &error, std::vector<std::string> *warnings = nullptr);

enum snapshot_form { SNAP_SP, SNAP_SNA, SNAP_RAW, SNAP_Z80_145, SNAP_Z80_V3, SNAP_TAP, SNAP_TZX };

// The form that a file name's extension asks for (.sp .sna .raw .z80 .tap .tzx, any case);
// `z80_145` turns .z80 into version 1.45. False for any other extension.
bool snapshot_form_from_name(const std::string &name, bool z80_145, snapshot_form &form);

// The file bytes of `image` (65536 bytes) in `form`. False, with `error`, when the
// image cannot be written in that form (compressed data too large for it).
bool snapshot_bytes(const std::vector<uint8_t> &image, snapshot_form form,
                    std::vector<uint8_t> &out, std::string &error);

// How a tape carries a 128K game's pages: each as a pair of CODE blocks at
// 0xC000 and 0xE000, or as one 16384-byte block at 0x8000 that the game's
// loader copies up.
enum page_blocks { PAGES_AT_C000, PAGES_AT_8000 };

// The file bytes of a game in `form`. A 128K game's pages go into a 128K SNA,
// a 128K Z80 (version 3) and the tape; the SP, RAW and version 1.45 Z80 forms
// hold 48K only, and carry the image alone.
bool game_bytes(const built_game &game, snapshot_form form, page_blocks blocks, std::vector<uint8_t> &out,
                std::string &error);

// Whether a form carries a 128K game's pages.
bool form_holds_pages(snapshot_form form);

// One file on a tape as the ROM's SAVE writes it: a header block, then the data block.
struct tape_file {
    int type;                    // 0 a BASIC program, 3 CODE
    std::string name;            // at most 10 characters
    unsigned start;              // CODE: the load address; a program: its autostart line
    std::vector<uint8_t> data;
    bool bad_checksum = false;   // the data block's checksum is wrong, as after a bad save
    unsigned stated_length = 0;  // the length the header states; 0 for the data's own
    uint8_t data_flag = 0xFF;    // the data block's flag byte: 255 as SAVE writes it
};

// The files of a game tape: a BASIC loader, the runtime as CODE at 0x7000, and
// the database as CODE from 0x9300 and as CODE up to 0xFFFF (one block when
// the image leaves no gap between the two).
std::vector<tape_file> game_tape_files(const std::vector<uint8_t> &image, const std::string &name);

// A 128K game's pages as CODE files, in the order of their numbers.
std::vector<tape_file> page_tape_files(const std::map<int, std::vector<uint8_t>> &pages, const std::string &name,
                                       page_blocks blocks);

// CODE files of the database alone, as an editor saves it.
std::vector<tape_file> database_tape_files(const std::vector<uint8_t> &image, const std::string &name);

// The files as a TAP or TZX tape, written with libspectrum.
bool tape_bytes(const std::vector<tape_file> &files, bool tzx, std::vector<uint8_t> &out, std::string &error);

// The Z80 run-length compression: runs of 5 or more equal bytes and runs of two or
// more 0xED become ED ED n b; a lone 0xED is followed by its next byte as a literal.
std::vector<uint8_t> z80_compress(const uint8_t *data, size_t size);

// Writes `bytes` to `path` through a temporary file renamed over it, so that a
// failure never leaves a partial file behind.
bool write_file_whole(const std::string &path, const std::vector<uint8_t> &bytes,
                      std::string &error);

// Where the builder puts the Z80 registers that the snapshot forms carry: korvel
// runs no Z80 code, but the files must look like a machine stopped somewhere.
constexpr unsigned snapshot_sp = 0x5BFE;  // two bytes in the printer buffer hold the PC
constexpr unsigned snapshot_pc = 0x5E00;
