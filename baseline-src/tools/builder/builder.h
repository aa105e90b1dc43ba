// builder.h - korvel-build as a library: adventure source to a 64 KB PAWS image, and snapshot writers.
//
// The source format is described in docs/adventure-source.md. The image is laid
// out as a real PAWS database: the header at 0x9300..0x944D, the pointer table at
// 0xFFD9..0xFFF4 and the data between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct build_options {
    bool compress = false;  // choose the abbreviations automatically (no /ABB allowed)
};

// Compiles `source`, the whole text of an adventure source; `file_name` names it in
// messages. On success `image` holds the 65536 bytes and the result is true; on
// failure `error` is "FILE:LINE: message" and `image` is left untouched.
bool build_image_from_source(const std::string &source, const std::string &file_name,
                             const build_options &options, std::vector<uint8_t> &image,
                             std::string &error);

enum snapshot_form { SNAP_SP, SNAP_SNA, SNAP_RAW, SNAP_Z80_145, SNAP_Z80_V3 };

// The form that a file name's extension asks for (.sp .sna .raw .z80, any case);
// `z80_145` turns .z80 into version 1.45. False for any other extension.
bool snapshot_form_from_name(const std::string &name, bool z80_145, snapshot_form &form);

// The file bytes of `image` (65536 bytes) in `form`. False, with `error`, when the
// image cannot be written in that form (compressed data too large for it).
bool snapshot_bytes(const std::vector<uint8_t> &image, snapshot_form form,
                    std::vector<uint8_t> &out, std::string &error);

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
