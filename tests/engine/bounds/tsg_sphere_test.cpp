/*
 * Checks the bounding-sphere functions: merging, fitting to points, ray hits, plane side and
 * transform. Results come back through an output argument or the return value and are compared
 * with numbers worked out by hand. Several inputs sit exactly at contact, where a strict and a
 * non-strict comparison would give different answers. The tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/bounds/tsg_sphere.h"
#include "engine/math/tsg_quaternionf.h"

namespace {

struct MergeCase {
    const char* m_sName;
    TsgSphere m_a;
    TsgSphere m_b;
    TsgSphere m_expected;
};

TEST(TsgSphere, MergeTable)
{
    // The disjoint rows give the span of both spheres along their common line. For "disjoint,
    // unequal" that span runs from x = -2 to x = 5, so the centre is 1.5 and the radius 3.5.
    const MergeCase aCases[] = {
        {"b inside a", {{0, 0, 0}, 3}, {{1, 0, 0}, 1}, {{0, 0, 0}, 3}},
        {"a inside b", {{1, 0, 0}, 1}, {{0, 0, 0}, 3}, {{0, 0, 0}, 3}},
        {"touching from inside counts as holding", {{0, 0, 0}, 3}, {{2, 0, 0}, 1}, {{0, 0, 0}, 3}},
        {"touching from outside", {{0, 0, 0}, 1}, {{2, 0, 0}, 1}, {{1, 0, 0}, 2}},
        {"disjoint, unequal", {{0, 0, 0}, 2}, {{4, 0, 0}, 1}, {{1.5f, 0, 0}, 3.5f}},
        {"disjoint along y", {{0, -5, 0}, 1}, {{0, 5, 0}, 1}, {{0, 0, 0}, 6}},
        {"concentric, a larger", {{1, 2, 3}, 4}, {{1, 2, 3}, 2}, {{1, 2, 3}, 4}},
        {"concentric, b larger", {{1, 2, 3}, 2}, {{1, 2, 3}, 4}, {{1, 2, 3}, 4}},
        {"equal", {{1, 1, 1}, 2}, {{1, 1, 1}, 2}, {{1, 1, 1}, 2}},
    };
    for (const MergeCase& c : aCases) {
        // The merge reads both spheres and writes the result over the second, so it works on a
        // copy of the table row.
        TsgSphere b = c.m_b;
        sphereMerge(c.m_a, b);
        EXPECT_NEAR(b.m_vCenter.x, c.m_expected.m_vCenter.x, 1e-6f) << c.m_sName;
        EXPECT_NEAR(b.m_vCenter.y, c.m_expected.m_vCenter.y, 1e-6f) << c.m_sName;
        EXPECT_NEAR(b.m_vCenter.z, c.m_expected.m_vCenter.z, 1e-6f) << c.m_sName;
        EXPECT_NEAR(b.m_fRadius, c.m_expected.m_fRadius, 1e-6f) << c.m_sName;
    }
}

TEST(TsgSphere, MergedSphereHoldsBothInputs)
{
    const TsgSphere a{{-3, 1, 2}, 0.5f};
    TsgSphere b{{4, -2, 7}, 2.5f};
    const TsgSphere bOld = b;
    sphereMerge(a, b);
    for (const TsgSphere& s : {a, bOld}) {
        // A sphere is held when the distance between centres plus its own radius does not exceed
        // the merged radius. The relative slack absorbs rounding.
        const float fReach = (s.m_vCenter - b.m_vCenter).Length() + s.m_fRadius;
        EXPECT_LE(fReach, b.m_fRadius * (1.0f + 1e-6f));
    }
}

TEST(TsgSphere, OfPoints)
{
    // Non-zero start values show that an empty point set still writes a zero sphere.
    TsgSphere s{{9, 9, 9}, 9};
    sphereOfPoints(nullptr, 0, s);
    EXPECT_EQ(s.m_vCenter.x, 0.0f);
    EXPECT_EQ(s.m_fRadius, 0.0f);

    const TsgVector3f one{2, 3, 4};
    sphereOfPoints(&one, 1, s);
    EXPECT_EQ(s.m_vCenter.x, 2.0f);
    EXPECT_EQ(s.m_vCenter.y, 3.0f);
    EXPECT_EQ(s.m_vCenter.z, 4.0f);
    EXPECT_EQ(s.m_fRadius, 0.0f);

    // Centre of the box of the points, radius to the farthest of them.
    const TsgVector3f aPoints[] = {{-1, 0, 0}, {3, 0, 0}, {0, 2, 0}, {0, -2, 1}};
    sphereOfPoints(aPoints, 4, s);
    EXPECT_FLOAT_EQ(s.m_vCenter.x, 1.0f);
    EXPECT_FLOAT_EQ(s.m_vCenter.y, 0.0f);
    EXPECT_FLOAT_EQ(s.m_vCenter.z, 0.5f);
    // The farthest points are (0, 2, 0) and (0, -2, 1), each offset by 1, 2 and 0.5 from the
    // centre; the points on x reach only sqrt(4.25).
    EXPECT_FLOAT_EQ(s.m_fRadius, std::sqrt(1.0f + 4.0f + 0.25f));
}

TEST(TsgSphere, RayTests)
{
    const TsgSphere s{{0, 0, 0}, 1};
    EXPECT_TRUE(sphereTestRay(s, {1, 0, 0}, {1, 0, 0})) << "origin on the surface";
    EXPECT_TRUE(sphereTestRay(s, {0.2f, 0, 0}, {1, 0, 0})) << "origin inside";
    EXPECT_TRUE(sphereTestRay(s, {-2, 1, 0}, {1, 0, 0})) << "tangent";
    EXPECT_TRUE(sphereTestRay(s, {-5, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(sphereTestRay(s, {-5, 0, 0}, {-1, 0, 0})) << "pointing away";
    EXPECT_FALSE(sphereTestRay(s, {-2, 1.01f, 0}, {1, 0, 0})) << "passing by";
}

TEST(TsgSphere, WhichSide)
{
    // The plane is z = 1. Distances of +2 and -2 with radius 2 already count as one side, and a
    // point on the plane, which meets both conditions, gives 2.
    const TsgVector3f n{0, 0, 1};
    EXPECT_EQ(sphereWhichSide(n, 1.0f, {{0, 0, 3}, 2}), 1) << "touching from the positive side";
    EXPECT_EQ(sphereWhichSide(n, 1.0f, {{0, 0, -1}, 2}), 2) << "touching from the negative side";
    EXPECT_EQ(sphereWhichSide(n, 1.0f, {{5, 5, 1}, 0}), 2) << "point on the plane";
    EXPECT_EQ(sphereWhichSide(n, 1.0f, {{0, 0, 1.5f}, 1}), 0);
}

TEST(TsgSphere, TransformRotatesScalesThenMoves)
{
    TsgQuaternionf q;
    q.FromAxisAngle(1.5707964f, {0, 0, 1});
    TsgSphere out;
    // The quarter turn takes (1, 0, 0) to (0, 1, 0), the scale makes it (0, 3, 0), and the
    // unscaled translation gives (10, 3, 0).
    sphereTransform({{1, 0, 0}, 2}, q.ToRotationMatrix(), {10, 0, 0}, 3.0f, out);
    EXPECT_NEAR(out.m_vCenter.x, 10.0f, 1e-5f);
    EXPECT_NEAR(out.m_vCenter.y, 3.0f, 1e-5f);
    EXPECT_NEAR(out.m_fRadius, 6.0f, 1e-6f);
    // In place.
    TsgSphere s{{1, 0, 0}, 2};
    // Input and output are the same sphere, so the centre must be read before it is overwritten.
    sphereTransform(s, TsgMatrix3f::Identity(), {0, 1, 0}, 2.0f, s);
    EXPECT_EQ(s.m_vCenter.x, 2.0f);
    EXPECT_EQ(s.m_vCenter.y, 1.0f);
    EXPECT_EQ(s.m_fRadius, 4.0f);
}

}  // namespace
