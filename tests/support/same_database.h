// same_database.h - whether two databases are the same to the interpreter, and
// the round trip of korvel --list over every fixture the tests build.
//
//   std::vector<std::string> database_view()
//       What the interpreter reads of the loaded database, one line per part:
//       every table load_zxmem builds, walked as the game walks it (texts to
//       their end byte, condact lists condact by condact, abbreviations to
//       their last byte), header bytes, charsets, UDGs and the layout that the
//       character translation chooses. Where things lie in memory is not in it.
//   std::vector<std::string> view_of_snapshot(path)
//       Loads the snapshot as korvel does before play and returns its view
//       (empty after ADD_FAILURE if korvel cannot load it).
//   std::string listing_body(listing)
//       A listing without its comment lines.
//   std::string database_difference(original_snapshot, rebuilt_snapshot)
//       "" when both read the same, else the first part that differs.
//   void note_fixture_source(source, compress)
//       Called by the fixture support for each source it builds (and by tests
//       that hand a source to korvel-build; one it refuses is skipped). With
//       KORVEL_CHECK_ROUNDTRIP=1 in the environment, every distinct source is
//       listed (in the process, with korvel's lister), built back and compared
//       once all tests have run; a difference fails the run naming the test
//       that built the source.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> database_view();
std::vector<std::string> view_of_snapshot(const std::string &path);
std::string listing_body(const std::string &listing);
std::string database_difference(const std::string &original_snapshot, const std::string &rebuilt_snapshot);
void note_fixture_source(const std::string &source, bool compress);
