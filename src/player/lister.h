// lister.h - korvel --list: the loaded database written back as korvel-build source.
#pragma once

#include <string>

// The whole database that load_snapshot built the tables of, in the builder's
// source form (docs/adventure-source.md), texts under the layout that
// translation_table holds. Building it gives back the same database. A part
// that runs past the end of memory is listed as far as it goes, with a comment.
std::string database_listing(const char *source_name);
