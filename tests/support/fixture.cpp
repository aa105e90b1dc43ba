// fixture.cpp - builds test adventures from source text and loads them through korvel's real loader.

#include "fixture.h"

#include "builder.h"
#include "korvel.h"
#include "same_database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// The source name that the builder's messages carry.
const char *const fixture_source_name = "fixture.adv";

// One folder per test process, removed when the process ends.
struct temporary_folder {
    std::filesystem::path path;
    // Numbers the subfolders that fixture_path hands out; the first call gets folder 1.
    int made = 0;
    temporary_folder() {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        path = std::filesystem::temp_directory_path() / ("korvel-tests-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~temporary_folder() {
        // With an error_code a failed removal does not throw, and an exception leaving this
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The folder is made on the first call, so code that runs during static initialization can ask for
// a path too.
temporary_folder &folder() {
    static temporary_folder f;
    return f;
}

}  // namespace

std::string fixture_path(const std::string &name) {
    temporary_folder &f = folder();
    // Two calls with the name "a.sna" give ".../1/a.sna" and ".../2/a.sna", so the second file
    // cannot overwrite the first.
    std::filesystem::path dir = f.path / std::to_string(++f.made);
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// An empty result means that the source compiled. Only then is it noted for the round trip: a
// refused source returns before that.
std::string builder_error(const std::string &source, bool compress) {
    std::vector<uint8_t> image;
    std::string error;
    build_options options;
    options.compress = compress;
    if (!build_image_from_source(source, fixture_source_name, options, image, error)) return error;
    note_fixture_source(source, compress);
    return "";
}

std::vector<uint8_t> build_image(const std::string &source, bool compress) {
    std::vector<uint8_t> image;
    std::string error;
    build_options options;
    options.compress = compress;
    if (!build_image_from_source(source, fixture_source_name, options, image, error)) {
        ADD_FAILURE() << "the fixture does not compile: " << error;
        return {};
    }
    note_fixture_source(source, compress);
    return image;
}

std::string build_snapshot_file(const std::string &source, const std::string &extension, bool z80_145,
                                bool compress) {
    // "sna" becomes ".sna", while ".sna" and the empty string stay as given; the snapshot form is
    // then looked up from the finished path.
    std::string ext = extension.empty() || extension[0] == '.' ? extension : "." + extension;
    std::string path = fixture_path("adventure" + ext);
    snapshot_form form;
    if (!snapshot_form_from_name(path, z80_145, form)) {
        ADD_FAILURE() << "no snapshot form for the extension '" << extension << "'";
        return "";
    }
    built_game game;
    std::string error;
    build_options options;
    options.compress = compress;
    if (!build_game_from_source(source, fixture_source_name, options, game, error)) {
        ADD_FAILURE() << "the fixture does not compile: " << error;
        return "";
    }
    note_fixture_source(source, compress);
    std::vector<uint8_t> file;
    // The || stops at the first step that fails: no file is written from bytes that could not be
    // made, and `error` belongs to that step.
    if (!game_bytes(game, form, PAGES_AT_C000, file, error) || !write_file_whole(path, file, error)) {
        ADD_FAILURE() << "cannot write the fixture snapshot: " << error;
        return "";
    }
    return path;
}

void load_adventure(const std::string &source) {
    std::string path = build_snapshot_file(source, ".sna");
    // ASSERT_ leaves only this function. A caller that cannot go on without the adventure has to
    // check for a fatal failure itself.
    ASSERT_FALSE(path.empty());
    // The loader writes only what the snapshot carries; a clean image keeps
    // tests from seeing an earlier test's adventure.
    memset(zxmem, 0, sizeof zxmem);
    ASSERT_EQ(load_snapshot(path.c_str()), 1) << "korvel's loader refused the fixture " << path;
}

std::vector<uint8_t> read_file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    EXPECT_TRUE(out.good()) << "cannot write " << path;
}
