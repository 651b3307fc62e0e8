/*
 * Tests a triangle mesh whose detail changes by edge collapses, the builder that prepares it, and
 * the topology class for triangle adjacency. Building reorders vertices and indices so that each
 * coarser level uses a prefix of both arrays, and yields one record per level. The mesh then walks
 * from its current record to a target, patching the index entries the records name. Most mesh
 * tests go through buildMesh and goTo, while the last ones run the builder directly and watch it
 * through a step observer. Other tests cover the byte layout of saved records and index containers
 * held by several owners.
 */
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_clod_mesh.h"
#include "engine/geometry/tsg_clod_mesh_builder.h"
#include "engine/geometry/tsg_mesh_topology.h"
#include "geometry_test_helpers.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

using Indices = std::vector<std::int32_t>;

TsgSmartPointer<TsgClodMesh> buildMesh(const Points& aPositions, const Indices& aIndices,
                                       TsgSmartIntDataContainer** ppIndices = nullptr,
                                       TsgSmartVector3fDataContainer** ppPositions = nullptr)
{
    // The caller can get these very containers back, because the builder rewrites them in place
    // and tests read the new order through them. They come back as plain pointers, so use them
    // only while the mesh is alive.
    TsgSmartIntDataContainer* pIndices = newInts(aIndices);
    TsgSmartVector3fDataContainer* pPositions = newPoints(aPositions);
    if (ppIndices != nullptr) {
        *ppIndices = pIndices;
    }
    if (ppPositions != nullptr) {
        *ppPositions = pPositions;
    }
    return new TsgClodMesh(static_cast<std::int32_t>(aPositions.size()), pPositions, nullptr, nullptr, nullptr,
                           static_cast<std::int32_t>(aIndices.size() / 3), pIndices);
}

// The triangles drawn at the mesh's current level.
Indices drawnIndices(const TsgClodMesh& mesh)
{
    // The array keeps its full length at coarser levels; entries past the drawn prefix wait for a
    // walk back. The octahedron at record 2 draws 4 triangles, so 12 of its 24 entries are
    // returned.
    const Indices& a = mesh.GetIndexContainer()->GetArray();
    return Indices(a.begin(), a.begin() + 3 * mesh.GetTriangleQuantity());
}

void goTo(TsgClodMesh& mesh, std::int32_t iRecord)
{
    // Setting the target moves nothing by itself; SelectRecord does the walk. A failed assertion
    // here leaves only this helper, so the calling test goes on.
    mesh.SetTargetRecord(iRecord);
    mesh.SelectRecord();
    ASSERT_EQ(mesh.GetCurrentRecord(), iRecord);
}

float orientation(const Points& aP, std::int32_t a, std::int32_t b, std::int32_t c)
{
    // Twice the signed area of the triangle projected on the xy plane: positive when a, b, c turn
    // counter-clockwise seen from +z.
    return (aP[static_cast<std::size_t>(b)] - aP[static_cast<std::size_t>(a)])
        .Cross(aP[static_cast<std::size_t>(c)] - aP[static_cast<std::size_t>(a)])
        .z;
}

// Every level: only the first n vertices are used, no triangle repeats a
// vertex, each directed edge appears at most once (orientation kept), and
// with bClosed every edge is shared by exactly two triangles.
void expectSoundLevels(TsgClodMesh& mesh, bool bClosed, const char* sWhat)
{
    // Walks one record at a time from full detail, so a bad patch shows at the level that made it.
    // The mesh is left at its coarsest record.
    for (std::int32_t k = 0; k < mesh.GetRecordQuantity(); ++k) {
        goTo(mesh, k);
        const TsgClodMesh::CollapseRecord& record = mesh.GetRecords()[static_cast<std::size_t>(k)];
        EXPECT_EQ(mesh.GetVertexQuantity(), record.m_iVertexQuantity) << sWhat << " level " << k;
        EXPECT_EQ(mesh.GetTriangleQuantity(), record.m_iTriangleQuantity) << sWhat << " level " << k;
        if (k > 0) {
            const auto& previous = mesh.GetRecords()[static_cast<std::size_t>(k - 1)];
            EXPECT_LE(record.m_iVertexQuantity, previous.m_iVertexQuantity) << sWhat;
            EXPECT_LE(record.m_iTriangleQuantity, previous.m_iTriangleQuantity) << sWhat;
            for (std::int32_t p : record.m_aiPositions) {
                // A patched entry has to lie in the part still drawn at this level. For the
                // octahedron's record 2, with 4 triangles, positions stay below 12.
                EXPECT_LT(p, 3 * record.m_iTriangleQuantity) << sWhat << " level " << k;
            }
        }
        const Indices a = drawnIndices(mesh);
        std::set<std::pair<int, int>> aDirected;
        std::map<std::pair<int, int>, int> aUndirected;
        for (std::size_t t = 0; t < a.size(); t += 3) {
            for (int i = 0; i < 3; ++i) {
                const int u = a[t + static_cast<std::size_t>(i)];
                const int w = a[t + static_cast<std::size_t>((i + 1) % 3)];
                EXPECT_GE(u, 0);
                EXPECT_LT(u, record.m_iVertexQuantity) << sWhat << " level " << k << ": a vertex past the prefix";
                EXPECT_NE(u, w) << sWhat << " level " << k << ": a triangle repeats a vertex";
                // Neighbours with the same orientation run their shared edge in opposite
                // directions. A second insert of the same direction therefore means a flipped or
                // duplicated triangle.
                EXPECT_TRUE(aDirected.insert({u, w}).second) << sWhat << " level " << k;
                // Ordering the pair makes both directions count for one edge, which is what the
                // closed check below needs. In an open mesh border edges count 1, so that check is
                // skipped there.
                ++aUndirected[{std::min(u, w), std::max(u, w)}];
            }
        }
        if (bClosed) {
            for (const auto& [edge, count] : aUndirected) {
                EXPECT_EQ(count, 2) << sWhat << " level " << k;
            }
        }
    }
}

Points octahedronPoints() { return {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}; }
Indices octahedronIndices()
{
    // Four faces meet at +z (vertex 4) and four at -z (vertex 5), all wound counter-clockwise seen
    // from outside. The opposite pairs 0-1, 2-3 and 4-5 share no edge.
    return {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
}

TEST(TsgClodMeshBuilder, SingleTriangleKeepsOnlyRecordZeroAndComesBackReversed)
{
    TsgSmartIntDataContainer* pIndices = nullptr;
    TsgSmartVector3fDataContainer* pPositions = nullptr;
    TsgSmartPointer<TsgClodMesh> spMesh = buildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, &pIndices, &pPositions);
    ASSERT_EQ(spMesh->GetRecordQuantity(), 1);
    EXPECT_EQ(spMesh->GetRecords()[0].m_iVertexQuantity, 3);
    EXPECT_EQ(spMesh->GetRecords()[0].m_iTriangleQuantity, 1);
    // Record 0 is the full mesh and comes from no collapse, so it names no vertex.
    EXPECT_EQ(spMesh->GetRecords()[0].m_iKept, -1);
    // Old vertex 0 moved to slot 2 and old vertex 2 to slot 0. Indices and positions are reordered
    // together, so the triangle still visits the same corners in the same order.
    EXPECT_EQ(pIndices->GetArray(), (Indices{2, 1, 0}));
    // Gathered through a copy: in place the last entry would read back 0.
    expectNear(pPositions->GetArray()[0], {0, 1, 0});
    expectNear(pPositions->GetArray()[1], {1, 0, 0});
    expectNear(pPositions->GetArray()[2], {0, 0, 0});
}

// Each edge here has two triangles, yet collapsing one would leave two triangles on the same three
// vertices, back to back. Having two triangles is thus not enough for an edge to be collapsed.
TEST(TsgClodMeshBuilder, TetrahedronHasNoLegalCollapse)
{
    TsgSmartPointer<TsgClodMesh> spMesh =
        buildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    EXPECT_EQ(spMesh->GetRecordQuantity(), 1);
    expectSoundLevels(*spMesh, true, "tetrahedron");
}

TEST(TsgClodMeshBuilder, OctahedronCollapsesDownToATetrahedron)
{
    TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(octahedronPoints(), octahedronIndices());
    // Record 0 plus two collapses, each taking one vertex and two triangles: 8, 6, 4. The
    // tetrahedron that remains allows no third.
    ASSERT_EQ(spMesh->GetRecordQuantity(), 3);
    const auto& aRecords = spMesh->GetRecords();
    EXPECT_EQ(aRecords[0].m_iVertexQuantity, 6);
    EXPECT_EQ(aRecords[0].m_iTriangleQuantity, 8);
    EXPECT_EQ(aRecords[1].m_iVertexQuantity, 5) << "one vertex per collapse";
    EXPECT_EQ(aRecords[1].m_iTriangleQuantity, 6) << "the edge's two triangles go";
    EXPECT_EQ(aRecords[2].m_iVertexQuantity, 4);
    EXPECT_EQ(aRecords[2].m_iTriangleQuantity, 4);
    // The removed slot equals the vertex quantity of the record that removes it. Shrinking the
    // prefix from 6 to 5 drops slot 5 and nothing else, so no vertex data has to move during a
    // walk.
    EXPECT_EQ(aRecords[1].m_iRemoved, 5) << "the first removed vertex takes the last slot";
    EXPECT_EQ(aRecords[2].m_iRemoved, 4);
    expectSoundLevels(*spMesh, true, "octahedron");
}

// An open grid of n x n samples in the plane z = 0, slightly jittered so
// that edge lengths differ.
void grid(int n, Points& aP, Indices& aI)
{
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            // The jitter is a multiple of 0.03 from 0 to 0.12, small enough to keep the cells from
            // folding. For n = 6 the factors 7 * 5 and 13 * 5 are multiples of 5, so opposite
            // borders get the same jitter.
            const float fJitter = static_cast<float>((c * 7 + r * 13) % 5) * 0.03f;
            aP.push_back({static_cast<float>(c) + fJitter, static_cast<float>(r) - fJitter, 0});
        }
    }
    for (int r = 0; r + 1 < n; ++r) {
        for (int c = 0; c + 1 < n; ++c) {
            const int i = c + n * r;
            // Both triangles of a cell share the diagonal from i to i + n + 1 and turn
            // counter-clockwise. For n = 4 the first cell gives (0, 1, 5) and (0, 5, 4).
            aI.insert(aI.end(), {i, i + 1, i + n + 1, i, i + n + 1, i + n});
        }
    }
}

TEST(TsgClodMeshBuilder, GridKeepsItsBorderAndNeverFoldsATriangle)
{
    Points aP;
    Indices aI;
    grid(6, aP, aI);
    TsgSmartVector3fDataContainer* pPositions = nullptr;
    TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(aP, aI, nullptr, &pPositions);
    ASSERT_GT(spMesh->GetRecordQuantity(), 10) << "most of the 16 interior vertices go";
    expectSoundLevels(*spMesh, false, "grid");
    // Indices refer to the reordered positions, so the checks below must look up corners here and
    // not in aP.
    const Points& aOrdered = pPositions->GetArray();
    const std::int32_t iLast = spMesh->GetRecordQuantity() - 1;
    for (std::int32_t k = 0; k <= iLast; ++k) {
        goTo(*spMesh, k);
        const Indices a = drawnIndices(*spMesh);
        float fArea = 0.0f;
        for (std::size_t t = 0; t < a.size(); t += 3) {
            const float fOrientation = orientation(aOrdered, a[t], a[t + 1], a[t + 2]);
            EXPECT_GT(fOrientation, 0.0f) << "level " << k << ": a triangle folded over";
            fArea += fOrientation * 0.5f;
        }
        // Opposite sides of the outline are shifted copies of each other, so the jitter cancels
        // and the area is 5 x 5 up to rounding. A hole, an overlap or a lost border sample would
        // change the sum.
        EXPECT_NEAR(fArea, 25.0f, 0.05f) << "level " << k << ": the flat grid keeps its area";
    }
    // Every border sample survives to the coarsest level.
    int iBorder = 0;
    for (std::int32_t v = 0; v < spMesh->GetRecords()[static_cast<std::size_t>(iLast)].m_iVertexQuantity; ++v) {
        const TsgVector3f& p = aOrdered[static_cast<std::size_t>(v)];
        // The lower y bound comes to 0. Row 0 is jittered downwards by 0.06, 0.12, 0.03 and 0.09
        // at columns 1 to 4, so those lie below it; its two corners have no jitter and pass on
        // their x. Interior samples start near 1 and end near 4.
        const bool bBorder = p.x < 0.2f || p.x > 4.8f || p.y < 0.2f - 0.2f || p.y > 4.8f;
        iBorder += bBorder ? 1 : 0;
    }
    // A 6 x 6 grid has 4 * 5 = 20 border samples.
    EXPECT_GE(iBorder, 20);
}

TEST(TsgClodMeshBuilder, PlanarFanRefusesTheCollapseThatWouldFold)
{
    // Centre 0; ring A (nearest), B, C, D, E counter-clockwise. Merging the
    // centre into A would turn (0, B, C) over: the next edge goes instead.
    const Points aP = {{0, 0, 0}, {1, 0, 0}, {0.8f, 0.8f, 0}, {0.7f, 3, 0}, {-2, 0, 0}, {0, -2, 0}};
    const Indices aI = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1};
    TsgSmartVector3fDataContainer* pPositions = nullptr;
    TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(aP, aI, nullptr, &pPositions);
    ASSERT_EQ(spMesh->GetRecordQuantity(), 2) << "the border has nothing more to give";
    goTo(*spMesh, 1);
    const TsgClodMesh::CollapseRecord& record = spMesh->GetRecords()[1];
    const Points& aOrdered = pPositions->GetArray();
    // The removed vertex has left the drawn prefix but its position is still in the array, so it
    // can be looked up by its slot.
    expectNear(aOrdered[static_cast<std::size_t>(record.m_iRemoved)], {0, 0, 0});
    expectNear(aOrdered[static_cast<std::size_t>(record.m_iKept)], {0.8f, 0.8f, 0});
    const Indices a = drawnIndices(*spMesh);
    ASSERT_EQ(a.size(), 9u);
    for (std::size_t t = 0; t < a.size(); t += 3) {
        EXPECT_GT(orientation(aOrdered, a[t], a[t + 1], a[t + 2]), 0.0f);
    }
}

TEST(TsgClodMesh, JumpsEqualSingleStepsBothWays)
{
    Points aP;
    Indices aI;
    grid(5, aP, aI);
    TsgSmartPointer<TsgClodMesh> spJump = buildMesh(aP, aI);
    TsgSmartPointer<TsgClodMesh> spStep = buildMesh(aP, aI);
    // A copy of the whole array, because the container changes as the mesh walks.
    const Indices aFull = spJump->GetIndexContainer()->GetArray();
    const std::int32_t iLast = spJump->GetRecordQuantity() - 1;
    ASSERT_GE(iLast, 3);
    for (std::int32_t k = 1; k <= iLast; ++k) {
        goTo(*spStep, k);
    }
    goTo(*spJump, iLast);
    // The whole arrays are compared, not just the drawn prefixes: entries of dropped triangles
    // matter too, since a later walk to finer levels draws them again.
    EXPECT_EQ(spJump->GetIndexContainer()->GetArray(), spStep->GetIndexContainer()->GetArray());
    EXPECT_EQ(spJump->GetTriangleQuantity(), spStep->GetTriangleQuantity());
    EXPECT_EQ(spJump->GetVertexQuantity(), spStep->GetVertexQuantity());
    goTo(*spJump, 0);
    // Going back has to put each removed vertex back at exactly the entries its record lists. The
    // full 5 x 5 grid has 2 * 16 = 32 triangles.
    EXPECT_EQ(spJump->GetIndexContainer()->GetArray(), aFull);
    EXPECT_EQ(spJump->GetTriangleQuantity(), 32);
    EXPECT_EQ(spJump->GetVertexQuantity(), 25);
}

TEST(TsgClodMesh, DrawWalksToTheTargetAndIndexBufferIsDynamic)
{
    TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(octahedronPoints(), octahedronIndices());
    spMesh->SetTargetRecord(2);
    FakeRenderer renderer;
    // Draw does the walk itself, so callers need only set a target.
    spMesh->Draw(&renderer);
    EXPECT_EQ(spMesh->GetCurrentRecord(), 2);
    EXPECT_EQ(renderer.Count("DrawTriMesh"), 1);
    spMesh->SetBufferUsage();
    // A level change rewrites indices but leaves vertices where they are, so only the index buffer
    // is marked dynamic.
    EXPECT_EQ(spMesh->GetIndexContainer()->GetBufferType(), TsgSmartDataContainer::BUFFER_DYNAMIC);
    EXPECT_EQ(spMesh->GetVertexContainer()->GetBufferType(), TsgSmartDataContainer::BUFFER_STATIC);
}

TEST(TsgClodMesh, AWalkRewritesItsOwnIndicesOnlyWhereTheyAre)
{
    // Held by another geometry too, the indices stay as they were for it
    // and the mesh walks a copy; held by none, they are rewritten in place.
    for (const bool bShared : {false, true}) {
        SCOPED_TRACE(bShared);
        TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(octahedronPoints(), octahedronIndices());
        TsgSmartPointer<TsgSmartIntDataContainer> spIndices = spMesh->GetIndexContainer();
        const std::vector<std::int32_t> aFull = std::as_const(*spIndices).GetArray();
        TsgSmartPointer<TsgTriMesh> spOther;
        if (bShared) {
            spOther = TsgObject::CastTo<TsgTriMesh>(spMesh->CloneShared());
        }
        // Releases the test's own reference, so that in the unshared run the mesh is the sole
        // holder. Kept, it would be an extra owner and blur what the two runs compare.
        spIndices = nullptr;
        // A plain pointer, so that it adds no owner. In the shared run the other geometry keeps
        // this container alive after the mesh moves to its copy, so the address comparison below
        // stays meaningful.
        TsgSmartIntDataContainer* pBefore = spMesh->GetIndexContainer();
        FakeRenderer renderer;
        spMesh->Draw(&renderer);
        EXPECT_EQ(spMesh->GetIndexContainer(), pBefore) << "no level change, nothing written";
        spMesh->SetTargetRecord(2);
        spMesh->Draw(&renderer);
        EXPECT_EQ(spMesh->GetIndexContainer() == pBefore, !bShared);
        EXPECT_NE(std::as_const(*spMesh->GetIndexContainer()).GetArray(), aFull);
        if (bShared) {
            EXPECT_EQ(std::as_const(*spOther->GetIndexContainer()).GetArray(), aFull);
        }
        spMesh->SetTargetRecord(0);
        spMesh->Draw(&renderer);
        // Walking back restores the full indices in whichever container the mesh now holds, its
        // copy or the first one.
        EXPECT_EQ(std::as_const(*spMesh->GetIndexContainer()).GetArray(), aFull);
    }
}

TEST(TsgClodMesh, ALoadedSceneHoldingItsIndicesSharesNothing)
{
    // The scene a load hands over holds the mesh's container too, yet draws
    // nothing from it: the walk still rewrites the indices in place.
    std::vector<std::uint8_t> aBytes;
    {
        // The inner block ends the life of the source mesh and its stream, leaving only the bytes
        // for the load.
        TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(octahedronPoints(), octahedronIndices());
        TsgStream stream;
        stream.Insert(spMesh.Get());
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
    }
    TsgSmartPointer<TsgClodMesh> spMesh;
    TsgLoadedScene aScene;
    {
        TsgStream loaded;
        ASSERT_TRUE(loaded.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
        spMesh = TsgObject::CastTo<TsgClodMesh>(loaded.GetObjectAt(0));
        // The loading stream dies at the end of this block, while aScene lives on through the
        // draw. The loaded objects thus have a second holder at the time of the walk.
        aScene = loaded.TakeLoaded();
    }
    ASSERT_TRUE(spMesh);
    TsgSmartIntDataContainer* pBefore = spMesh->GetIndexContainer();
    const std::vector<std::int32_t> aFull = std::as_const(*pBefore).GetArray();
    FakeRenderer renderer;
    spMesh->SetTargetRecord(2);
    spMesh->Draw(&renderer);
    EXPECT_EQ(spMesh->GetIndexContainer(), pBefore);
    EXPECT_NE(std::as_const(*pBefore).GetArray(), aFull);
}

TEST(TsgClodMesh, GivenRecordsLeaveTheArraysAlone)
{
    std::vector<TsgClodMesh::CollapseRecord> aRecords(2);
    aRecords[0] = {-1, -1, 3, 1, {}};
    // The fields are kept vertex, removed vertex, vertex quantity, triangle quantity and index
    // positions: vertex 2 becomes 0 at entry 2.
    aRecords[1] = {0, 2, 2, 1, {2}};
    TsgSmartIntDataContainer* pIndices = newInts({0, 1, 2});
    TsgSmartPointer<TsgClodMesh> spMesh =
        new TsgClodMesh(3, newPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr, nullptr, 1, pIndices,
                        aRecords);
    // With records passed in, the constructor doesn't run the builder; otherwise this lone
    // triangle would come back as 2, 1, 0. The caller must supply arrays already in collapse
    // order.
    EXPECT_EQ(pIndices->GetArray(), (Indices{0, 1, 2}));
    goTo(*spMesh, 1);
    EXPECT_EQ(pIndices->GetArray(), (Indices{0, 1, 0}));
    EXPECT_EQ(spMesh->GetVertexQuantity(), 2);
}

// A mesh record written field by field: the mesh, then its vertex and
// index containers, in the order a save registers them.
StreamBytes clodRecord(std::int32_t iCurrent, std::int32_t iTarget, std::int32_t iRecords,
                       const std::vector<std::array<std::int32_t, 5>>& aRecords,
                       const std::vector<std::vector<std::int32_t>>& aPositions)
{
    StreamBytes b;
    // The numbers given to Object are the link ids: the mesh refers to 2 for its vertices and 3
    // for its indices, and the two containers follow under those ids.
    b.TopLevel().Object("TsgClodMesh", 1, "clod");
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f}) {
        b.F32(f);
    }
    b.U8(1);
    for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 0.f}) {
        b.F32(f);
    }
    b.U32(0).I32(0);                                   // effect, render states
    b.I32(4).F32(0.5f).F32(0.5f).F32(0).F32(0.75f);    // vertex quantity, model bound
    b.U32(2);                                          // vertices
    for (int i = 0; i < 11; ++i) {
        b.U32(0);                                      // the other containers, shaders, constants
    }
    b.I32(2).I32(TsgTriMesh::TRIANGLES).U32(3).U32(0); // triangles, type, indices, groups
    // The record count is a separate argument from the vector's size, so a test can claim more
    // records than the bytes hold.
    b.I32(iCurrent).I32(iTarget).I32(iRecords);
    for (std::size_t k = 0; k < aRecords.size(); ++k) {
        // The five integers are kept, removed, vertices, triangles and number of positions. That
        // last number is also written as given, apart from the positions that really follow, so it
        // too can be made to disagree.
        for (std::int32_t i : aRecords[k]) {
            b.I32(i);
        }
        for (std::int32_t p : aPositions[k]) {
            b.I32(p);
        }
    }
    b.Object("TsgSmartVector3fDataContainer", 2).I32(4);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f}) {
        b.F32(f);
    }
    b.Object("TsgSmartIntDataContainer", 3).I32(6).I32(0).I32(1).I32(2).I32(0).I32(2).I32(3);
    return b;
}

TEST(TsgClodMesh, RecordLayout)
{
    const StreamBytes bytes = clodRecord(0, 1, 2, {{-1, -1, 4, 2, 0}, {0, 3, 3, 2, 1}}, {{}, {5}});
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pMesh = TsgObject::CastTo<TsgClodMesh>(stream.GetObjectAt(0));
    ASSERT_NE(pMesh, nullptr);
    // Loading restores both levels as stored and does not walk: the target is already 1 while the
    // current record stays 0.
    EXPECT_EQ(pMesh->GetCurrentRecord(), 0);
    EXPECT_EQ(pMesh->GetTargetRecord(), 1);
    ASSERT_EQ(pMesh->GetRecordQuantity(), 2);
    EXPECT_EQ(pMesh->GetRecords()[1].m_iRemoved, 3);
    EXPECT_EQ(pMesh->GetRecords()[1].m_iVertexQuantity, 3);
    EXPECT_EQ(pMesh->GetRecords()[1].m_aiPositions, (Indices{5}));
    EXPECT_TRUE(pMesh->GetRecords()[0].m_aiPositions.empty());

    std::vector<std::uint8_t> aSaved;
    // Saved before the draw below, which would change both the current record and the index array
    // and so the bytes.
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    EXPECT_EQ(aSaved, bytes.bytes()) << "a record without positions is five integers";

    FakeRenderer renderer;
    pMesh->Draw(&renderer);
    // Record 1 merges vertex 3 into 0 at entry 5, turning the last index from 3 to 0.
    EXPECT_EQ(pMesh->GetIndexContainer()->GetArray(), (Indices{0, 1, 2, 0, 2, 0}));
    EXPECT_EQ(pMesh->GetVertexQuantity(), 3);
}

TEST(TsgClodMesh, RecordsThatDoNotFitFailTheLoad)
{
    using R = std::array<std::int32_t, 5>;
    struct Case {
        const char* m_sName;
        std::int32_t m_iCurrent;
        std::int32_t m_iTarget;
        std::int32_t m_iCount;
        std::vector<R> m_aRecords;
        std::vector<Indices> m_aPositions;
        bool m_bLoads;
    };
    const R r0 = {-1, -1, 4, 2, 0};
    // The failing cases with records each alter one value of the first, loadable one. Limits are
    // tried just outside the range: entry 6 of 6 indices, vertex 4 of 4, and 3 triangles needing 9
    // indices. The two huge counts must be turned down against the bytes that are left.
    const Case aCases[] = {
        {"fits", 0, 1, 2, {r0, {0, 3, 3, 2, 1}}, {{}, {5}}, true},
        {"no records, levels 0", 0, 0, 0, {}, {}, true},
        {"no records, target 1", 0, 1, 0, {}, {}, false},
        {"current past the records", 2, 1, 2, {r0, {0, 3, 3, 2, 1}}, {{}, {5}}, false},
        {"negative target", 0, -1, 2, {r0, {0, 3, 3, 2, 1}}, {{}, {5}}, false},
        {"position past the indices", 0, 1, 2, {r0, {0, 3, 3, 2, 1}}, {{}, {6}}, false},
        {"negative position", 0, 1, 2, {r0, {0, 3, 3, 2, 1}}, {{}, {-1}}, false},
        {"kept vertex past the vertices", 0, 1, 2, {r0, {4, 3, 3, 2, 1}}, {{}, {5}}, false},
        {"triangles past the indices", 0, 1, 2, {r0, {0, 3, 3, 3, 1}}, {{}, {5}}, false},
        {"record count past the data", 0, 1, 1 << 26, {r0, {0, 3, 3, 2, 1}}, {{}, {5}}, false},
        {"position count past the data", 0, 1, 2, {r0, {0, 3, 3, 2, 1 << 28}}, {{}, {5}}, false},
    };
    for (const Case& c : aCases) {
        const StreamBytes bytes = clodRecord(c.m_iCurrent, c.m_iTarget, c.m_iCount, c.m_aRecords, c.m_aPositions);
        TsgStream stream;
        EXPECT_EQ(stream.LoadFromBuffer(0, bytes.size(), bytes.data()), c.m_bLoads) << c.m_sName;
        // A refused record must fail the whole load and leave no half-read object in the stream.
        EXPECT_EQ(stream.GetObjectCount(), c.m_bLoads ? 1 : 0) << c.m_sName;
    }
}

TEST(TsgClodMesh, SaveLoadSaveKeepsTheLevel)
{
    Points aP;
    Indices aI;
    grid(4, aP, aI);
    TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(aP, aI);
    // Current and target are made to differ, so a save that mixed them up or stored just one would
    // show.
    goTo(*spMesh, 2);
    spMesh->SetTargetRecord(1);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spMesh.Get());
    auto* pLoaded = TsgObject::CastTo<TsgClodMesh>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetCurrentRecord(), 2);
    EXPECT_EQ(pLoaded->GetTargetRecord(), 1);
    EXPECT_EQ(pLoaded->GetTriangleQuantity(), spMesh->GetTriangleQuantity());
    EXPECT_EQ(pLoaded->GetIndexContainer()->GetArray(), spMesh->GetIndexContainer()->GetArray());
    // After the load both meshes walk back from record 2 to 1. This works only if the index
    // positions in the records survived the round trip along with the patched indices.
    pLoaded->SelectRecord();
    spMesh->SelectRecord();
    EXPECT_EQ(pLoaded->GetIndexContainer()->GetArray(), spMesh->GetIndexContainer()->GetArray());
}

TEST(TsgMeshTopology, KeysAndAdjacency)
{
    // A key is the same for each rotation of its corners, so direction counts but the starting
    // corner does not. SameEntry ignores direction as well.
    EXPECT_TRUE(TsgTriangleKey(5, 2, 9) == TsgTriangleKey(2, 9, 5));
    EXPECT_FALSE(TsgTriangleKey(5, 2, 9) == TsgTriangleKey(5, 9, 2)) << "the reverse is another key";
    EXPECT_TRUE(TsgTriangleKey(5, 2, 9).SameEntry(TsgTriangleKey(5, 9, 2)));
    TsgMeshTopology topology;
    for (std::size_t t = 0; t < octahedronIndices().size(); t += 3) {
        const Indices a = octahedronIndices();
        topology.AddTriangle(a[t], a[t + 1], a[t + 2]);
    }
    EXPECT_TRUE(topology.IsClosed());
    EXPECT_TRUE(topology.IsManifold());
    EXPECT_TRUE(topology.IsConnected());
    const TsgMeshTopology::Statistics s = topology.GetStatistics();
    EXPECT_EQ(s.m_iVertices, 6);
    // Eight triangles have 24 sides, and each edge is shared by two of them, which gives 12.
    EXPECT_EQ(s.m_iEdges, 12);
    EXPECT_EQ(s.m_iTriangles, 8);
    EXPECT_EQ(s.m_iMaxTrianglesPerEdge, 2);
    topology.RemoveTriangle(0, 2, 4);
    EXPECT_FALSE(topology.IsClosed());
    // Taking out (0, 2, 4) leaves its three edges with one triangle each; for the edge 0-2 that is
    // (2, 0, 5).
    EXPECT_EQ(topology.GetEdgeTriangles(0, 2)->GetCount(), 1);
    // The reverse of (2, 1, 4) is (4, 1, 2), which is (2, 4, 1) after a rotation.
    EXPECT_TRUE(topology.CreateReversed()->HasTriangle(TsgTriangleKey(2, 4, 1)));
    topology.RemoveAllTriangles();
    EXPECT_TRUE(topology.Vertices().empty());
    EXPECT_TRUE(topology.Edges().empty());
}

}  // namespace

namespace {

TEST(TsgMeshTopology, ComponentsAndOrientation)
{
    // Two separate pieces: a square of two triangles whose second one runs
    // the shared edge the same way (wrongly oriented), and a lone triangle.
    TsgMeshTopology topology;
    topology.AddTriangle(0, 1, 2);
    topology.AddTriangle(0, 1, 3);
    topology.AddTriangle(5, 6, 7);
    std::vector<std::unique_ptr<TsgMeshTopology>> aComponents;
    topology.GetComponents(aComponents);
    ASSERT_EQ(aComponents.size(), 2u);
    EXPECT_EQ(aComponents[0]->Triangles().size() + aComponents[1]->Triangles().size(), 3u);

    std::vector<std::int32_t> aiOffsets;
    const std::vector<std::int32_t> aiIndices = topology.GetComponentIndices(aiOffsets);
    EXPECT_EQ(aiIndices.size(), 9u);
    // Offsets hold the start of each component and one closing entry, so two components give
    // three, the last being the total of 9 indices. Component c runs from offset c up to offset c
    // + 1.
    ASSERT_EQ(aiOffsets.size(), 3u);
    EXPECT_EQ(aiOffsets.back(), 9);

    std::vector<std::unique_ptr<TsgMeshTopology>> aOriented;
    ASSERT_TRUE(topology.GetOrientedComponents(aOriented));
    ASSERT_EQ(aOriented.size(), 2u);
    // Every shared edge now runs both ways.
    std::set<std::pair<int, int>> aDirected;
    // This reads topology itself and not the returned pieces, so the call has to turn triangles in
    // place. Before it, (0, 1, 2) and (0, 1, 3) both run 0 to 1 and the insert would fail.
    for (const auto& [key, entry] : topology.Triangles()) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(aDirected.insert({key.m_ai[i], key.m_ai[(i + 1) % 3]}).second);
        }
    }

    const std::vector<std::int32_t> aiFirst = topology.ExtractComponent();
    EXPECT_EQ(aiFirst.size() % 3, 0u);
    // Which component is taken first is left open: it may have one triangle or two. Whatever is
    // returned must be gone from the topology.
    EXPECT_EQ(topology.Triangles().size(), 3u - aiFirst.size() / 3);

    TsgMeshTopology fan;
    fan.AddTriangle(0, 1, 2);
    fan.AddTriangle(1, 0, 3);
    fan.AddTriangle(0, 1, 4);
    std::vector<std::unique_ptr<TsgMeshTopology>> aNone;
    // With three triangles on the edge 0-1, two of them must run it the same way whatever is
    // turned, so no consistent orientation exists. The call reports this and hands out no pieces.
    EXPECT_FALSE(fan.GetOrientedComponents(aNone)) << "three triangles on one edge";
    EXPECT_TRUE(aNone.empty());
}

// The text of a file, which is removed.
std::string takeFile(const std::string& sPath)
{
    std::string sText;
    // A file that can't be opened gives an empty text, which then fails the caller's comparison.
    if (std::FILE* pFile = std::fopen(sPath.c_str(), "r")) {
        char acBuffer[256];
        // Lines longer than the buffer arrive in pieces and are simply joined, so the text comes
        // out unchanged.
        while (std::fgets(acBuffer, sizeof(acBuffer), pFile) != nullptr) {
            sText += acBuffer;
        }
        std::fclose(pFile);
    }
    std::remove(sPath.c_str());
    return sText;
}

TEST(TsgMeshTopology, PrintedDump)
{
    TsgMeshTopology topology;
    topology.AddTriangle(0, 1, 2);
    const std::string sPath = ::testing::TempDir() + "tsg_topology_dump.txt";
    ASSERT_TRUE(topology.Print(sPath.c_str()));
    const std::string sText = takeFile(sPath);
    // The comparison covers order and spacing, down to the blank after each triangle list. The
    // line for vertex 2 names <1,2> before <0,2>, as the triangle's sides run, while the edge
    // section is in ascending order.
    EXPECT_EQ(sText,
              "vertex quantity = 3\n"
              "v<0> : e <0,1> <0,2> : t <0,1,2> \n"
              "v<1> : e <0,1> <1,2> : t <0,1,2> \n"
              "v<2> : e <1,2> <0,2> : t <0,1,2> \n"
              "\n"
              "edge quantity = 3\n"
              "e<0,1> : t <0,1,2> \n"
              "e<0,2> : t <0,1,2> \n"
              "e<1,2> : t <0,1,2> \n"
              "\n"
              "triangle quantity = 1\n"
              "t<0,1,2>\n"
              "\n");
}

}  // namespace

namespace {

TEST(TsgClodMeshBuilder, LeftoverVerticesAndTrianglesTakeTheRemainingSlots)
{
    // An octahedron with a seventh vertex no triangle uses, and its first
    // triangle given twice: every vertex and triangle still gets a slot.
    Points aP = octahedronPoints();
    aP.push_back({5, 5, 5});
    Indices aI = octahedronIndices();
    // The repeat shares its key with the first triangle, so the builder can't tell them apart by
    // topology, yet the index array must keep room for nine.
    aI.insert(aI.end(), {0, 2, 4});
    TsgSmartVector3fDataContainer* pPositions = nullptr;
    TsgSmartIntDataContainer* pIndices = nullptr;
    TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(aP, aI, &pIndices, &pPositions);
    ASSERT_GE(spMesh->GetRecordQuantity(), 2);
    EXPECT_EQ(spMesh->GetRecords()[0].m_iVertexQuantity, 7);
    EXPECT_EQ(spMesh->GetRecords()[0].m_iTriangleQuantity, 9);
    // Each input position appears once in the reordered array.
    std::multiset<float> aSums;
    for (const TsgVector3f& p : pPositions->GetArray()) {
        // Folds a position into one number that differs for the seven points: plus or minus 1, 10
        // and 100, and 555. These values are exact in float, and a multiset would also reveal a
        // position stored twice.
        aSums.insert(p.x + 10 * p.y + 100 * p.z);
    }
    std::multiset<float> aExpected;
    for (const TsgVector3f& p : aP) {
        aExpected.insert(p.x + 10 * p.y + 100 * p.z);
    }
    EXPECT_EQ(aSums, aExpected);
    for (std::int32_t i : pIndices->GetArray()) {
        EXPECT_GE(i, 0);
        EXPECT_LT(i, 7);
    }
    // The unused vertex stays inside every level's prefix.
    const std::int32_t iLast = spMesh->GetRecordQuantity() - 1;
    goTo(*spMesh, iLast);
    bool bFound = false;
    for (std::int32_t v = 0; v < spMesh->GetVertexQuantity(); ++v) {
        bFound = bFound || pPositions->GetArray()[static_cast<std::size_t>(v)].x == 5.0f;
    }
    EXPECT_TRUE(bFound);
}

}  // namespace

namespace {

// Runs the builder on copies of the arrays, handing it each step.
std::vector<TsgClodCollapseRecord> runBuilder(Points aP, Indices aI,
                                              const TsgClodMeshBuilder::StepObserver& step)
{
    std::vector<TsgClodCollapseRecord> aRecords;
    // The constructor does all the work: the records are filled when it returns, and the step
    // function is called during it. The arrays are taken by value above because the builder
    // rewrites them through these pointers.
    TsgClodMeshBuilder builder(static_cast<std::int32_t>(aI.size() / 3), static_cast<std::int32_t>(aP.size()),
                               aP.data(), nullptr, nullptr, nullptr, aI.data(), aRecords, step);
    return aRecords;
}

TEST(TsgClodMeshBuilder, EdgeMetricByHand)
{
    // Two triangles (0, 1, 2) and (0, 2, 3) sharing the edge (0, 2).
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* m_sName;
        Points m_aP;
        float m_fDiagonal;
    };
    // The cost is the size of the cross product of the two triangle normals plus 10 times the edge
    // length. In the NaN case the bad corner is not on the diagonal and gets in through a normal;
    // in the overflow case 10 times the length exceeds what a float can hold.
    const Case aCases[] = {
        // Parallel normals: only 10 x the length of the diagonal.
        {"flat square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 10.0f * std::sqrt(2.0f)},
        // NA = (0, 0, 1), NB = (1, 0, 0) x (0.5, 0, 40) = (0, -40, 0):
        // |NA x NB| = 40 beside 10 x 1.
        {"normals dominate", {{0, 0, 0}, {0.5f, -1, 0}, {1, 0, 0}, {0.5f, 0, 40}}, 50.0f},
        {"a NaN corner orders last", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, fNaN}}, FLT_MAX},
        {"an overflow orders last", {{0, 0, 0}, {1, 0, 0}, {3e38f, 3e38f, 0}, {0, 1, 0}}, FLT_MAX},
    };
    for (const Case& c : aCases) {
        int iCalls = 0;
        runBuilder(c.m_aP, {0, 1, 2, 0, 2, 3}, [&](const TsgClodMeshBuilder& builder) {
            // Only the first call sees the mesh as it was given; later ones come after the builder
            // has changed it.
            if (iCalls++ > 0) {
                return;
            }
            // The edge is named backwards on purpose: the order of its ends must not matter. The
            // tolerance scales with the expected value, since that ranges from about 14 to
            // FLT_MAX.
            EXPECT_NEAR(builder.EdgeMetric({2, 0}), c.m_fDiagonal, 1e-4f * c.m_fDiagonal) << c.m_sName;
            EXPECT_EQ(builder.EdgeMetric({0, 1}), FLT_MAX) << c.m_sName << ": one triangle";
            EXPECT_EQ(builder.EdgeMetric({1, 3}), FLT_MAX) << c.m_sName << ": no edge";
        });
        // Without this, an observer that is never called would let the checks inside it pass
        // unseen.
        EXPECT_GE(iCalls, 1) << c.m_sName;
    }
}

TEST(TsgClodMeshBuilder, PrintedHeap)
{
    // The flat square: four border edges at FLT_MAX, the diagonal on top.
    const std::string sPath = ::testing::TempDir() + "tsg_clod_heap_dump.txt";
    bool bPrinted = false;
    runBuilder({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3},
               [&](const TsgClodMeshBuilder& builder) {
                   // Prints at the first call only, while the heap still holds its five starting
                   // edges.
                   if (!bPrinted) {
                       bPrinted = builder.PrintHeap(sPath.c_str());
                   }
               });
    ASSERT_TRUE(bPrinted);
    const std::string sText = takeFile(sPath);
    // Entries appear in heap order, with a blank line between tree levels: the root, entries 1 and
    // 2, then 3 and 4. The diagonal costs 10 times the square root of 2, about 14.1421, and is the
    // only one below FLT_MAX.
    EXPECT_EQ(sText,
              "0= <0,2> 14.1421\n"
              "\n"
              "1= <0,1> 3.40282e+38\n"
              "2= <1,2> 3.40282e+38\n"
              "\n"
              "3= <0,3> 3.40282e+38\n"
              "4= <2,3> 3.40282e+38\n");
}

// Every step of the builder leaves a valid heap, and the steps stay within
// a few per edge (each collapses an edge or parks one).
struct StepCheck {
    int m_iSteps = 0;
    // Negative until the first call, which reports the heap before any step and supplies the edge
    // count for the limit below.
    int m_iEdges = -1;
    TsgClodMeshBuilder::StepObserver Observer()
    {
        // The function refers to this object, which must therefore stay in place and outlive the
        // builder run.
        return [this](const TsgClodMeshBuilder& builder) {
            if (m_iEdges < 0) {
                m_iEdges = builder.GetHeapCount();
            } else {
                ++m_iSteps;
            }
            EXPECT_TRUE(builder.IsHeapValid()) << "after step " << m_iSteps;
            // Said once; a loop that never ends is then stopped by the
            // test's time limit.
            if (m_iSteps == 4 * m_iEdges + 1) {
                ADD_FAILURE() << "the collapse loop runs past " << 4 * m_iEdges << " steps";
            }
        };
    }
};

TEST(TsgClodMeshBuilder, HeapStaysValidAfterEveryStep)
{
    struct Case {
        const char* m_sName;
        Points m_aP;
        Indices m_aI;
    };
    std::vector<Case> aCases = {{"octahedron", octahedronPoints(), octahedronIndices()}};
    for (int n : {4, 6}) {
        Case c{n == 4 ? "grid 4" : "grid 6", {}, {}};
        grid(n, c.m_aP, c.m_aI);
        aCases.push_back(std::move(c));
    }
    for (const Case& c : aCases) {
        StepCheck check;
        const std::vector<TsgClodCollapseRecord> aRecords = runBuilder(c.m_aP, c.m_aI, check.Observer());
        EXPECT_GT(check.m_iSteps, 0) << c.m_sName;
        // Record 0 stands for no collapse, so the collapses number one less than the records.
        // Steps can exceed them, because some only park an edge.
        EXPECT_GE(check.m_iSteps, static_cast<int>(aRecords.size()) - 1) << c.m_sName;
    }
}

TEST(TsgClodMeshBuilder, NaNPositionsNeitherHangNorFreeAHeldRecord)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* m_sName;
        int m_iGrid;      // 0: the two-triangle quad
        int m_iNaN;       // the vertex with a NaN height
        int m_iCollapses; // at least
    };
    // Vertex 12 is the centre of the 5 x 5 grid and 6 lies one cell in from a corner. The quad has
    // no edge with a finite cost once vertex 2 is NaN, so no collapse is asked of it; the grids
    // still have good edges elsewhere.
    for (const Case& c : {Case{"quad", 0, 2, 0}, Case{"5 x 5 grid", 5, 12, 1}, Case{"5 x 5 grid, NaN off centre", 5, 6, 1}}) {
        Points aP;
        Indices aI;
        if (c.m_iGrid == 0) {
            aP = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            aI = {0, 1, 2, 0, 2, 3};
        } else {
            grid(c.m_iGrid, aP, aI);
        }
        aP[static_cast<std::size_t>(c.m_iNaN)].z = fNaN;
        StepCheck check;
        const std::vector<TsgClodCollapseRecord> aRecords = runBuilder(aP, aI, check.Observer());
        ASSERT_GE(static_cast<int>(aRecords.size()), c.m_iCollapses + 1) << c.m_sName;

        // The NaN vertex is never collapsed away: it stays in the coarsest
        // prefix through the mesh too.
        TsgSmartVector3fDataContainer* pPositions = nullptr;
        TsgSmartPointer<TsgClodMesh> spMesh = buildMesh(aP, aI, nullptr, &pPositions);
        // Checks indices and counts only. Orientation is left out, since its result could be NaN
        // at the triangles around the bad vertex.
        expectSoundLevels(*spMesh, false, c.m_sName);
        goTo(*spMesh, spMesh->GetRecordQuantity() - 1);
        bool bKept = false;
        for (std::int32_t v = 0; v < spMesh->GetVertexQuantity(); ++v) {
            // One position was made NaN, so finding a NaN within the drawn prefix identifies that
            // vertex, whatever slot it was given.
            bKept = bKept || std::isnan(pPositions->GetArray()[static_cast<std::size_t>(v)].z);
        }
        EXPECT_TRUE(bKept) << c.m_sName;
    }
}

}  // namespace
