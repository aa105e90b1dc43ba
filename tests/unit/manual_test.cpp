// manual_test.cpp - the author's manual (docs/adventure-source.md): every example in it builds and says what korvel does.
//
// Source blocks are fenced ```adv; the first adventure's steps are ```adv first
// and together make the transcript case first-adventure; ```adv warnings is
// followed by ```text warnings with what korvel-build says of it; ```adv listed
// is followed by ```adv listing with what korvel --list prints for it.

#include "builder.h"
#include "fixture.h"
#include "korvel.h"
#include "run_binary.h"
#include "same_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string read_text(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string manual_text() { return read_text(std::filesystem::path(KORVEL_SOURCE_DIR) / "docs" / "adventure-source.md"); }

struct block {
    std::string info;  // what follows the opening ``` ("adv first", "text warnings")
    std::string text;  // the lines inside, each with its newline
    int line;          // the manual's line of the opening fence
};

std::vector<block> fenced_blocks(const std::string &markdown) {
    std::vector<block> blocks;
    std::istringstream in(markdown);
    std::string line;
    block *open = nullptr;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
            } else {
                blocks.push_back({line.substr(3), "", number});
                open = &blocks.back();
            }
        } else if (open) {
            open->text += line + "\n";
        }
    }
    EXPECT_EQ(open, nullptr) << "a block of the manual is not closed";
    return blocks;
}

std::vector<block> blocks_of(const std::string &info) {
    std::vector<block> found;
    for (const block &b : fenced_blocks(manual_text()))
        if (b.info == info) found.push_back(b);
    return found;
}

std::string build_messages(const std::string &source, bool strict, std::vector<std::string> &warnings) {
    std::vector<uint8_t> image;
    std::string error;
    build_options options;
    options.strict = strict;
    if (build_image_from_source(source, "game.adv", options, image, error, &warnings)) {
        note_fixture_source(source, false);
        return "";
    }
    return error.empty() ? "does not build" : error;
}

// The lines of a text without those that are comments.
std::string without_comment_lines(const std::string &text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.empty() || line[line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' ')] != ';')
            out += line + "\n";
    return out;
}

}  // namespace

TEST(Manual, TheFirstAdventureIsTheGameThatTheTranscriptPlays) {
    std::vector<block> steps = blocks_of("adv first");
    ASSERT_EQ(steps.size(), 6u);
    std::string game;
    for (const block &step : steps) {
        game += (game.empty() ? "" : "\n") + step.text;
        // Each step builds on the ones before it.
        std::vector<std::string> warnings;
        EXPECT_EQ(build_messages(game, false, warnings), "") << "the game up to the step at line " << step.line;
    }
    std::vector<std::string> warnings;
    EXPECT_EQ(build_messages(game, true, warnings), "") << "the whole game builds with --strict";
    EXPECT_EQ(game, read_text(std::filesystem::path(KORVEL_SOURCE_DIR) / "tests" / "transcripts" / "first-adventure" /
                              "game.adv"));
}

TEST(Manual, EveryOtherExampleBuilds) {
    std::vector<block> examples = blocks_of("adv");
    ASSERT_GE(examples.size(), 5u);
    for (const block &example : examples) {
        std::vector<std::string> warnings;
        EXPECT_EQ(build_messages(example.text, false, warnings), "") << "the example at line " << example.line;
    }
}

TEST(Manual, TheWarningsShownAreTheBuildersOwn) {
    std::vector<block> sources = blocks_of("adv warnings"), said = blocks_of("text warnings");
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_EQ(said.size(), 1u);
    std::vector<std::string> warnings;
    EXPECT_EQ(build_messages(sources[0].text, false, warnings), "");
    std::string all;
    for (const std::string &w : warnings) all += w + "\n";
    EXPECT_EQ(all, said[0].text);
}

TEST(Manual, TheListingShownIsKorvelsOwn) {
    std::vector<block> sources = blocks_of("adv listed"), listings = blocks_of("adv listing");
    ASSERT_EQ(sources.size(), 1u);
    ASSERT_EQ(listings.size(), 1u);
    std::string snapshot = build_snapshot_file(sources[0].text, ".sna");
    ASSERT_FALSE(snapshot.empty());
    run_result listed = run_korvel_binary({"--list", snapshot});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(without_comment_lines(listed.out), listings[0].text);
}

// The condact table names every condact of korvel's own table, in its order,
// with as many parameters.
TEST(Manual, TheCondactTableHasEveryCondactWithItsParameters) {
    std::string manual = manual_text();
    size_t start = manual.find("| Condact | Parameters |");
    ASSERT_NE(start, std::string::npos);
    std::istringstream rows(manual.substr(start));
    std::string row;
    std::getline(rows, row);
    std::getline(rows, row);  // the header's rule
    for (int code = 0; code < 108; code++) {
        ASSERT_TRUE(std::getline(rows, row)) << "the table ends before " << condact[code].name;
        std::vector<std::string> cells;
        std::stringstream cut(row);
        for (std::string cell; std::getline(cut, cell, '|');) cells.push_back(cell);
        ASSERT_GE(cells.size(), 5u) << row;
        EXPECT_EQ(cells[1], std::string(" ") + condact[code].name + " ") << row;
        std::string params = cells[2];
        int count = params == " — " ? 0 : 1 + (int)std::count(params.begin(), params.end(), ',');
        EXPECT_EQ(count, condact[code].params) << row;
    }
}

// Every system message number korvel knows of has its line in the manual.
TEST(Manual, TheSystemMessageTableCoversEveryNumber) {
    std::string manual = manual_text();
    size_t start = manual.find("| Number | When korvel prints it |");
    ASSERT_NE(start, std::string::npos);
    std::string table = manual.substr(start, manual.find("\n\n", start) - start);
    for (int m = 0; m <= 54; m++) {
        bool found = false;
        std::istringstream rows(table);
        for (std::string row; std::getline(rows, row);) {
            std::string numbers = row.substr(0, row.find('|', 1));
            int from = -1, to = -1;
            for (size_t i = 0; i < numbers.size(); i++)
                if (isdigit((unsigned char)numbers[i])) {
                    int n = atoi(numbers.c_str() + i);
                    if (from < 0) from = n;
                    to = n;
                    found = found || n == m;
                    while (i < numbers.size() && isdigit((unsigned char)numbers[i])) i++;
                }
            found = found || (numbers.find(" to ") != std::string::npos && m >= from && m <= to);
        }
        EXPECT_TRUE(found) << "system message " << m;
    }
}
