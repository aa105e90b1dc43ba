// Colour as the player wants it: NO_COLOR (when not empty) or --no-color leave everything in the terminal's own colours.

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

namespace {

// Yellow on blue by default, the description's second word in red.
const char *const coloured_adventure = R"(
/CTL
colour 0x16
/STX
33 ">"
/LTX
0 "Sala {INK 2}roja{INK 6}."
)";

struct colour_case {
    const char *name;
    std::optional<std::string> no_color;  // the environment variable
    const char *option;                   // nullptr: none
    bool coloured;
};

class PtyColour : public ::testing::TestWithParam<colour_case> {};

TEST_P(PtyColour, AdventureColoursOnlyWhenWanted) {
    const colour_case &c = GetParam();
    std::string snap = build_snapshot_file(coloured_adventure, ".sna");
    pty_options options;
    options.env = {{"NO_COLOR", c.no_color}};
    std::vector<std::string> argv = {KORVEL_BINARY};
    if (c.option) argv.push_back(c.option);
    argv.push_back(snap);
    pty_session s(argv, options);
    ASSERT_TRUE(s.wait_for_text("Sala roja.\n>")) << s.screen_text();
    struct {
        int column, fg, bg;
    } cells[] = {{0, 3, 4}, {5, 1, 4}, {9, 3, 4}};  // S, r, the full stop
    for (const auto &want : cells) {
        pty_cell cell = s.cell(0, want.column);
        EXPECT_EQ(cell.fg, c.coloured ? want.fg : -1) << "column " << want.column;
        EXPECT_EQ(cell.bg, c.coloured ? want.bg : -1) << "column " << want.column;
    }
}

INSTANTIATE_TEST_SUITE_P(Pty, PtyColour,
                         ::testing::Values(colour_case{"Default", std::nullopt, nullptr, true},
                                           colour_case{"EmptyNoColor", "", nullptr, true},
                                           colour_case{"NoColor", "1", nullptr, false},
                                           colour_case{"Option", std::nullopt, "--no-color", false}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
