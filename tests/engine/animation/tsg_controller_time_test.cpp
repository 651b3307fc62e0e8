#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "tsg_test_controller.h"

namespace {

TEST(TsgController, MapControllerTimeTable)
{
    struct Case {
        std::int32_t iRepeat;
        float fMin;
        float fMax;
        float fFrequency;
        float fPhase;
        float fTime;
        float fExpected;
    };
    const Case aCases[] = {
        // Defaults: interval [0, 0], CLAMP.
        {0, 0, 0, 1, 0, -3, 0},
        {0, 0, 0, 1, 0, 7.5f, 0},
        // CLAMP with frequency and phase.
        {0, 1, 3, 2, -1, 0.5f, 1},
        {0, 1, 3, 2, -1, 1.5f, 2},
        {0, 1, 3, 2, -1, 5, 3},
        // CLAMP with min above max: the lower bound is tested first.
        {0, 5, 3, 1, 0, 4, 5},
        {0, 5, 3, 1, 0, 6, 3},
        {0, 5, 3, 1, 0, 2, 5},
        // WRAP over [0, 2].
        {1, 0, 2, 1, 0, 2, 0},
        {1, 0, 2, 1, 0, 2.5f, 0.5f},
        {1, 0, 2, 1, 0, -0.5f, 1.5f},
        {1, 0, 1, 1, 0, -0.25f, 0.75f},
        // CYCLE over [0, 2]: odd passes run backwards.
        {2, 0, 2, 1, 0, 2, 2},
        {2, 0, 2, 1, 0, 3, 1},
        {2, 0, 2, 1, 0, 4, 0},
        {2, 0, 2, 1, 0, 5, 1},
        {2, 0, 1, 1, 0, -0.25f, 0.25f},
        {2, 0, 1, 1, 0, -1.25f, 0.75f},  // k = -2, even
        // Any other repeat type behaves as CYCLE.
        {7, 0, 2, 1, 0, 3, 1},
        {-1, 0, 2, 1, 0, 3, 1},
        // Empty or reversed ranges answer min time.
        {1, 2, 2, 1, 0, 9, 2},
        {2, 2, 2, 1, 0, 9, 2},
        {1, 3, 1, 1, 0, 9, 3},
        {2, 3, 1, 1, 0, -9, 3},
        // Far beyond the 32-bit range the pass count is even.
        {2, 0, 1, 1, 0, 1e20f, 0},
    };
    for (const Case& c : aCases) {
        TsgTestController controller;
        controller.SetRepeatType(c.iRepeat);
        controller.SetMinTime(c.fMin);
        controller.SetMaxTime(c.fMax);
        controller.SetFrequency(c.fFrequency);
        controller.SetPhase(c.fPhase);
        EXPECT_FLOAT_EQ(controller.mapControllerTime(c.fTime), c.fExpected)
            << "repeat " << c.iRepeat << " [" << c.fMin << ", " << c.fMax << "] time " << c.fTime;
    }
}

}  // namespace
