/*
 * Checks how a billboard effect turns mesh positions into squares of four vertices that face a
 * given view. The tests attach the effect to a small mesh, set its sizes or angle, call Build with
 * a view, and read back the anchors and vertices. Anchors are mesh vertex indices chosen at the
 * first Build and reused later, so several tests change the mesh between two builds. The last test
 * loads the effect from a byte record instead.
 */
#include <gtest/gtest.h>

#include "effect_test_mesh.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function that returns void;
// after a failed attach the effect is still returned.
TsgSmartPointer<TsgEffectBillboard> onMesh(TsgTriMesh* pMesh)
{
    TsgSmartPointer<TsgEffectBillboard> sp = new TsgEffectBillboard;
    EXPECT_TRUE(pMesh->AttachEffect(sp.Get()));
    return sp;
}

TEST(TsgEffectBillboard, CubeGivesOneSquarePerCornerFacingTheView)
{
    auto spCube = makeCube();
    auto sp = onMesh(spCube.Get());
    // Half extents are 1 and 2, so the corner with texture (0, 0) lies at (-1 - 1, -1 - 2, -1) =
    // (-2, -3, -1).
    sp->m_fSizeX = 2.0f;
    sp->m_fSizeY = 4.0f;
    ASSERT_TRUE(sp->Build(IDENTITY));
    ASSERT_EQ(sp->GetAnchors().size(), 8u);
    ASSERT_EQ(sp->GetVertices().size(), 32u);
    // Anchor 0 is vertex 0 at (-1, -1, -1).
    const auto& v = sp->GetVertices();
    const struct {
        float s, t;
        TsgVector3f p;
    } FIRST[] = {{0, 0, {-2, -3, -1}}, {1, 0, {0, -3, -1}}, {1, 1, {0, 1, -1}}, {0, 1, {-2, 1, -1}}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[static_cast<std::size_t>(k)].s, FIRST[k].s);
        EXPECT_EQ(v[static_cast<std::size_t>(k)].t, FIRST[k].t);
        expectNear(v[static_cast<std::size_t>(k)].p, FIRST[k].p);
        expectNear(v[static_cast<std::size_t>(k)].n, {0, 0, 1});
    }
    // Another view: right is -z, up is y, so the square lies in the y-z plane.
    ASSERT_TRUE(sp->Build(QUARTER_TURN));
    // Right is now -z with half extent 1, so the left corner moves from z = -1 to 0 and the right
    // one to -2.
    expectNear(v[0].p, {-1, -3, 0});
    expectNear(v[1].p, {-1, -3, -2});
    expectNear(v[2].p, {-1, 1, -2});
    expectNear(v[0].n, {1, 0, 0});
}

TEST(TsgEffectBillboard, AngleTurnsTheSquareAboutTheViewAxis)
{
    auto spMesh = makeMesh({{0, 0, 0}});
    auto sp = onMesh(spMesh.Get());
    sp->m_fSizeX = 2.0f;
    sp->m_fSizeY = 2.0f;
    sp->m_fAngle = 90.0f;
    ASSERT_TRUE(sp->Build(IDENTITY));
    // R becomes (0, 1, 0) and U (-1, 0, 0): texture (0, 0) at -R - U.
    expectNear(sp->GetVertices()[0].p, {1, -1, 0});
    // Texture (1, 0) sits at R - U = (0, 1, 0) - (-1, 0, 0).
    expectNear(sp->GetVertices()[1].p, {1, 1, 0});
}

TEST(TsgEffectBillboard, AnchorsCompareBitPatternsAndFollowThePositions)
{
    auto spMesh = makeMesh({{0, 0, 0}, {-0.0f, 0, 0}, {0, 0, 0}, {1, 2, 3}});
    auto sp = onMesh(spMesh.Get());
    ASSERT_TRUE(sp->Build(IDENTITY));
    // Vertex 2 repeats vertex 0 bit for bit and is dropped. Vertex 1 differs by the sign bit of
    // its zero and stays, although a float comparison would call the two equal.
    EXPECT_EQ(sp->GetAnchors(), (std::vector<std::int32_t>{0, 1, 3}));
    // Moving a vertex in place moves its square; adding vertices adds none.
    spMesh->GetVertexContainer()->GetArray()[3] = {10, 0, 0};
    spMesh->GetVertexContainer()->GetArray().push_back({7, 7, 7});
    ASSERT_TRUE(sp->Build(IDENTITY));
    EXPECT_EQ(sp->GetVertices().size(), 12u);
    // Anchor 3 is the third square, so its vertices start at 8. With the sizes left at their
    // defaults the corner is 50 below the moved position in x and y.
    expectNear(sp->GetVertices()[8].p, {-40, -50, 0});
}

TEST(TsgEffectBillboard, AShrunkMeshLeavesItsLostAnchorsEmpty)
{
    auto spMesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    auto sp = onMesh(spMesh.Get());
    ASSERT_TRUE(sp->Build(IDENTITY));
    spMesh->GetVertexContainer()->GetArray().resize(1);
    ASSERT_TRUE(sp->Build(IDENTITY));
    ASSERT_EQ(sp->GetVertices().size(), 12u);
    // Anchors 1 and 2 now point past the single remaining position. Their eight vertices collapse
    // to the origin, and the vertex count stays at 12.
    for (std::size_t i = 4; i < 12; ++i) {
        expectNear(sp->GetVertices()[i].p, {0, 0, 0});
    }
    // A mesh that lost its positions altogether.
    spMesh->SetData(0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(sp->Build(IDENTITY));
}

TEST(TsgEffectBillboard, NoMeshTargetBuildsNothing)
{
    TsgSmartPointer<TsgEffectBillboard> sp = new TsgEffectBillboard;
    EXPECT_FALSE(sp->Build(IDENTITY));
    EXPECT_FALSE(sp->HasBuffer());
}

TEST(TsgEffectBillboard, RecordTreeAndParameters)
{
    StreamBytes record;
    record.TopLevel().Object("TsgEffectBillboard", 0x10, "stars").U32(0).U32(0).F32(3).F32(4).F32(45);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* p = TsgObject::CastTo<TsgEffectBillboard>(loader.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_fSizeX, 3.0f);
    EXPECT_EQ(p->m_fSizeY, 4.0f);
    EXPECT_EQ(p->m_fAngle, 45.0f);
    // 18 and 5 are the lengths of the class name and "stars"; 20 covers the two integers and three
    // floats of the record.
    EXPECT_EQ(p->GetStreamedSize(), 18 + 5 + 21 + 20u);
    EXPECT_EQ(p->GetEffectType(), 1);
    // Compares addresses, so the ID must lead to the member itself and not to a copy of its value.
    EXPECT_EQ(p->FindField<float>(10242), &p->m_fAngle);
    auto pTree = p->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(0), "TsgEffectBillboard <stars>");
    EXPECT_STREQ(pTree->GetString(1), "size x = 3.000000");
    EXPECT_STREQ(pTree->GetString(3), "angle = 45.000000");
    EXPECT_NE(roundTrip(p), nullptr);
    TsgStream shortLoader;
    // Cuts into the last float, which must fail the load rather than leave a partly read angle.
    EXPECT_FALSE(shortLoader.LoadFromBuffer(0, record.size() - 2, record.data()));
}

}  // namespace
