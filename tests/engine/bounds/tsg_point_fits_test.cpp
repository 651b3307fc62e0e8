/*
 * Checks the functions that fit a sphere, a line, a set of axes, a capsule, a lozenge and an
 * oriented box to an array of points, of which a byte mask selects the ones that count. Each test
 * builds points and a mask of equal length, passes them to the fits, and compares the returned
 * flag and the output arguments with what it expects. Small hand-worked sets pin exact centres,
 * axes and sizes, while a seeded cloud serves where only agreement or containment can be asked.
 * The last test fits straight into the shapes held by the bound classes, so their own containment
 * test judges the result. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/bounds/tsg_box_bound.h"
#include "engine/bounds/tsg_capsule_bound.h"
#include "engine/bounds/tsg_lozenge_bound.h"
#include "engine/bounds/tsg_point_fits.h"
#include "engine/bounds/tsg_sphere_bound.h"

namespace {

// Compares each component on its own with an absolute tolerance, so 0 demands equality. The checks
// are non-fatal and report a line inside this helper, which is why the label is needed to tell
// which value failed.
void expectVector(const TsgVector3f& v, const TsgVector3f& expected, float fTolerance, const char* sWhat)
{
    EXPECT_NEAR(v.x, expected.x, fTolerance) << sWhat;
    EXPECT_NEAR(v.y, expected.y, fTolerance) << sWhat;
    EXPECT_NEAR(v.z, expected.z, fTolerance) << sWhat;
}

bool finite(const TsgVector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A small deterministic cloud, stretched most along a tilted direction.
std::vector<TsgVector3f> cloud()
{
    std::vector<TsgVector3f> aPoints;
    unsigned uState = 12345u;
    // A linear congruential generator with a fixed seed: unsigned overflow wraps by definition, so
    // each call to cloud() yields the same points on every platform.
    auto next = [&uState]() {
        uState = uState * 1103515245u + 12345u;
        // Bits 8 to 23 are used because the low bits of such a generator repeat quickly. 0 maps to
        // -1 and 65535 to 1.
        return static_cast<float>((uState >> 8) & 0xffff) / 65535.0f * 2.0f - 1.0f;
    };
    for (int i = 0; i < 40; ++i) {
        // Separate statements fix the order of the three draws; as arguments of one call their
        // order would be up to the compiler.
        const float a = 6.0f * next();
        const float b = 2.0f * next();
        const float c = 0.5f * next();
        // a runs along (0.8, 0.6, 0), b along (-0.6, 0.8, 0) and c along z, three perpendicular
        // unit directions. The half-ranges 6, 2 and 0.5 keep the long, middle and thin axes well
        // apart around (3, -1, 2).
        aPoints.push_back({3.0f + 0.8f * a - 0.6f * b, -1.0f + 0.6f * a + 0.8f * b, 2.0f + c});
    }
    return aPoints;
}

// Pins the failure contract: sphere, line and axes fits reset their centre to zero yet leave their
// other outputs alone, while capsule and lozenge keep even their origin. Every output is preloaded
// with a value the fit would not produce, so a stray write shows.
TEST(TsgPointFits, NoMarkedPointFailsEveryFitAndTouchesOnlyTheCentre)
{
    const TsgVector3f aPoints[] = {{1, 2, 3}, {4, 5, 6}};
    const unsigned char aMask[] = {0, 0};
    const TsgVector3f vSentinel(7, 7, 7);

    TsgSphere sphere({9, 9, 9}, 5.0f);
    EXPECT_FALSE(fitSphereToPoints(2, aPoints, aMask, sphere));
    expectVector(sphere.m_vCenter, {0, 0, 0}, 0.0f, "sphere centre");
    EXPECT_EQ(sphere.m_fRadius, 5.0f);

    TsgVector3f vMean = vSentinel;
    TsgVector3f vDirection = vSentinel;
    EXPECT_FALSE(fitLineToPoints(2, aPoints, aMask, vMean, vDirection));
    expectVector(vMean, {0, 0, 0}, 0.0f, "line mean");
    expectVector(vDirection, vSentinel, 0.0f, "line direction");

    TsgVector3f aAxis[3] = {vSentinel, vSentinel, vSentinel};
    float afValue[3] = {8, 8, 8};
    TsgVector3f vCenter = vSentinel;
    EXPECT_FALSE(fitGaussianAxes(2, aPoints, aMask, vCenter, aAxis, afValue));
    expectVector(vCenter, {0, 0, 0}, 0.0f, "axes centre");
    expectVector(aAxis[1], vSentinel, 0.0f, "axis");
    EXPECT_EQ(afValue[2], 8.0f);

    // Unlike the mean of the line fit above, the capsule's origin must survive, so a failed fit
    // leaves the caller's old capsule usable.
    TsgCapsule capsule{vSentinel, vSentinel, 3.0f};
    EXPECT_FALSE(fitCapsuleToPoints(2, aPoints, aMask, capsule));
    expectVector(capsule.m_vOrigin, vSentinel, 0.0f, "capsule origin");
    EXPECT_EQ(capsule.m_fRadius, 3.0f);

    TsgLozenge lozenge{vSentinel, {vSentinel, vSentinel}, 3.0f};
    // The lozenge fit takes the points before the count; the other fits take the count first.
    EXPECT_FALSE(fitLozengeToPoints(aPoints, 2, aMask, lozenge));
    expectVector(lozenge.m_vOrigin, vSentinel, 0.0f, "lozenge origin");

    TsgOrientedBox box;
    box.m_afExtent[0] = 4.0f;
    EXPECT_FALSE(fitBoxToPoints(2, aPoints, aMask, box));
    EXPECT_EQ(box.m_afExtent[0], 4.0f);
}

TEST(TsgPointFits, UnmarkedPointsChangeNoResult)
{
    const std::vector<TsgVector3f> aBase = cloud();
    std::vector<TsgVector3f> aMixed;
    std::vector<unsigned char> aMixedMask;
    for (size_t i = 0; i < aBase.size(); ++i) {
        // Squaring FLT_MAX overflows to infinity, so a fit that lets an unmarked point into a sum
        // or an extreme is thrown far off. One such point comes first, which also catches a fit
        // that starts from element 0 without looking at its mask.
        aMixed.push_back({1e6f, -1e6f, FLT_MAX});
        aMixedMask.push_back(0);
        aMixed.push_back(aBase[i]);
        // The mask bytes run from 1 to 40 here, so any nonzero byte has to count as marked, not
        // just 1, and its size must not act as a weight.
        aMixedMask.push_back(static_cast<unsigned char>(1 + i % 200));
    }
    const std::vector<unsigned char> aAll(aBase.size(), 1);
    const int n = static_cast<int>(aBase.size());
    const int m = static_cast<int>(aMixed.size());

    TsgSphere s0, s1;
    // ASSERT stops the test if a fit fails, so the comparisons below never read a shape that was
    // not filled in.
    ASSERT_TRUE(fitSphereToPoints(n, aBase.data(), aAll.data(), s0));
    ASSERT_TRUE(fitSphereToPoints(m, aMixed.data(), aMixedMask.data(), s1));
    expectVector(s1.m_vCenter, s0.m_vCenter, 1e-5f, "sphere centre");
    EXPECT_FLOAT_EQ(s1.m_fRadius, s0.m_fRadius);

    TsgOrientedBox b0, b1;
    ASSERT_TRUE(fitBoxToPoints(n, aBase.data(), aAll.data(), b0));
    ASSERT_TRUE(fitBoxToPoints(m, aMixed.data(), aMixedMask.data(), b1));
    expectVector(b1.m_vCenter, b0.m_vCenter, 1e-4f, "box centre");
    for (int k = 0; k < 3; ++k) {
        // The sign counts too: an axis pointing the opposite way fails, although it would describe
        // the same box.
        expectVector(b1.m_avAxis[k], b0.m_avAxis[k], 1e-5f, "box axis");
        EXPECT_NEAR(b1.m_afExtent[k], b0.m_afExtent[k], 1e-4f);
    }

    TsgCapsule c0, c1;
    ASSERT_TRUE(fitCapsuleToPoints(n, aBase.data(), aAll.data(), c0));
    ASSERT_TRUE(fitCapsuleToPoints(m, aMixed.data(), aMixedMask.data(), c1));
    expectVector(c1.m_vOrigin, c0.m_vOrigin, 1e-4f, "capsule origin");
    expectVector(c1.m_vDirection, c0.m_vDirection, 1e-4f, "capsule direction");
    EXPECT_NEAR(c1.m_fRadius, c0.m_fRadius, 1e-5f);

    TsgLozenge l0, l1;
    ASSERT_TRUE(fitLozengeToPoints(aBase.data(), n, aAll.data(), l0));
    ASSERT_TRUE(fitLozengeToPoints(aMixed.data(), m, aMixedMask.data(), l1));
    expectVector(l1.m_vOrigin, l0.m_vOrigin, 1e-4f, "lozenge origin");
    expectVector(l1.m_avEdge[0], l0.m_avEdge[0], 1e-4f, "lozenge edge 0");
    expectVector(l1.m_avEdge[1], l0.m_avEdge[1], 1e-4f, "lozenge edge 1");
    EXPECT_NEAR(l1.m_fRadius, l0.m_fRadius, 1e-5f);
}

// Repeated points, and a single point, give degenerate volumes at the point
// with finite data throughout.
TEST(TsgPointFits, EqualPointsGiveZeroSizedVolumesAtThePoint)
{
    // These coordinates and their sums over four points are exact in float, so rounding gives no
    // excuse for a nonzero size and the checks below can ask for exactly 0.
    const TsgVector3f p(1.5f, -2.0f, 4.0f);
    for (int iCount : {1, 4}) {
        const std::vector<TsgVector3f> aPoints(static_cast<size_t>(iCount), p);
        const std::vector<unsigned char> aMask(static_cast<size_t>(iCount), 1);

        TsgSphere sphere;
        ASSERT_TRUE(fitSphereToPoints(iCount, aPoints.data(), aMask.data(), sphere));
        expectVector(sphere.m_vCenter, p, 1e-6f, "sphere centre");
        EXPECT_EQ(sphere.m_fRadius, 0.0f);

        TsgVector3f vCenter;
        TsgVector3f aAxis[3];
        float afValue[3];
        ASSERT_TRUE(fitGaussianAxes(iCount, aPoints.data(), aMask.data(), vCenter, aAxis, afValue));
        // With no spread no direction is preferred, so this fixes the axes the fit falls back on,
        // signs included. Axis 0 cross axis 1 is minus axis 2 here, as it is for the points along
        // x in the next test.
        expectVector(aAxis[0], {-1, 0, 0}, 0.0f, "axis 0");
        expectVector(aAxis[1], {0, 1, 0}, 0.0f, "axis 1");
        expectVector(aAxis[2], {0, 0, 1}, 0.0f, "axis 2");
        for (float fValue : afValue) {
            EXPECT_EQ(fValue, 0.0f);
        }

        TsgOrientedBox box;
        ASSERT_TRUE(fitBoxToPoints(iCount, aPoints.data(), aMask.data(), box));
        expectVector(box.m_vCenter, p, 1e-6f, "box centre");
        for (float fExtent : box.m_afExtent) {
            EXPECT_EQ(fExtent, 0.0f);
        }

        TsgCapsule capsule;
        ASSERT_TRUE(fitCapsuleToPoints(iCount, aPoints.data(), aMask.data(), capsule));
        expectVector(capsule.m_vOrigin, p, 1e-6f, "capsule origin");
        // The direction carries the segment's full length, so a single point gives a zero vector;
        // code that normalizes it has to allow for that.
        expectVector(capsule.m_vDirection, {0, 0, 0}, 0.0f, "capsule direction");
        EXPECT_EQ(capsule.m_fRadius, 0.0f);

        TsgLozenge lozenge;
        ASSERT_TRUE(fitLozengeToPoints(aPoints.data(), iCount, aMask.data(), lozenge));
        expectVector(lozenge.m_vOrigin, p, 1e-6f, "lozenge origin");
        expectVector(lozenge.m_avEdge[0], {0, 0, 0}, 0.0f, "lozenge edge 0");
        expectVector(lozenge.m_avEdge[1], {0, 0, 0}, 0.0f, "lozenge edge 1");
        EXPECT_EQ(lozenge.m_fRadius, 0.0f);
    }
}

TEST(TsgPointFits, PointsAlongXGiveTheLongAxisLast)
{
    const TsgVector3f aPoints[] = {{-1, 2, 3}, {0, 2, 3}, {2, 2, 3}, {5, 2, 3}};
    const unsigned char aMask[] = {1, 1, 1, 1};
    const float fMeanX = 1.5f;
    float fSpread = 0.0f;
    for (const TsgVector3f& p : aPoints) {
        // The spread divides by the number of points, not by one less: (6.25 + 2.25 + 0.25 +
        // 12.25) / 4 = 5.25.
        fSpread += (p.x - fMeanX) * (p.x - fMeanX) / 4.0f;
    }

    TsgVector3f vCenter;
    TsgVector3f aAxis[3];
    float afValue[3];
    ASSERT_TRUE(fitGaussianAxes(4, aPoints, aMask, vCenter, aAxis, afValue));
    expectVector(vCenter, {fMeanX, 2, 3}, 1e-6f, "mean");
    // Axes come in ascending order of their value, so the two flat directions precede x. Zero
    // tolerance pins their order and signs as well, and a different eigenvalue solver may well
    // change those.
    expectVector(aAxis[0], {0, -1, 0}, 0.0f, "axis 0");
    expectVector(aAxis[1], {0, 0, 1}, 0.0f, "axis 1");
    expectVector(aAxis[2], {1, 0, 0}, 0.0f, "axis 2");
    EXPECT_EQ(afValue[0], 0.0f);
    EXPECT_EQ(afValue[1], 0.0f);
    EXPECT_FLOAT_EQ(afValue[2], fSpread);

    TsgOrientedBox box;
    ASSERT_TRUE(fitBoxToPoints(4, aPoints, aMask, box));
    // The box is centred between the extremes, (-1 + 5) / 2 = 2, not at the mean 1.5, and its
    // extent is the half-length 3.
    expectVector(box.m_vCenter, {2, 2, 3}, 1e-6f, "box centre");
    EXPECT_EQ(box.m_afExtent[0], 0.0f);
    EXPECT_EQ(box.m_afExtent[1], 0.0f);
    EXPECT_FLOAT_EQ(box.m_afExtent[2], 3.0f);

    TsgVector3f vMean;
    TsgVector3f vDirection;
    ASSERT_TRUE(fitLineToPoints(4, aPoints, aMask, vMean, vDirection));
    expectVector(vDirection, {1, 0, 0}, 1e-6f, "line direction");

    TsgCapsule capsule;
    ASSERT_TRUE(fitCapsuleToPoints(4, aPoints, aMask, capsule));
    EXPECT_NEAR(capsule.m_fRadius, 0.0f, 1e-6f);
    const TsgVector3f vEnd = capsule.m_vOrigin + capsule.m_vDirection;
    // Either end may serve as the capsule's origin, so the ends are sorted by x before they are
    // compared.
    const bool bForward = capsule.m_vDirection.x > 0.0f;
    expectVector(bForward ? capsule.m_vOrigin : vEnd, {-1, 2, 3}, 1e-5f, "capsule start");
    expectVector(bForward ? vEnd : capsule.m_vOrigin, {5, 2, 3}, 1e-5f, "capsule end");
}

// The spreads along x and y are equal here, so the points alone do not settle the axes within the
// plane: any perpendicular pair in it would do. The test therefore pins the choice that follows
// the sides.
TEST(TsgPointFits, LozengeOfAFlatSquareSpansItsSides)
{
    const TsgVector3f aPoints[] = {{0, 0, 1}, {4, 0, 1}, {4, 4, 1}, {0, 4, 1}};
    const unsigned char aMask[] = {1, 1, 1, 1};
    TsgLozenge lozenge;
    ASSERT_TRUE(fitLozengeToPoints(aPoints, 4, aMask, lozenge));
    EXPECT_NEAR(lozenge.m_fRadius, 0.0f, 1e-6f);
    for (const TsgVector3f& vEdge : lozenge.m_avEdge) {
        EXPECT_NEAR(vEdge.Length(), 4.0f, 1e-5f);
        EXPECT_NEAR(vEdge.z, 0.0f, 1e-6f);
        // Along a side of the square, not a diagonal.
        EXPECT_NEAR(std::fabs(vEdge.x) * std::fabs(vEdge.y), 0.0f, 1e-4f);
    }
    EXPECT_NEAR(lozenge.m_avEdge[0].Dot(lozenge.m_avEdge[1]), 0.0f, 1e-4f);
    // The rectangle covers exactly the square.
    const TsgVector3f vFar = lozenge.m_vOrigin + lozenge.m_avEdge[0] + lozenge.m_avEdge[1];
    // The middle of two opposite corners is the same whichever corner is the origin and whichever
    // way the edges run.
    expectVector(0.5f * (lozenge.m_vOrigin + vFar), {2, 2, 1}, 1e-5f, "rectangle middle");
}

// Points whose axes are x, y and z (no cross terms, mean 0): the thin axis
// is z with radius 1, the rectangle from the side points is [-3, 3] x
// [-1, 1]. (3.8, 1.8, 0) lies beyond its corner by (0.8, 0.8): worked by
// hand, the corner moves towards it by the factor 1 - 1/sqrt(1.28), to
// (3.8 - 0.5 sqrt 2, 1.8 - 0.5 sqrt 2), where the point is exactly the
// radius away; (-3.8, -1.8, 0) moves the opposite corner alike. Pulled the
// other way the corner would reach x = 4.507.
TEST(TsgPointFits, LozengeCornersReachThePointsBeyondThem)
{
    // The repeated and the 0.84 points cancel the xy term: 2 * 3.8 * 1.8 = 13.68 against 2 * 3 + 2
    // * 3 + 2 * 0.84 = 13.68. Changing one point without rebalancing the others would tilt the
    // axes and void the hand-worked numbers.
    const std::vector<TsgVector3f> aPoints = {
        {4, 0, 0},   {-4, 0, 0},  {0, 2, 0},     {0, -2, 0},    {0, 0, 1},    {0, 0, -1},   {3.8f, 1.8f, 0},
        {-3.8f, -1.8f, 0}, {-3, 1, 0}, {-3, 1, 0}, {3, -1, 0}, {3, -1, 0}, {-0.84f, 1, 0}, {0.84f, -1, 0}};
    const std::vector<unsigned char> aMask(aPoints.size(), 1);
    TsgLozenge lozenge;
    ASSERT_TRUE(fitLozengeToPoints(aPoints.data(), static_cast<int>(aPoints.size()), aMask.data(), lozenge));
    const float fHalfRoot2 = 0.70710678f;
    const float fX = 3.8f - fHalfRoot2;
    const float fY = 1.8f - fHalfRoot2;
    EXPECT_NEAR(lozenge.m_fRadius, 1.0f, 1e-5f);
    // Edge 0 follows the axis of largest spread, x, and edge 1 the middle one, y. Both opposite
    // corners move out by about 0.093, so each edge grows by twice that, from 6 to about 6.186 and
    // from 2 to about 2.186.
    EXPECT_NEAR(lozenge.m_avEdge[0].Length(), 2.0f * fX, 1e-4f);
    EXPECT_NEAR(std::fabs(lozenge.m_avEdge[0].x), 2.0f * fX, 1e-4f);
    EXPECT_NEAR(lozenge.m_avEdge[1].Length(), 2.0f * fY, 1e-4f);
    EXPECT_NEAR(std::fabs(lozenge.m_avEdge[1].y), 2.0f * fY, 1e-4f);
    // The rectangle's corners, whatever the axes' signs.
    const TsgVector3f vFar = lozenge.m_vOrigin + lozenge.m_avEdge[0] + lozenge.m_avEdge[1];
    expectVector(0.5f * (lozenge.m_vOrigin + vFar), {0, 0, 0}, 1e-4f, "rectangle middle");
    EXPECT_NEAR(std::fabs(lozenge.m_vOrigin.x), fX, 1e-4f);
    EXPECT_NEAR(std::fabs(lozenge.m_vOrigin.y), fY, 1e-4f);
    EXPECT_NEAR(lozenge.m_vOrigin.z, 0.0f, 1e-5f);
    // The corner point lies on the surface.
    const TsgVector3f vCorner = {fX, fY, 0};
    // The offset is (0.7071, 0.7071, 0), whose length 1 equals the radius checked above.
    EXPECT_NEAR((TsgVector3f{3.8f, 1.8f, 0} - vCorner).Length(), 1.0f, 1e-4f);
}

// Every fitted volume holds every marked point, and stays finite.
TEST(TsgPointFits, FittedVolumesHoldTheirPoints)
{
    const std::vector<TsgVector3f> aPoints = cloud();
    const std::vector<unsigned char> aMask(aPoints.size(), 1);
    const int n = static_cast<int>(aPoints.size());

    TsgSphereBound sphere;
    ASSERT_TRUE(fitSphereToPoints(n, aPoints.data(), aMask.data(), sphere.m_kSphere));
    TsgCapsuleBound capsule;
    ASSERT_TRUE(fitCapsuleToPoints(n, aPoints.data(), aMask.data(), capsule.m_kCapsule));
    TsgLozengeBound lozenge;
    ASSERT_TRUE(fitLozengeToPoints(aPoints.data(), n, aMask.data(), lozenge.m_kLozenge));
    TsgBoxBound box;
    ASSERT_TRUE(fitBoxToPoints(n, aPoints.data(), aMask.data(), box.m_kBox));

    EXPECT_TRUE(finite(capsule.m_kCapsule.m_vOrigin) && finite(capsule.m_kCapsule.m_vDirection));
    EXPECT_TRUE(finite(lozenge.m_kLozenge.m_vOrigin) && finite(lozenge.m_kLozenge.m_avEdge[0]) &&
                finite(lozenge.m_kLozenge.m_avEdge[1]));
    // The capsule lies along the stretched direction (0.8, 0.6, 0).
    TsgVector3f vAxis = capsule.m_kCapsule.m_vDirection;
    // The direction is as long as the segment, so it must be scaled to unit length before the dot
    // product is a cosine. The absolute value accepts either sign, and 0.95 allows about 18
    // degrees between the axis and the stretch.
    vAxis.Normalize();
    EXPECT_GT(std::fabs(vAxis.Dot({0.8f, 0.6f, 0.0f})), 0.95f);

    const TsgBoundingVolume* apVolumes[] = {&sphere, &capsule, &lozenge, &box};
    for (const TsgBoundingVolume* pVolume : apVolumes) {
        for (const TsgVector3f& p : aPoints) {
            // The tolerance is needed because the outermost points lie on or very near the
            // surface, where rounding may put them just outside.
            EXPECT_TRUE(pVolume->ContainsPoint(p, 1e-3f)) << "kind " << pVolume->GetType() << " point " << p.x
                                                          << ", " << p.y << ", " << p.z;
        }
    }
}

} // namespace
