// fixture.h - test adventures written in the builder's source form (docs/adventure-source.md).
//
//   std::string fixture_path(name)
//       A fresh path ending in exactly `name` ("game.SP", "save.sav") inside a new
//       folder of this test process's temporary directory (removed at exit).
//   std::vector<uint8_t> build_image(source, compress = false)
//       The 65536-byte image the builder lays out; the test fails (ADD_FAILURE with
//       the builder's "FILE:LINE: message") and an empty vector comes back on bad source.
//   std::string builder_error(source, compress = false)
//       The builder's message for bad source ("fixture.adv:LINE: ..."), "" if it compiles.
//   std::string build_snapshot_file(source, extension, z80_145 = false, compress = false)
//       Compiles and writes a snapshot; extension ".sp" ".sna" ".raw" ".z80" (version 3,
//       or 1.45 with z80_145). Returns the file's path, or "" after ADD_FAILURE.
//   void load_adventure(source)
//       Zeroes zxmem, builds the source as .sna and loads it with korvel's own
//       load_snapshot, which also builds the tables (load_zxmem). Fails the test if
//       that load fails (a fatal failure: check HasFatalFailure() after it if the
//       test must stop). It does not start a game: call start_game() when needed.
//   std::vector<uint8_t> read_file_bytes(path) / void write_file_bytes(path, bytes)
//       For tests that damage one field of a valid snapshot.
//
// Example:
//   load_adventure(R"(
//   /VOC
//   COGER 20 verb
//   /MTX
//   0 "Hola."
//   )");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string fixture_path(const std::string &name);
std::vector<uint8_t> build_image(const std::string &source, bool compress = false);
std::string builder_error(const std::string &source, bool compress = false);
std::string build_snapshot_file(const std::string &source, const std::string &extension, bool z80_145 = false,
                                bool compress = false);
void load_adventure(const std::string &source);
std::vector<uint8_t> read_file_bytes(const std::string &path);
void write_file_bytes(const std::string &path, const std::vector<uint8_t> &bytes);
