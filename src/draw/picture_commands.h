// picture_commands - the commands of a location picture: what each byte says,
// read from and written back to bytes.
//
// One table serves the drawing, the lister and the builder, so that they
// cannot disagree about a command's bytes. Bytes that are no known command
// decode as PIC_UNKNOWN (one byte); the drawing stops there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum picture_op {
    PIC_PLOT,     // x, y: the point becomes the current one; OVER and INVERSE as the Spectrum's
    PIC_MOVE,     // x, y: the current point, nothing drawn
    PIC_LINE,     // dx, dy from the current point
    PIC_RMOVE,    // dx, dy: the current point moves, nothing drawn
    PIC_FILL,     // dx, dy: the seed, from the current point
    PIC_SHADE,    // dx, dy, two patterns
    PIC_BLOCK,    // height, width, column, row: cell colours
    PIC_GOSUB,    // picture, scale
    PIC_TEXT,     // code, column, row, set
    PIC_INK,      // value (8 transparent)
    PIC_PAPER,
    PIC_BRIGHT,
    PIC_FLASH,
    PIC_END,
    PIC_UNKNOWN,  // the byte `value`, which no command starts with
};

struct picture_command {
    picture_op op = PIC_UNKNOWN;
    bool over = false, inverse = false;  // PLOT, LINE; inverse also for SHADE
    int x = 0, y = 0;                    // absolute point, or the signed delta (dx, dy)
    bool x_negative = false, y_negative = false;  // the sign bits, kept apart so that "-0" survives
    int pattern_high = 0, pattern_low = 0;        // SHADE's two nibbles
    int height = 1, width = 1, column = 0, row = 0;  // BLOCK (1 to 256 each); TEXT's cell
    int picture = 0, scale = 0;          // GOSUB: scale 1..7 is s/8, 0 full size
    int code = 0, set = 0;               // TEXT: set 0 is the Spectrum's own
    int value = 0;                       // INK, PAPER, BRIGHT, FLASH; the byte of PIC_UNKNOWN
};

// The command whose first byte is bytes[0]; `available` bytes can be read.
// A command cut short by the end of the bytes is PIC_UNKNOWN. *length gets
// the bytes it takes.
picture_command decode_picture_command(const uint8_t *bytes, int available, int *length);

// The bytes of a command; an unknown one is its own byte.
std::vector<uint8_t> encode_picture_command(const picture_command &command);

// The command as a line of the adventure source ("LINE -3 12 OVER"), and the
// name that starts it.
std::string picture_command_text(const picture_command &command);
const char *picture_op_name(picture_op op);
// The op that a source line's first word names (upper case), or PIC_UNKNOWN.
picture_op picture_op_named(const std::string &name);
