/*
 * Checks the arithmetic that turns dialog units into pixels: the rounding division, the base units
 * taken from font measurements, and the scaling of a rectangle by them.
 */
#include "platform/dialog_units.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    // A zero divisor and a result too large for int both give -1, so a real quotient of -1 looks
    // the same to a caller.
    const Case cases[] = {
        {265, 6, 4, 398},  // 397.5
        {184, 13, 8, 299}, // 299.0
        {3, 1, 2, 2},      // 1.5
        {-3, 1, 2, -2},    // -1.5
        {3, -1, 2, -2},
        {-3, -1, -2, -2},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {INT_MAX, 2, 2, INT_MAX},  // the product does not overflow
        {INT_MAX, 2, 1, -1},       // the result does
        {5, 5, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::mul_div(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
}

TEST(DialogUnits, BaseUnitsComeFromTheAlphabetAndTheHeight) {
    // "fixed": 52 letters of 6 pixels, 13 high.
    platform::DialogBaseUnits fixed = platform::dialog_base_units(52 * 6, 13);
    EXPECT_EQ(fixed.x, 6);
    EXPECT_EQ(fixed.y, 13);
    // An average of 5.5 rounds up, of 5.4 down.
    EXPECT_EQ(platform::dialog_base_units(286, 14).x, 6);
    EXPECT_EQ(platform::dialog_base_units(281, 14).x, 5);
    // Empty measurements still give units of 1, so scaling never multiplies by zero.
    platform::DialogBaseUnits empty = platform::dialog_base_units(0, 0);
    EXPECT_EQ(empty.x, 1);
    EXPECT_EQ(empty.y, 1);
}

TEST(DialogUnits, RectanglesScaleByAQuarterAndAnEighth) {
    // Each edge is rounded by itself: the width becomes 90 - 11 = 79, while scaling 53 units
    // directly would give 79.5, rounded to 80.
    RECT r = platform::dialog_units_to_pixels(RECT{7, 164, 60, 174}, platform::DialogBaseUnits{6, 13});
    EXPECT_EQ(r.left, 11);    // 10.5
    EXPECT_EQ(r.top, 267);    // 266.5
    EXPECT_EQ(r.right, 90);   // 90.0
    EXPECT_EQ(r.bottom, 283); // 282.75
}

}  // namespace
