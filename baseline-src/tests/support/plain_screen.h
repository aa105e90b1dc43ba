// plain_screen.h - korvel in a unit test: a fresh state, typed lines in, what the plain front end wrote out.
//
//   void reset_korvel_state()
//       Puts korvel's global state back to what a fresh run has before it loads a
//       snapshot: the image and the database tables (empty), the flags, objects and
//       word buffer, the ring, the screen writer, the translation table, the line
//       editor's history, the parser's memory of earlier sentences, the engine's
//       control variables, the debugger, the RAMSAVE copy, the random numbers and
//       the plain device on the standard streams. Every test of a binary that links
//       this file starts from it (a gtest listener calls it before each test), so
//       no test sees what an earlier one left behind; call it again inside a test
//       to start over, as reset_and_load does. It puts the plain device back on
//       the standard streams, so open a capture after it, not before.
//   class plain_capture
//       While it lives, dev is the plain device, reading the typed lines it holds
//       and writing into a temporary file that on_screen() reads back. If the typed
//       lines run out, korvel ends the process with status 0; while a capture lives
//       that becomes status 1 and a message naming the test, so a test cannot pass
//       by running out of input.
//   class PlainScreen (gtest fixture)
//       One capture per test (or per reload): open_screen(), reset_and_load(),
//       type(), on_screen(), shown(), unread_input(), clear_screen().
//   class CondactScreen : PlainScreen
//       play() loads an adventure and starts a game on the plain screen; run(np)
//       walks table np as the turn loop walks tables 1 and 2.
//   ring_pending(), with_table()
//       The bytes waiting in the output ring; an adventure with one more table.
//
// Example:
//   class Flow : public CondactScreen {};
//   TEST_F(Flow, Hello) {
//       play("/MTX\n0 \"Hola.\"\n/PRO 3\n> _ _ MES 0\n", "uno\n");
//       run(3);
//       EXPECT_EQ(shown(), "Hola.");
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

void reset_korvel_state();

class plain_capture {
public:
    // `typed` holds the input lines, each ended by "\n".
    explicit plain_capture(const std::string &typed = "");
    ~plain_capture();
    plain_capture(const plain_capture &) = delete;
    plain_capture &operator=(const plain_capture &) = delete;

    // More lines after those typed so far; what is half read stays where it is.
    void type(const std::string &lines);
    // Everything written so far, without flushing the ring.
    std::string on_screen();
    // The typed lines that nothing has read yet (reading them uses them up).
    std::string unread_input();
    // Forgets what was written so far: on_screen() starts again from "".
    void clear();

private:
    FILE *screen_ = nullptr;
    FILE *keys_ = nullptr;
};

class PlainScreen : public ::testing::Test {
protected:
    void TearDown() override;

    // A new capture reading `typed`; the earlier one, if any, is closed first.
    void open_screen(const std::string &typed = "");
    // reset_korvel_state(), then as korvel starts: loads the adventure (builder
    // source), builds the translation table, opens a new capture reading `typed`
    // and opens the screen writer. No game is started.
    void reset_and_load(const std::string &source, const std::string &typed = "");

    void type(const std::string &lines);
    // What the plain screen holds so far, without flushing the ring.
    std::string on_screen();
    // Everything printed, once the ring is flushed.
    std::string shown();
    std::string unread_input();
    void clear_screen();

private:
    std::unique_ptr<plain_capture> capture_;
};

class CondactScreen : public PlainScreen {
protected:
    // Loads the adventure and starts from a fresh game, engine, ring and screen,
    // as the turn loop has them when it begins. `typed` holds the input lines.
    void play(const std::string &source, const std::string &typed = "");
    // Runs table np as the turn loop runs tables 1 and 2: every entry applies.
    int run(int np);
};

// The bytes waiting in the output ring, in order.
std::vector<int> ring_pending();

// One process table that holds exactly `entries` (builder form: "> _ _ MES 0 ...").
std::string with_table(const std::string &adventure, int np, const std::string &entries);
