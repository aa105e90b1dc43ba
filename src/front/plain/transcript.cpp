// transcript - the plain front end's text of the game, appended to a file as the game is played.
//
// The transcript stands in front of the chosen device: every call goes on to
// that device, and the calls that the plain front end shows are also given to
// a plain writer on the file. So the file holds what `--plain` would print,
// typed lines and the debugger's included, whichever front end is playing.
// It is flushed before every read of input, so an interrupted game loses
// nothing. A failure to write it is said once, and the game goes on without it.

#include "front/plain/transcript.h"

#include "files/standard_descriptors.h"
#include "front/device.h"
#include "front/plain/plain_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const korvel_device *player;  // the device the game is played on
korvel_device tee_device;
plain_writer text;
const char *file_name;
int writing;   // the file is open and no write has failed

void give_up(int error) {
    fprintf(stderr, "korvel: no se puede escribir la transcripción %s: %s\n", file_name, strerror(error));
    writing = 0;
}

// Each writer call goes through here: nothing is written after a failure.
// The file has no stdio buffer, so the writer's hand-over is its only write
// and the writer keeps that write's failure.
template <typename F> void record(F write) {
    if (!writing) return;
    write();
    if (text.failed) give_up(text.failed);
}

void flush_before_input(void) {
    if (writing && plain_writer_flush(text) != 0) give_up(text.failed);
}

// The game can end by exit() in the middle of a turn (output that failed, a
// turn that wrote too much): the held text is written then.
void hand_over_at_exit(void) {
    if (writing) plain_writer_flush(text);
}

void tee_close(void) {
    flush_before_input();
    player->close();
}

void tee_put(int row, int column, uint8_t code, int pair) {
    player->put(row, column, code, pair);
    record([&] { plain_write_cell(text, code); });
}

void tee_put_with_code(int row, int column, uint8_t code, uint8_t shown, int pair) {
    player->put_with_code(row, column, code, shown, pair);
    record([&] { plain_write_cell(text, shown); });
}

// The transcript first: the player may end the game while it writes (at the
// turn's output limit), and the run is then in its output too.
void tee_put_cells(int row, int column, const uint8_t *codes, int count, int pair) {
    record([&] { plain_write_cells(text, codes, count); });
    player->put_cells(row, column, codes, count, pair);
}

void tee_new_row(void) {
    player->new_row();
    record([] { plain_write_new_row(text); });
}

void tee_clear(void) {
    player->clear();
    record([] { plain_write_clear(text); });
}

void tee_rule(int row, int pair) {
    player->rule(row, pair);
    record([] { plain_write_rule(text); });
}

int tee_key(void) {
    flush_before_input();
    int key = player->key();
    if (key == KEY_INPUT_GONE) plain_write_input_gone(text);
    return key;
}

int tee_wait_key(void) {
    flush_before_input();
    return player->wait_key();
}

int tee_read_line(char *line, int size) {
    flush_before_input();
    if (!player->read_line(line, size)) return 0;
    record([&] { plain_write_typed(text, line, int(strlen(line))); });
    return 1;
}

void tee_edit_begin(int pair) {
    player->edit_begin(pair);
    plain_write_edit_begin(text);
}

void tee_edit_end(const uint8_t *line, int length) {
    player->edit_end(line, length);
    record([&] { plain_write_edit_end(text, line, length); });
}

int tee_window_key(void) {
    flush_before_input();
    return player->window_key();
}

// The screen-full pause waits for a key too; the plain text never shows it.
int tee_pause(const char32_t *prompt, int length, int ink, int paper) {
    flush_before_input();
    return player->pause(prompt, length, ink, paper);
}

}  // namespace

void transcript_start(const char *name) {
    file_name = name;
    FILE *file = open_above_standard(name, "a");
    if (!file) {
        fprintf(stderr, "korvel: no se puede abrir la transcripción %s: %s\n", name, strerror(errno));
        return;
    }
    // The writer gathers the text itself: stdio needs no buffer (and so
    // allocates none during play).
    setvbuf(file, nullptr, _IONBF, 0);
    plain_writer_reset(text, file);
    static int at_exit_set;
    if (!at_exit_set) at_exit_set = atexit(hand_over_at_exit) == 0;
    writing = 1;

    player = dev;
    tee_device = *dev;  // what the transcript does not need to see goes straight on
    tee_device.close = tee_close;
    tee_device.put = tee_put;
    // A run of cells goes on as one where the player takes runs (the screen
    // writer then writes as it would without a transcript).
    tee_device.put_cells = dev->put_cells ? tee_put_cells : nullptr;
    tee_device.put_with_code = dev->put_with_code ? tee_put_with_code : nullptr;
    tee_device.new_row = tee_new_row;
    tee_device.clear = tee_clear;
    tee_device.rule = tee_rule;
    tee_device.key = tee_key;
    tee_device.wait_key = tee_wait_key;
    tee_device.read_line = tee_read_line;
    tee_device.edit_begin = tee_edit_begin;
    tee_device.edit_end = tee_edit_end;
    tee_device.window_key = tee_window_key;
    if (dev->pause) tee_device.pause = tee_pause;
    dev = &tee_device;
}

void transcript_stop(void) {
    if (writing) plain_writer_flush(text);
    if (text.stream) fclose(text.stream);
    plain_writer_reset(text, nullptr);
    writing = 0;
}
