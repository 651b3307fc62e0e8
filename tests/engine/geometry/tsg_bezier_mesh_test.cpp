/*
 * Tests the mesh that joins Bezier patches over one shared control net and tessellates them into a
 * single triangle mesh. The first half follows the output mesh: vertex and triangle ranges per
 * patch, shared borders, picking, world transform, render states and names. The second half saves
 * meshes and patches to a byte buffer, changes chosen bytes and checks which buffers still load.
 * Those tests lean on the helpers saveThreeSquares, putI32, replaceAll and loads, and on the rule
 * that an index array must stay inside the net it reads.
 */
#include "engine/geometry/tsg_bezier_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_bezier_cylinder.h"
#include "engine/geometry/tsg_bezier_rectangle.h"
#include "engine/geometry/tsg_bezier_triangle.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/geometry/bezier_test_helpers.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

// Two degree-2 rectangles side by side in z = 0: points (x, y) with x in
// 0..4 and y in 0..2 (15 points); the first patch covers x 0..2, the
// second x 2..4, sharing the column x = 2.
BezierNet twoSquaresNet(bool bColors)
{
    // Point (x, y) is stored at 5 * y + x, which squareIndices relies on. Positions are half the
    // grid numbers, so the net spans 2 by 1 units, and the uneven heights between 0 and 0.3 keep
    // the shared column x = 2 from being flat.
    BezierNet net;
    for (int y = 0; y <= 2; ++y) {
        for (int x = 0; x <= 4; ++x) {
            net.m_aPos.push_back(v3(x * 0.5, y * 0.5, x == 2 && y == 1 ? 0.3 : (x * y) % 3 * 0.1));
            if (bColors) {
                net.m_aColor.push_back({x * 0.25f, y * 0.5f, 1.0f});
                net.m_aTex.push_back({x * 0.25f, y * 0.5f});
            }
        }
    }
    return net;
}

std::vector<std::int32_t> squareIndices(std::int32_t iFirstColumn)
{
    // Picks a 3 by 3 block out of the five-wide net, row by row. First column 2 gives 2, 3, 4, 7,
    // 8, 9, 12, 13, 14; first column 0 ends its rows at 2, 7, 12, the same points that start the
    // rows of the other block.
    std::vector<std::int32_t> a;
    for (int y = 0; y <= 2; ++y) {
        for (int x = 0; x <= 2; ++x) {
            a.push_back(5 * y + iFirstColumn + x);
        }
    }
    return a;
}

TsgSmartPointer<TsgBezierMesh> twoSquares(bool bColors = true)
{
    return makeMesh(twoSquaresNet(bColors), {new TsgBezierRectangle2(newIndices(squareIndices(0))),
                                             new TsgBezierRectangle2(newIndices(squareIndices(2)))});
}

TEST(TsgBezierMesh, PatchesOwnContiguousRanges)
{
    auto spMesh = twoSquares();
    ASSERT_TRUE(spMesh->SetTessellationLevel(1));
    const TsgTriMesh& out = *spMesh->GetOutputMesh();
    ASSERT_EQ(out.GetVertexQuantity(), 18);
    ASSERT_EQ(out.GetTriangleQuantity(), 16);
    EXPECT_EQ(out.GetPrimitiveType(), TsgTriMesh::TRIANGLES);
    const auto aIndex = outputIndices(out);
    ASSERT_EQ(aIndex.size(), 48u);
    // At level 1 a degree 2 rectangle yields 3 x 3 vertices and 8 triangles, so 24 indices. The
    // second patch repeats the pattern of the first, shifted by the 9 vertices that precede it.
    for (std::size_t u = 0; u < 24; ++u) {
        EXPECT_LT(aIndex[u], 9) << u;
        EXPECT_EQ(aIndex[u + 24], aIndex[u] + 9) << u;
    }
}

TEST(TsgBezierMesh, SharedControlRowsGiveIdenticalBoundaryVertices)
{
    auto spMesh = twoSquares();
    for (int iLevel = 0; iLevel <= 3; ++iLevel) {
        ASSERT_TRUE(spMesh->SetTessellationLevel(iLevel));
        const int iN = 1 << iLevel;
        const int iFirst = (iN + 1) * (iN + 1);
        const auto& aP = spMesh->GetOutputMesh()->GetVertexContainer()->GetArray();
        const auto& aC = spMesh->GetOutputMesh()->GetColorContainer()->GetArray();
        for (int i = 0; i <= iN; ++i) {
            // The last column of the first patch (s = 1) meets the first column of the second (s =
            // 0). At level 1, row 1, these are vertices 3 + 2 = 5 and 9 + 3 = 12. The comparison
            // is exact because even a rounding difference between the two would open a crack along
            // the border.
            const auto uRight = static_cast<std::size_t>((iN + 1) * i + iN);
            const auto uLeft = static_cast<std::size_t>(iFirst + (iN + 1) * i);
            EXPECT_EQ(aP[uRight].x, aP[uLeft].x) << "level " << iLevel << " row " << i;
            EXPECT_EQ(aP[uRight].y, aP[uLeft].y) << "level " << iLevel << " row " << i;
            EXPECT_EQ(aP[uRight].z, aP[uLeft].z) << "level " << iLevel << " row " << i;
            EXPECT_EQ(aC[uRight], aC[uLeft]) << "level " << iLevel << " row " << i;
        }
    }
}

TEST(TsgBezierMesh, MixedFamiliesFollowOneAnother)
{
    // A cylinder over points 0..5 followed by a rectangle over 0..8.
    BezierNet net;
    for (int i = 0; i < 9; ++i) {
        net.m_aPos.push_back(v3(i % 3, i / 3, 0));
    }
    // Both patches read the same net, and the cylinder stays at cylinder level 0, a single band of
    // triangles. Its 4 triangles fill the first 12 indices, so the rectangle's first cell is found
    // at 12 to 17.
    auto spMesh = makeMesh(net, {new TsgBezierCylinder2(newIndices(iota(0, 6))),
                                 new TsgBezierRectangle2(newIndices(iota(0, 9)))});
    ASSERT_TRUE(spMesh->SetTessellationLevel(1));
    const auto aIndex = outputIndices(*spMesh->GetOutputMesh());
    // The cylinder: 2 x 3 vertices, 4 triangles; the rectangle starts at vertex 6, triangle 4.
    ASSERT_EQ(aIndex.size(), 3u * (4 + 8));
    EXPECT_EQ(std::vector<std::int32_t>(aIndex.begin() + 12, aIndex.begin() + 18),
              (std::vector<std::int32_t>{6, 7, 9, 7, 10, 9}));
    EXPECT_EQ(spMesh->GetOutputMesh()->GetVertexQuantity(), 6 + 9);
}

TEST(TsgBezierMesh, WithoutControlColoursTheOutputKeepsWhatResizeGave)
{
    auto spMesh = twoSquares(false);
    ASSERT_TRUE(spMesh->SetTessellationLevel(1));
    const TsgTriMesh& out = *spMesh->GetOutputMesh();
    // Resize gave zero-filled colours and coordinates, and they stay so.
    for (const TsgColorRGB& c : out.GetColorContainer()->GetArray()) {
        EXPECT_EQ(c, (TsgColorRGB{0.0f, 0.0f, 0.0f}));
    }
    for (const TsgVector2f& t : out.GetTextureContainer(0)->GetArray()) {
        EXPECT_EQ(t.x, 0.0f);
        EXPECT_EQ(t.y, 0.0f);
    }
    // Positions are still evaluated without colours: vertex 2 ends the first row of the first
    // patch, where the control point with x = 2 lies at 1.0.
    EXPECT_EQ(out.GetVertexContainer()->GetArray()[2].x, 1.0f);
}

TEST(TsgBezierMesh, EmptyMeshTessellatesToNothing)
{
    // With no points and no patches there must still be an output mesh, so that the transform,
    // bound and pick calls below have something to work on. They must run through and report no
    // hit.
    auto spMesh = makeMesh(BezierNet{}, {});
    ASSERT_NE(spMesh->GetOutputMesh(), nullptr);
    EXPECT_EQ(spMesh->GetOutputMesh()->GetVertexQuantity(), 0);
    EXPECT_EQ(spMesh->GetOutputMesh()->GetTriangleQuantity(), 0);
    spMesh->UpdateWorldTransform(0.0f);
    spMesh->RefreshWorldBound();
    TsgSpatial::PickArray aResults;
    spMesh->Pick({0, 0, 5}, {0, 0, -1}, aResults);
    EXPECT_TRUE(aResults.empty());
}

TEST(TsgBezierMesh, PatchesReadingOutsideTheNetAreNotTessellated)
{
    BezierNet net;
    for (int i = 0; i < 9; ++i) {
        net.m_aPos.push_back(v3(i % 3, i / 3, 0));
    }
    std::vector<std::int32_t> aBad = iota(0, 9);
    // The net has nine points, so 8 is the last valid index and 9 is the first one past the end.
    // Building the mesh still returns an object, but its output stays empty and later calls report
    // failure.
    aBad[4] = 9;
    auto spMesh = makeMesh(net, {new TsgBezierRectangle2(newIndices(aBad))});
    EXPECT_EQ(spMesh->GetOutputMesh()->GetVertexQuantity(), 0);
    EXPECT_FALSE(spMesh->SetTessellationLevel(1));
    aBad[4] = -1;
    auto spNegative = makeMesh(net, {new TsgBezierRectangle2(newIndices(aBad))});
    EXPECT_FALSE(spNegative->SetTessellationLevel(0));
    // A colour array shorter than the indices reach is not read either.
    net.m_aColor.assign(5, TsgColorRGB{1, 1, 1});
    // These position indices are valid, but index 8 reaches past the five colours. An empty colour
    // array is accepted elsewhere in these tests, while a partly filled one makes the patch
    // unusable.
    auto spShort = makeMesh(net, {new TsgBezierRectangle2(newIndices(iota(0, 9)))});
    EXPECT_FALSE(spShort->SetTessellationLevel(0));
}

TEST(TsgBezierMesh, PickReportsPatchAndTriangleWithinIt)
{
    auto spMesh = twoSquares();
    ASSERT_TRUE(spMesh->SetTessellationLevel(1));
    spMesh->SetLocalTranslate({10, 0, 0});
    spMesh->UpdateWorldTransform(0.0f);
    spMesh->RefreshWorldBound();
    // Model point (1.6, 0.1) lies in the second patch's first cell row.
    TsgSpatial::PickArray aResults;
    // Undoing the shift by 10 leaves x = 1.6, which is s = 0.6 in the second patch, whose
    // positions run from x 1 to 2. Inside cell column 1 the point sits at (0.2, 0.2), below the
    // diagonal and thus in the first of the cell's two triangles.
    spMesh->Pick({11.6f, 0.1f, 5.0f}, {0, 0, -1}, aResults);
    ASSERT_EQ(aResults.size(), 1u);
    auto* pRecord = dynamic_cast<TsgBezierMesh::PickRecord*>(aResults[0].get());
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->m_spObject.Get(), spMesh.Get());
    EXPECT_EQ(pRecord->m_iPatch, 1);
    // Cell (0, 1) of that patch (s 0.5..1): its first triangle is number 2.
    EXPECT_EQ(pRecord->m_iTriangle, 2);
    EXPECT_NEAR(pRecord->m_fW0 + pRecord->m_fW1 + pRecord->m_fW2, 1.0f, 1e-5f);
    aResults.clear();
    spMesh->Pick({0.5f, 0.1f, 5.0f}, {0, 0, -1}, aResults);
    EXPECT_TRUE(aResults.empty()) << "the mesh stands at x 10";
}

TEST(TsgBezierMesh, OutputMeshFollowsWorldTransformBoundAndDraw)
{
    auto spMesh = twoSquares();
    spMesh->SetLocalTranslate({1, 2, 3});
    spMesh->SetLocalScale({2, 2, 2});
    spMesh->UpdateWorldTransform(0.0f);
    spMesh->RefreshWorldBound();
    TsgTriMesh* pOut = spMesh->GetOutputMesh();
    expectNear(pOut->GetWorldTranslate(), {1, 2, 3});
    EXPECT_EQ(pOut->GetWorldScale(), 2.0f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pOut->GetWorldMatrix().m[i], spMesh->GetWorldMatrix().m[i]) << i;
        EXPECT_EQ(pOut->GetOffsetWorldMatrix().m[i], spMesh->GetOffsetWorldMatrix().m[i]) << i;
    }
    // The x translation of 1 sits in element 3 or 12, depending on whether the matrix is stored by
    // rows or by columns, and the other one is 0. The sum is 1 either way, and it shows that the
    // matrices compared above are not just two identities.
    EXPECT_EQ(pOut->GetWorldMatrix().m[3] + pOut->GetWorldMatrix().m[12], 1.0f) << "the translation is there";
    expectNear(pOut->GetWorldBound().m_vCenter, spMesh->GetWorldBound().m_vCenter);
    EXPECT_EQ(pOut->GetWorldBound().m_fRadius, spMesh->GetWorldBound().m_fRadius);
    FakeRenderer renderer;
    // Drawing the Bezier mesh must issue exactly one triangle mesh draw, that of the output mesh,
    // however many patches it has.
    spMesh->Draw(&renderer);
    ASSERT_EQ(renderer.Count("DrawTriMesh"), 1);
}

// The output mesh draws with the states it carries itself over the Bezier
// mesh's and its parents', whether they were set in code or came with it
// from a stream; types it does not carry come from above, and a sibling
// drawn after it sees the parent's states again.
TEST(TsgBezierMesh, OutputMeshDrawsWithItsOwnStatesNearest)
{
    for (const bool bLoaded : {false, true}) {
        SCOPED_TRACE(bLoaded ? "loaded" : "built");
        TsgSmartPointer<TsgBezierMesh> spMesh = twoSquares();
        TsgSmartPointer<TsgCullState> spBothSides = new TsgCullState;
        // Disabled culling makes this state differ from the root's in content as well as in
        // identity.
        spBothSides->SetEnabled(false);
        TsgSmartPointer<TsgVertexColorState> spTint = new TsgVertexColorState;
        spMesh->GetOutputMesh()->SetRenderState(spBothSides.Get());
        spMesh->GetOutputMesh()->SetRenderState(spTint.Get());
        if (bLoaded) {
            auto spObject = roundTrip(spMesh.Get());
            // Assigning to spMesh keeps the loaded mesh alive after spObject goes out of scope at
            // the end of this block.
            spMesh = TsgObject::CastTo<TsgBezierMesh>(spObject.Get());
            ASSERT_TRUE(spMesh);
        }
        TsgTriMesh* pOut = spMesh->GetOutputMesh();
        ASSERT_NE(pOut, nullptr);
        // The states are fetched from the mesh again because a loaded mesh carries its own copies,
        // not spBothSides and spTint. The pointer comparisons below need the objects that this
        // output mesh really holds.
        TsgSmartPointer<TsgRenderState> spOwnCull = pOut->GetRenderState(TsgRenderState::CULL);
        TsgSmartPointer<TsgRenderState> spOwnTint = pOut->GetRenderState(TsgRenderState::VERTEX_COLOR);
        ASSERT_TRUE(spOwnCull);
        ASSERT_TRUE(spOwnTint);

        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgSmartPointer<TsgCullState> spRootCull = new TsgCullState;
        TsgSmartPointer<TsgMaterialState> spRootMaterial = new TsgMaterialState;
        spRoot->SetRenderState(spRootCull.Get());
        spRoot->SetRenderState(spRootMaterial.Get());
        TsgSmartPointer<TsgZBufferState> spMeshDepth = new TsgZBufferState;
        spMesh->SetRenderState(spMeshDepth.Get());
        // The sibling has no states of its own and is attached after spMesh, so a state left over
        // from spMesh's branch would show up in its set.
        TsgSmartPointer<TsgBezierMesh> spSibling = twoSquares();
        spRoot->AttachChild(spMesh.Get());
        spRoot->AttachChild(spSibling.Get());

        TsgSpatial::PropagateRenderState(nullptr, spRoot.Get());
        // This is a reference to the set inside the output mesh, so the checks after the second
        // propagation read the new contents through it.
        const TsgRenderStateSet& aOut = pOut->GetRenderStateSet();
        EXPECT_EQ(aOut[TsgRenderState::CULL].Get(), spOwnCull.Get()) << "the output mesh's own cull state";
        EXPECT_EQ(aOut[TsgRenderState::VERTEX_COLOR].Get(), spOwnTint.Get()) << "its own vertex-colour state";
        EXPECT_EQ(aOut[TsgRenderState::ZBUFFER].Get(), spMeshDepth.Get()) << "the Bezier mesh's";
        EXPECT_EQ(aOut[TsgRenderState::MATERIAL].Get(), spRootMaterial.Get()) << "the root's";
        EXPECT_EQ(aOut[TsgRenderState::ALPHA].Get(), defaultStateTable[TsgRenderState::ALPHA]);
        const TsgRenderStateSet& aSibling = spSibling->GetOutputMesh()->GetRenderStateSet();
        EXPECT_EQ(aSibling[TsgRenderState::CULL].Get(), spRootCull.Get()) << "the sibling sees the root's";
        EXPECT_EQ(aSibling[TsgRenderState::VERTEX_COLOR].Get(), defaultStateTable[TsgRenderState::VERTEX_COLOR]);
        EXPECT_EQ(aSibling[TsgRenderState::ZBUFFER].Get(), defaultStateTable[TsgRenderState::ZBUFFER]);

        // Propagated from the mesh itself, the root's states still reach it.
        TsgSpatial::PropagateRenderState(nullptr, spMesh.Get());
        EXPECT_EQ(aOut[TsgRenderState::CULL].Get(), spOwnCull.Get()) << "the output mesh's own cull state";
        EXPECT_EQ(aOut[TsgRenderState::MATERIAL].Get(), spRootMaterial.Get()) << "the root's";
        spRoot->DetachChild(spMesh.Get());
        spRoot->DetachChild(spSibling.Get());
    }
}

TEST(TsgBezierMesh, NamesAreFoundInPatchesThenOutput)
{
    auto spMesh = twoSquares();
    spMesh->GetPatch(1)->SetName("edge");
    spMesh->GetOutputMesh()->SetName("edge");
    // A patch and the output mesh share the name on purpose: the single search must stop at the
    // patch, and the collecting search must list the patch before the output mesh.
    EXPECT_EQ(spMesh->FindByName("edge"), spMesh->GetPatch(1));
    std::vector<TsgObject*> aFound;
    spMesh->CollectByName("edge", aFound);
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{spMesh->GetPatch(1), spMesh->GetOutputMesh()}));
}

TEST(TsgBezierMesh, StringTrees)
{
    std::vector<std::int32_t> aIndex = iota(0, 9);
    // Indices are printed without separators, so 10, 2, 2, 3, 4, 5, 6, 7, 8 becomes 1022345678.
    // The two-digit index shows that numbers are written whole.
    aIndex[0] = 10;
    aIndex[1] = 2;
    TsgSmartPointer<TsgBezierRectangle2> spPatch = new TsgBezierRectangle2(newIndices(aIndex));
    auto pLevel = spPatch->BuildStringTree(true);
    ASSERT_EQ(pLevel->GetChildCount(), 1);
    // Children are filled in on demand, so a level has to be expanded before it is read. Two steps
    // lead from the concrete rectangle to the level that holds the common patch data.
    ASSERT_TRUE(pLevel->ExpandChild(0));
    ASSERT_TRUE(pLevel->GetChild(0)->ExpandChild(0));
    TsgStringTree* pPatch = pLevel->GetChild(0)->GetChild(0);
    ASSERT_EQ(pPatch->GetStringCount(), 4);
    EXPECT_STREQ(pPatch->GetString(1), "degree = 2");
    EXPECT_STREQ(pPatch->GetString(2), "index quantity = 9");
    EXPECT_STREQ(pPatch->GetString(3), "indices = 1022345678");

    TsgSmartPointer<TsgBezierCylinder3> spCylinder = new TsgBezierCylinder3(newIndices(iota(0, 8)));
    spCylinder->SetCylinderLevel(3);
    auto pCylinder = spCylinder->BuildStringTree(true);
    ASSERT_TRUE(pCylinder->ExpandChild(0));
    EXPECT_STREQ(pCylinder->GetChild(0)->GetString(1), "cyln level = 3");

    auto spMesh = twoSquares();
    auto pMesh = spMesh->BuildStringTree(true);
    EXPECT_STREQ(pMesh->GetString(1), "patch quantity = 2");
    EXPECT_STREQ(pMesh->GetString(2), "tessellation level = 0");
    ASSERT_EQ(pMesh->GetChildCount(), 3);
    EXPECT_STREQ(pMesh->GetChild(2)->GetString(0), "patches");
    EXPECT_EQ(pMesh->GetChild(2)->GetChildCount(), 2);
}

TEST(TsgBezierMesh, StreamRoundTripKeepsTheStoredSurface)
{
    auto spMesh = twoSquares();
    ASSERT_TRUE(spMesh->SetTessellationLevel(2));
    auto spLoaded = roundTrip(spMesh.Get());
    auto* pLoaded = TsgObject::CastTo<TsgBezierMesh>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetTessellationLevel(), 2);
    ASSERT_EQ(pLoaded->GetPatchQuantity(), 2);
    ASSERT_NE(pLoaded->GetOutputMesh(), nullptr);
    const auto& aLoaded = pLoaded->GetOutputMesh()->GetVertexContainer()->GetArray();
    const auto& aSaved = spMesh->GetOutputMesh()->GetVertexContainer()->GetArray();
    ASSERT_EQ(aLoaded.size(), aSaved.size());
    for (std::size_t u = 0; u < aSaved.size(); ++u) {
        // A tolerance of zero demands the stored vertices bit for bit in value, so the saved
        // surface has to survive without any drift.
        expectNear(aLoaded[u], aSaved[u], 0.0f);
    }
    EXPECT_EQ(outputIndices(*pLoaded->GetOutputMesh()), outputIndices(*spMesh->GetOutputMesh()));
    EXPECT_EQ(std::vector<std::int32_t>(pLoaded->GetPatch(1)->GetIndices(), pLoaded->GetPatch(1)->GetIndices() + 9),
              squareIndices(2));
    // Every concrete patch class streams, cylinders with their level.
    const std::vector<TsgSmartPointer<TsgBezierPatch>> aPatches = {
        new TsgBezierRectangle3(newIndices(iota(0, 16))), new TsgBezierTriangle2(newIndices(iota(0, 6))),
        new TsgBezierTriangle3(newIndices(iota(0, 10))), new TsgBezierCylinder2(newIndices(iota(0, 6)))};
    // The cylinder level is checked through the vertex count at level 1 below: level 2 gives 5
    // rows of 3, or 15 vertices, whereas a copy that lost it would give 2 rows of 3.
    static_cast<TsgBezierCylinder*>(aPatches[3].Get())->SetCylinderLevel(2);
    for (const auto& sp : aPatches) {
        TsgBezierPatch* p = sp.Get();
        // The size a patch announces must equal the bytes it really writes; saveThreeSquares
        // depends on the same agreement for the mesh when it computes an offset from it.
        EXPECT_EQ(savedSize(p), p->GetStreamedSize()) << p->getTypeRecord()->GetName();
        auto spCopy = roundTrip(p);
        auto* pCopy = TsgObject::CastTo<TsgBezierPatch>(spCopy.Get());
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->GetIndexQuantity(), p->GetIndexQuantity());
        EXPECT_EQ(pCopy->GetDegree(), p->GetDegree());
        EXPECT_EQ(pCopy->GetVertexQuantity(1), p->GetVertexQuantity(1)) << p->getTypeRecord()->GetName();
    }
}

// The saved bytes of a mesh of three rectangles at level 1, and where its
// [patch quantity][level] pair starts.
struct SavedMesh {
    std::vector<std::uint8_t> m_aBytes;
    // Byte offset of the patch quantity; the level follows 4 bytes later.
    std::size_t m_uCountAt = 0;
};

SavedMesh saveThreeSquares()
{
    BezierNet net = twoSquaresNet(true);
    auto spMesh = makeMesh(net, {new TsgBezierRectangle2(newIndices(squareIndices(0))),
                                 new TsgBezierRectangle2(newIndices(squareIndices(2))),
                                 new TsgBezierRectangle2(newIndices(squareIndices(1)))});
    // EXPECT is used here because the ASSERT macros return without a value and so do not compile
    // in a function that returns something.
    EXPECT_TRUE(spMesh->SetTessellationLevel(1));
    TsgStream saver;
    saver.Insert(spMesh.Get());
    SavedMesh saved;
    EXPECT_TRUE(saver.SaveToBuffer(saved.m_aBytes));
    // The mesh record comes first, after the top-level marker, and ends
    // with [patch quantity][level][3 patch addresses][output address].
    saved.m_uCountAt = TsgStream::TOP_LEVEL_MARKER_SIZE + spMesh->GetStreamedSize() - 24;
    const std::int32_t aPattern[2] = {3, 1};
    EXPECT_LE(saved.m_uCountAt + 8, saved.m_aBytes.size());
    // Confirms that the offset really points at quantity 3 and level 1. Otherwise the tests that
    // overwrite these bytes would damage some other field and could pass for the wrong reason.
    EXPECT_EQ(std::memcmp(saved.m_aBytes.data() + saved.m_uCountAt, aPattern, 8), 0);
    return saved;
}

void putI32(std::vector<std::uint8_t>& aBytes, std::size_t u, std::int32_t i)
{
    // Copying through memcpy avoids an unaligned write, as u need not be a multiple of 4. The
    // caller must make sure that u + 4 stays within the buffer.
    std::memcpy(aBytes.data() + u, &i, 4);
}

void replaceAll(std::vector<std::uint8_t>& aBytes, const std::string& sFrom, const std::string& sTo)
{
    // Both texts need the same length, since a longer or shorter one would overwrite neighbouring
    // bytes or leave old ones behind. A failed ASSERT leaves only this helper, and the calling
    // test goes on.
    ASSERT_EQ(sFrom.size(), sTo.size());
    // Adding the length to u, rather than subtracting it from the size, keeps the unsigned
    // comparison right for a buffer shorter than the text.
    for (std::size_t u = 0; u + sFrom.size() <= aBytes.size(); ++u) {
        if (std::memcmp(aBytes.data() + u, sFrom.data(), sFrom.size()) == 0) {
            std::memcpy(aBytes.data() + u, sTo.data(), sTo.size());
        }
    }
}

bool loads(const std::vector<std::uint8_t>& aBytes)
{
    TsgStream loader;
    return loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data());
}

TEST(TsgBezierMesh, MalformedRecordsFailTheLoad)
{
    const SavedMesh saved = saveThreeSquares();
    // The untouched bytes must load first, so that a failure below can be put down to the changed
    // fields.
    ASSERT_TRUE(loads(saved.m_aBytes));
    struct Case {
        const char* m_sName;
        std::int32_t m_iPatches;
        std::int32_t m_iLevel;
    };
    // Each case changes one field and keeps the other at its saved value. The stored surface has 3
    // * 9 = 27 vertices: level 0 would call for 12, level 2 for 75, and two patches at level 1 for
    // only 18.
    const Case aCases[] = {{"level below the stored surface", 3, 0},
                           {"level above the stored surface", 3, 2},
                           {"negative level", 3, -1},
                           {"level beyond the counts", 3, 40},
                           {"negative patch quantity", -1, 1},
                           {"patch quantity beyond the data", 1000000, 1},
                           {"fewer patches than the surface", 2, 1}};
    for (const Case& c : aCases) {
        std::vector<std::uint8_t> aBytes = saved.m_aBytes;
        putI32(aBytes, saved.m_uCountAt, c.m_iPatches);
        putI32(aBytes, saved.m_uCountAt + 4, c.m_iLevel);
        EXPECT_FALSE(loads(aBytes)) << c.m_sName;
    }
}

TEST(TsgBezierMesh, PatchRecordsShorterThanTheirLayoutFailTheLoad)
{
    struct Case {
        const char* m_sFrom;
        const char* m_sTo;
        TsgBezierPatch* m_pPatch;
    };
    // Renaming the class makes the loader read a degree 2 record as degree 3. The rectangle then
    // brings 9 indices where 16 are needed, the triangle 6 instead of 10 and the cylinder 6
    // instead of 8.
    const Case aCases[] = {
        {"BezierRectangle2", "BezierRectangle3", new TsgBezierRectangle2(newIndices(iota(0, 9)))},
        {"BezierTriangle2", "BezierTriangle3", new TsgBezierTriangle2(newIndices(iota(0, 6)))},
        {"BezierCylinder2", "BezierCylinder3", new TsgBezierCylinder2(newIndices(iota(0, 6)))},
    };
    for (const Case& c : aCases) {
        // Takes ownership of the raw pointer from the table, so the patch lives through saving and
        // is released at the end of the pass.
        TsgSmartPointer<TsgObject> spKeep = c.m_pPatch;
        TsgStream saver;
        saver.Insert(c.m_pPatch);
        std::vector<std::uint8_t> aBytes;
        ASSERT_TRUE(saver.SaveToBuffer(aBytes));
        EXPECT_TRUE(loads(aBytes)) << c.m_sFrom;
        replaceAll(aBytes, c.m_sFrom, c.m_sTo);
        EXPECT_FALSE(loads(aBytes)) << c.m_sTo << " with too few indices";
    }
    // A patch whose index quantity runs past the data.
    TsgSmartPointer<TsgObject> spPatch = new TsgBezierRectangle2(newIndices(iota(0, 9)));
    TsgStream saver;
    saver.Insert(spPatch.Get());
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    // The degree 2 and the index quantity 9 stand next to each other in the record, which makes
    // the pair a usable search pattern. The quantity is replaced by 2^28, which at 4 bytes an
    // index would need 2^30 bytes.
    const std::int32_t aPattern[2] = {2, 9};
    bool bPatched = false;
    for (std::size_t u = 0; u + 8 <= aBytes.size(); ++u) {
        if (std::memcmp(aBytes.data() + u, aPattern, 8) == 0) {
            putI32(aBytes, u + 4, 1 << 28);
            bPatched = true;
        }
    }
    // Without a match the buffer would be unchanged and still load; this check tells that apart
    // from a loader that accepts the false quantity.
    ASSERT_TRUE(bPatched);
    EXPECT_FALSE(loads(aBytes));
}

TEST(TsgBezierMesh, IndicesOutsideTheNetFailTheLoad)
{
    BezierNet net = twoSquaresNet(true);
    std::vector<std::int32_t> aBad = squareIndices(0);
    // The net has 15 points, so 14 is the last valid index. Saving does not object to the bad
    // patch, and it is the load that has to refuse it.
    aBad[8] = 15;
    auto spMesh = makeMesh(net, {new TsgBezierRectangle2(newIndices(aBad))});
    TsgStream saver;
    saver.Insert(spMesh.Get());
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    EXPECT_FALSE(loads(aBytes));
}

TEST(TsgBezierMesh, OldStreamsCarryReservedBytes)
{
    const SavedMesh saved = saveThreeSquares();
    std::vector<std::uint8_t> aOld = saved.m_aBytes;
    // The 12 filler bytes go between the patch quantity and the level. A nonzero filler matters:
    // read as a level, four bytes of 0xAB give a negative number.
    aOld.insert(aOld.begin() + static_cast<std::ptrdiff_t>(saved.m_uCountAt + 4), 12, std::uint8_t{0xAB});
    struct Case {
        const char* m_sHeader;
        const std::vector<std::uint8_t>* m_pRecords;
        bool m_bLoads;
    };
    // The same longer record is tried under both headers, so the version alone decides whether the
    // filler is skipped or taken for data.
    const Case aCases[] = {{"Orvan3D Version 1.01", &aOld, true},
                           {"Orvan3D Version 1.02", &saved.m_aBytes, true},
                           {"Orvan3D Version 1.02", &aOld, false}};
    for (const Case& c : aCases) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("tsg_bezier_mesh_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                           std::to_string(c.m_pRecords == &aOld) + ".scn");
        {
            // The inner block closes the file, and with it flushes the data, before the stream
            // opens it for reading.
            std::ofstream file(path, std::ios::binary);
            std::string sHeader = c.m_sHeader;
            // The header text has 20 characters and the file header 21 bytes, so this adds one
            // terminating zero.
            sHeader.resize(21, '\0');
            file.write(sHeader.data(), static_cast<std::streamsize>(sHeader.size()));
            file.write(reinterpret_cast<const char*>(c.m_pRecords->data()),
                       static_cast<std::streamsize>(c.m_pRecords->size()));
        }
        TsgStream stream;
        const bool bLoaded = stream.LoadFromFile(path.string().c_str());
        // Removing the file before the checks means that a failed one cannot leave it behind, and
        // that a later case can use the same name again.
        std::filesystem::remove(path);
        EXPECT_EQ(bLoaded, c.m_bLoads) << c.m_sHeader;
        if (!bLoaded || !c.m_bLoads) {
            continue;
        }
        auto* pMesh = TsgObject::CastTo<TsgBezierMesh>(stream.GetObjectAt(0));
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->GetTessellationLevel(), 1);
        EXPECT_EQ(pMesh->GetPatchQuantity(), 3);
        std::vector<std::uint8_t> aSaved;
        ASSERT_TRUE(stream.SaveToBuffer(aSaved));
        // Equal bytes show that the filler was dropped on loading and is not written back, and
        // that the remaining fields came through unchanged.
        EXPECT_EQ(aSaved, saved.m_aBytes) << "saved back in the current form";
    }
}

} // namespace
