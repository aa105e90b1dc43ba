// test_locale - locales for the terminal tests, made with localedef when the system has none.

#include "test_locale.h"

#include "fixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <locale.h>

namespace {

std::string command_output(const std::string &command) {
    std::string text;
    if (FILE *p = popen(command.c_str(), "r")) {
        for (int c; (c = getc(p)) != EOF;) text += char(c);
        pclose(p);
    }
    return text;
}

// The environment that selects locale `name` (in the form the C library looks
// for first: the character set in lower case, without signs), made from
// `source` and `charmap` unless the system has it.
env_changes locale_env(const std::string &name, const std::string &source, const std::string &charmap) {
    env_changes env = {{"LANG", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LC_ALL", name}};
    if (locale_t system = newlocale(LC_CTYPE_MASK, name.c_str(), nullptr)) {
        freelocale(system);
        return env;
    }
    std::string folder = fixture_path("locales");
    std::string made = command_output("mkdir -p '" + folder + "' && localedef -i " + source + " -f " + charmap +
                                      " '" + folder + "/" + name + "' 2>&1 && echo made");
    EXPECT_NE(made.find("made"), std::string::npos) << "localedef could not make " << name << ":\n" << made;
    env.push_back({"LOCPATH", folder});
    return env;
}

}  // namespace

env_changes latin1_locale_env() { return locale_env("es_ES.iso88591", "es_ES", "ISO-8859-1"); }
env_changes latin9_locale_env() { return locale_env("es_ES.iso885915@euro", "es_ES@euro", "ISO-8859-15"); }
env_changes ascii_locale_env() { return locale_env("en_US.ascii", "en_US", "ANSI_X3.4-1968"); }
