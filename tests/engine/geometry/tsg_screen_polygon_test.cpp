/*
 * Checks a polygon given by its corners, which builds an inner triangle mesh from them but hands
 * itself to the renderer. Name searches, streaming and drawing all reach into that mesh. With
 * fewer than three corners it is null, and each of these paths has to cope with that. makePolygon
 * passes the corner positions and leaves the other arrays null.
 */
#include "engine/geometry/tsg_screen_polygon.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/tsg_shader.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/geometry/geometry_test_helpers.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

TsgSmartPointer<TsgScreenPolygon> makePolygon(const Points& aCorners)
{
    return new TsgScreenPolygon(static_cast<std::int32_t>(aCorners.size()), newPoints(aCorners), nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr);
}

const Points kPentagon = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}};

// n corners give n - 2 triangles (0, i, i + 1): five corners make (0,1,2), (0,2,3) and (0,3,4),
// nine indices in all.
TEST(TsgScreenPolygon, CornersFormAFanAroundTheFirst)
{
    struct Case {
        int iCorners;
        std::vector<std::int32_t> aFan;
    };
    for (const Case& c : {Case{3, {0, 1, 2}}, Case{5, {0, 1, 2, 0, 2, 3, 0, 3, 4}}}) {
        auto sp = makePolygon(Points(kPentagon.begin(), kPentagon.begin() + c.iCorners));
        TsgTriMesh* pMesh = sp->GetMesh();
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->GetVertexQuantity(), c.iCorners);
        EXPECT_EQ(pMesh->GetTriangleQuantity(), c.iCorners - 2);
        EXPECT_EQ(pMesh->GetPrimitiveType(), TsgTriMesh::TRIANGLES);
        EXPECT_EQ(pMesh->GetIndexContainer()->GetArray(), c.aFan);
        EXPECT_TRUE(pMesh->IsConsistent());
    }
}

TEST(TsgScreenPolygon, FewerThanThreeCornersMakeNoMesh)
{
    // Taken before any polygon exists, as the baseline for the leak check at the end.
    const int iLive = TsgObject::GetLiveCount();
    // The corner count alone decides, zero and negative included; the position array has two
    // entries throughout.
    for (int iCorners : {2, 1, 0, -4}) {
        TsgSmartPointer<TsgScreenPolygon> sp = new TsgScreenPolygon(
            iCorners, newPoints(Points(2)), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(sp->GetMesh(), nullptr) << iCorners;
        EXPECT_EQ(sp->FindByName("x"), nullptr);
        EXPECT_EQ(sp->BuildStringTree(true)->GetChildCount(), 1);
        FakeRenderer renderer;
        TsgDrawScreenPolygonMesh(&renderer, sp.Get());
        // The draw operation is issued even without a mesh, just with no mesh states before it.
        EXPECT_EQ(renderer.Ops(), (std::vector<std::string>{"DrawScreenPolygon"}));
    }
    // The positions handed over went with the polygons.
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

TEST(TsgScreenPolygon, NameSearchesReachTheMesh)
{
    auto sp = makePolygon(kPentagon);
    sp->SetName("frame");
    sp->GetMesh()->SetName("inside");
    EXPECT_EQ(sp->FindByName("frame"), sp.Get());
    EXPECT_EQ(sp->FindByName("inside"), sp->GetMesh());
    EXPECT_EQ(sp->FindByName("elsewhere"), nullptr);
    // Both objects now match, and the expected order puts the polygon before its mesh.
    sp->GetMesh()->SetName("frame");
    std::vector<TsgObject*> aFound;
    sp->CollectByName("frame", aFound);
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{sp.Get(), sp->GetMesh()}));
}

TEST(TsgScreenPolygon, RoundTripKeepsTheMesh)
{
    auto sp = makePolygon(kPentagon);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(sp.Get());
    auto* pLoaded = TsgObject::CastTo<TsgScreenPolygon>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    ASSERT_NE(pLoaded->GetMesh(), nullptr);
    EXPECT_EQ(pLoaded->GetMesh()->GetVertexQuantity(), 5);
    EXPECT_EQ(pLoaded->GetMesh()->GetIndexContainer()->GetArray(), sp->GetMesh()->GetIndexContainer()->GetArray());
    EXPECT_EQ(pLoaded->GetMesh()->GetVertexContainer()->GetArray().size(), 5u);
    // Corner 3 is (1, 3, 0), so the positions themselves came back and not just their number.
    EXPECT_FLOAT_EQ(pLoaded->GetMesh()->GetVertexContainer()->GetArray()[3].y, 3.0f);
    // A polygon without a mesh saves a null link.
    TsgSmartPointer<TsgScreenPolygon> spEmpty = new TsgScreenPolygon;
    TsgSmartPointer<TsgObject> spEmptyLoaded = roundTrip(spEmpty.Get());
    ASSERT_NE(spEmptyLoaded.Get(), nullptr);
    EXPECT_EQ(TsgObject::CastTo<TsgScreenPolygon>(spEmptyLoaded.Get())->GetMesh(), nullptr);
}

// The mesh's states count only after PropagateRenderState has run on the mesh itself. Before that
// a draw is one operation; afterwards it is 16, from binding the mesh's shaders to the polygon's
// own draw at the end.
TEST(TsgScreenPolygon, DrawAppliesTheMeshStatesOnceFilled)
{
    auto sp = makePolygon(kPentagon);
    TsgSmartPointer<TsgVertexShader> spShader = new TsgVertexShader;
    sp->GetMesh()->SetVertexShader(spShader.Get());
    FakeRenderer renderer;
    TsgDrawScreenPolygonMesh(&renderer, sp.Get());
    EXPECT_EQ(renderer.Ops(), (std::vector<std::string>{"DrawScreenPolygon"}));
    TsgSpatial::PropagateRenderState(nullptr, sp->GetMesh());
    renderer.Clear();
    TsgDrawScreenPolygonMesh(&renderer, sp.Get());
    const auto aOps = renderer.Ops();
    // Asserted so that front() and back() are not read from an empty list.
    ASSERT_EQ(aOps.size(), 16u);
    EXPECT_EQ(aOps.front(), "BindShaders");
    EXPECT_EQ(renderer.m_aCalls.front().m_pArg, spShader.Get()) << "the mesh's shaders";
    EXPECT_EQ(aOps.back(), "DrawScreenPolygon");
    EXPECT_EQ(renderer.m_aCalls.back().m_pArg, sp.Get());
}

} // namespace
