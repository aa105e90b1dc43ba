// picture_commands - a picture command's bytes, its meaning and its source line.

#include "draw/picture_commands.h"

namespace {

// One row ties an op to its source word and its length, so decoding, printing and name lookup all
// read the same table.
struct op_row {
    picture_op op;
    const char *name;
    int parameters;  // bytes after the first
};

// Each parameter count must match the bytes that decode_picture_command reads for that op, since
// the count is its only check against reading past the end. PIC_UNKNOWN stays last because row_of
// falls back to the final row.
const op_row ops[] = {
    {PIC_PLOT, "PLOT", 2},   {PIC_MOVE, "MOVE", 2},     {PIC_LINE, "LINE", 2},   {PIC_RMOVE, "RMOVE", 2},
    {PIC_FILL, "FILL", 2},   {PIC_SHADE, "SHADE", 3},   {PIC_BLOCK, "BLOCK", 4}, {PIC_GOSUB, "GOSUB", 1},
    {PIC_TEXT, "TEXT", 3},   {PIC_INK, "INK", 0},       {PIC_PAPER, "PAPER", 0}, {PIC_BRIGHT, "BRIGHT", 0},
    {PIC_FLASH, "FLASH", 0}, {PIC_END, "END", 0},       {PIC_UNKNOWN, "BYTES", 0},
};

const op_row &row_of(picture_op op) {
    for (const op_row &r : ops)
        if (r.op == op) return r;
    return ops[sizeof ops / sizeof ops[0] - 1];
}

constexpr int bit_over = 0x08, bit_inverse = 0x10, bit_shade = 0x20, bit_x_negative = 0x40,
              bit_y_negative = 0x80;
constexpr int block_byte = 0x12, end_byte = 0x07;

// What the first byte alone says: the op and its flags.
picture_command command_of_first(int b) {
    picture_command c;
    // Kept before any test so that an unknown command still carries its byte; the colour cases
    // overwrite it.
    c.value = b;
    c.over = b & bit_over;
    c.inverse = b & bit_inverse;
    c.x_negative = b & bit_x_negative;
    c.y_negative = b & bit_y_negative;
    switch (b & 7) {
    case 0:
        if (b & 0xE0) break;
        // OVER and INVERSE together mean "draw nothing": 0x08 is PLOT OVER, 0x18 is MOVE. The same
        // pair turns LINE into RMOVE.
        c.op = (c.over && c.inverse) ? PIC_MOVE : PIC_PLOT;
        break;
    case 1:
        if (b & bit_shade) break;
        c.op = (c.over && c.inverse) ? PIC_RMOVE : PIC_LINE;
        break;
    case 2:
        // Tested first, because 0x12 has the inverse bit without the shade bit, which the branches
        // below would leave unknown.
        if (b == block_byte) c.op = PIC_BLOCK;
        else if (b & bit_over) break;
        else if (b & bit_shade) c.op = PIC_SHADE;
        else if (!(b & bit_inverse)) c.op = PIC_FILL;
        break;
    case 3:
        if (b & (0x80 | bit_over)) break;
        c.op = PIC_GOSUB;
        // Eighths in bits 4 to 6: 0x43 gives 4, half size, and 0x03 gives 0, full size.
        c.scale = (b >> 4) & 7;
        break;
    case 4:
        // Bits 3 and 4 of TEXT have no meaning that the games show; they are ignored.
        c.op = PIC_TEXT;
        c.set = b >> 5;
        break;
    case 5:
        c.op = (b & 0x80) ? PIC_BRIGHT : PIC_INK;
        // Bit 7 has already chosen the op, so the mask drops it: 0x45 is INK 8 and 0x8D is BRIGHT
        // 1.
        c.value = (b >> 3) & 15;
        break;
    case 6:
        c.op = (b & 0x80) ? PIC_FLASH : PIC_PAPER;
        c.value = (b >> 3) & 15;
        break;
    case 7:
        if (b == end_byte) c.op = PIC_END;
        break;
    }
    return c;
}

int signed_value(int magnitude, bool negative) { return negative ? -magnitude : magnitude; }

// The sign comes from the flag, not from the value, because a zero delta with its sign bit set
// must print as "-0".
std::string signed_text(int value, bool negative) {
    int magnitude = value < 0 ? -value : value;
    return (negative ? "-" : "") + std::to_string(magnitude);
}

int magnitude(int v) { return (v < 0 ? -v : v) & 0xFF; }

}  // namespace

// The bytes 0x49 3 12 have family 1 with the over and x sign bits, so they become LINE with x -3,
// y 12 and a length of 4. Empty, unknown and cut-short input gives a length of 1.
picture_command decode_picture_command(const uint8_t *bytes, int available, int *length) {
    *length = 1;
    if (available < 1) return picture_command{};
    picture_command c = command_of_first(bytes[0]);
    int parameters = row_of(c.op).parameters;
    if (c.op == PIC_UNKNOWN) return c;
    // The command needs 1 + parameters bytes, so equality is already one short: LINE with 2 bytes
    // left is cut. A fresh command drops the flags and keeps only the byte.
    if (parameters >= available) {
        picture_command cut;
        cut.value = bytes[0];
        return cut;
    }
    *length = 1 + parameters;
    const uint8_t *p = bytes + 1;
    switch (c.op) {
    case PIC_PLOT:
    case PIC_MOVE:
        c.x = p[0];
        c.y = p[1];
        break;
    case PIC_LINE:
    case PIC_RMOVE:
    case PIC_FILL:
    case PIC_SHADE:
        c.x = signed_value(p[0], c.x_negative);
        c.y = signed_value(p[1], c.y_negative);
        if (c.op == PIC_SHADE) {
            c.pattern_high = p[2] >> 4;
            c.pattern_low = p[2] & 15;
        }
        break;
    case PIC_BLOCK:
        // Sizes are stored less one, so a byte of 0 to 255 means 1 to 256 cells.
        c.height = p[0] + 1;
        c.width = p[1] + 1;
        c.column = p[2];
        c.row = p[3];
        break;
    case PIC_GOSUB: c.picture = p[0]; break;
    case PIC_TEXT:
        c.code = p[0];
        c.column = p[1];
        c.row = p[2];
        break;
    default: break;
    }
    return c;
}

std::vector<uint8_t> encode_picture_command(const picture_command &c) {
    // The sign bits come from the flags, as in signed_text, so "-0" is written back with its sign.
    int signs = (c.x_negative ? bit_x_negative : 0) | (c.y_negative ? bit_y_negative : 0);
    int flags = (c.over ? bit_over : 0) | (c.inverse ? bit_inverse : 0);
    auto delta = [&](int op) {
        return std::vector<uint8_t>{uint8_t(op | signs), uint8_t(magnitude(c.x)), uint8_t(magnitude(c.y))};
    };
    switch (c.op) {
    case PIC_PLOT: return {uint8_t(flags), uint8_t(c.x), uint8_t(c.y)};
    case PIC_MOVE: return {uint8_t(bit_over | bit_inverse), uint8_t(c.x), uint8_t(c.y)};
    case PIC_LINE: return delta(1 | flags);
    case PIC_RMOVE: return delta(1 | bit_over | bit_inverse);
    case PIC_FILL: return delta(2);
    case PIC_SHADE: {
        std::vector<uint8_t> out = delta(2 | bit_shade | (c.inverse ? bit_inverse : 0));
        // Patterns 3 and 10 pack into 0x3A.
        out.push_back(uint8_t((c.pattern_high & 15) << 4 | (c.pattern_low & 15)));
        return out;
    }
    case PIC_BLOCK:
        return {uint8_t(block_byte), uint8_t(c.height - 1), uint8_t(c.width - 1), uint8_t(c.column), uint8_t(c.row)};
    case PIC_GOSUB: return {uint8_t((c.scale & 7) << 4 | 3), uint8_t(c.picture)};
    case PIC_TEXT: return {uint8_t((c.set & 7) << 5 | 4), uint8_t(c.code), uint8_t(c.column), uint8_t(c.row)};
    case PIC_INK: return {uint8_t((c.value & 15) << 3 | 5)};
    case PIC_BRIGHT: return {uint8_t(0x80 | (c.value & 15) << 3 | 5)};
    case PIC_PAPER: return {uint8_t((c.value & 15) << 3 | 6)};
    case PIC_FLASH: return {uint8_t(0x80 | (c.value & 15) << 3 | 6)};
    case PIC_END: return {uint8_t(end_byte)};
    case PIC_UNKNOWN: return {uint8_t(c.value)};
    }
    return {};
}

const char *picture_op_name(picture_op op) { return row_of(op).name; }

// The match is exact, case included. "BYTES" also returns PIC_UNKNOWN, so the result alone does
// not tell it from a word that is not in the table.
picture_op picture_op_named(const std::string &name) {
    for (const op_row &r : ops)
        if (name == r.name) return r.op;
    return PIC_UNKNOWN;
}

std::string picture_command_text(const picture_command &c) {
    std::string out = picture_op_name(c.op);
    auto add = [&](const std::string &s) { out += " " + s; };
    auto number = [&](int n) { add(std::to_string(n)); };
    switch (c.op) {
    case PIC_PLOT:
    case PIC_MOVE:
        number(c.x);
        number(c.y);
        break;
    case PIC_LINE:
    case PIC_RMOVE:
    case PIC_FILL:
    case PIC_SHADE:
        add(signed_text(c.x, c.x_negative));
        add(signed_text(c.y, c.y_negative));
        if (c.op == PIC_SHADE) {
            number(c.pattern_high);
            number(c.pattern_low);
        }
        break;
    case PIC_BLOCK:
        number(c.height);
        number(c.width);
        number(c.column);
        number(c.row);
        break;
    case PIC_GOSUB:
        number(c.picture);
        // Scale 0 is left out, as is set 0 for TEXT, so a line without the word means the default.
        if (c.scale) add("SCALE " + std::to_string(c.scale));
        break;
    case PIC_TEXT:
        number(c.code);
        number(c.column);
        number(c.row);
        if (c.set) add("SET " + std::to_string(c.set));
        break;
    case PIC_INK:
    case PIC_PAPER:
    case PIC_BRIGHT:
    case PIC_FLASH:
    case PIC_UNKNOWN: number(c.value); break;
    case PIC_END: break;
    }
    // Limited by op because a decoded MOVE or RMOVE has both flags set as part of its own code,
    // and printing them would add words that are not options there.
    if ((c.op == PIC_PLOT || c.op == PIC_LINE) && c.over) add("OVER");
    if ((c.op == PIC_PLOT || c.op == PIC_LINE || c.op == PIC_SHADE) && c.inverse) add("INVERSE");
    return out;
}
