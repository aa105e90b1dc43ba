// builder_test.cpp - korvel-build: the source format, the database layout and the snapshot forms.

#include "builder.h"
#include "fixture.h"
#include "korvel.h"

#include <gtest/gtest.h>

namespace {

unsigned word_at(const std::vector<uint8_t> &image, unsigned addr) { return image[addr] | image[addr + 1] << 8; }

// The decoded values of the encoded text at `addr`, tokens expanded through the
// image's own abbreviation table.
std::string decoded_text(const std::vector<uint8_t> &image, unsigned addr) {
    std::vector<unsigned> abbreviations;
    unsigned a = word_at(image, 0x944C);
    for (int k = 0; k < 92; k++) {
        abbreviations.push_back(a);
        while (a < 0xFFFF && !(image[a] & 0x80)) a++;
        a++;
    }
    std::string out;
    for (unsigned p = addr; p < 0x10000 && image[p] != 0xE0; p++) {
        int v = 255 - image[p];
        if (v >= 164) {
            for (unsigned q = abbreviations[v - 164];; q++) {
                out += (char)(image[q] & 0x7F);
                if (image[q] & 0x80) break;
            }
        } else {
            out += (char)v;
        }
    }
    return out;
}

// Entry i of the list whose address the pointer table holds at `slot`.
unsigned list_entry(const std::vector<uint8_t> &image, unsigned slot, int i) {
    return word_at(image, word_at(image, slot) + 2 * i);
}

}  // namespace

TEST(BuilderLayout, TextsAndHeaderLandWhereTheDatabaseSaysTheyAre) {
    std::vector<uint8_t> image = build_image(R"(
/CTL
ink 9
paper 1
colour 0x47
/MTX
0 "Hola" " mundo\n"
2 "{INK 2}x"
/LTX
0 "Sala"
)");
    ASSERT_EQ(image.size(), 65536u);
    EXPECT_EQ(image[0x9437], 16);
    EXPECT_EQ(image[0x9438], 9);
    EXPECT_EQ(image[0x943A], 1);
    EXPECT_EQ(image[word_at(image, 0xFFF3)], 0x47);
    EXPECT_EQ(image[0x9446], 3);  // messages 0..2
    EXPECT_EQ(image[0x9445], 1);
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDF, 0)), "Hola mundo\x07");
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDF, 1)), "");
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDF, 2)), "\x10\x02x");
    EXPECT_EQ(decoded_text(image, list_entry(image, 0xFFDD, 0)), "Sala");
}

TEST(BuilderFixture, LoadAdventureGoesThroughKorvelsLoader) {
    load_adventure(R"(
/VOC
COGER 20 verb
/MTX
0 "Uno"
1 "Dos"
/OBJ
0 CARRIED _ _ 1 "algo"
)");
    EXPECT_EQ(n_mess, 2);
    EXPECT_EQ(n_obj, 1);
    EXPECT_EQ(objinitpos[0], 254);
    EXPECT_EQ(run_byte(mess[1], 0, 0xE0), 255 - 'D');
}
