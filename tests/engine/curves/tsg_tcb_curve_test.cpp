/*
 * Tests the tension, continuity and bias curve through hand-worked tangents, numeric differences
 * and numeric integration. MakeCurve turns a list of keys into the arrays the curve takes;
 * BentKeys gives an uneven curve and StraightKeys one whose lengths are known exactly. Derivatives
 * come back per segment parameter, which runs from 0 to 1 in each segment, so tests that compare
 * them with curve time divide by the segment's duration. Lengths, times and variations are given
 * in curve time.
 */
#include "engine/curves/tsg_tcb_curve.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Key {
    float fTime;
    TsgVector3f kPoint;
    float fTension = 0.0f;
    float fContinuity = 0.0f;
    float fBias = 0.0f;
};

// Splits the keys into five parallel arrays, one entry per key. They are handed to the curve and
// not freed here. The list must not be empty, since the segment count passed on is one less than
// the key count.
std::unique_ptr<TsgTcbCurve> MakeCurve(const std::vector<Key>& aKeys)
{
    const std::size_t n = aKeys.size();
    auto* aTimes = new float[n];
    auto* aPoints = new TsgVector3f[n];
    auto* aTension = new float[n];
    auto* aContinuity = new float[n];
    auto* aBias = new float[n];
    for (std::size_t i = 0; i < n; ++i) {
        aTimes[i] = aKeys[i].fTime;
        aPoints[i] = aKeys[i].kPoint;
        aTension[i] = aKeys[i].fTension;
        aContinuity[i] = aKeys[i].fContinuity;
        aBias[i] = aKeys[i].fBias;
    }
    // Five keys bound four segments, and a single key gives a curve of zero segments.
    return std::make_unique<TsgTcbCurve>(static_cast<int>(n) - 1, aTimes, aPoints, aTension, aContinuity, aBias);
}

// Compares each component on its own. A tolerance of 0 demands equal values.
void ExpectNear(const TsgVector3f& a, const TsgVector3f& b, float fTolerance)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// The segments last 1, 2, 0.5 and 2.5, so a mix-up between segment parameter and curve time shows
// up in the results.
std::vector<Key> BentKeys()
{
    return {{0.0f, {0, 0, 0}, 0.2f, 0.1f, -0.3f},
            {1.0f, {1, 2, 0}, -0.4f, 0.3f, 0.5f},
            {3.0f, {4, 1, -1}, 0.5f, -0.2f, 0.0f},
            {3.5f, {5, -2, 2}, 0.0f, 0.6f, 0.2f},
            {6.0f, {2, 0, 3}, 0.3f, 0.0f, -0.5f}};
}

// A straight curve: keys evenly spaced in position and in time.
std::vector<Key> StraightKeys(float fTimeStep)
{
    std::vector<Key> aKeys;
    for (int i = 0; i < 5; ++i) {
        const float f = static_cast<float>(i);
        // Each step moves by (2, 1, 0.5), so a segment is sqrt(5.25), about 2.29 long, whatever
        // the time step. The three shape parameters stay 0.
        aKeys.push_back({f * fTimeStep, TsgVector3f{1.0f + 2.0f * f, -1.0f + f, 0.5f * f}});
    }
    return aKeys;
}

TEST(TsgTcbCurve, PassesThroughEveryKeyAndHoldsTheEnds)
{
    const std::vector<Key> aKeys = BentKeys();
    auto pCurve = MakeCurve(aKeys);
    EXPECT_FLOAT_EQ(pCurve->GetMinTime(), 0.0f);
    EXPECT_FLOAT_EQ(pCurve->GetMaxTime(), 6.0f);
    for (const Key& key : aKeys) {
        ExpectNear(pCurve->GetPosition(key.fTime), key.kPoint, 1e-5f);
    }
    // Times before the first key or after the last are held at that end and not extrapolated.
    ExpectNear(pCurve->GetPosition(-2.0f), aKeys.front().kPoint, 1e-6f);
    ExpectNear(pCurve->GetPosition(9.0f), aKeys.back().kPoint, 1e-5f);
}

TEST(TsgTcbCurve, ZeroParametersGiveCatmullRomTangents)
{
    // Evenly spaced keys of time step 2: the tangent in the segment
    // parameter is half the chord between the neighbours.
    const std::vector<Key> aKeys = {{0, {0, 0, 0}}, {2, {1, 3, 0}}, {4, {4, 1, 2}}, {6, {6, -1, 1}}, {8, {7, 0, 0}}};
    auto pCurve = MakeCurve(aKeys);
    // Only the inner keys have a neighbour on both sides. For k = 1 the neighbours are (0, 0, 0)
    // and (4, 1, 2), which gives (2, 0.5, 1).
    for (int k = 1; k <= 3; ++k) {
        const TsgVector3f kExpected = 0.5f * (aKeys[k + 1].kPoint - aKeys[k - 1].kPoint);
        ExpectNear(pCurve->GetFirstDerivative(aKeys[k].fTime), kExpected, 1e-5f);
    }
}

TEST(TsgTcbCurve, FullTensionFlattensEveryTangent)
{
    std::vector<Key> aKeys = BentKeys();
    for (Key& key : aKeys) {
        // Tension enters each tangent as the factor 1 - tension, so 1 cancels it whatever
        // continuity and bias say.
        key.fTension = 1.0f;
    }
    auto pCurve = MakeCurve(aKeys);
    for (const Key& key : aKeys) {
        ExpectNear(pCurve->GetFirstDerivative(key.fTime), {0, 0, 0}, 1e-5f);
    }
    // Just before a key the incoming tangent is flat too.
    ExpectNear(pCurve->GetFirstDerivative(std::nextafter(3.0f, 0.0f)), {0, 0, 0}, 1e-4f);
}

TEST(TsgTcbCurve, VelocityIsContinuousAcrossKeysWithoutContinuityParameter)
{
    // Uneven times, tension and bias: with continuity 0 the velocity in
    // curve time matches on both sides of every inner key.
    std::vector<Key> aKeys = BentKeys();
    for (Key& key : aKeys) {
        key.fContinuity = 0.0f;
    }
    auto pCurve = MakeCurve(aKeys);
    const float* t = pCurve->GetTimes();
    for (int k = 1; k < pCurve->GetSegmentCount(); ++k) {
        // nextafter gives the closest float below the key, which still belongs to the segment
        // before it; the key's own time belongs to the segment after. Dividing by each segment's
        // duration turns both derivatives into velocities in curve time, without which segments of
        // unequal length could not be compared.
        const TsgVector3f kBefore = pCurve->GetFirstDerivative(std::nextafter(t[k], t[k - 1])) / (t[k] - t[k - 1]);
        const TsgVector3f kAfter = pCurve->GetFirstDerivative(t[k]) / (t[k + 1] - t[k]);
        ExpectNear(kBefore, kAfter, 1e-3f);
        // GetSegmentSpeed takes the time since the segment's start, so the end of segment k - 1 is
        // its full duration and the start of segment k is 0.
        EXPECT_NEAR(pCurve->GetSegmentSpeed(k - 1, t[k] - t[k - 1]), pCurve->GetSegmentSpeed(k, 0.0f), 1e-3f);
    }

    // A continuity parameter makes a corner.
    aKeys[2].fContinuity = 0.8f;
    // The first curve was built from copies of the keys, so the changed continuity needs a new
    // curve. Key 2 is at time 3, where segment 1 ends after lasting 2.
    auto pCorner = MakeCurve(aKeys);
    EXPECT_GT(std::fabs(pCorner->GetSegmentSpeed(1, 2.0f) - pCorner->GetSegmentSpeed(2, 0.0f)), 0.1f);
}

// Continuity 0.5 at the middle key of (0, 0, 0) at 0, (2, 0, 0) at 1 and
// (2, 4, 0) at 3, worked by hand in segment-parameter units:
//   incoming (end of segment 0): 2/3 x ((1 + C)/2 x (P2 - P1) + (1 - C)/2 x (P1 - P0)) = (1/3, 2, 0)
//   outgoing (start of segment 1): 4/3 x ((1 - C)/2 x (P2 - P1) + (1 + C)/2 x (P1 - P0)) = (2, 4/3, 0)
// With the sign of C turned, the incoming tangent would be (1, 2/3, 0).
TEST(TsgTcbCurve, ContinuityShapesTheIncomingAndOutgoingTangents)
{
    std::vector<Key> aKeys = {{0.0f, {0, 0, 0}}, {1.0f, {2, 0, 0}}, {3.0f, {2, 4, 0}}};
    aKeys[1].fContinuity = 0.5f;
    auto pCurve = MakeCurve(aKeys);
    // The time just below 1 samples the end of segment 0, and 1 itself the start of segment 1.
    ExpectNear(pCurve->GetFirstDerivative(std::nextafter(1.0f, 0.0f)), {1.0f / 3.0f, 2.0f, 0.0f}, 1e-4f);
    ExpectNear(pCurve->GetFirstDerivative(1.0f), {2.0f, 4.0f / 3.0f, 0.0f}, 1e-5f);
}

TEST(TsgTcbCurve, DerivativesMatchDifferencesOfPositions)
{
    auto pCurve = MakeCurve(BentKeys());
    // Inside segment 1 (times 1 to 3): u = (t - 1) / 2.
    const float fTime = 1.9f;
    // The samples at 1.89 and 1.91 stay inside segment 1, where the curve is a single cubic. A
    // much smaller step would let float rounding swamp the difference.
    const float fStep = 1e-2f;
    const TsgVector3f kDiff1 = (pCurve->GetPosition(fTime + fStep) - pCurve->GetPosition(fTime - fStep)) / (2 * fStep);
    ExpectNear(pCurve->GetFirstDerivative(fTime) / 2.0f, kDiff1, 2e-3f);
    const TsgVector3f kDiff2 =
        (pCurve->GetFirstDerivative(fTime + fStep) - pCurve->GetFirstDerivative(fTime - fStep)) / (2 * fStep);
    // One division by 2 is enough for each order: the difference is taken over time from a
    // derivative that is already per segment parameter, so only one factor du/dt = 1/2 separates
    // the two sides.
    ExpectNear(pCurve->GetSecondDerivative(fTime) / 2.0f, kDiff2, 2e-3f);
    const TsgVector3f kDiff3 =
        (pCurve->GetSecondDerivative(fTime + fStep) - pCurve->GetSecondDerivative(fTime - fStep)) / (2 * fStep);
    ExpectNear(pCurve->GetThirdDerivative(fTime) / 2.0f, kDiff3, 2e-3f);
}

TEST(TsgTcbCurve, StraightCurveLengthIsTheDistanceWhateverTheTimeStep)
{
    for (float fStep : {0.25f, 1.0f, 7.0f}) {
        SCOPED_TRACE(fStep);
        const std::vector<Key> aKeys = StraightKeys(fStep);
        auto pCurve = MakeCurve(aKeys);
        const float fDistance = (aKeys.back().kPoint - aKeys.front().kPoint).Length();
        // The tolerance grows with the distance, so it is relative.
        EXPECT_NEAR(pCurve->GetLength(pCurve->GetMinTime(), pCurve->GetMaxTime()), fDistance, 1e-3f * fDistance);
        // Within one segment and across several.
        const float fSegment = (aKeys[1].kPoint - aKeys[0].kPoint).Length();
        // From 1.25 to 1.75 steps is the middle half of segment 1. The next range, 0.5 to 3.5
        // steps, takes half of segment 0, all of 1 and 2 and half of 3, three segments in all.
        EXPECT_NEAR(pCurve->GetLength(1.25f * fStep, 1.75f * fStep), 0.5f * fSegment, 1e-3f * fSegment);
        EXPECT_NEAR(pCurve->GetLength(0.5f * fStep, 3.5f * fStep), 3.0f * fSegment, 1e-3f * fDistance);
        // A straight curve at constant speed lies on its own chord at every time, so nothing is
        // left to integrate.
        EXPECT_NEAR(pCurve->GetVariation(pCurve->GetMinTime(), pCurve->GetMaxTime()), 0.0f, 1e-4f);
    }
}

TEST(TsgTcbCurve, TimeAtLengthInvertsTheLength)
{
    const std::vector<Key> aKeys = StraightKeys(2.0f);
    auto pCurve = MakeCurve(aKeys);
    const float fTotal = pCurve->GetLength(0.0f, 8.0f);
    // Lengths of zero or less give the start time, and lengths beyond the total give the end time.
    EXPECT_FLOAT_EQ(pCurve->GetTime(0.0f, 10, 1e-4f), 0.0f);
    EXPECT_FLOAT_EQ(pCurve->GetTime(-1.0f, 10, 1e-4f), 0.0f);
    EXPECT_FLOAT_EQ(pCurve->GetTime(fTotal * 2.0f, 10, 1e-4f), 8.0f);
    // Speed is constant here, so 0.625 of the length falls at 0.625 x 8 = 5.
    EXPECT_NEAR(pCurve->GetTime(0.625f * fTotal, 10, 1e-5f), 5.0f, 1e-3f);

    auto pBent = MakeCurve(BentKeys());
    // One time from each of the four segments, turned into a length and back.
    for (float fTime : {0.4f, 2.2f, 3.2f, 5.0f}) {
        const float fLength = pBent->GetLength(0.0f, fTime);
        EXPECT_NEAR(pBent->GetTime(fLength, 20, 1e-5f), fTime, 1e-2f) << fTime;
    }
    // With 0 as the second argument the result is FLT_MAX and not a time, so a caller has to check
    // for it.
    EXPECT_EQ(pBent->GetTime(1.0f, 0, 1e-5f), FLT_MAX);
}

TEST(TsgTcbCurve, VariationIsTheIntegralOfTheSquaredDistanceToTheChord)
{
    auto pCurve = MakeCurve(BentKeys());
    struct Range {
        float fTime0;
        float fTime1;
    };
    // The ranges lie inside one segment, reach across all four, and start and end exactly on keys.
    for (const Range& range : {Range{0.2f, 0.9f}, Range{0.5f, 5.5f}, Range{1.0f, 3.5f}}) {
        SCOPED_TRACE(range.fTime0);
        const TsgVector3f kStart = pCurve->GetPosition(range.fTime0);
        const TsgVector3f kEnd = pCurve->GetPosition(range.fTime1);
        // The chord is walked at constant speed, so the offset below is measured between points of
        // equal time and not to the nearest point of the line.
        const TsgVector3f kDirection = (kEnd - kStart) / (range.fTime1 - range.fTime0);
        // Simpson's rule on fine steps.
        const int iSteps = 2000;
        const double dH = (range.fTime1 - range.fTime0) / iSteps;
        double dSum = 0.0;
        for (int i = 0; i <= iSteps; ++i) {
            const float fTime = range.fTime0 + static_cast<float>(i * dH);
            const TsgVector3f kOffset = pCurve->GetPosition(fTime) - (kStart + (fTime - range.fTime0) * kDirection);
            // Simpson's weights run 1, 4, 2, 4, ..., 4, 1, which needs an even number of steps.
            // The sum is then scaled by a third of the step.
            const double dWeight = (i == 0 || i == iSteps) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
            dSum += dWeight * kOffset.Dot(kOffset);
        }
        const double dExpected = dSum * dH / 3.0;
        // The absolute part keeps the tolerance usable when the expected value is close to zero.
        EXPECT_NEAR(pCurve->GetVariation(range.fTime0, range.fTime1), dExpected, 1e-3 * dExpected + 1e-4);
    }

    // Given end points replace the curve's own.
    auto pStraight = MakeCurve(StraightKeys(1.0f));
    const TsgVector3f kShift{0.0f, 0.0f, 1.0f};
    const TsgVector3f kStart = pStraight->GetPosition(0.0f) + kShift;
    const TsgVector3f kEnd = pStraight->GetPosition(4.0f) + kShift;
    // Moving the chord by 1 along z puts it at squared distance 1 from the curve throughout, and
    // over a time of 4 that integrates to 4.
    EXPECT_NEAR(pStraight->GetVariation(0.0f, 4.0f, &kStart, &kEnd), 4.0f, 1e-3f);
}

TEST(TsgTcbCurve, SamplesEvenlySpacedPositions)
{
    auto pCurve = MakeCurve(BentKeys());
    TsgVector3f aTwo[2];
    pCurve->SamplePositions(0.5f, 4.5f, 2, aTwo);
    // Tolerance 0: the samples at the ends must equal GetPosition at the range's own end times,
    // with no drift from stepping.
    ExpectNear(aTwo[0], pCurve->GetPosition(0.5f), 0.0f);
    ExpectNear(aTwo[1], pCurve->GetPosition(4.5f), 0.0f);

    TsgVector3f aFive[5];
    pCurve->SamplePositions(0.0f, 6.0f, 5, aFive);
    for (int i = 0; i < 5; ++i) {
        // Both ends are sampled, so five points over 0 to 6 lie 6 / 4 = 1.5 apart.
        ExpectNear(aFive[i], pCurve->GetPosition(1.5f * static_cast<float>(i)), 1e-6f);
    }
}

}  // namespace

namespace {

TEST(TsgTcbCurve, OneKeyHoldsItsPointAtEveryTime)
{
    // One key makes zero segments, so every query has to answer without a segment to evaluate.
    auto pCurve = MakeCurve({{0.5f, {1, 2, 3}}});
    for (const float t : {-1.0f, 0.5f, 7.0f}) {
        const TsgVector3f p = pCurve->GetPosition(t);
        EXPECT_EQ(p.x, 1.0f);
        EXPECT_EQ(p.z, 3.0f);
        EXPECT_EQ(pCurve->GetFirstDerivative(t).Length(), 0.0f);
    }
    TsgVector3f aOut[3];
    pCurve->SamplePositions(0.0f, 1.0f, 3, aOut);
    EXPECT_EQ(aOut[2].y, 2.0f);
}

}  // namespace
