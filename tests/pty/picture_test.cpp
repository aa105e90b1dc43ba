// Location pictures on a real terminal: the mosaic of the picture rows, and
// when a picture is drawn (a description, not again while it shows, flag 29,
// PICTURE, a clear, --no-pictures).

#include "fixture.h"
#include "pty_harness.h"

#include <gtest/gtest.h>

namespace {

// Location 1's picture: its top 11 pixel rows filled in red on yellow, the
// right half of its cells on blue paper. Location 2's is a subroutine, never
// drawn by itself; location 3's turns every cell green when PICTURE draws it.
const char *picture_adventure = R"(
/VOC
Q       2 verb
N       3 verb
S       4 verb
ESCRIBE 20 verb
FUERZA  21 verb
BANDERA 22 verb
DIBUJA  23 verb
BORRA   24 verb
/STX
33 ">"
/MTX
0 "texto"
1 "cero"
2 "activa"
/LTX
0 "Inicio."
1 "Patio."
2 "Pasillo."
3 ""
/CON
1 Q 1 N 2
2 S 1
/PRO 1
> _ _ AT 0 LINE 8 GOTO 1 DESC
/PRO 0
> ESCRIBE _ PRINTAT 0 0 MES 0 DONE
> FUERZA _  LET 29 128 DONE
> BANDERA _ ZERO 29 MES 1 NEWLINE DONE
> BANDERA _ MES 2 NEWLINE DONE
> DIBUJA _  PICTURE 3 DONE
> BORRA _   CLS DONE
/PIC 1 drawn ink 2 paper 6
PLOT 0 165
LINE 255 0
FILL 0 5
PAPER 1
BLOCK 22 16 16 0
END
/PIC 2 ink 0 paper 7
MOVE 0 0
LINE 255 175
END
/PIC 3 ink 0 paper 7
INK 0
PAPER 4
BLOCK 22 32 0 0
END
)";

// Palette indices as the harness reports them.
enum { BLACK = 0, RED = 1, GREEN = 2, YELLOW = 3, BLUE = 4 };
constexpr char32_t upper_half = 0x2580;

// On 80 columns, 8 picture rows make a mosaic 23 cells wide (the picture's
// 256:176 with cells twice as high as wide), centred from column 28.
constexpr int left_column = 28, right_half_column = 28 + 20;

struct pictures_on_terminal : ::testing::Test {
    std::string snapshot = build_snapshot_file(picture_adventure, ".sna");

    static void type(pty_session &s, const std::string &line) { s.send(line + keys::enter); }
    // The picture of location 1 shows in row 0.
    static bool picture_shows(const pty_session &s) {
        pty_cell c = s.cell(0, left_column);
        return c.ch == upper_half && c.fg == RED && c.bg == YELLOW;
    }
};

TEST_F(pictures_on_terminal, EachMosaicCellShowsItsQuartersInItsCellsColours) {
    pty_session s({KORVEL_BINARY, snapshot});
    ASSERT_TRUE(s.wait_for([&] { return picture_shows(s) && s.screen_text().find("Patio.") != std::string::npos; }))
        << s.screen_text();
    // Left of the mosaic: nothing; its top row: the upper half block.
    EXPECT_EQ(s.cell(0, left_column - 1).ch, U' ');
    pty_cell right = s.cell(0, right_half_column);
    EXPECT_EQ(right.ch, upper_half);
    EXPECT_EQ(right.fg, RED);
    EXPECT_EQ(right.bg, BLUE);
    // Below the filled rows: the paper alone, yellow and then blue.
    EXPECT_EQ(s.cell(5, left_column).ch, U' ');
    EXPECT_EQ(s.cell(5, left_column).bg, YELLOW);
    EXPECT_EQ(s.cell(5, right_half_column).bg, BLUE);
    // The text starts below the picture rows.
    EXPECT_EQ(s.row_text(8), "Patio.");
}

TEST_F(pictures_on_terminal, APictureIsDrawnAgainOnlyWhenClearedOrForced) {
    pty_session s({KORVEL_BINARY, snapshot});
    ASSERT_TRUE(s.wait_for([&] { return picture_shows(s); })) << s.screen_text();
    // Text over the picture stays when the same location is described again.
    type(s, "escribe");
    ASSERT_TRUE(s.wait_for([&] { return s.row_text(0).rfind("texto", 0) == 0; })) << s.screen_text();
    type(s, "q");
    ASSERT_TRUE(s.wait_for([&] { return s.screen_text().find(">Q\nPatio.\n>") != std::string::npos; }))
        << s.screen_text();
    EXPECT_EQ(s.row_text(0).substr(0, 5), "texto") << s.screen_text();
    // Bit 7 of flag 29 forces the drawing, which clears it.
    type(s, "fuerza");
    type(s, "q");
    ASSERT_TRUE(s.wait_for([&] { return s.cell(0, 0).ch == U' ' && picture_shows(s); })) << s.screen_text();
    type(s, "bandera");
    ASSERT_TRUE(s.wait_for([&] { return s.screen_text().find(">BANDERA\ncero\n") != std::string::npos; }))
        << s.screen_text();
    // A clear of the screen: the next description draws it again.
    type(s, "borra");
    ASSERT_TRUE(s.wait_for([&] { return !picture_shows(s); })) << s.screen_text();
    type(s, "q");
    ASSERT_TRUE(s.wait_for([&] { return picture_shows(s); })) << s.screen_text();
}

TEST_F(pictures_on_terminal, ASubroutineIsNotDrawnByItselfButPictureDrawsIt) {
    pty_session s({KORVEL_BINARY, snapshot});
    ASSERT_TRUE(s.wait_for([&] { return picture_shows(s); })) << s.screen_text();
    type(s, "escribe");
    type(s, "n");
    ASSERT_TRUE(s.wait_for([&] { return s.screen_text().find(">N\nPasillo.\n>") != std::string::npos; }))
        << s.screen_text();
    EXPECT_EQ(s.row_text(0).substr(0, 5), "texto") << s.screen_text();
    // PICTURE 3 draws over what shows: every cell's colours now green paper, black ink.
    type(s, "dibuja");
    ASSERT_TRUE(s.wait_for([&] {
        pty_cell c = s.cell(0, left_column);
        return c.ch == upper_half && c.fg == BLACK && c.bg == GREEN && s.cell(5, right_half_column).bg == GREEN;
    })) << s.screen_text();
}

// A wider window: the mosaic is drawn again, centred in the new width.
TEST_F(pictures_on_terminal, AChangeOfSizeDrawsTheMosaicAgain) {
    pty_session s({KORVEL_BINARY, snapshot});
    ASSERT_TRUE(s.wait_for([&] { return picture_shows(s); })) << s.screen_text();
    s.resize(25, 120, true);
    constexpr int wide_left = (120 - 23) / 2;
    ASSERT_TRUE(s.wait_for([&] {
        pty_cell c = s.cell(0, wide_left);
        return c.ch == upper_half && c.fg == RED && c.bg == YELLOW && s.cell(0, wide_left - 1).ch == U' ';
    })) << s.screen_text();
}

TEST_F(pictures_on_terminal, NoPicturesLeavesThePictureRowsBlank) {
    pty_session s({KORVEL_BINARY, "--no-pictures", snapshot});
    ASSERT_TRUE(s.wait_for([&] { return s.screen_text().find("Patio.\n>") != std::string::npos; }))
        << s.screen_text();
    for (int row = 0; row < 8; row++) EXPECT_EQ(s.row_text(row), "") << s.screen_text();
}

}  // namespace
