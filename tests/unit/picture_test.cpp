// Location pictures: each command drawn by the real binary (korvel --pictures)
// into a PNG, read back with libpng and compared pixel for pixel with an
// image that the test paints from what the commands mean.

#include "fixture.h"
#include "run_binary.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The Spectrum's colours as the PNG shows them: 0..7, then the bright ones.
const uint32_t palette[16] = {0x000000, 0x0000D7, 0xD70000, 0xD700D7, 0x00D700, 0x00D7D7, 0xD7D700, 0xD7D7D7,
                              0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};

// The expected screen: pixels set or not, each 8x8 cell's ink, paper and bright.
struct expected_image {
    bool pixel[176][256] = {};
    int ink[22][32], paper[22][32], bright[22][32] = {};

    expected_image(int start_ink, int start_paper) {
        for (int r = 0; r < 22; r++)
            for (int c = 0; c < 32; c++) {
                ink[r][c] = start_ink;
                paper[r][c] = start_paper;
            }
    }
    // A point in the picture's coordinates: y counts up from the bottom line.
    void set(int x, int y, bool on = true) { pixel[175 - y][x] = on; }
    void colour_cell_of(int x, int y, int new_ink) { ink[(175 - y) / 8][x / 8] = new_ink; }
    // Plotted the Spectrum's way: the pixel and its cell's ink.
    void plot(int x, int y, int with_ink) {
        set(x, y);
        colour_cell_of(x, y, with_ink);
    }
    uint32_t rgb(int x, int row) const {
        int r = row / 8, c = x / 8;
        int colour = pixel[row][x] ? ink[r][c] : paper[r][c];
        return palette[colour + 8 * bright[r][c]];
    }
};

// The RGB pixels of a PNG file, row by row (empty when it cannot be read).
std::vector<uint32_t> read_png(const std::string &path, int &width, int &height) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = (int)image.width;
    height = (int)image.height;
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.push_back(uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return out;
}

// "" when the file shows exactly the expected image, else the first difference.
std::string difference(const std::string &png, const expected_image &want) {
    int width = 0, height = 0;
    std::vector<uint32_t> got = read_png(png, width, height);
    if (got.empty()) return "cannot read " + png;
    if (width != 256 || height != 176) return "size " + std::to_string(width) + "x" + std::to_string(height);
    for (int row = 0; row < 176; row++)
        for (int x = 0; x < 256; x++)
            if (got[size_t(row * 256 + x)] != want.rgb(x, row)) {
                char text[96];
                snprintf(text, sizeof text, "pixel x %d, row %d: %06X, expected %06X", x, row,
                         got[size_t(row * 256 + x)], want.rgb(x, row));
                return text;
            }
    return "";
}

// The game's character set 1: code c draws its rows as c, c+1, ..., c+7.
std::string game_charset(void) {
    std::string hex;
    char two[3];
    for (int code = 32; code < 128; code++)
        for (int r = 0; r < 8; r++) {
            snprintf(two, sizeof two, "%02X", (code + r) & 0xFF);
            hex += two;
        }
    return hex;
}

// The Spectrum ROM's own glyph, read from the ROM the build takes it from.
std::vector<uint8_t> rom_glyph(int code) {
    std::vector<uint8_t> rom = read_file_bytes(KORVEL_SPECTRUM_ROM);
    if (rom.size() != 16384) return {};
    return std::vector<uint8_t>(rom.begin() + 0x3D00 + (code - 32) * 8, rom.begin() + 0x3D00 + (code - 32) * 8 + 8);
}

// Shade patterns 1 and 2 of the fixtures.
const uint8_t pattern_1[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
const uint8_t pattern_2[8] = {0xFF, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00};

// A square outline of side 16 from (16, 16) (bottom left) to (31, 31), drawn
// in `ink`, the cells it touches taking that ink.
const char *const square_source = "MOVE 16 16\nLINE 15 0\nLINE 0 15\nLINE -15 0\nLINE 0 -15\n";
void square(expected_image &e, int ink) {
    for (int i = 16; i <= 31; i++) {
        e.plot(i, 16, ink);
        e.plot(i, 31, ink);
        e.plot(16, i, ink);
        e.plot(31, i, ink);
    }
}

struct picture_case {
    const char *name;
    std::string commands;  // the picture's /PIC body
    int ink, paper;        // the picture's attribute
    std::function<void(expected_image &)> paint;
};

std::vector<picture_case> cases(void) {
    std::vector<picture_case> all = {
        {"PlotSetsThePixelAndItsCellsInk", "INK 2\nPLOT 10 20\nPLOT 255 175\nPLOT 0 0\nEND\n", 0, 7,
         [](expected_image &e) {
             e.plot(10, 20, 2);
             e.plot(255, 175, 2);
             e.plot(0, 0, 2);
         }},
        {"OverTogglesAndInverseClears",
         "PLOT 10 20\nPLOT 10 20 OVER\nPLOT 11 20 OVER\nPLOT 12 20\nPLOT 12 20 INVERSE\nEND\n", 1, 6,
         [](expected_image &e) {
             e.colour_cell_of(10, 20, 1);
             e.set(11, 20);
         }},
        {"MoveDrawsNothingAndLinesGoBothWays",
         "MOVE 50 50\nLINE 5 0\nLINE 0 -3\nLINE -5 0\nLINE 0 3\nRMOVE -10 -20\nLINE 3 3\nRMOVE 0 -0\nLINE -3 3\nEND\n",
         0, 7,
         [](expected_image &e) {
             for (int i = 1; i <= 5; i++) e.plot(50 + i, 50, 0);
             for (int i = 1; i <= 3; i++) e.plot(55, 50 - i, 0);
             for (int i = 1; i <= 5; i++) e.plot(55 - i, 47, 0);
             for (int i = 1; i <= 3; i++) e.plot(50, 47 + i, 0);
             // From (40, 30): up to the right, then up to the left.
             for (int i = 1; i <= 3; i++) e.plot(40 + i, 30 + i, 0);
             for (int i = 1; i <= 3; i++) e.plot(43 - i, 33 + i, 0);
         }},
        {"LinesStepAsTheSpectrumDraws", "MOVE 100 100\nLINE 4 2\nLINE -2 -4\nEND\n", 0, 7,
         [](expected_image &e) {
             // The running sum starts at half the longer distance and takes the
             // shorter one each step; a step is diagonal once the sum reaches the longer.
             for (auto [x, y] : {std::pair{101, 101}, {102, 101}, {103, 102}, {104, 102}}) e.plot(x, y, 0);
             for (auto [x, y] : {std::pair{103, 101}, {103, 100}, {102, 99}, {102, 98}}) e.plot(x, y, 0);
         }},
        {"FillFloodsTheInsideOnly", std::string("INK 4\n") + square_source + "FILL 2 2\nMOVE 31 31\nFILL 0 0\nEND\n",
         0, 7,
         [](expected_image &e) {
             square(e, 4);
             // The second fill is seeded on the outline itself: nothing more.
             for (int x = 17; x <= 30; x++)
                 for (int y = 17; y <= 30; y++) e.set(x, y);
         }},
        {"FillSeedsWithNegativeDeltas", std::string(square_source) + "MOVE 40 40\nFILL -10 -10\nEND\n", 0, 7,
         [](expected_image &e) {
             square(e, 0);
             for (int x = 17; x <= 30; x++)
                 for (int y = 17; y <= 30; y++) e.set(x, y);
         }},
        {"ShadeCombinesTwoPatterns", std::string(square_source) + "SHADE 2 2 1 2\nEND\n", 0, 7,
         [](expected_image &e) {
             square(e, 0);
             for (int x = 17; x <= 30; x++)
                 for (int y = 17; y <= 30; y++) {
                     int row = 175 - y, bits = pattern_1[row & 7] | pattern_2[row & 7];
                     if (bits & (0x80 >> (x & 7))) e.set(x, y);
                 }
         }},
        {"InverseShadeTakesTheComplement", std::string(square_source) + "SHADE 2 2 0 1 INVERSE\nEND\n", 0, 7,
         [](expected_image &e) {
             square(e, 0);
             for (int x = 17; x <= 30; x++)
                 for (int y = 17; y <= 30; y++)
                     if (!(pattern_1[(175 - y) & 7] & (0x80 >> (x & 7)))) e.set(x, y);
         }},
        {"BlockColoursCellsAndEightIsTransparent",
         "INK 3\nPAPER 4\nBLOCK 2 3 5 6\nINK 8\nPAPER 2\nBLOCK 1 1 0 0\nBRIGHT 1\nPAPER 8\nBLOCK 1 2 30 21\n"
         "PAPER 1\nBRIGHT 8\nBLOCK 1 1 31 21\nEND\n",
         0, 7,
         [](expected_image &e) {
             for (int r = 6; r <= 7; r++)
                 for (int c = 5; c <= 7; c++) {
                     e.ink[r][c] = 3;
                     e.paper[r][c] = 4;
                 }
             e.paper[0][0] = 2;
             e.bright[21][30] = e.bright[21][31] = 1;
             e.paper[21][31] = 1;
         }},
        {"GosubScalesRelativeDistances", "MOVE 10 10\nGOSUB 2 SCALE 4\nGOSUB 2\nMOVE 10 5\nGOSUB 2 SCALE 1\nEND\n", 0,
         7,
         [](expected_image &e) {
             // Picture 2 draws a line of 7 to the right: 7 * 4/8 = 3.5 gives 3, full size 7, 7 * 1/8 none.
             for (int i = 1; i <= 3; i++) e.plot(10 + i, 10, 0);
             for (int i = 1; i <= 7; i++) e.plot(13 + i, 10, 0);
         }},
        {"TextFromTheSpectrumsSetAndTheGames", "INK 5\nPAPER 1\nTEXT 65 2 3\nTEXT 66 4 3 SET 1\nEND\n", 0, 7,
         [](expected_image &e) {
             std::vector<uint8_t> a = rom_glyph(65);
             ASSERT_EQ(a.size(), 8u);
             for (int r = 0; r < 8; r++)
                 for (int b = 0; b < 8; b++) {
                     if (a[r] & (0x80 >> b)) e.pixel[24 + r][16 + b] = true;
                     if ((66 + r) & (0x80 >> b)) e.pixel[24 + r][32 + b] = true;
                 }
             e.ink[3][2] = e.ink[3][4] = 5;
             e.paper[3][2] = e.paper[3][4] = 1;
         }},
        {"GosubThatCallsItselfStopsEightDeep", "LINE 1 0\nGOSUB 1\nEND\n", 0, 7,
         [](expected_image &e) {
             // The picture and eight calls of itself inside it: nine steps to the right.
             for (int i = 1; i <= 9; i++) e.plot(i, 0, 0);
         }},
    };
    return all;
}

std::string adventure_with(const picture_case &c) {
    return "/CTL\n/LTX\n0 \"\"\n1 \"\"\n2 \"\"\n/CHR\n" + game_charset() +
           "\n/PAT\n1 170 85 170 85 170 85 170 85\n2 255 0 0 0 240 0 0 0\n/PIC 1 drawn ink " +
           std::to_string(c.ink) + " paper " + std::to_string(c.paper) + "\n" + c.commands +
           "/PIC 2 ink 0 paper 7\nLINE 7 0\nEND\n";
}

class PictureCommand : public testing::TestWithParam<picture_case> {};

TEST_P(PictureCommand, DrawsAsItsMeaningSays) {
    const picture_case &c = GetParam();
    std::string snapshot = build_snapshot_file(adventure_with(c), ".sna");
    ASSERT_FALSE(snapshot.empty());
    // The folder is made when it is not there.
    std::string dir = fixture_path("pictures");
    run_result r = run_korvel_binary({"--pictures", dir, snapshot});
    ASSERT_EQ(r.status, 0) << r.err;
    expected_image want(c.ink, c.paper);
    c.paint(want);
    EXPECT_EQ(difference(dir + "/001.png", want), "");
    // Picture 2 is drawn on its own too; location 0 has no picture.
    EXPECT_TRUE(std::filesystem::exists(dir + "/002.png"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/000.png"));
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureCommand, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<picture_case> &info) { return std::string(info.param.name); });

// Pictures that call each other thousands of times over, filling each time,
// end all the same: the drawing stops after a bounded amount of work.
TEST(Pictures, ADrawingThatWouldNeverEndStops) {
    std::string calls;
    for (int i = 0; i < 2000; i++) calls += "GOSUB 1\nFILL 0 0\nPLOT 0 0 OVER\n";
    std::string snapshot = build_snapshot_file("/LTX\n0 \"\"\n1 \"\"\n/PIC 1 drawn ink 0 paper 7\n" + calls + "END\n", ".sna");
    ASSERT_FALSE(snapshot.empty());
    std::string dir = fixture_path("endless");
    std::filesystem::create_directory(dir);
    run_result r = run_korvel_binary({"--pictures", dir, snapshot});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/001.png"));
}

TEST(Pictures, AFileThatCannotBeWrittenIsSaid) {
    std::string snapshot = build_snapshot_file(adventure_with(cases()[0]), ".sna");
    ASSERT_FALSE(snapshot.empty());
    run_result r = run_korvel_binary({"--pictures", "/nonexistent/folder", snapshot});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/nonexistent/folder/001.png"), std::string::npos) << r.err;
}

}  // namespace

namespace {

std::string read_text_file(const std::string &path) {
    std::vector<uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The picture README shows is the one korvel draws from docs/picture-example.adv
// now; KORVEL_UPDATE_DOCS=1 writes it there after a change of the drawing.
TEST(Pictures, TheReadmesPictureIsWhatKorvelDrawsOfItsSource) {
    std::string snapshot = build_snapshot_file(read_text_file(KORVEL_SOURCE_DIR "/docs/picture-example.adv"), ".sna");
    ASSERT_FALSE(snapshot.empty());
    std::string dir = fixture_path("readme");
    std::filesystem::create_directory(dir);
    run_result r = run_korvel_binary({"--pictures", dir, snapshot});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> drawn = read_file_bytes(dir + "/000.png");
    ASSERT_FALSE(drawn.empty());
    const std::string committed = KORVEL_SOURCE_DIR "/docs/picture-example.png";
    const char *update = getenv("KORVEL_UPDATE_DOCS");
    if (update && std::string(update) == "1") write_file_bytes(committed, drawn);
    EXPECT_TRUE(read_file_bytes(committed) == drawn) << "docs/picture-example.png differs: KORVEL_UPDATE_DOCS=1 redraws it";
}

}  // namespace

namespace {

// A 128K game: locations 2 and 3 (and their pictures) in page 1, picture 1 in
// page 0, called from page 1's picture 2.
const char *const paged_pictures = R"(
/LTX
0 ""
1 ""
/LTX 1
2 ""
3 ""
/PIC 1 ink 0 paper 7
LINE 5 0
END
/PIC 2 drawn ink 0 paper 6
MOVE 10 10
LINE 0 5
GOSUB 1
END
/PIC 3 drawn ink 1 paper 7
PLOT 100 100
END
)";

std::string built_with_korvel_build(const std::string &source, const std::string &name) {
    std::string path = fixture_path("game.adv"), out = fixture_path(name);
    write_file_bytes(path, std::vector<uint8_t>(source.begin(), source.end()));
    run_result r = run_binary(KORVEL_BUILD_BINARY, {path, "-o", out});
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
}

std::string pictures_of(const std::string &game) {
    std::string dir = fixture_path("paged");
    std::filesystem::create_directory(dir);
    run_result r = run_korvel_binary({"--pictures", dir, game});
    EXPECT_EQ(r.status, 0) << r.err;
    return dir;
}

TEST(Pictures, PicturesInAnotherMemoryPageAreReadFromIt) {
    std::string game = built_with_korvel_build(paged_pictures, "paged.sna");
    std::string dir = pictures_of(game);
    expected_image two(0, 6);
    for (int i = 1; i <= 5; i++) two.plot(10, 10 + i, 0);
    // Picture 1 lies in page 0: GOSUB finds it there.
    for (int i = 1; i <= 5; i++) two.plot(10 + i, 15, 0);
    EXPECT_EQ(difference(dir + "/002.png", two), "");
    expected_image three(1, 7);
    three.plot(100, 100, 1);
    EXPECT_EQ(difference(dir + "/003.png", three), "");

    // Listed and built back, the game draws the same pictures.
    run_result listing = run_korvel_binary({"--list", game});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::string rebuilt = built_with_korvel_build(listing.out, "rebuilt.sna");
    std::string again = pictures_of(rebuilt);
    for (const char *file : {"/001.png", "/002.png", "/003.png"})
        EXPECT_TRUE(read_file_bytes(dir + file) == read_file_bytes(again + file)) << file;
}

}  // namespace
