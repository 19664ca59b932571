/*
 * Checks when the stippled background is used and that its bitmap bytes alternate by row.
 */
#include "stipple.h"

#include <gtest/gtest.h>

namespace vorpen {
namespace {

TEST(VorpenStipple, UsedWithOptionOrTwoColours) {
    EXPECT_TRUE(use_stipple(true, 256));
    EXPECT_FALSE(use_stipple(false, 256));
    EXPECT_FALSE(use_stipple(false, 3));
    EXPECT_TRUE(use_stipple(false, 2));
    EXPECT_TRUE(use_stipple(false, 1));
}

TEST(VorpenStipple, AlternatingRows) {
    // A 16-pixel row takes two bytes, so row 3 is bytes 6 and 7, both 0xAA.
    for (int row = 0; row < 16; ++row) {
        unsigned char want = row % 2 ? 0xAA : 0x55;
        EXPECT_EQ(kStippleBits[2 * row], want) << row;
        EXPECT_EQ(kStippleBits[2 * row + 1], want) << row;
    }
}

}  // namespace
}  // namespace vorpen
