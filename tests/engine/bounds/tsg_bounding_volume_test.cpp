/*
 * Checks the sphere, capsule, lozenge and box volumes through their shared base interface, so that
 * a caller holding only a base pointer gets the same contract from the four kinds. Volumes come
 * either from the two factories, which take a type number, or from locals whose geometry is
 * written directly with numbers easy to check by hand. The tests then follow a volume through
 * validity marks, fitting to triangles, point tests, transforms into a second volume and pairwise
 * intersection. Calls that mix two kinds are covered last.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/bounds/tsg_bounding_volume.h"
#include "engine/bounds/tsg_box_bound.h"
#include "engine/bounds/tsg_capsule_bound.h"
#include "engine/bounds/tsg_lozenge_bound.h"
#include "engine/bounds/tsg_sphere_bound.h"

namespace {

// Compares component by component. A tolerance of 0 demands equality, which the tests use where a
// value must be passed through untouched rather than computed.
void expectVector(const TsgVector3f& v, const TsgVector3f& expected, float fTolerance, const char* sWhat)
{
    EXPECT_NEAR(v.x, expected.x, fTolerance) << sWhat;
    EXPECT_NEAR(v.y, expected.y, fTolerance) << sWhat;
    EXPECT_NEAR(v.z, expected.z, fTolerance) << sWhat;
}

// Extents are half-lengths measured from the centre: an extent of 1 about x = 0 covers -1 to 1.
TsgOrientedBox axisBox(const TsgVector3f& vCenter, float e0, float e1, float e2)
{
    TsgOrientedBox box;
    box.m_vCenter = vCenter;
    box.m_avAxis[0] = {1, 0, 0};
    box.m_avAxis[1] = {0, 1, 0};
    box.m_avAxis[2] = {0, 0, 1};
    box.m_afExtent[0] = e0;
    box.m_afExtent[1] = e1;
    box.m_afExtent[2] = e2;
    return box;
}

TEST(TsgBoundingVolume, CreateGivesAValidZeroVolumeOfEachKind)
{
    for (int iType = 0; iType < 4; ++iType) {
        std::unique_ptr<TsgBoundingVolume> pVolume = TsgBoundingVolume::Create(iType);
        ASSERT_NE(pVolume, nullptr);
        EXPECT_EQ(pVolume->GetType(), iType);
        EXPECT_TRUE(pVolume->IsValid());
        // All data zero: the origin lies in it, a point beside it does not.
        EXPECT_TRUE(pVolume->ContainsPoint({0, 0, 0}, 0.0f)) << iType;
        // The zero box has zero axes, so every point projects onto its centre.
        EXPECT_EQ(pVolume->ContainsPoint({0.5f, 0, 0}, 0.0f), iType == TsgBoundingVolume::BOX) << iType;

        // The invalid mark must travel with CopyTo. The copy starts out valid, so finding it
        // invalid afterwards shows that the mark itself was copied.
        pVolume->Invalidate();
        EXPECT_FALSE(pVolume->IsValid());
        std::unique_ptr<TsgBoundingVolume> pCopy = TsgBoundingVolume::Create(iType);
        pVolume->CopyTo(*pCopy);
        EXPECT_FALSE(pCopy->IsValid()) << iType;
        // Writing data through a transform replaces the mark.
        pCopy->Invalidate();
        std::unique_ptr<TsgBoundingVolume> pValid = TsgBoundingVolume::Create(iType);
        // The target is the first argument and the source is the object called on, so this writes
        // the valid zero volume into the invalid copy.
        pValid->TransformBy(*pCopy, TsgMatrix3f::Identity(), {1, 2, 3}, 1.0f);
        EXPECT_TRUE(pCopy->IsValid()) << iType;
    }
}

TEST(TsgBoundingVolume, NoneAndUnknownTypesGiveNoVolume)
{
    const TsgVector3f aPositions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int aiTriangles[] = {0, 1, 2};
    const int aiList[] = {0};
    // Type numbers 0 to 3 are the real kinds. 4 is the first number past them, and the others
    // probe a negative and larger values; both factories must answer with null instead of picking
    // a default kind.
    for (int iType : {4, -1, 5, 1000}) {
        EXPECT_EQ(TsgBoundingVolume::Create(iType), nullptr) << iType;
        TsgVector3f vPoint(9, 9, 9);
        TsgVector3f vDirection(9, 9, 9);
        EXPECT_EQ(TsgBoundingVolume::CreateFromTriangles(iType, 3, aPositions, aiTriangles, 0, 0, aiList, vPoint,
                                                         vDirection),
                  nullptr)
            << iType;
    }
}

TEST(TsgBoundingVolume, AnEmptyTriangleRangeGivesTheZeroVolume)
{
    // The vertices lie well away from the origin, so a volume that holds the origin cannot have
    // been fitted to them.
    const TsgVector3f aPositions[] = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}};
    const int aiTriangles[] = {0, 1, 2};
    const int aiList[] = {0};
    for (int iType = 0; iType < 4; ++iType) {
        // Both outputs start at 9 so that one left alone can be told from one set to zero.
        TsgVector3f vPoint(9, 9, 9);
        TsgVector3f vDirection(9, 9, 9);
        // The two numbers after the triangle indices are the first and last positions in the list,
        // both inclusive. First 1 with last 0 is therefore an empty range, while 0 and 0 would
        // name one triangle.
        std::unique_ptr<TsgBoundingVolume> pVolume = TsgBoundingVolume::CreateFromTriangles(
            iType, 3, aPositions, aiTriangles, 1, 0, aiList, vPoint, vDirection);
        ASSERT_NE(pVolume, nullptr);
        EXPECT_TRUE(pVolume->IsValid());
        EXPECT_TRUE(pVolume->ContainsPoint({0, 0, 0}, 0.0f)) << iType;
        EXPECT_EQ(pVolume->ContainsPoint({5, 5, 5}, 0.0f), iType == TsgBoundingVolume::BOX) << iType;
        expectVector(vPoint, {0, 0, 0}, 0.0f, "out point");
        // The sphere kind leaves the direction as it was.
        expectVector(vDirection, iType == TsgBoundingVolume::SPHERE ? TsgVector3f(9, 9, 9) : TsgVector3f(),
                     0.0f, "out direction");
    }
}

// Only the vertices of the listed triangles count: the far vertex used by an
// unlisted triangle stays outside every kind.
TEST(TsgBoundingVolume, CreateFromTrianglesFitsTheListedTrianglesOnly)
{
    const TsgVector3f aPositions[] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {4, 2, 0}, {100, 100, 100}};
    // Three indices make a triangle. Triangle 0 uses the far vertex 4; triangles 1 and 2 together
    // cover the 4 by 2 rectangle.
    const int aiTriangles[] = {0, 4, 1, 0, 1, 2, 1, 3, 2};
    // The range 1 to 2 is looked up in this list and gives triangles 2 and 1. Its order differs
    // from the triangle order, so using the range as triangle numbers directly would not be the
    // same lookup.
    const int aiList[] = {0, 2, 1};
    for (int iType = 0; iType < 4; ++iType) {
        TsgVector3f vPoint;
        TsgVector3f vDirection;
        std::unique_ptr<TsgBoundingVolume> pVolume = TsgBoundingVolume::CreateFromTriangles(
            iType, 5, aPositions, aiTriangles, 1, 2, aiList, vPoint, vDirection);
        ASSERT_NE(pVolume, nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(pVolume->ContainsPoint(aPositions[i], 1e-4f)) << iType << " vertex " << i;
        }
        EXPECT_FALSE(pVolume->ContainsPoint(aPositions[4], 1.0f)) << iType;
    }

    TsgVector3f vMean;
    TsgVector3f vDirection;
    ASSERT_NE(TsgBoundingVolume::CreateFromTriangles(TsgBoundingVolume::SPHERE, 5, aPositions, aiTriangles, 1, 2,
                                                     aiList, vMean, vDirection),
              nullptr);
    // The corners average to x = (0 + 4 + 0 + 4) / 4 = 2 and y = (0 + 0 + 2 + 2) / 4 = 1. Counting
    // the two shared corners once per triangle gives the same mean, so this does not pin down
    // which way is used.
    expectVector(vMean, {2, 1, 0}, 1e-6f, "sphere out point: the mean");
    // The points spread furthest along x, 4 against 2 in y. Either sign describes the same line,
    // hence the absolute value.
    EXPECT_NEAR(std::fabs(vDirection.x), 1.0f, 1e-6f);

    TsgVector3f vCenter;
    TsgVector3f vAxis;
    std::unique_ptr<TsgBoundingVolume> pBox = TsgBoundingVolume::CreateFromTriangles(
        TsgBoundingVolume::BOX, 5, aPositions, aiTriangles, 1, 2, aiList, vCenter, vAxis);
    ASSERT_NE(pBox, nullptr);
    // The downcast relies on the type number passed to the factory above; a different number there
    // would make it undefined behaviour.
    const TsgOrientedBox& box = static_cast<const TsgBoxBound&>(*pBox).m_kBox;
    expectVector(vCenter, box.m_vCenter, 0.0f, "box out point: the centre");
    expectVector(vAxis, box.m_avAxis[2], 0.0f, "box out direction: axis 2");
    EXPECT_NEAR(std::fabs(vAxis.x), 1.0f, 1e-6f);
}

TEST(TsgBoundingVolume, BoundariesCountAsInsideAtZeroTolerance)
{
    TsgSphereBound sphere;
    sphere.m_kSphere = {{1, 0, 0}, 2};
    TsgCapsuleBound capsule;
    capsule.m_kCapsule = {{0, 0, 0}, {4, 0, 0}, 1};
    TsgLozengeBound lozenge;
    lozenge.m_kLozenge = {{0, 0, 0}, {{2, 0, 0}, {0, 2, 0}}, 1};
    TsgBoxBound box;
    box.m_kBox = axisBox({0, 0, 0}, 1, 2, 3);

    struct Case {
        const TsgBoundingVolume* m_pVolume;
        TsgVector3f m_vOn;
        TsgVector3f m_vOut;
    };
    // Each pair is a point exactly on the surface and one 0.01 beyond it. For the capsule, {4, 1,
    // 0} is 1 from the segment's end, equal to the radius, and {5.01, 0, 0} is 1.01 from it. The
    // box uses a corner, where the three extents are at their limit together.
    const Case aCases[] = {
        {&sphere, {3, 0, 0}, {3.01f, 0, 0}},
        {&capsule, {4, 1, 0}, {5.01f, 0, 0}},
        {&lozenge, {1, 1, 1}, {1, 1, 1.01f}},
        {&box, {1, -2, 3}, {1, -2, 3.01f}},
    };
    for (const Case& c : aCases) {
        EXPECT_TRUE(c.m_pVolume->ContainsPoint(c.m_vOn, 0.0f)) << c.m_pVolume->GetType();
        EXPECT_FALSE(c.m_pVolume->ContainsPoint(c.m_vOut, 0.0f)) << c.m_pVolume->GetType();
        // The tolerance widens the volume.
        EXPECT_TRUE(c.m_pVolume->ContainsPoint(c.m_vOut, 0.1f)) << c.m_pVolume->GetType();
    }

    // A capsule with zero direction acts as a sphere, here of radius 2 about {1, 1, 1}. {2, 2, 2}
    // is sqrt 3, about 1.73, away and inside; {1, 3.01, 1} is 2.01 away and outside.
    TsgCapsuleBound point;
    point.m_kCapsule = {{1, 1, 1}, {0, 0, 0}, 2};
    EXPECT_TRUE(point.ContainsPoint({1, 1, 3}, 0.0f));
    EXPECT_TRUE(point.ContainsPoint({2, 2, 2}, 0.0f));
    EXPECT_FALSE(point.ContainsPoint({1, 3.01f, 1}, 0.0f));
}

TEST(TsgBoundingVolume, TransformByRotatesScalesAndMovesIntoTheTarget)
{
    TsgMatrix3f mRotate;
    // A quarter turn about z takes x to y and y to -x. Points are rotated, then scaled, then
    // moved: {1, 0, 0} becomes {0, 1, 0}, {0, 2, 0} and at last {10, 2, 0}.
    mRotate.FromAxisAngle({0, 0, 1}, 1.5707964f);
    const TsgVector3f vMove(10, 0, 0);
    const float fScale = 2.0f;
    const float e = 1e-5f;

    TsgSphereBound sphere, sphereOut;
    sphere.m_kSphere = {{1, 0, 0}, 1.5f};
    sphere.TransformBy(sphereOut, mRotate, vMove, fScale);
    expectVector(sphereOut.m_kSphere.m_vCenter, {10, 2, 0}, e, "sphere centre");
    EXPECT_FLOAT_EQ(sphereOut.m_kSphere.m_fRadius, 3.0f);
    expectVector(sphere.m_kSphere.m_vCenter, {1, 0, 0}, 0.0f, "source unchanged");

    TsgCapsuleBound capsule, capsuleOut;
    capsule.m_kCapsule = {{1, 0, 0}, {0, 3, 0}, 0.5f};
    capsule.TransformBy(capsuleOut, mRotate, vMove, fScale);
    expectVector(capsuleOut.m_kCapsule.m_vOrigin, {10, 2, 0}, e, "capsule origin");
    // Directions and edges turn and scale but take no move: {0, 3, 0} becomes {-3, 0, 0}, then
    // {-6, 0, 0}.
    expectVector(capsuleOut.m_kCapsule.m_vDirection, {-6, 0, 0}, e, "capsule direction is not moved");
    EXPECT_FLOAT_EQ(capsuleOut.m_kCapsule.m_fRadius, 1.0f);

    TsgLozengeBound lozenge, lozengeOut;
    lozenge.m_kLozenge = {{0, 1, 0}, {{2, 0, 0}, {0, 0, 1}}, 0.25f};
    lozenge.TransformBy(lozengeOut, mRotate, vMove, fScale);
    expectVector(lozengeOut.m_kLozenge.m_vOrigin, {8, 0, 0}, e, "lozenge origin");
    expectVector(lozengeOut.m_kLozenge.m_avEdge[0], {0, 4, 0}, e, "lozenge edge 0");
    expectVector(lozengeOut.m_kLozenge.m_avEdge[1], {0, 0, 2}, e, "lozenge edge 1");
    EXPECT_FLOAT_EQ(lozengeOut.m_kLozenge.m_fRadius, 0.5f);

    TsgBoxBound box, boxOut;
    box.m_kBox = axisBox({1, 0, 0}, 1, 2, 3);
    box.TransformBy(boxOut, mRotate, vMove, fScale);
    expectVector(boxOut.m_kBox.m_vCenter, {10, 2, 0}, e, "box centre");
    // The scale goes into the extents alone, 1 to 2 and 3 to 6. Scaling the axes as well would
    // count it twice.
    expectVector(boxOut.m_kBox.m_avAxis[0], {0, 1, 0}, e, "box axis 0 stays unit");
    expectVector(boxOut.m_kBox.m_avAxis[1], {-1, 0, 0}, e, "box axis 1 stays unit");
    expectVector(boxOut.m_kBox.m_avAxis[2], {0, 0, 1}, e, "box axis 2 stays unit");
    EXPECT_FLOAT_EQ(boxOut.m_kBox.m_afExtent[0], 2.0f);
    EXPECT_FLOAT_EQ(boxOut.m_kBox.m_afExtent[2], 6.0f);
}

TEST(TsgBoundingVolume, TestIntersectionTouchingMeetsApartDoesNot)
{
    // In each trio the second volume just touches the first and the third is 0.1 further off. The
    // spheres' centres are 3 apart, equal to the radii 1 + 2.
    TsgSphereBound s0, s1, s2;
    s0.m_kSphere = {{0, 0, 0}, 1};
    s1.m_kSphere = {{3, 0, 0}, 2};
    s2.m_kSphere = {{3.1f, 0, 0}, 2};
    EXPECT_TRUE(s0.TestIntersection(s1));
    EXPECT_FALSE(s0.TestIntersection(s2));

    TsgCapsuleBound c0, c1, c2;
    c0.m_kCapsule = {{0, 0, 0}, {4, 0, 0}, 1};
    // This capsule runs along z and passes the first one's axis at a distance of 3, the sum of the
    // radii, so the closest points lie inside both segments.
    c1.m_kCapsule = {{2, 3, -5}, {0, 0, 10}, 2};
    c2.m_kCapsule = {{2, 3.1f, -5}, {0, 0, 10}, 2};
    EXPECT_TRUE(c0.TestIntersection(c1));
    EXPECT_FALSE(c0.TestIntersection(c2));

    TsgLozengeBound l0, l1, l2;
    l0.m_kLozenge = {{0, 0, 0}, {{2, 0, 0}, {0, 2, 0}}, 0.5f};
    l1.m_kLozenge = {{0, 0, 2}, {{2, 0, 0}, {0, 2, 0}}, 1.5f};
    l2.m_kLozenge = {{0, 0, 2.1f}, {{2, 0, 0}, {0, 2, 0}}, 1.5f};
    EXPECT_TRUE(l0.TestIntersection(l1));
    EXPECT_FALSE(l0.TestIntersection(l2));

    TsgBoxBound b0, b1, b2;
    b0.m_kBox = axisBox({0, 0, 0}, 1, 1, 1);
    b1.m_kBox = axisBox({2, 0, 0}, 1, 1, 1);
    b2.m_kBox = axisBox({2.1f, 0, 0}, 1, 1, 1);
    EXPECT_TRUE(b0.TestIntersection(b1));
    EXPECT_FALSE(b0.TestIntersection(b2));
}

TEST(TsgBoundingVolume, AnotherKindIsNeitherWrittenNorMet)
{
    TsgSphereBound sphere;
    // The sphere encloses the whole box, whose furthest corner {2, 2, 2} is about 3.46 from the
    // centre. The false results below therefore come from the differing kinds, not from the
    // geometry.
    sphere.m_kSphere = {{0, 0, 0}, 5};
    TsgBoxBound box;
    box.m_kBox = axisBox({1, 1, 1}, 1, 1, 1);
    sphere.CopyTo(box);
    sphere.TransformBy(box, TsgMatrix3f::Identity(), {0, 0, 0}, 1.0f);
    expectVector(box.m_kBox.m_vCenter, {1, 1, 1}, 0.0f, "box centre");
    EXPECT_EQ(box.m_kBox.m_afExtent[0], 1.0f);
    EXPECT_FALSE(sphere.TestIntersection(box));
    EXPECT_FALSE(box.TestIntersection(sphere));
}

} // namespace
