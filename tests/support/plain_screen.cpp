// plain_screen.cpp - a fresh korvel state before every test, and the plain front end pointed at test files.

#include "plain_screen.h"

#include "front/device.h"
#include "fixture.h"
#include "fresh_state.h"
#include "korvel.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Before every test, so that each starts as a fresh run does.
class fresh_state_listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { reset_korvel_state(); }
};

// The lambda runs during static initialization, so the listener is in place before the first test
// starts. GoogleTest owns it from then on.
const bool fresh_state_listener_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_state_listener);
    return true;
}();

// When the typed lines run out the game ends the process with status 0,
// which would pass for success: while a capture lives it becomes a failure.
int live_captures = 0;

void fail_if_input_ran_out() {
    if (live_captures == 0) return;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "plain_screen: the typed lines of %s.%s ran out and the game ended\n",
            test ? test->test_suite_name() : "?", test ? test->name() : "?");
    // exit() must not be called again from an atexit handler; _exit ends the process at once and
    // replaces the status 0.
    _exit(1);
}

void guard_against_running_out_of_input() {
    static bool registered = false;
    // Without this flag each capture would add the handler to the exit list once more.
    if (!registered) {
        registered = true;
        atexit(fail_if_input_ran_out);
    }
}

std::string read_from(FILE *file) {
    std::string text;
    // `c` is an int so that the byte 0xFF is not taken for EOF.
    for (int c; (c = getc(file)) != EOF;) text += char(c);
    return text;
}

}  // namespace

void reset_korvel_state() {
    (void)fresh_state_listener_installed;
    reset_korvel_globals();
}

plain_capture::plain_capture(const std::string &typed) {
    guard_against_running_out_of_input();
    screen_ = tmpfile();
    keys_ = tmpfile();
    if (!screen_ || !keys_) {
        ADD_FAILURE() << "cannot make the temporary files of a plain capture";
        return;
    }
    fwrite(typed.data(), 1, typed.size(), keys_);
    rewind(keys_);
    dev = &plain_device;
    plain_device_streams(keys_, screen_);
    // Counted only once both files exist; the destructor tests the same condition, so a capture
    // that failed to open does not unbalance the count.
    live_captures++;
}

plain_capture::~plain_capture() {
    if (screen_ && keys_) live_captures--;
    // The device lets go of the files before they are closed.
    plain_device_streams(nullptr, nullptr);
    if (screen_) fclose(screen_);
    if (keys_) fclose(keys_);
}

void plain_capture::type(const std::string &lines) {
    if (!keys_) return;
    // The game's reading position is put back after the append: with 3 of 5 bytes read, it still
    // reads next from offset 3.
    long at = ftell(keys_);
    fseek(keys_, 0, SEEK_END);
    fwrite(lines.data(), 1, lines.size(), keys_);
    fflush(keys_);
    fseek(keys_, at, SEEK_SET);
}

std::string plain_capture::on_screen() {
    if (!screen_) return "";
    fflush(screen_);
    rewind(screen_);
    std::string text = read_from(screen_);
    // Back to the end, so that what the game prints next follows the old text instead of
    // overwriting it.
    fseek(screen_, 0, SEEK_END);
    return text;
}

std::string plain_capture::unread_input() { return keys_ ? read_from(keys_) : ""; }

void plain_capture::clear() {
    if (!screen_) return;
    // Text still in the stdio buffer has to go out before the cut, or it would appear in the
    // emptied file later.
    fflush(screen_);
    if (ftruncate(fileno(screen_), 0) != 0) ADD_FAILURE() << "cannot empty the capture";
    rewind(screen_);
}

void PlainScreen::TearDown() { capture_.reset(); }

void PlainScreen::open_screen(const std::string &typed) {
    // The old capture goes first: if it were destroyed by the assignment, its destructor would
    // take the streams away from the new one.
    capture_.reset();
    capture_ = std::make_unique<plain_capture>(typed);
}

void PlainScreen::reset_and_load(const std::string &source, const std::string &typed) {
    // The order matters: the reset puts the plain device back on the standard streams, so the new
    // capture is opened after it, and the screen writer starts on that capture.
    capture_.reset();
    reset_korvel_state();
    load_adventure(source);
    fill_translation_table();
    open_screen(typed);
    grf_init();
}

void PlainScreen::type(const std::string &lines) {
    if (!capture_) open_screen();
    capture_->type(lines);
}

std::string PlainScreen::on_screen() { return capture_ ? capture_->on_screen() : ""; }

std::string PlainScreen::shown() {
    rb_update();
    return on_screen();
}

std::string PlainScreen::unread_input() { return capture_ ? capture_->unread_input() : ""; }

void PlainScreen::clear_screen() {
    if (capture_) capture_->clear();
}

void CondactScreen::play(const std::string &source, const std::string &typed) {
    reset_and_load(source, typed);
    start_game();
    continue_game = 1;
}

int CondactScreen::run(int np) {
    must_match = 0;
    return do_process(np);
}

std::vector<int> ring_pending() {
    std::vector<int> bytes;
    // Walks from the read end to the write end without consuming anything; after the last byte of
    // `rb` it goes on at the first. Equal pointers give an empty list.
    for (const byte *p = rb_out; p != rb_ptr; p = (p + 1 == rb + sizeof rb) ? rb : p + 1) bytes.push_back(*p);
    return bytes;
}

std::string with_table(const std::string &adventure, int np, const std::string &entries) {
    return adventure + "/PRO " + std::to_string(np) + "\n" + entries + "\n";
}
