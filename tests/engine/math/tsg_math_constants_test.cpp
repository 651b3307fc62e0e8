#include <cmath>

#include <gtest/gtest.h>

#include "engine/math/tsg_math.h"

// The angle factors must be the single-precision results of the run-time
// formulas, bit for bit, because degree/radian round trips with the player
// depend on them.
TEST(TsgMathConstants, MatchSinglePrecisionFormulas)
{
    volatile float fQuarter = std::atan2(1.0f, 1.0f);
    const float fPi = 4.0f * fQuarter;
    volatile float fPiRuntime = fPi;
    EXPECT_EQ(TsgMath::PI, fPi);
    EXPECT_EQ(TsgMath::PI, static_cast<float>(4.0 * std::atan2(1.0, 1.0)));
    EXPECT_EQ(TsgMath::HALF_PI, fPiRuntime * 0.5f);
    volatile float fInv180 = 0.0055555557f;
    EXPECT_EQ(TsgMath::DEG_TO_RAD, fPiRuntime * fInv180);
    volatile float f180 = 180.0f;
    EXPECT_EQ(TsgMath::RAD_TO_DEG, f180 / fPiRuntime);
}
