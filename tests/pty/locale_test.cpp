// Any locale: letters shown in the locale's character set (closest ASCII where it has none), typed letters never stop the editor.

#include "fixture.h"
#include "pty_harness.h"
#include "test_locale.h"

#include <gtest/gtest.h>

namespace {

const char *const letters_adventure = R"(
/CTL
layout A
/STX
33 ">"
34 "_"
/MTX
0 "Está aquí, ¿ño?"
/UDG
150 #.....#. ...#.... .#....## ....#... #......# ..##.... .....#.. #..#....
)";

struct locale_case {
    const char *name;
    env_changes env;
    bool latin1_terminal;
    env_changes (*made_locale)(void);  // a locale made for the test (else env as it stands)
    std::string typed_o;  // "ó" as this terminal sends it
    const char *message;  // message 0 as the screen shows it
    const char *graphics;  // codes 129, 143, 127 and 150 (a UDG that draws nothing korvel knows)
    const char *typed_line;  // the line "ó" "x" as accepted
};

env_changes no_locale() {
    return {{"LANG", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}};
}

class PtyLocale : public ::testing::TestWithParam<locale_case> {};

TEST_P(PtyLocale, LettersShowAndTypedLettersNeverStopTheEditor) {
    locale_case c = GetParam();
    if (c.made_locale) {
        c.env = c.made_locale();
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
    std::string snap = build_snapshot_file(letters_adventure, ".sna");
    pty_options options;
    options.env = c.env;
    options.latin1 = c.latin1_terminal;
    pty_session s({KORVEL_TEST_DRIVER, snap, "mess:0", "text:{10}{129}{143}{127}{150}{10}>", "input", "wait"},
                  options);
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(2) == ">_"; })) << s.screen_text();
    EXPECT_EQ(s.row_text(0), c.message);
    EXPECT_EQ(s.row_text(1), c.graphics);
    s.send(c.typed_o);
    s.send("x");
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(2).find('X') != std::string::npos; }))
        << "no key after the typed letter\n" << s.screen_text();
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(3) == c.typed_line; })) << s.screen_text();
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pty, PtyLocale,
    ::testing::Values(
        // No locale at all, and C or POSIX by name: the character type becomes C.UTF-8.
        locale_case{"NoLocale", no_locale(), false, nullptr, "\xc3\xb3", "Está aquí, ¿ño?", "▝█©▒", "(óX)"},
        locale_case{"C", {{"LANG", std::nullopt}, {"LC_ALL", "C"}}, false, nullptr, "\xc3\xb3", "Está aquí, ¿ño?",
                    "▝█©▒", "(óX)"},
        locale_case{"Posix", {{"LANG", std::nullopt}, {"LC_ALL", "POSIX"}}, false, nullptr, "\xc3\xb3", "Está aquí, ¿ño?",
                    "▝█©▒", "(óX)"},
        // Latin-1 shows its letters as they are; graphics it lacks show as #.
        locale_case{"Latin1", {}, true, latin1_locale_env, "\xf3", "Está aquí, ¿ño?", "##©#", "(óX)"},
        // ISO-8859-15 holds these letters where Latin-1 does.
        locale_case{"Latin9", {}, true, latin9_locale_env, "\xf3", "Está aquí, ¿ño?", "##©#", "(óX)"},
        // An ASCII-only character set: the closest ASCII, and a typed ó still enters ó.
        locale_case{"AsciiOnly", {}, false, ascii_locale_env, "\xc3\xb3", "Esta aqui, ?no?", "##c#", "(oX)"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
