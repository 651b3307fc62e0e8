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
    // 2 x 2 grey to 3 x 3: corners keep the source values (less the
    // rounding of the 0xFFFF weights), the centre is their mean.
    const std::uint8_t aSource[] = {0, 200, 100, 255};
    std::vector<std::uint8_t> aOut(9, 7);
    resampleImage(8, aSource, 2, 2, aOut.data(), 3, 3);
    // step = 0x10000 / 2 = 0x8000, so the middle weights are 0x8000.
    const std::uint32_t top = (0u * 0x7FFF + 200u * 0x8000) >> 16;
    const std::uint32_t bottom = (100u * 0x7FFF + 255u * 0x8000) >> 16;
    EXPECT_EQ(aOut[4], (top * 0x7FFF + bottom * 0x8000) >> 16);
    EXPECT_EQ(aOut[0], (0u * 0xFFFF) >> 16);
    EXPECT_EQ(aOut[0], 0);
    EXPECT_EQ(aOut[1], 99) << "halfway along the top row";
    EXPECT_EQ(aOut[8], 253) << "the last sample lands on the last source pixel, weighted by 0xFFFF";

    // RGB channels stay apart.
    const std::uint8_t aRgb[] = {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30};
    std::vector<std::uint8_t> aRgbOut(4 * 4 * 3, 0);
    resampleImage(24, aRgb, 2, 2, aRgbOut.data(), 4, 4);
    EXPECT_EQ(aRgbOut[0], 10 * 0xFFFF / 0x10000 * 0xFFFF / 0x10000);
    EXPECT_EQ(aRgbOut[1], 18);
    EXPECT_EQ(aRgbOut[2], 28);

    std::vector<std::uint8_t> aUntouched(8, 7);
    resampleImage(16, aSource, 2, 2, aUntouched.data(), 2, 2);
    EXPECT_EQ(aUntouched, std::vector<std::uint8_t>(8, 7)) << "16 bits per pixel write nothing";
    resampleImage(8, aSource, 2, 2, aUntouched.data(), 1, 4);
    EXPECT_EQ(aUntouched[0], 0) << "a side of one samples the first column";
}

}  // namespace
