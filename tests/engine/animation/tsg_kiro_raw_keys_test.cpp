/*
 * Pins down the byte layout of raw key records and the Bezier evaluation that uses them. The
 * layout tests write through the setters and read the bytes back at fixed offsets, so a change on
 * either side shows up. In the curve tests the key values sit in the player track and the tangents
 * and hold flags in the raw keys. evaluateRawKeys combines the two, which is why both must have
 * the same number of keys.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/animation/tsg_kiro_raw_keys.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"

namespace {

TEST(TsgKiroRawKeys, RecordSizesFollowShapeAndKeyType)
{
    struct Case {
        TsgKiroValueShape eShape;
        // Indexed by key type 0 to 3. Type 2 adds five floats to the size of type 1, as in 8 + 20
        // = 28. Type 3 adds 4 bytes for the flags and two tangents of 12 bytes per component, as
        // in 20 + 4 + 2 x 3 x 12 = 96 for Vector3.
        std::size_t aSizes[4];
    };
    const Case aCases[] = {
        {TsgKiroValueShape::Scalar, {8, 8, 28, 36}},
        {TsgKiroValueShape::Vector2, {16, 16, 36, 68}},
        {TsgKiroValueShape::Vector3, {20, 20, 40, 96}},
        {TsgKiroValueShape::Color, {20, 20, 40, 120}},
    };
    for (const Case& c : aCases) {
        for (int iType = 0; iType < 4; ++iType) {
            EXPECT_EQ(TsgKiroRecordSize(c.eShape, iType), c.aSizes[iType]) << int(c.eShape) << " type " << iType;
        }
        // A size of 0 stands for a key type that has no record; both ends of the range are tried.
        EXPECT_EQ(TsgKiroRecordSize(c.eShape, 4), 0u);
        EXPECT_EQ(TsgKiroRecordSize(c.eShape, -1), 0u);
    }
}

TEST(TsgKiroRawKeys, BezierFieldsSitAtTheirOffsets)
{
    struct Case {
        TsgKiroValueShape eShape;
        // The in tangents start 4 bytes after the flags and take 12 bytes per component, followed
        // by the out tangents: for Vector2 20 + 2 x 12 = 44.
        std::size_t uFlags, uIn, uOut;
    };
    const Case aCases[] = {
        {TsgKiroValueShape::Scalar, 8, 12, 24},
        {TsgKiroValueShape::Vector2, 16, 20, 44},
        {TsgKiroValueShape::Vector3, 20, 24, 60},
        {TsgKiroValueShape::Color, 20, 24, 72},
    };
    for (const Case& c : aCases) {
        TsgKiroRawKeys keys(c.eShape, 3);
        keys.AddRecord();
        keys.SetFlags(0, 6);
        keys.SetInTangent(0, 1, 0.25f, 7.0f);
        keys.SetOutTangent(0, 0, 0.75f, -3.0f);
        const std::uint8_t* p = keys.GetRecord(0);
        float f = 0.0f;
        EXPECT_EQ(p[c.uFlags], 6) << int(c.eShape);
        if (keys.GetLayout().iTangents > 1) {
            // The 12 skips the tangent of component 0, and y lies 8 bytes into a tangent, after x
            // at 4. A scalar has no component 1, hence the condition.
            std::memcpy(&f, p + c.uIn + 12 + 8, 4);
            EXPECT_EQ(f, 7.0f) << int(c.eShape);
        }
        std::memcpy(&f, p + c.uOut + 4, 4);
        EXPECT_EQ(f, 0.75f) << int(c.eShape);
        std::memcpy(&f, p + c.uOut + 8, 4);
        EXPECT_EQ(f, -3.0f) << int(c.eShape);
    }
}

TEST(TsgKiroRawKeys, NewColourRecordHasOpaqueAlpha)
{
    TsgKiroRawKeys keys(TsgKiroValueShape::Color, 1);
    keys.AddRecord();
    EXPECT_EQ(keys.GetValue(0, 3), 1.0f);
    EXPECT_EQ(keys.GetValue(0, 0), 0.0f);
    TsgKiroRawKeys none(TsgKiroValueShape::Scalar, 7);
    // Type 7 has no record size, so there is nothing to add and the result is null.
    EXPECT_EQ(none.AddRecord(), nullptr);
}

TEST(TsgKiroBezier, EaseSolveInvertsTheCurve)
{
    for (float u = 0.05f; u < 1.0f; u += 0.05f) {
        // Inner control points at one and two thirds make x(s) = s, so the solver has to return
        // its input.
        EXPECT_NEAR(solveBezierEase(1.0f / 3.0f, 2.0f / 3.0f, u), u, 0.0001f) << u;
    }
    // Input outside 0 to 1 is clamped to the nearer end.
    EXPECT_EQ(solveBezierEase(1.0f / 3.0f, 2.0f / 3.0f, 1.5f), 1.0f);
    EXPECT_EQ(solveBezierEase(1.0f / 3.0f, 2.0f / 3.0f, -0.2f), 0.0f);
    // Control points 0, 0, 1, 1: x(s) = 3s^2 - 2s^3, so x(0.25) = 0.15625.
    EXPECT_NEAR(solveBezierEase(0.0f, 1.0f, 0.15625f), 0.25f, 0.001f);
}

// Player track of two float keys and the matching Bezier raw keys.
struct TwoKeys {
    // The values go only into the player track; the raw records get a time and, from the tests,
    // tangents and flags.
    TwoKeys(float fV0, float fV1, int iT1 = 100)
        : pTrack(AnimControllerC::create(AnimControllerC::TYPE_FLOAT)), raw(TsgKiroValueShape::Scalar, 3)
    {
        dynamic_cast<FloatAnimKeyC*>(pTrack->add_key(0))->set_value(&fV0);
        dynamic_cast<FloatAnimKeyC*>(pTrack->add_key(iT1))->set_value(&fV1);
        raw.AddRecord();
        raw.AddRecord();
        raw.SetTime(1, iT1 / 4096.0f);
    }
    float at(int iTicks, float fUntouched = -99.0f)
    {
        // The sentinel comes back unchanged when the evaluation fails without writing, and bLast
        // keeps the result of the call.
        float f = fUntouched;
        bLast = evaluateRawKeys(&raw, pTrack.get(), iTicks, &f);
        return f;
    }
    std::unique_ptr<AnimControllerC> pTrack;
    TsgKiroRawKeys raw;
    bool bLast = false;
};

// A tangent is an offset from its own key, with y in value units, so the control points are 0,
// 3.33, 10 - 3.33 = 6.67 and 10, evenly spaced. Ticks before the first or after the last key give
// the value of that key.
TEST(TsgKiroBezier, StraightLineTangentsGiveTheLine)
{
    TwoKeys keys(0.0f, 10.0f);
    keys.raw.SetOutTangent(0, 0, 1.0f / 3.0f, 10.0f / 3.0f);
    keys.raw.SetInTangent(1, 0, 1.0f / 3.0f, -10.0f / 3.0f);
    EXPECT_NEAR(keys.at(50), 5.0f, 0.001f);
    EXPECT_NEAR(keys.at(25), 2.5f, 0.001f);
    EXPECT_TRUE(keys.bLast);
    EXPECT_EQ(keys.at(-5), 0.0f);
    EXPECT_EQ(keys.at(250), 10.0f);
    EXPECT_EQ(keys.at(100), 10.0f);
}

TEST(TsgKiroBezier, CurveMatchesHandComputedControlPoints)
{
    // Linear ease, so h = u; value control points 0, 6, 12, 10 at h = 0.5:
    // 0.375 x 6 + 0.375 x 12 + 0.125 x 10 = 8.
    TwoKeys keys(0.0f, 10.0f);
    keys.raw.SetOutTangent(0, 0, 1.0f / 3.0f, 6.0f);
    // The 2 is added to the 10 of this key, which puts the third control point at 12.
    keys.raw.SetInTangent(1, 0, 1.0f / 3.0f, 2.0f);
    EXPECT_NEAR(keys.at(50), 8.0f, 0.005f);
    // At h = 0.25: 0.421875 x 6 + 0.140625 x 12 + 0.015625 x 10 = 4.375.
    EXPECT_NEAR(keys.at(25), 4.375f, 0.005f);
}

// A hold on either side of the segment is enough to keep the value 0 up to tick 99. It ends
// exactly at the next key, so tick 100 gives 10.
TEST(TsgKiroBezier, HoldFlagsKeepThePreviousValue)
{
    struct Case {
        std::uint8_t uFirst, uSecond;
        float fAt50, fAt99;
    };
    const Case aCases[] = {
        {TSG_KIRO_HOLD_AFTER, 0, 0.0f, 0.0f},
        {0, TSG_KIRO_HOLD_BEFORE, 0.0f, 0.0f},
        {0xF9, 0xFB, 0.0f, 0.0f},  // both hold bits among others
        {0xFB, 0xF9, 5.0f, 9.9f},  // every other bit (hold before the first, after the last): ignored
    };
    for (const Case& c : aCases) {
        TwoKeys keys(0.0f, 10.0f);
        keys.raw.SetOutTangent(0, 0, 1.0f / 3.0f, 10.0f / 3.0f);
        keys.raw.SetInTangent(1, 0, 1.0f / 3.0f, -10.0f / 3.0f);
        keys.raw.SetFlags(0, c.uFirst);
        keys.raw.SetFlags(1, c.uSecond);
        EXPECT_NEAR(keys.at(50), c.fAt50, 0.001f) << int(c.uFirst) << " " << int(c.uSecond);
        EXPECT_NEAR(keys.at(99), c.fAt99, 0.001f) << int(c.uFirst) << " " << int(c.uSecond);
        EXPECT_EQ(keys.at(100), 10.0f);
    }
}

TEST(TsgKiroBezier, FailsWhenKeysDoNotMatch)
{
    TwoKeys keys(0.0f, 10.0f);
    float fThree = 3.0f;
    // The track now has three keys against two raw records, and the mismatch fails the call even
    // for a tick between the first two.
    dynamic_cast<FloatAnimKeyC*>(keys.pTrack->add_key(200))->set_value(&fThree);
    EXPECT_EQ(keys.at(50), -99.0f);
    EXPECT_FALSE(keys.bLast);

    TsgKiroRawKeys empty(TsgKiroValueShape::Scalar, 3);
    std::unique_ptr<AnimControllerC> pEmpty(AnimControllerC::create(AnimControllerC::TYPE_FLOAT));
    float f = -1.0f;
    // Here the counts agree, at zero, but without a key there is no value to give.
    EXPECT_FALSE(evaluateRawKeys(&empty, pEmpty.get(), 0, &f));
    EXPECT_FALSE(evaluateRawKeys(nullptr, keys.pTrack.get(), 0, &f));
    EXPECT_FALSE(evaluateRawKeys(&keys.raw, nullptr, 0, &f));
    EXPECT_EQ(f, -1.0f);
}

TEST(TsgKiroBezier, ColourEvaluatesRgbAndIgnoresAlphaTangents)
{
    std::unique_ptr<AnimControllerC> pTrack(AnimControllerC::create(AnimControllerC::TYPE_COLOR));
    const float afV0[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float afV1[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    dynamic_cast<FloatAnimKeyC*>(pTrack->add_key(0))->set_value(afV0);
    dynamic_cast<FloatAnimKeyC*>(pTrack->add_key(64))->set_value(afV1);
    TsgKiroRawKeys raw(TsgKiroValueShape::Color, 3);
    raw.AddRecord();
    raw.AddRecord();
    for (int c = 0; c < 4; ++c) {
        // A third of the difference on both sides makes each channel a straight line.
        const float fD = c < 3 ? afV1[c] - afV0[c] : 0.0f;
        raw.SetOutTangent(0, c, 1.0f / 3.0f, fD / 3.0f);
        raw.SetInTangent(1, c, 1.0f / 3.0f, -fD / 3.0f);
    }
    raw.SetOutTangent(0, 3, 0.9f, 50.0f);  // alpha: never read
    float afOut[4] = {-1.0f, -1.0f, -1.0f, -7.0f};
    // No raw time is set in this test, so the segment length of 64 has to come from the player
    // track. Tick 16 is a quarter of it: red 0.25, green 0.5 x 0.25 = 0.125, blue 1 - 0.25 = 0.75.
    ASSERT_TRUE(evaluateRawKeys(&raw, pTrack.get(), 16, afOut));
    EXPECT_NEAR(afOut[0], 0.25f, 0.001f);
    EXPECT_NEAR(afOut[1], 0.125f, 0.001f);
    EXPECT_NEAR(afOut[2], 0.75f, 0.001f);
    // Only three components are written, so the caller's alpha stays as it was.
    EXPECT_EQ(afOut[3], -7.0f);
}

}  // namespace
