// test_locale.h - locales for the terminal tests: the system's own, or one that localedef makes for the test.
//
//   pty_options options;
//   options.env = latin1_locale_env();  // LC_ALL (and LOCPATH when made here)
//
// A locale the system lacks is made from the C library's sources (Debian's
// `locales` package) in a folder of the test's temporary directory; the test
// fails when that is not possible.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

using env_changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

env_changes latin1_locale_env();  // es_ES in ISO-8859-1
env_changes latin9_locale_env();  // es_ES@euro in ISO-8859-15
env_changes ascii_locale_env();   // en_US in plain ASCII (ANSI_X3.4-1968)
