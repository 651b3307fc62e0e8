#include "plugins/images/image_resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ImageResample, PowerOfTwoSides)
{
    const std::pair<int, int> aCases[] = {{320, 256}, {400, 512}, {384, 512}, {200, 256}, {1, 1},
                                          {0, 1},     {256, 256}, {3, 4},     {5, 8},     {1000, 1024}};
    for (const auto& [n, iExpected] : aCases) {
        EXPECT_EQ(round_to_power_of_two(n), iExpected) << n;
    }
}

TEST(ImageResample, KnownValues)
{
    // 2 x 2 grey to 3 x 3: step = 0x10000 / 2 = 0x8000, so the middle
    // samples weigh both neighbours by half; corners keep the source values.
    const std::uint8_t aSource[] = {0, 200, 100, 255};
    std::vector<std::uint8_t> aOut(9, 7);
    resampleImage(8, aSource, 2, 2, aOut.data(), 3, 3);
    EXPECT_EQ(aOut[0], 0);
    EXPECT_EQ(aOut[1], 100) << "halfway along the top row";
    EXPECT_EQ(aOut[3], 50) << "halfway down the first column";
    // top 100, bottom (100 + 255) / 2 = 177, their mean 138.
    EXPECT_EQ(aOut[4], 138);
    EXPECT_EQ(aOut[8], 255) << "the last sample lands on the last source pixel";

    // RGB channels stay apart, and a flat picture stays flat.
    const std::uint8_t aRgb[] = {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};
    std::vector<std::uint8_t> aRgbOut(4 * 4 * 3, 0);
    resampleImage(24, aRgb, 2, 2, aRgbOut.data(), 4, 4);
    for (std::size_t i = 0; i < aRgbOut.size(); i += 3) {
        EXPECT_EQ(aRgbOut[i], 10) << i;
        EXPECT_EQ(aRgbOut[i + 1], 20) << i;
        EXPECT_EQ(aRgbOut[i + 2], 30) << i;
    }

    std::vector<std::uint8_t> aUntouched(8, 7);
    resampleImage(16, aSource, 2, 2, aUntouched.data(), 2, 2);
    EXPECT_EQ(aUntouched, std::vector<std::uint8_t>(8, 7)) << "16 bits per pixel write nothing";
    resampleImage(8, aSource, 2, 2, aUntouched.data(), 1, 4);
    EXPECT_EQ(aUntouched[0], 0) << "a side of one samples the first column";
    EXPECT_EQ(aUntouched[3], 99) << "the other side still steps, its truncated step ending just short";
}

TEST(ImageResample, OpaqueWhiteStaysWhite)
{
    // Weights of 0xFFFF - w would take one step off every channel per pass.
    const std::vector<std::uint8_t> aWhite(3 * 2 * 4, 255);
    std::vector<std::uint8_t> aOut(4 * 2 * 4, 0);
    resampleImage(32, aWhite.data(), 3, 2, aOut.data(), 4, 2);
    EXPECT_EQ(aOut, std::vector<std::uint8_t>(4 * 2 * 4, 255));
}

}  // namespace
