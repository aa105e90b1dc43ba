// udg_test - on a real terminal, the adventure's UDGs show what they draw, its prompt among them.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

namespace {

// A frame drawn with UDGs, a copy of the Spectrum's "%" inside it, and a
// prompt that is a little pot.
const char *const framed_game = R"(
/UDG
144 ..####.. ...##... .######. ######## ######## ######## .######. ..####..
145 ........ ........ ........ ...##### ...#.... ...#.... ...#.... ...#....
146 ........ ........ ........ ######## ........ ........ ........ ........
147 ........ ........ ........ #####... ....#... ....#... ....#... ....#...
148 ...#.... ...#.... ...#.... ...#.... ...#.... ...#.... ...#.... ...#....
151 0 98 100 8 16 38 70 0
/STX
33 "{144}"
/MTX
0 "{145}{146}{147}\n{148}{151}{148}\n"
/LTX
0 "Frame.\n"
/PRO 1
> _ _  MES 0
)";

TEST(PtyUdg, ThePromptAndTheFrameShowWhatTheirUdgsDraw) {
    std::string snap = build_snapshot_file(framed_game, ".sna");
    pty_session s({KORVEL_BINARY, "--no-color", snap});
    ASSERT_TRUE(s.wait_for_text("Frame.")) << s.screen_text();
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(3).rfind("●", 0) == 0; })) << s.screen_text();
    EXPECT_EQ(s.row_text(1), "┌─┐");
    EXPECT_EQ(s.row_text(2), "│%│");
    s.send("x");
    ASSERT_TRUE(s.wait_for_text("●X")) << s.screen_text();
}

}  // namespace
