// Any locale: letters shown in the locale's character set (closest ASCII where it has none), typed letters never stop the editor.

#include "fixture.h"
#include "pty_harness.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

namespace {

const char *const letters_adventure = R"(
/CTL
layout A
/STX
33 ">"
34 "_"
/MTX
0 "Está aquí, ¿ño?"
)";

std::string command_output(const std::string &command) {
    std::string text;
    if (FILE *p = popen(command.c_str(), "r")) {
        for (int c; (c = getc(p)) != EOF;) text += char(c);
        pclose(p);
    }
    return text;
}

// A folder holding the locale `name` made by localedef from `source` and the
// character map, unless the system has that locale already ("" then).
std::string locale_folder(const std::string &name, const std::string &source, const std::string &charmap) {
    if (locale_t system = newlocale(LC_CTYPE_MASK, name.c_str(), nullptr)) {
        freelocale(system);
        return "";
    }
    std::string folder = fixture_path("locales");
    std::string made = command_output("mkdir -p '" + folder + "' && localedef -i " + source + " -f " + charmap +
                                      " '" + folder + "/" + name + "' 2>&1 && echo made");
    EXPECT_NE(made.find("made"), std::string::npos) << "localedef could not make " << name << ":\n" << made;
    return folder;
}

struct locale_case {
    const char *name;
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    bool latin1_terminal;
    bool made_locale;  // a Latin-1 locale (with latin1_terminal) or an ASCII-only one
    std::string typed_o;  // "ó" as this terminal sends it
    const char *message;  // message 0 as the screen shows it
    const char *graphics;  // codes 129, 143, 127 and 150 (a UDG code without a UDG set)
    const char *typed_line;  // the line "ó" "x" as accepted
};

std::vector<std::pair<std::string, std::optional<std::string>>> no_locale() {
    return {{"LANG", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}};
}

class PtyLocale : public ::testing::TestWithParam<locale_case> {};

TEST_P(PtyLocale, LettersShowAndTypedLettersNeverStopTheEditor) {
    locale_case c = GetParam();
    if (c.made_locale) {
        // Names in the form the C library looks for first (the character set in lower case, no signs).
        bool latin1 = c.latin1_terminal;
        std::string name = latin1 ? "es_ES.iso88591" : "en_US.ascii";
        std::string folder = locale_folder(name, latin1 ? "es_ES" : "en_US", latin1 ? "ISO-8859-1" : "ANSI_X3.4-1968");
        ASSERT_FALSE(::testing::Test::HasFailure());
        c.env = {{"LANG", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LC_ALL", name}};
        if (!folder.empty()) c.env.push_back({"LOCPATH", folder});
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
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(2).size() > 3; })) << "no key after the typed letter\n"
                                                                       << s.screen_text();
    s.send(keys::enter);
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(3) == c.typed_line; })) << s.screen_text();
    s.send("x");
    EXPECT_EQ(s.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pty, PtyLocale,
    ::testing::Values(
        // No locale at all, and C or POSIX by name: the character type becomes C.UTF-8.
        locale_case{"NoLocale", no_locale(), false, false, "\xc3\xb3", "Está aquí, ¿ño?", "▝█©▒", "(óX)"},
        locale_case{"C", {{"LANG", std::nullopt}, {"LC_ALL", "C"}}, false, false, "\xc3\xb3", "Está aquí, ¿ño?",
                    "▝█©▒", "(óX)"},
        locale_case{"Posix", {{"LANG", std::nullopt}, {"LC_ALL", "POSIX"}}, false, false, "\xc3\xb3", "Está aquí, ¿ño?",
                    "▝█©▒", "(óX)"},
        // Latin-1 shows its letters as they are; graphics it lacks show as #.
        locale_case{"Latin1", {}, true, true, "\xf3", "Está aquí, ¿ño?", "##©#", "(óX)"},
        // An ASCII-only character set: the closest ASCII, and a typed ó still enters ó.
        locale_case{"AsciiOnly", {}, false, true, "\xc3\xb3", "Esta aqui, ?no?", "##c#", "(oX)"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
