#include "engine/bounds/tsg_box_tests.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V = TsgVector3f;

TsgOrientedBox axisBox(V c, float e0, float e1, float e2)
{
    TsgOrientedBox b;
    b.m_vCenter = c;
    b.m_avAxis[0] = {1, 0, 0};
    b.m_avAxis[1] = {0, 1, 0};
    b.m_avAxis[2] = {0, 0, 1};
    b.m_afExtent[0] = e0;
    b.m_afExtent[1] = e1;
    b.m_afExtent[2] = e2;
    return b;
}

// Rotated about z by 45 degrees.
TsgOrientedBox diamondBox(V c, float e)
{
    TsgOrientedBox b = axisBox(c, e, e, e);
    const float h = std::sqrt(0.5f);
    b.m_avAxis[0] = {h, h, 0};
    b.m_avAxis[1] = {-h, h, 0};
    return b;
}

TEST(TsgBoxTests, ContainsPointWithTolerance)
{
    const TsgOrientedBox b = diamondBox({1, 1, 1}, 1.0f);
    struct Case {
        V p;
        float fTol;
        bool bIn;
    } aCases[] = {
        {{1, 1, 1}, 0.0f, true},
        {{1, 1, 2}, 0.0f, true},                                             // on a face
        {{1, 1, 2.1f}, 0.0f, false},
        {{1, 1, 2.1f}, 0.2f, true},
        {{2, 2, 1}, 0.0f, false},                                            // axis-box corner, outside the turned box
        {{1 + std::sqrt(0.5f), 1 + std::sqrt(0.5f), 1}, 1e-6f, true},        // on a turned face
    };
    for (const Case& c : aCases)
        EXPECT_EQ(boxContainsPoint(b, c.p, c.fTol), c.bIn) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(TsgBoxTests, FaceAxesDecideParallelBoxes)
{
    const TsgOrientedBox a = axisBox({0, 0, 0}, 1, 1, 1);
    EXPECT_TRUE(boxesIntersect(a, axisBox({2, 0, 0}, 1, 1, 1)));     // sharing a face
    EXPECT_TRUE(boxesIntersect(a, axisBox({2, 2, 2}, 1, 1, 1)));     // sharing a corner
    EXPECT_FALSE(boxesIntersect(a, axisBox({2.01f, 0, 0}, 1, 1, 1)));
    EXPECT_FALSE(boxesIntersect(a, axisBox({0, 0, -3.5f}, 3, 3, 1)));
    EXPECT_TRUE(boxesIntersect(a, axisBox({0.5f, 0, 0}, 0.1f, 0.1f, 0.1f)));  // inside
}

TEST(TsgBoxTests, TurnedBoxesSeparatedByAFaceAxisOfEither)
{
    const TsgOrientedBox a = axisBox({0, 0, 0}, 1, 1, 1);
    const float r = std::sqrt(2.0f);
    // The diamond's corner reaches x = 2 + r - r = ... : centre at x = 1 + r touches the face x = 1.
    EXPECT_TRUE(boxesIntersect(a, diamondBox({1 + r - 0.01f, 0, 0}, 1)));
    EXPECT_FALSE(boxesIntersect(a, diamondBox({1 + r + 0.01f, 0, 0}, 1)));
    // Separated only along the diamond's own axis (1, 1, 0)/sqrt 2: the axis box's corner is at
    // distance sqrt 2 along it, the diamond's face at centre distance - 1.
    EXPECT_FALSE(boxesIntersect(a, diamondBox({1.8f, 1.8f, 0}, 1)));
    EXPECT_TRUE(boxesIntersect(a, diamondBox({1.6f, 1.6f, 0}, 1)));
}

TEST(TsgBoxTests, EdgeCrossAxisSeparatesSkewRods)
{
    // Rod a along x, rod b along (0, 1, 1); each turned 30 degrees about its own
    // length so that no face axis lies along n = (0, -1, 1) / sqrt 2, the only
    // axis on which they come apart (radii about 0.1225 each along n).
    const float h = std::sqrt(0.5f);
    const float c30 = std::sqrt(3.0f) * 0.5f;
    const float s30 = 0.5f;
    TsgOrientedBox a;
    a.m_avAxis[0] = {1, 0, 0};
    a.m_avAxis[1] = {0, c30, s30};
    a.m_avAxis[2] = {0, -s30, c30};
    a.m_afExtent[0] = 5;
    a.m_afExtent[1] = a.m_afExtent[2] = 0.1f;
    const V l{0, h, h};
    const V u0{1, 0, 0};
    const V u1 = l.Cross(u0);
    TsgOrientedBox b;
    b.m_avAxis[0] = l;
    b.m_avAxis[1] = c30 * u0 + s30 * u1;
    b.m_avAxis[2] = c30 * u1 - s30 * u0;
    b.m_afExtent[0] = 5;
    b.m_afExtent[1] = b.m_afExtent[2] = 0.1f;
    const V n{0, -h, h};
    b.m_vCenter = 0.3f * n;
    EXPECT_FALSE(boxesIntersect(a, b));
    EXPECT_FALSE(boxesIntersect(b, a));
    b.m_vCenter = 0.2f * n;
    EXPECT_TRUE(boxesIntersect(a, b));
    EXPECT_TRUE(boxesIntersect(b, a));
}

TEST(TsgBoxTests, PlaneFromPointsFollowsTheRightHand)
{
    TsgPlane p;
    planeFromPoints({0, 0, 2}, {3, 0, 2}, {0, 5, 2}, p);
    EXPECT_FLOAT_EQ(p.m_vNormal.z, 1.0f);
    EXPECT_FLOAT_EQ(p.m_vNormal.x, 0.0f);
    EXPECT_FLOAT_EQ(p.m_fConstant, 2.0f);
    planeFromPoints({0, 0, 2}, {0, 5, 2}, {3, 0, 2}, p);
    EXPECT_FLOAT_EQ(p.m_vNormal.z, -1.0f);
    EXPECT_FLOAT_EQ(p.m_fConstant, -2.0f);
}

TEST(TsgBoxTests, PlaneFromCollinearPointsIsZero)
{
    TsgPlane p({1, 0, 0}, 7);
    planeFromPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, p);
    EXPECT_EQ(p.m_vNormal.Dot(p.m_vNormal), 0.0f);
    EXPECT_EQ(p.m_fConstant, 0.0f);
}

} // namespace
