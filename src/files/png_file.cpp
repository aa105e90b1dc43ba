// png_file - writes a picture as an indexed PNG, without a compression library.

#include "files/png_file.h"

#include "draw/picture.h"

#include <algorithm>
#include <cstdio>

// The Spectrum's ULA gives about 84% of full voltage without BRIGHT.
const uint32_t spectrum_palette[16] = {
    0x000000, 0x0000D7, 0xD70000, 0xD700D7, 0x00D700, 0x00D7D7, 0xD7D700, 0xD7D7D7,
    0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF,
};

namespace {

uint32_t crc32_of(const uint8_t *data, size_t size, uint32_t crc = 0) {
    static uint32_t table[256];
    // Entry 0 is zero even in a filled table, so entry 1, which is never zero once computed, marks
    // the table as built.
    if (!table[1])
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    // Inverted on entry and again on return, so a previous result passed as `crc` continues that
    // checksum over further bytes.
    crc = ~crc;
    for (size_t i = 0; i < size; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32_of(const std::vector<uint8_t> &data) {
    uint32_t a = 1, b = 0;
    for (uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void put_u32(std::vector<uint8_t> &out, uint32_t v) {
    // Most significant byte first, the order that PNG fields and the zlib checksum both need.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((uint8_t)(v >> shift));
}

void put_chunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data) {
    put_u32(out, (uint32_t)data.size());
    // The length counts only the data, but the CRC covers the type and the data, so it starts
    // here, after the length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, crc32_of(out.data() + start, out.size() - start));
}

// The zlib stream of `raw` in stored blocks of at most 65535 bytes.
std::vector<uint8_t> stored_zlib(const std::vector<uint8_t> &raw) {
    std::vector<uint8_t> out{0x78, 0x01};
    size_t at = 0;
    // Tested at the end so that empty input still gets one final block.
    do {
        size_t n = std::min<size_t>(raw.size() - at, 65535);
        bool last = at + n == raw.size();
        // Bit 0 marks the final block; the two type bits above it stay 0, meaning stored.
        out.push_back(last ? 1 : 0);
        out.push_back((uint8_t)(n & 0xFF));
        out.push_back((uint8_t)(n >> 8));
        // The length is repeated inverted, low byte first. A full picture is 176 × 257 = 45232
        // bytes (0xB0B0), so one block holds it, with length B0 B0 and complement 4F 4F.
        out.push_back((uint8_t)(~n & 0xFF));
        out.push_back((uint8_t)((~n >> 8) & 0xFF));
        out.insert(out.end(), raw.begin() + (long)at, raw.begin() + (long)(at + n));
        at += n;
    } while (at < raw.size());
    // Taken over the raw bytes, without the block headers.
    put_u32(out, adler32_of(raw));
    return out;
}

}  // namespace

std::vector<uint8_t> picture_png(const picture_screen &screen) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_u32(header, PICTURE_WIDTH);
    put_u32(header, PICTURE_HEIGHT);
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indices into the palette
    put_chunk(out, "IHDR", header);
    std::vector<uint8_t> palette;
    // Table order matters: each pixel byte is an index into these entries, which must precede the
    // image data.
    for (uint32_t c : spectrum_palette) palette.insert(palette.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    put_chunk(out, "PLTE", palette);
    std::vector<uint8_t> raw;
    raw.reserve(PICTURE_HEIGHT * (PICTURE_WIDTH + 1));
    for (int row = 0; row < PICTURE_HEIGHT; row++) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < PICTURE_WIDTH; x++) raw.push_back((uint8_t)screen.colour_at(x, row));
    }
    put_chunk(out, "IDAT", stored_zlib(raw));
    put_chunk(out, "IEND", {});
    return out;
}

bool write_picture_png(const picture_screen &screen, const std::string &path) {
    std::vector<uint8_t> bytes = picture_png(screen);
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return false;
    // Buffered bytes may reach the disk only at fclose, so its result counts too; it is called
    // first so that a short write still closes the file.
    bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}
