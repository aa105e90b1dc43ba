// korvel's own "\" commands on the curses screen: \undo describes the place again, and the history keeps the line.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

std::string demo_source() {
    std::ifstream in(KORVEL_SOURCE_DIR "/games/demo.adv");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int count_of(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

TEST(PtyBackslash, UndoDescribesThePlaceAgainAndTheHistoryKeepsTheLine) {
    std::string snapshot = build_snapshot_file(demo_source(), ".sna");
    pty_session s({KORVEL_BINARY, snapshot});
    ASSERT_TRUE(s.wait_for_text("¿Qué haces ahora?")) << s.screen_text();
    s.send("n" + keys::enter);
    ASSERT_TRUE(s.wait_for_text("Puedo ver una bolsa de tela.")) << s.screen_text();
    s.send("\\undo" + keys::enter);
    // Back on the path: its description comes a second time, after the line.
    ASSERT_TRUE(s.wait_for([&] { return count_of(s.screen_text(), "Estás en un camino de tierra") == 2; }))
        << s.screen_text();
    std::string screen = s.screen_text();
    EXPECT_LT(screen.find(">\\UNDO"), screen.rfind("Estás en un camino de tierra")) << screen;
    s.send("\\u" + keys::enter);
    ASSERT_TRUE(s.wait_for_text("No hay nada que deshacer.")) << s.screen_text();
    // Up brings back the korvel lines like any other typed line.
    // The line being edited: the prompt, the text, the demo's cursor "_" after it.
    auto editing = [&](const std::string &line) {
        return [&s, line] { return s.row_text(s.cursor_row()) == ">" + line + "_"; };
    };
    s.send(pty_key::up);
    ASSERT_TRUE(s.wait_for(editing("\\U"))) << s.screen_text();
    s.send(pty_key::up);
    ASSERT_TRUE(s.wait_for(editing("\\UNDO"))) << s.screen_text();
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for([&] { return count_of(s.screen_text(), "No hay nada que deshacer.") == 2; }))
        << s.screen_text();
    kill(s.pid(), SIGTERM);
    s.wait_exit();
}

}  // namespace
