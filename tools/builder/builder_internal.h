// builder_internal.h - the parsed adventure that the builder's stages hand to one another.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "language/condacts.h"

typedef std::vector<uint8_t> bytes;

// A fault in the source; the top level turns it into "FILE:LINE: message".
struct source_error : std::runtime_error {
    int line;
    source_error(int at, const std::string &message) : std::runtime_error(message), line(at) {}
};

struct voc_word {
    bytes letters;  // up to five character codes, upper case, not padded
    int number;
    int type;
    int line = 0;  // where the source defines it
};

struct object_def {
    int initial;
    int noun, adjective;
    int attributes;  // weight | 0x40 container | 0x80 wearable
    bytes name;      // decoded character values
};

struct process_entry {
    int verb, noun;
    bytes condacts;  // the list, its 0xFF end marker included
};

// A location's picture: its attribute byte and its commands' bytes.
struct picture_def {
    int attribute;
    bytes data;
    int line;
};

struct raw_poke {
    int line;
    unsigned address;
    bytes data;
    int page = 0;  // a page other than 0: the bytes go to that page at 0xC000..0xFFFF
};

// A mistake found in the source: an error stops the build, a warning does not
// (unless the build is strict).
struct diagnostic {
    int line;
    std::string message;
    bool warning;
};

// A number that the source uses for something it should define, kept for the
// checks made once the whole source is read.
struct reference {
    parameter_kind kind;
    int value;
    int line;
    std::string condact;  // the condact, or "" for an entry's words
};

// Counts that /CTL may force; unset means "highest number used + 1".
struct forced_counts {
    std::optional<int> objects, locations, messages, sysmess, processes;
};

struct adventure {
    int ink = 7, paper = 0, colour = 0x07, charset = 1;
    char layout = 0;  // 'A', 'B', 'F' (the character set's own letters) or 0 for none
    forced_counts counts;
    std::vector<voc_word> vocabulary;
    int abbreviations_line = 0;  // the line of /ABB, 0 when there is none
    std::map<int, bytes> abbreviations;  // k -> characters (bit 7 clear)
    std::map<int, bytes> sysmess, messages, locations;
    // The memory page of each message and location written in the source (0 unless
    // its section names another): a game with any outside page 0 is a 128K one.
    std::map<int, int> message_pages, location_pages;
    std::map<int, object_def> objects;
    std::map<int, std::vector<std::pair<int, int>>> connections;
    std::map<int, std::vector<process_entry>> processes;
    std::vector<bytes> charsets;  // 768 bytes each
    std::map<int, bytes> udgs;    // code 144..162 -> 8 bytes
    std::map<int, bytes> shade_patterns;  // pattern 0..15 -> 8 bytes
    std::map<int, picture_def> pictures;  // location -> its picture
    std::vector<raw_poke> pokes;
    std::map<std::pair<char, int>, int> text_lines;  // ('S'/'M'/'L'/'O', number) -> line of the entry
    int last_line = 1;
    int sysmess_line = 0;                   // the line of /STX, 0 when there is none
    std::vector<diagnostic> diagnostics;
    std::vector<reference> references;      // condact parameters to check
    std::vector<reference> entry_words;     // numbers written for an entry's verb (kind PARAM_VALUE) or noun
    std::map<int, int> connection_lines;    // location -> line of its /CON line
    std::map<std::string, int> condact_uses;  // condact name -> line of its first use
};

// The table counts that the database gets: forced by /CTL, else the highest
// number used + 1. Locations count the connections' numbers too.
struct table_counts {
    int objects, locations, messages, sysmess, processes;
};
table_counts counts_of(const adventure &adv);

// Reads the source into `adv`. Each fault is recorded in adv.diagnostics and the
// reading goes on at the next line, so that one build reports all of them.
void parse_source(const std::string &source, adventure &adv);

// Warnings for what the source uses but does not define (messages, locations,
// objects, process tables, words, the system messages korvel prints).
void check_references(adventure &adv);

// Chooses up to 92 abbreviations from the texts and puts their tokens in.
void compress_texts(adventure &adv);

// Lays the database out in a zeroed 65536-byte image, and a 128K game's other
// pages in 16384 bytes each (what the page holds at 0xC000..0xFFFF); throws
// source_error when it does not fit or a /RAW poke lies outside memory.
void lay_out(const adventure &adv, bytes &image, std::map<int, bytes> &pages);
