// condact_screen.h - a test adventure played on the plain screen: typed lines in, captured text out.
//
// Shared by the flow, saved-game and debugger tests. Each test loads its own
// adventure, puts the engine, the ring and the screen into a fresh state, types
// its lines into a script and reads back exactly what the plain front end wrote.
#pragma once

#include "device.h"
#include "fixture.h"
#include "korvel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

class CondactScreen : public ::testing::Test {
protected:
    FILE *screen = nullptr;
    FILE *keys = nullptr;

    void TearDown() override {
        close_streams();
        playing() = false;
        // Leave the debugger and the screen as a fresh run has them, for the
        // tests of other files that share these globals.
        debug = 0;
        autodebug = 0;
        f = 34;
        showingdebug = 0;
        grf_line = 0;
        rb_ptr = rb_out = rb;
        rb_col = 0;
    }

    // Loads the adventure and starts from a fresh game, engine, ring and screen.
    // `typed` holds the input lines, each ended by "\n".
    void play(const std::string &source, const std::string &typed = "") {
        close_streams();
        guard_against_running_out_of_input();
        load_adventure(source);
        fill_translation_table();
        screen = tmpfile();
        keys = tmpfile();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(keys, nullptr);
        fputs(typed.c_str(), keys);
        rewind(keys);
        dev = &plain_device;
        plain_device_streams(keys, screen);
        grf_line = 0;
        savedcx = savedcy = 0;
        grf_init();
        rb_ptr = rb_out = rb;
        rb_col = 0;
        nocaps = 0;
        showingdebug = 0;
        start_game();
        debug = 0;
        f = 34;
        autodebug = 0;
        saved = 0;
        notdone = 0;
        must_desc = 0;
        must_match = 0;
        is_doall = 0;
        has_quoted = 0;
        continue_game = 1;
    }

    // Runs table np as the turn loop runs tables 1 and 2: every entry applies.
    int run(int np) {
        must_match = 0;
        return do_process(np);
    }

    // What the plain screen holds so far, without flushing the ring.
    std::string on_screen() {
        fflush(screen);
        std::string text;
        rewind(screen);
        for (int c; (c = getc(screen)) != EOF;) text += char(c);
        fseek(screen, 0, SEEK_END);
        return text;
    }

    // Everything printed, once the ring is flushed.
    std::string shown() {
        rb_update();
        return on_screen();
    }

    // The typed lines that nothing has read yet.
    std::string unread_input() {
        std::string rest;
        for (int c; (c = getc(keys)) != EOF;) rest += char(c);
        return rest;
    }

private:
    // When the typed lines run out the game ends the process with status 0,
    // which would pass for success: inside a test it becomes a failure.
    static bool &playing() {
        static bool flag_playing = false;
        return flag_playing;
    }
    static void guard_against_running_out_of_input() {
        static bool registered = false;
        if (!registered) {
            registered = true;
            atexit([] {
                if (!playing()) return;
                fputs("condact_screen: the test's typed lines ran out and the game ended\n", stderr);
                _exit(1);
            });
        }
        playing() = true;
    }

    void close_streams() {
        plain_device_streams(nullptr, nullptr);
        if (screen) fclose(screen);
        if (keys) fclose(keys);
        screen = keys = nullptr;
    }
};

// The bytes waiting in the output ring, in order.
inline std::vector<int> ring_pending() {
    std::vector<int> bytes;
    for (const byte *p = rb_out; p != rb_ptr; p = (p + 1 == rb + sizeof rb) ? rb : p + 1) bytes.push_back(*p);
    return bytes;
}

// One process table that holds exactly `entries` (builder form: "> _ _ MES 0 ...").
inline std::string with_table(const std::string &adventure, int np, const std::string &entries) {
    return adventure + "/PRO " + std::to_string(np) + "\n" + entries + "\n";
}
