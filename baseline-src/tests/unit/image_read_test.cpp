// The bounded reads that keep every walk of the database inside the image.
#include "korvel.h"
#include <gtest/gtest.h>

TEST(Image, ReadsStopAtTheImageEnd) {
    EXPECT_EQ(run_byte(zxmem + 0xFFFF, 1, 0xE0), 0xE0);
    EXPECT_EQ(run_byte(empty_text, 0, 7), 0xE0);
    EXPECT_EQ(run_byte(empty_text, 1, 7), 7);
}
