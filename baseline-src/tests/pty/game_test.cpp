// The real korvel on a terminal: the demo adventure played with typed lines, accented letters and all.

#include "fixture.h"
#include "pty_harness.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace {

std::string demo_source() {
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/games/demo.adv");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PtyGame, DemoPlaysWithTypedAccentedWords) {
    std::string snap = build_snapshot_file(demo_source(), ".sna");
    pty_session s({KORVEL_BINARY, snap});
    ASSERT_TRUE(s.wait_for_text("Estás en un camino de tierra")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("¿Qué haces ahora?")) << s.screen_text();
    s.send("n" + keys::enter);
    ASSERT_TRUE(s.wait_for_text(">N")) << s.screen_text();
    s.send("examina la bolsa" + keys::enter);
    ASSERT_TRUE(s.wait_for_text("Dentro hay unas cerillas.")) << s.screen_text();
    s.send("c\xc3\xb3gela" + keys::enter);  // the pronoun glued to a verb typed with ó
    ASSERT_TRUE(s.wait_for_text("Ahora tengo una bolsa de tela.")) << s.screen_text();
    EXPECT_NE(s.screen_text().find(">CóGELA"), std::string::npos) << s.screen_text();
    kill(s.pid(), SIGINT);
    int status = s.wait_exit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(s.terminal_echoes());
}

}  // namespace
