#include "engine/bounds/tsg_moving_box_contact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

using V = TsgVector3f;
using Vd = TsgVector3d;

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

bool near(const V& a, const V& b, float tol = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

bool holds(const V* p, int n, const V& q, float tol = 1e-5f)
{
    return std::any_of(p, p + n, [&](const V& x) { return near(x, q, tol); });
}

TEST(TsgMovingBoxContact, VertexNumbering)
{
    const TsgOrientedBox b = axisBox({1, 2, 3}, 1, 2, 3);
    EXPECT_TRUE(near(boxVertex(b, 0), {0, 0, 0}));
    EXPECT_TRUE(near(boxVertex(b, 1), {2, 0, 0}));
    EXPECT_TRUE(near(boxVertex(b, 2), {0, 4, 0}));
    EXPECT_TRUE(near(boxVertex(b, 4), {0, 0, 6}));
    EXPECT_TRUE(near(boxVertex(b, 7), {2, 4, 6}));
}

// For every kind of axis the listed end features really sit at the ends of the
// projection, a face's vertices go around it, and the type matches the axis.
TEST(TsgMovingBoxContact, AxisConfigurationsNameTheEndFeatures)
{
    TsgOrientedBox b = axisBox({0.5f, -1, 2}, 1, 2, 3);
    const float h = std::sqrt(0.5f);
    b.m_avAxis[0] = {h, h, 0};
    b.m_avAxis[1] = {-h, h, 0};
    struct Case {
        float d0, d1, d2; // the axis in the box's frame
        int iType;
    } aCases[] = {
        {0, 0, 1, 6}, {0, 0, -1, 6}, {0, 1, 0, 6}, {0, -1, 0, 6}, {1, 0, 0, 6}, {-1, 0, 0, 6},
        {0, 1, 1, 7}, {0, 1, -1, 7}, {0, -1, 1, 7}, {0, -1, -1, 7},
        {1, 0, 2, 7}, {1, 0, -2, 7}, {-1, 0, 2, 7}, {-1, 0, -2, 7},
        {2, 1, 0, 7}, {2, -1, 0, 7}, {-2, 1, 0, 7}, {-2, -1, 0, 7},
        {1, 2, 3, 8}, {-1, 2, -3, 8}, {-1, -2, -3, 8}, {1, -2, 3, 8},
    };
    for (const Case& c : aCases) {
        const V n = c.d0 * b.m_avAxis[0] + c.d1 * b.m_avAxis[1] + c.d2 * b.m_avAxis[2];
        TsgBoxAxisConfig cfg;
        computeBoxAxisConfig(b, n, cfg);
        ASSERT_EQ(cfg.m_iMapType, c.iType) << c.d0 << c.d1 << c.d2;
        float fLo = 1e30f, fHi = -1e30f;
        for (int v = 0; v < 8; ++v) {
            fLo = std::min(fLo, boxVertex(b, v).Dot(n));
            fHi = std::max(fHi, boxVertex(b, v).Dot(n));
        }
        EXPECT_NEAR(cfg.m_fMin, fLo, 1e-4f);
        EXPECT_NEAR(cfg.m_fMax, fHi, 1e-4f);
        const int iEnd = c.iType == 6 ? 4 : (c.iType == 7 ? 2 : 1);
        std::vector<int> aMin, aMax;
        for (int i = 0; i < iEnd; ++i) {
            aMin.push_back(cfg.m_aiIndex[i]);
            aMax.push_back(cfg.m_aiIndex[8 - iEnd + i]);
        }
        for (int i = 0; i < iEnd; ++i) {
            EXPECT_NEAR(boxVertex(b, aMin[i]).Dot(n), fLo, 1e-4f) << c.d0 << c.d1 << c.d2;
            EXPECT_NEAR(boxVertex(b, aMax[i]).Dot(n), fHi, 1e-4f) << c.d0 << c.d1 << c.d2;
            if (iEnd == 4) {
                // Neighbours around a face differ in one coordinate sign.
                EXPECT_EQ(std::popcount(unsigned(aMin[i] ^ aMin[(i + 1) % 4])), 1);
                EXPECT_EQ(std::popcount(unsigned(aMax[i] ^ aMax[(i + 1) % 4])), 1);
            }
        }
        if (iEnd == 2) {
            EXPECT_EQ(std::popcount(unsigned(aMin[0] ^ aMin[1])), 1);
            EXPECT_EQ(std::popcount(unsigned(aMax[0] ^ aMax[1])), 1);
        }
    }
}

TEST(TsgMovingBoxContact, ContactTimesOnOneAxis)
{
    const V n{1, 0, 0};
    TsgBoxAxisConfig u, v, ou, ov;
    u.m_fMin = 0;
    u.m_fMax = 2;
    v.m_fMin = 5;
    v.m_fMax = 6;
    v.m_iMapType = 6;
    int side = -1;
    float first = 0, last = 100;
    // Box 1 above and moving away.
    EXPECT_FALSE(updateContactTimes(n, V{1, 0, 0}, u, v, side, ou, ov, first, last, 10.0f));
    // Coming down at speed 1: contact from t = 3 to t = 6.
    EXPECT_TRUE(updateContactTimes(n, V{-1, 0, 0}, u, v, side, ou, ov, first, last, 10.0f));
    EXPECT_FLOAT_EQ(first, 3.0f);
    EXPECT_FLOAT_EQ(last, 6.0f);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(ov.m_iMapType, 6);
    EXPECT_FLOAT_EQ(ov.m_fMin, 5.0f);
    // The same approach with the limit before the contact.
    first = 0;
    last = 100;
    EXPECT_FALSE(updateContactTimes(n, V{-1, 0, 0}, u, v, side, ou, ov, first, last, 2.0f));
    // Box 1 below box 0, coming up.
    first = 0;
    last = 100;
    side = -1;
    EXPECT_TRUE(updateContactTimes(n, V{2, 0, 0}, v, u, side, ou, ov, first, last, 10.0f));
    EXPECT_FLOAT_EQ(first, 1.5f);
    EXPECT_FLOAT_EQ(last, 3.0f);
    EXPECT_EQ(side, 0);
    // Overlapping without motion: nothing changes.
    first = 0.25f;
    last = 7;
    side = 5;
    EXPECT_TRUE(updateContactTimes(n, V{0, 0, 0}, u, u, side, ou, ov, first, last, 10.0f));
    EXPECT_EQ(first, 0.25f);
    EXPECT_EQ(last, 7.0f);
    EXPECT_EQ(side, 5);
    // Overlapping and moving: only the last time shrinks, to the separation time.
    EXPECT_TRUE(updateContactTimes(n, V{0.5f, 0, 0}, u, u, side, ou, ov, first, last, 10.0f));
    EXPECT_FLOAT_EQ(last, 4.0f);
    EXPECT_EQ(first, 0.25f);
    // An interval that closes before it opens.
    first = 5;
    last = 100;
    EXPECT_FALSE(updateContactTimes(n, V{0.5f, 0, 0}, u, u, side, ou, ov, first, last, 10.0f));
}

TEST(TsgMovingBoxContact, ClipPolygonByPlane)
{
    V sq[8] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    int n = 4;
    clipPolygonByPlane(sq, n, V{1, 0, 0}, 1.0f); // keep x >= 1
    ASSERT_EQ(n, 4);
    for (const V& q : {V{1, 0, 0}, V{2, 0, 0}, V{2, 2, 0}, V{1, 2, 0}})
        EXPECT_TRUE(holds(sq, n, q));
    // A corner cut off: a pentagon.
    V sq2[8] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    n = 4;
    clipPolygonByPlane(sq2, n, V{-1, -1, 0}, -3.0f); // keep x + y <= 3
    ASSERT_EQ(n, 5);
    EXPECT_TRUE(holds(sq2, n, {2, 1, 0}));
    EXPECT_TRUE(holds(sq2, n, {1, 2, 0}));
    EXPECT_FALSE(holds(sq2, n, {2, 2, 0}));
    // A vertex exactly on the plane survives; a polygon wholly outside goes.
    V tri[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    n = 3;
    clipPolygonByPlane(tri, n, V{-1, 0, 0}, 0.0f); // keep x <= 0
    // The survivors stay; the two crossings coincide with them.
    ASSERT_EQ(n, 4);
    EXPECT_TRUE(holds(tri, n, {0, 0, 0}));
    EXPECT_TRUE(holds(tri, n, {0, 1, 0}));
    for (int i = 0; i < n; ++i)
        EXPECT_LE(tri[i].x, 1e-6f);
    n = 3;
    clipPolygonByPlane(tri, n, V{1, 0, 0}, 5.0f);
    EXPECT_EQ(n, 0);
    // A segment keeps its surviving end and gains the crossing.
    V seg[8] = {{-1, 0, 0}, {3, 0, 0}};
    n = 2;
    clipPolygonByPlane(seg, n, V{-1, 0, 0}, -1.0f); // x <= 1
    ASSERT_EQ(n, 2);
    EXPECT_TRUE(near(seg[0], {-1, 0, 0}));
    EXPECT_TRUE(near(seg[1], {1, 0, 0}));
    // A bad count is nothing to clip.
    n = 9;
    clipPolygonByPlane(seg, n, V{1, 0, 0}, 0.0f);
    EXPECT_EQ(n, 0);
}

TEST(TsgMovingBoxContact, SegmentContacts)
{
    V out[8];
    int n = -1;
    const V a[2] = {{0, 0, 0}, {2, 0, 0}};
    const V cross[2] = {{1, -1, 0}, {1, 1, 0}};
    findSegmentContact(a, cross, n, out);
    ASSERT_EQ(n, 1);
    EXPECT_TRUE(near(out[0], {1, 0, 0}));
    const V along[2] = {{1, 0, 0}, {5, 0, 0}};
    findSegmentContact(a, along, n, out);
    ASSERT_EQ(n, 2);
    EXPECT_TRUE(holds(out, n, {1, 0, 0}));
    EXPECT_TRUE(holds(out, n, {2, 0, 0}));
    // Parallel to a plane away from it: no crossing, no division by zero.
    segmentPlaneCrossing(a, V{0, 1, 0}, V{0, 3, 0}, n, out);
    EXPECT_EQ(n, 0);
}

TEST(TsgMovingBoxContact, ClipsAgainstAFace)
{
    const V face[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    V out[8];
    int n = -1;
    const V seg[2] = {{-1, 1, 0}, {1, 1, 0}};
    clipSegmentToFace(seg, face, n, out);
    ASSERT_EQ(n, 2);
    EXPECT_TRUE(holds(out, n, {0, 1, 0}));
    EXPECT_TRUE(holds(out, n, {1, 1, 0}));
    // A diamond over the square: an octagon.
    const V quad[4] = {{1, -0.5f, 0}, {2.5f, 1, 0}, {1, 2.5f, 0}, {-0.5f, 1, 0}};
    clipQuadToFace(quad, face, n, out);
    EXPECT_EQ(n, 8);
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(out[i].x, -1e-5f);
        EXPECT_LE(out[i].x, 2 + 1e-5f);
        EXPECT_GE(out[i].y, -1e-5f);
        EXPECT_LE(out[i].y, 2 + 1e-5f);
    }
}

// Runs the face and cross axes of two moving boxes and answers the contact set.
template <class Box, class Vec, class Cfg, class R>
bool firstContact(const Box& b0, const Vec& v0, const Box& b1, const Vec& v1, R limit, R& first, int& iCount,
                  Vec* pOut)
{
    const Vec w = v1 - v0;
    int side = -1;
    Cfg u, v;
    first = 0;
    R last = limit * 10;
    auto crossOf = [](const Vec& a, const Vec& b) {
        return Vec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    std::vector<Vec> axes;
    for (int i = 0; i < 3; ++i) {
        axes.push_back(b0.m_avAxis[i]);
        axes.push_back(b1.m_avAxis[i]);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Vec c = crossOf(b0.m_avAxis[i], b1.m_avAxis[j]);
            if (c.x * c.x + c.y * c.y + c.z * c.z > 1e-6)
                axes.push_back(c);
        }
    for (const Vec& n : axes)
        if (!testBoxAxisMotion(n, b0, b1, w, side, u, v, first, last, limit))
            return false;
    findBoxContactSet(b0, v0, b1, v1, side, u, v, first, iCount, pOut);
    return true;
}

TEST(TsgMovingBoxContact, EqualFacesMeetAtTheirFourCorners)
{
    const TsgOrientedBox b0 = axisBox({0, 0, 0}, 1, 1, 1);
    const TsgOrientedBox b1 = axisBox({5, 0, 0}, 1, 1, 1);
    float t = -1;
    int n = 0;
    V out[8];
    ASSERT_TRUE((firstContact<TsgOrientedBox, V, TsgBoxAxisConfig, float>(b0, V{0, 0, 0}, b1, V{-1, 0, 0}, 10.0f,
                                                                          t, n, out)));
    EXPECT_FLOAT_EQ(t, 3.0f);
    ASSERT_EQ(n, 4);
    for (const V& q : {V{1, -1, -1}, V{1, 1, -1}, V{1, 1, 1}, V{1, -1, 1}})
        EXPECT_TRUE(holds(out, n, q));
    // Too slow to arrive by the limit.
    EXPECT_FALSE((firstContact<TsgOrientedBox, V, TsgBoxAxisConfig, float>(b0, V{0, 0, 0}, b1, V{-0.1f, 0, 0},
                                                                           10.0f, t, n, out)));
}

TEST(TsgMovingBoxContact, TurnedBoxMeetsAFaceWithAnEdge)
{
    const TsgOrientedBox b0 = axisBox({0, 0, 0}, 1, 1, 1);
    TsgOrientedBox b1 = axisBox({0, 0, 5}, 0.5f, 0.5f, 0.5f);
    const float h = std::sqrt(0.5f);
    // Turned about y: one edge along y points down at the top face.
    b1.m_avAxis[0] = {h, 0, h};
    b1.m_avAxis[2] = {-h, 0, h};
    float t = -1;
    int n = 0;
    V out[8];
    ASSERT_TRUE((firstContact<TsgOrientedBox, V, TsgBoxAxisConfig, float>(b0, V{0, 0, 0}, b1, V{0, 0, -1}, 10.0f,
                                                                          t, n, out)));
    EXPECT_NEAR(t, 4.0f - 0.5f * std::sqrt(2.0f), 1e-4f);
    ASSERT_EQ(n, 2);
    EXPECT_TRUE(holds(out, n, {0, -0.5f, 1}, 1e-4f));
    EXPECT_TRUE(holds(out, n, {0, 0.5f, 1}, 1e-4f));
}

TEST(TsgMovingBoxContact, DoublePrecisionCornerMeetsAFace)
{
    TsgOrientedBoxd b0;
    b0.m_avAxis[0] = {1, 0, 0};
    b0.m_avAxis[1] = {0, 1, 0};
    b0.m_avAxis[2] = {0, 0, 1};
    b0.m_adExtent[0] = b0.m_adExtent[1] = b0.m_adExtent[2] = 1;
    // A cube standing on a corner: its lowest vertex straight below its centre.
    TsgOrientedBoxd b1;
    const double s3 = std::sqrt(3.0), s2 = std::sqrt(2.0), s6 = std::sqrt(6.0);
    b1.m_avAxis[0] = {1 / s2, 1 / s6, 1 / s3};
    b1.m_avAxis[1] = {-1 / s2, 1 / s6, 1 / s3};
    b1.m_avAxis[2] = {0, -2 / s6, 1 / s3};
    b1.m_adExtent[0] = b1.m_adExtent[1] = b1.m_adExtent[2] = 0.5;
    b1.m_vCenter = {0.25, 0.25, 6};
    double t = -1;
    int n = 0;
    Vd out[8];
    ASSERT_TRUE((firstContact<TsgOrientedBoxd, Vd, TsgBoxAxisConfigd, double>(b0, Vd{0, 0, 0}, b1, Vd{0, 0, -2},
                                                                              10.0, t, n, out)));
    // The lowest vertex of b1 over its centre.
    double lowest = 1e30;
    Vd low;
    for (int v = 0; v < 8; ++v) {
        const Vd p = boxVertex(b1, v);
        if (p.z < lowest) {
            lowest = p.z;
            low = p;
        }
    }
    EXPECT_NEAR(t, (lowest - 1) / 2, 1e-12);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(out[0].x, low.x, 1e-12);
    EXPECT_NEAR(out[0].y, low.y, 1e-12);
    EXPECT_NEAR(out[0].z, 1.0, 1e-12);
}

} // namespace
