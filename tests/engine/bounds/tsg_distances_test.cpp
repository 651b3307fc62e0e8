/*
 * Checks squared distances between points, lines, segments and rectangles, together with the
 * parameters that locate the closest points. Segments are given as origin and direction,
 * rectangles as a corner and two edges, so a parameter from 0 to 1 is a fraction of that direction
 * or edge. Fixed cases with answers worked out by hand come first, including parallel and
 * zero-length input. A final test compares seeded random input with brute-force sampling. Where
 * several closest pairs exist, the tests rebuild the points from the parameters instead of
 * expecting particular values.
 */
#include "engine/bounds/tsg_distances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using V = TsgVector3f;

// Squared length, to match the functions under test, which return squared distances.
float sq(const V& v)
{
    return v.Dot(v);
}

TEST(TsgDistances, PointLineGivesTheFootParameterForAnyDirectionLength)
{
    float t = -1.0f;
    // The foot is {1, 5, 0}, 3 away. The parameter counts direction vectors, not units of length:
    // 5 / 2 = 2.5. The point comes last here but first in the point-segment call.
    EXPECT_FLOAT_EQ(squaredDistancePointLine({1, 0, 0}, {0, 2, 0}, {4, 5, 0}, &t), 9.0f);
    EXPECT_FLOAT_EQ(t, 2.5f);
    // Behind the origin the line goes on.
    EXPECT_FLOAT_EQ(squaredDistancePointLine({0, 0, 0}, {1, 0, 0}, {-3, 0, 2}, &t), 4.0f);
    EXPECT_FLOAT_EQ(t, -3.0f);
}

TEST(TsgDistances, PointLineWithZeroDirectionMeasuresToTheOrigin)
{
    // The start value of -1 is neither expected result, so a parameter that is never written fails
    // the check. The squared distance is 0 + 9 + 16 = 25.
    float t = -1.0f;
    const float d = squaredDistancePointLine({1, 1, 1}, {0, 0, 0}, {1, 4, 5}, &t);
    EXPECT_FLOAT_EQ(d, 25.0f);
    EXPECT_EQ(t, 0.0f);
}

TEST(TsgDistances, PointSegmentClampsToTheEnds)
{
    struct Case {
        V p;
        float fDist;
        float fT;
    } aCases[] = {
        {{0, 0, 0}, 0.0f, 0.0f},   // on the start
        {{2, 0, 0}, 0.0f, 1.0f},   // on the end
        {{1, 3, 0}, 9.0f, 0.5f},   // beside the middle
        {{-2, 1, 0}, 5.0f, 0.0f},  // before the start
        {{5, 0, 4}, 25.0f, 1.0f},  // beyond the end
    };
    // Past an end, the parameter stops at 0 or 1 and the distance runs to that end: {5, 0, 4}
    // measures to {2, 0, 0}, giving 9 + 16 = 25.
    for (const Case& c : aCases) {
        float t = -1.0f;
        EXPECT_FLOAT_EQ(squaredDistancePointSegment(c.p, {0, 0, 0}, {2, 0, 0}, &t), c.fDist);
        EXPECT_FLOAT_EQ(t, c.fT);
    }
}

TEST(TsgDistances, OutParametersAreOptional)
{
    // These calls leave out the parameter pointers, so each function must work without storing
    // them.
    EXPECT_FLOAT_EQ(squaredDistancePointSegment({1, 1, 0}, {0, 0, 0}, {2, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(squaredDistanceSegmentSegment({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(squaredDistanceRectangleRectangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {1, 0, 0},
                                                      {0, 1, 0}),
                    4.0f);
}

TEST(TsgDistances, SegmentSegmentCrossingAndSkew)
{
    float s = -1, t = -1;
    EXPECT_NEAR(squaredDistanceSegmentSegment({-1, 0, 0}, {2, 0, 0}, {0, -1, 0}, {0, 2, 0}, &s, &t), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Skew: closest pair lies off both segments' interiors, at an end of each.
    EXPECT_FLOAT_EQ(squaredDistanceSegmentSegment({0, 0, 0}, {1, 0, 0}, {2, 1, 1}, {0, 1, 0}, &s, &t), 3.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(t, 0.0f);
}

// Parallel directions make the usual two-line equations singular, so the answer has to come from
// the segment ends. In the third case the gap of 2 along x and the offset of 1 give 4 + 1 = 5.
TEST(TsgDistances, SegmentSegmentParallelCases)
{
    struct Case {
        V p0, d0, p1, d1;
        float fDist;
    } aCases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0.0f},   // same direction, overlapping
        {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {-2, 0, 0}, 0.0f},  // opposite, overlapping
        {{0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {1, 0, 0}, 5.0f},   // same direction, gap of 2 and offset 1
        {{0, 0, 0}, {1, 0, 0}, {-1, 1, 0}, {-1, 0, 0}, 2.0f}, // opposite, before the start
        {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {-1, 0, 0}, 9.0f},  // opposite, beyond the end
        {{0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {1, 0, 0}, 4.0f},   // one inside the other's span
    };
    for (const Case& c : aCases) {
        float s = -1, t = -1;
        // Overlapping parallel segments have many closest pairs. The parameters are therefore
        // checked only for range and for the distance they produce.
        const float d = squaredDistanceSegmentSegment(c.p0, c.d0, c.p1, c.d1, &s, &t);
        EXPECT_NEAR(d, c.fDist, 1e-5f);
        EXPECT_GE(s, 0.0f);
        EXPECT_LE(s, 1.0f);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
        // The parameters name a pair at that distance.
        EXPECT_NEAR(sq(c.p0 + s * c.d0 - c.p1 - t * c.d1), d, 1e-5f);
    }
}

TEST(TsgDistances, ZeroLengthSegmentsGiveAFiniteAnswer)
{
    float s = -1, t = -1;
    // Both segments are single points here, so any parameters name the same pair; they only need
    // to be finite, which a division by zero length would break.
    const float d = squaredDistanceSegmentSegment({0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}, &s, &t);
    EXPECT_FLOAT_EQ(d, 2.0f);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(t));
    const float d2 = squaredDistanceSegmentSegment({0, 3, 0}, {0, 0, 0}, {-1, 0, 0}, {2, 0, 0}, &s, &t);
    EXPECT_FLOAT_EQ(d2, 9.0f);
    // Only the second parameter has one right answer: {0, 0, 0} is halfway from {-1, 0, 0} to {1,
    // 0, 0}. The first segment is a point.
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST(TsgDistances, PointRectangleInsideBesideAndCorner)
{
    const V q{0, 0, 0}, e0{2, 0, 0}, e1{0, 4, 0};
    struct Case {
        V p;
        float fDist, fS, fT;
    } aCases[] = {
        {{1, 2, 3}, 9.0f, 0.5f, 0.5f},
        {{-1, 2, 0}, 1.0f, 0.0f, 0.5f},
        {{3, 5, 1}, 3.0f, 1.0f, 1.0f},
        {{2, 0, 0}, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : aCases) {
        float s = -1, t = -1;
        EXPECT_NEAR(squaredDistancePointRectangle(q, e0, e1, c.p, &s, &t), c.fDist, 1e-5f);
        EXPECT_FLOAT_EQ(s, c.fS);
        EXPECT_FLOAT_EQ(t, c.fT);
    }
}

TEST(TsgDistances, PointRectangleWithAZeroEdgeIsADistanceToASegment)
{
    float s = -1, t = -1;
    // The zero edge is tried in each position, since each parameter is scaled by its own edge. A
    // zero edge must give parameter 0, not a division by zero.
    const float d = squaredDistancePointRectangle({0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}, &s, &t);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(squaredDistancePointRectangle({0, 0, 0}, {0, 2, 0}, {0, 0, 0}, {3, 1, 0}, &s, &t), 9.0f);
    EXPECT_FLOAT_EQ(s, 0.5f);
}

TEST(TsgDistances, SegmentRectanglePiercingAndParallel)
{
    const V q{0, 0, 0}, e0{2, 0, 0}, e1{0, 2, 0};
    float r = -1, s = -1, t = -1;
    // The segment pierces the plane halfway, at {1, 0.5, 0}. With edges of length 2 that is 1 / 2
    // = 0.5 along the first and 0.5 / 2 = 0.25 along the second.
    EXPECT_NEAR(squaredDistanceSegmentRectangle({1, 0.5f, -1}, {0, 0, 2}, q, e0, e1, &r, &s, &t), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.25f);
    // Parallel above the rectangle: the plane distance.
    EXPECT_NEAR(squaredDistanceSegmentRectangle({0.5f, 0.5f, 3}, {1, 1, 0}, q, e0, e1), 9.0f, 1e-5f);
    // Parallel and beside it: to the nearest edge.
    EXPECT_NEAR(squaredDistanceSegmentRectangle({3, 0, 1}, {0, 2, 0}, q, e0, e1), 2.0f, 1e-5f);
    // Stopping short of the plane: the end point.
    EXPECT_NEAR(squaredDistanceSegmentRectangle({1, 1, 5}, {0, 0, -2}, q, e0, e1, &r), 9.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST(TsgDistances, RectangleRectangleParallelAndCrossing)
{
    EXPECT_NEAR(squaredDistanceRectangleRectangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 2}, {1, 0, 0},
                                                  {0, 1, 0}),
                4.0f, 1e-5f);
    // A vertical rectangle through the middle of a horizontal one.
    float s0 = -1, t0 = -1, s1 = -1, t1 = -1;
    // The rectangles share a whole line, x = 1 and z = 0 with y from 0 to 2, so no single set of
    // parameters is right. The two rebuilt points need only coincide.
    const float d = squaredDistanceRectangleRectangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, -1, -1}, {0, 4, 0},
                                                      {0, 0, 2}, &s0, &t0, &s1, &t1);
    EXPECT_NEAR(d, 0.0f, 1e-6f);
    const V p0 = V{0, 0, 0} + s0 * V{2, 0, 0} + t0 * V{0, 2, 0};
    const V p1 = V{1, -1, -1} + s1 * V{0, 4, 0} + t1 * V{0, 0, 2};
    EXPECT_NEAR(sq(p0 - p1), 0.0f, 1e-6f);
}

// Dense sampling gives an upper bound of the true minimum; the answer must not
// exceed it and its parameters must realise it.
TEST(TsgDistances, AgreesWithSamplingOnRandomInput)
{
    // The fixed seed repeats the same input on each run with a given standard library, so the
    // round number printed on failure is enough to find a case again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    auto rv = [&] { return V{u(rng), u(rng), u(rng)}; };
    const int n = 40;
    for (int k = 0; k < 150; ++k) {
        const V p0 = rv(), d0 = rv(), p1 = rv(), d1 = rv();
        float s = -1, t = -1;
        const float fDist = squaredDistanceSegmentSegment(p0, d0, p1, d1, &s, &t);
        // Larger than any sampled value: each component of a segment difference is at most 8, so
        // its square sum stays below 200.
        float fSampled = 1e30f;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                fSampled = std::fmin(fSampled, sq(p0 + (float(i) / n) * d0 - p1 - (float(j) / n) * d1));
        EXPECT_LE(fDist, fSampled + 1e-4f) << k;
        // An answer that is too small would pass the bound above, so its parameters must also
        // reproduce it.
        EXPECT_NEAR(sq(p0 + s * d0 - p1 - t * d1), fDist, 1e-4f) << k;

        // A rectangle with perpendicular edges.
        V e0 = rv(), e1 = rv();
        // Removes from e1 its part along e0. With e0 = {2, 0, 0} and e1 = {1, 3, 0} the factor is
        // 2 / 4 = 0.5, leaving {0, 3, 0}.
        e1 = e1 - (e1.Dot(e0) / e0.Dot(e0)) * e0;
        float r = -1, rs = -1, rt = -1;
        const float fRect = squaredDistanceSegmentRectangle(p0, d0, p1, e0, e1, &r, &rs, &rt);
        float fRectSampled = 1e30f;
        // Three nested parameters make 17 * 17 * 17 = 4913 samples a round, so the grid is coarser
        // than for two segments. That only loosens the upper bound; it stays valid.
        const int m = 16;
        for (int i = 0; i <= m; ++i)
            for (int j = 0; j <= m; ++j)
                for (int l = 0; l <= m; ++l)
                    fRectSampled = std::fmin(fRectSampled, sq(p0 + (float(i) / m) * d0 - p1 - (float(j) / m) * e0 -
                                                              (float(l) / m) * e1));
        EXPECT_LE(fRect, fRectSampled + 1e-4f) << k;
        EXPECT_NEAR(sq(p0 + r * d0 - p1 - rs * e0 - rt * e1), fRect, 1e-3f) << k;
    }
}

} // namespace
