#include "engine/bounds/tsg_frustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using V = TsgVector3f;

TsgOrientedBox cube(V c, float e)
{
    TsgOrientedBox b;
    b.m_vCenter = c;
    b.m_avAxis[0] = {1, 0, 0};
    b.m_avAxis[1] = {0, 1, 0};
    b.m_avAxis[2] = {0, 0, 1};
    b.m_afExtent[0] = b.m_afExtent[1] = b.m_afExtent[2] = e;
    return b;
}

TEST(TsgFrustum, DefaultRecord)
{
    const TsgFrustum f;
    const float* p = &f.m_vOrigin.x;
    const float aExpected[19] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 2, 2, -4, -4};
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(p[i], aExpected[i]) << i;
}

TEST(TsgFrustum, DefaultAgainstAxisBoxes)
{
    const TsgFrustum f;
    struct Case {
        V c;
        bool bHit;
    } aCases[] = {
        {{0, 0, 1.5f}, true},
        {{0, 0, 10}, false},      // beyond far
        {{5, 0, 1.5f}, false},    // right of the right face
        {{-5, 0, 1.5f}, false},
        {{0, 5, 1.5f}, false},
        {{0, -5, 1.5f}, false},
        {{0, 0, 0.2f}, false},    // in front of near
        {{0, 0, 2.5f}, true},     // touching the far plane from outside
        {{2.3f, 0, 1.8f}, true},  // straddling the right face near the far end
    };
    for (const Case& c : aCases)
        EXPECT_EQ(f.IntersectsBox(cube(c.c, 0.5f)), c.bHit) << c.c.x << " " << c.c.y << " " << c.c.z;
}

TEST(TsgFrustum, StoredProductsAreNotRead)
{
    TsgFrustum f;
    f.m_fLeftProduct = 1000.0f;
    f.m_fUpProduct = 1000.0f;
    EXPECT_FALSE(f.IntersectsBox(cube({5, 0, 1.5f}, 0.5f)));
    EXPECT_TRUE(f.IntersectsBox(cube({0, 0, 1.5f}, 0.5f)));
}

TEST(TsgFrustum, MovedAndTurnedFrustum)
{
    // Eye at (10, 0, 0) looking down -x; L, U, D right-handed and orthonormal.
    TsgFrustum f;
    f.m_vOrigin = {10, 0, 0};
    f.m_vLeft = {0, 0, 1};
    f.m_vUp = {0, 1, 0};
    f.m_vDirection = {-1, 0, 0};
    f.m_fLeftBound = 0.5f;
    f.m_fUpBound = 0.5f;
    f.m_fNear = 1;
    f.m_fFar = 10;
    f.m_fRatio = 10;
    EXPECT_TRUE(f.IntersectsBox(cube({5, 0, 0}, 0.5f)));
    EXPECT_FALSE(f.IntersectsBox(cube({15, 0, 0}, 0.5f)));  // behind the eye
    EXPECT_FALSE(f.IntersectsBox(cube({5, 0, 4}, 0.5f)));   // half-width at d = 5 is 2.5
    EXPECT_TRUE(f.IntersectsBox(cube({5, 0, 2.8f}, 0.5f)));
}

TEST(TsgFrustum, CullsATurnedSlabBesideASideEdge)
{
    // A thin turned slab just off the frustum's top-right side edge.
    const TsgFrustum f;
    TsgOrientedBox b;
    const float h = std::sqrt(0.5f);
    b.m_vCenter = {1.7f, 1.7f, 1.2f};
    b.m_avAxis[0] = {h, -h, 0};
    b.m_avAxis[1] = {0, 0, 1};
    b.m_avAxis[2] = {h, h, 0};
    b.m_afExtent[0] = 2.0f;
    b.m_afExtent[1] = 0.05f;
    b.m_afExtent[2] = 0.05f;
    // Sampling the frustum confirms the slab really misses it.
    bool bAnyInside = false;
    for (int i = 0; i <= 40 && !bAnyInside; ++i) {
        for (int j = 0; j <= 40 && !bAnyInside; ++j) {
            for (int k = 0; k <= 40 && !bAnyInside; ++k) {
                const float d = 1.0f + k / 40.0f;
                const V p{(-1 + 2 * i / 40.0f) * d, (-1 + 2 * j / 40.0f) * d, d};
                const V q = p - b.m_vCenter;
                bAnyInside = std::fabs(q.Dot(b.m_avAxis[0])) <= b.m_afExtent[0] &&
                             std::fabs(q.Dot(b.m_avAxis[1])) <= b.m_afExtent[1] &&
                             std::fabs(q.Dot(b.m_avAxis[2])) <= b.m_afExtent[2];
            }
        }
    }
    ASSERT_FALSE(bAnyInside);
    EXPECT_FALSE(f.IntersectsBox(b));
    b.m_vCenter = {1.2f, 1.2f, 1.5f};
    EXPECT_TRUE(f.IntersectsBox(b));
}

} // namespace
