/*
 * Exercises the spike effect, which puts three crossed quads, twelve vertices in all, on a mesh
 * point. The geometry tests make a small mesh, attach an effect through onMesh, set its public
 * fields and call Build, then read GetSpikes and GetVertices. Within a spike, vertices 0 to 3 are
 * quad A, 4 to 7 quad B and 8 to 11 quad C, and the fixed indices below rest on that layout. The
 * last test takes another path: it loads an effect from a hand-written byte record and sends it
 * through a round trip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effect_test_mesh.h"
#include "engine/effects/tsg_effect_spikes.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

TsgSmartPointer<TsgEffectSpikes> onMesh(TsgTriMesh* pMesh)
{
    TsgSmartPointer<TsgEffectSpikes> sp = new TsgEffectSpikes;
    EXPECT_TRUE(pMesh->AttachEffect(sp.Get()));
    return sp;
}

// Crosses two successive edges without normalizing, which is enough for a test of the sign.
// Reversing the order of the corners would flip the result.
TsgVector3f faceNormal(const TsgT2N3V3* q)
{
    return (q[1].p - q[0].p).Cross(q[2].p - q[1].p);
}

TEST(TsgEffectSpikes, CubeCornersGetOneSpikeEachWithTheSmoothedNormal)
{
    auto spCube = makeCube();
    auto sp = onMesh(spCube.Get());
    sp->m_bSmoothNormals = true;
    ASSERT_TRUE(sp->Build());
    ASSERT_EQ(sp->GetSpikes().size(), 8u);
    EXPECT_EQ(sp->GetVertices().size(), 96u);
    // The three faces meeting at the first corner have normals (-1, 0, 0), (0, -1, 0) and (0, 0,
    // -1). Their sum has length sqrt(3), so each component of the unit normal is -1/sqrt(3), about
    // -0.577.
    const float k = 1.0f / std::sqrt(3.0f);
    expectNear(sp->GetSpikes()[0].m_vNormal, {-k, -k, -k});
    expectNear(sp->GetVertices()[0].n, {-k, -k, -k});
    auto pTree = sp->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(1), "spikes count = 8");
    EXPECT_STREQ(pTree->GetString(15), "smooth normals = true");
    EXPECT_EQ(pTree->GetStringCount(), 16);
}

TEST(TsgEffectSpikes, TangentFramesFromTheNormal)
{
    // The angle is in degrees and turns U and V about N: with N along z, 90 takes U from (1, 0, 0)
    // to (0, 1, 0) and V from (0, -1, 0) to (1, 0, 0).
    const struct {
        TsgVector3f n;
        float fAngle;
        TsgVector3f u, v;
    } CASES[] = {
        {{0, 0, 1}, 0, {1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, 0, {0, -1, 0}, {0, 0, 1}},
        {{0, 0, 1}, 90, {0, 1, 0}, {1, 0, 0}},
        // Stored normals are not unit: the frame is the same.
        {{0, 0, 7}, 0, {1, 0, 0}, {0, -1, 0}},
    };
    for (const auto& c : CASES) {
        auto spMesh = makeMesh({{1, 2, 3}}, {c.n});
        auto sp = onMesh(spMesh.Get());
        sp->m_fAngle = c.fAngle;
        // Corners lie half a size from P, so 4 and 2 become 2 along N and 1 along V. In the first
        // case that gives (1, 2, 3) - (0, 0, 2) - (0, -1, 0) = (1, 3, 1).
        sp->m_fBSizeX = 4.0f;  // along N
        sp->m_fBSizeY = 2.0f;  // along V
        ASSERT_TRUE(sp->Build());
        const auto& v = sp->GetVertices();
        ASSERT_EQ(v.size(), 12u);
        TsgVector3f N = c.n;
        N.Normalize();
        expectNear(v[4].n, c.u);  // quad B's normal is U
        expectNear(v[8].n, c.v);  // quad C's normal is V
        // Quad B's first corner: P - bN - b2V.
        expectNear(v[4].p, TsgVector3f{1, 2, 3} - 2.0f * N - 1.0f * c.v);
        // Every quad faces its own normal.
        for (int q = 0; q < 3; ++q) {
            EXPECT_GT(faceNormal(&v[static_cast<std::size_t>(4 * q)]).Dot(v[static_cast<std::size_t>(4 * q)].n), 0.0f)
                << q;
        }
    }
}

TEST(TsgEffectSpikes, QuadAKeepsEachCornersTextureAndFlips)
{
    auto spMesh = makeMesh({{0, 0, 0}}, {{0, 0, 1}});
    auto sp = onMesh(spMesh.Get());
    sp->m_fASizeX = 2.0f;
    sp->m_fASizeY = 4.0f;
    ASSERT_TRUE(sp->Build());
    const auto& v = sp->GetVertices();
    // (s, t) = (0, 0) stays at P - aU - a2V = (-1, 2, 0), whatever the order.
    for (int k = 0; k < 4; ++k) {
        const TsgT2N3V3& x = v[static_cast<std::size_t>(k)];
        expectNear(x.p, {x.s == 0 ? -1.0f : 1.0f, x.t == 0 ? 2.0f : -2.0f, 0});
    }
    sp->m_bAFlipX = true;
    sp->m_bBFlipY = true;
    ASSERT_TRUE(sp->Build());
    // The reference v sees the vertices refilled by the second Build. The flip changes the texture
    // coordinate and not the order of the corners, so index 3 can be named in advance.
    EXPECT_EQ(v[3].s, 1.0f) << "quad A's (0, 0) corner flipped in s";
    EXPECT_EQ(v[3].t, 0.0f);
    EXPECT_EQ(v[4].s, 0.0f);
    EXPECT_EQ(v[4].t, 1.0f) << "quad B's first corner flipped in t";
    EXPECT_EQ(v[8].s, 0.0f) << "quad C untouched";
}

TEST(TsgEffectSpikes, SizesFollowAtOnceButNewVerticesDoNot)
{
    auto spMesh = makeMesh({{0, 0, 0}}, {{0, 0, 1}});
    auto sp = onMesh(spMesh.Get());
    ASSERT_TRUE(sp->Build());
    sp->m_fCSizeX = 10.0f;
    // The spike list made by the first Build is kept, so this extra point adds no vertices, while
    // the new size does take effect: half of 10 puts the corner at x = -5.
    spMesh->GetVertexContainer()->GetArray().push_back({5, 5, 5});
    spMesh->GetNormalContainer()->GetArray().push_back({0, 1, 0});
    ASSERT_TRUE(sp->Build());
    EXPECT_EQ(sp->GetVertices().size(), 12u);
    expectNear(sp->GetVertices()[8].p, {-5, 0, -2.5f});
}

TEST(TsgEffectSpikes, ShrunkOrNormalLessMeshesAreSafe)
{
    auto spMesh = makeMesh({{0, 0, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 0, 1}});
    auto sp = onMesh(spMesh.Get());
    ASSERT_TRUE(sp->Build());
    spMesh->GetNormalContainer()->GetArray().resize(1);
    spMesh->GetVertexContainer()->GetArray().resize(1);
    ASSERT_TRUE(sp->Build());
    // These twelve vertices belong to the second spike, whose source point is gone. They stay in
    // the array, folded onto the origin, so its length does not change.
    for (std::size_t i = 12; i < 24; ++i) {
        expectNear(sp->GetVertices()[i].p, {0, 0, 0});
    }
    auto spBare = makeMesh({{0, 0, 0}, {1, 0, 0}});
    auto spNone = onMesh(spBare.Get());
    ASSERT_TRUE(spNone->Build());
    EXPECT_TRUE(spNone->GetSpikes().empty());
}

TEST(TsgEffectSpikes, RecordReadsFieldByField)
{
    StreamBytes record;
    record.TopLevel().Object("TsgEffectSpikes", 0x10, "s").U32(0).U32(0);
    record.F32(1).F32(2).U8(1).U8(0).F32(3).F32(4).U8(0).U8(1).F32(5).F32(6).U8(1).U8(1).F32(30).U8(1);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* p = TsgObject::CastTo<TsgEffectSpikes>(loader.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_fASizeY, 2.0f);
    EXPECT_TRUE(p->m_bAFlipX);
    EXPECT_FALSE(p->m_bAFlipY);
    EXPECT_EQ(p->m_fBSizeX, 3.0f);
    EXPECT_TRUE(p->m_bBFlipY);
    EXPECT_EQ(p->m_fCSizeY, 6.0f);
    EXPECT_TRUE(p->m_bCFlipX && p->m_bCFlipY);
    EXPECT_EQ(p->m_fAngle, 30.0f);
    EXPECT_TRUE(p->m_bSmoothNormals);
    // The 15 is the length of the class name, the 8 the two leading U32 values, and the 35 the
    // effect's own fields: seven floats and seven one-byte flags, 28 + 7.
    EXPECT_EQ(p->GetStreamedSize(), 15 + 1 + 21 + 8 + 35u);
    EXPECT_EQ(p->GetEffectType(), 4);
    EXPECT_EQ(p->FindField<bool>(10253), &p->m_bSmoothNormals);
    EXPECT_NE(roundTrip(p), nullptr);
    TsgStream shortLoader;
    // One byte less cuts off the final flag, and the load must then fail as a whole.
    EXPECT_FALSE(shortLoader.LoadFromBuffer(0, record.size() - 1, record.data()));
}

}  // namespace
