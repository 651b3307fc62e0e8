/*
 * Checks triangle meshes with data small enough to work out by hand: normals summed through
 * smoothing groups, ray picks, smoothing lists, saving and loading, resizing, the triangles left
 * to draw, cloning and shader binds. Many tests take their mesh from MakeMesh and lay it over
 * kQuad, whose two faces both point along +z, so an expected normal is just a count of the faces
 * summed. Others then change the arrays behind the mesh, or give counts that the arrays do not
 * fill, and check what the readers make of it. Order matters throughout: transforms are updated
 * before a pick, objects are registered before the stream prepares them, and render state is
 * propagated before a draw that should bind shaders.
 */
#include "engine/geometry/tsg_tri_mesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/render/tsg_shader.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

using Points = std::vector<TsgVector3f>;

// Wraps plain arrays in new containers and hands them to a mesh that has no normals, colors or
// texture coordinates. An empty aGroups still gives the mesh a group container, only one without
// entries. The vertex count is the size of aP, so a test that needs counts at odds with the arrays
// must set them itself, by SetData or its own constructor call.
TsgSmartPointer<TsgTriMesh> MakeMesh(const Points& aP, const std::vector<std::int32_t>& aIndex,
                                     const std::vector<std::int32_t>& aGroups, std::int32_t iType = TsgTriMesh::TRIANGLES)
{
    auto* pV = new TsgSmartVector3fDataContainer;
    pV->GetArray() = aP;
    auto* pI = new TsgSmartIntDataContainer;
    pI->GetArray() = aIndex;
    auto* pG = new TsgSmartIntDataContainer;
    pG->GetArray() = aGroups;
    // A list takes three indices per triangle and drops a remainder, so 6 indices give 2 triangles
    // and 2 indices give none. A strip gives one triangle for each index after the first two, so 4
    // indices also give 2. A strip needs at least two indices here, or the count goes below zero.
    const int iTriangles = iType == TsgTriMesh::TRIANGLES ? static_cast<int>(aIndex.size() / 3)
                                                          : static_cast<int>(aIndex.size()) - 2;
    TsgSmartPointer<TsgTriMesh> sp = new TsgTriMesh(static_cast<int>(aP.size()), pV, nullptr, nullptr, nullptr,
                                                    iTriangles, pI, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, pG);
    sp->SetPrimitiveType(iType);
    return sp;
}

// Compares component by component within a few units in the last place. Near zero that leaves
// almost no slack, so an expected 0 has to come out as 0 and not as a small rounding residue.
void ExpectVec(const TsgVector3f& a, const TsgVector3f& b)
{
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(a.z, b.z);
}

// Two triangles of a unit quad in z = 0: face normals (0, 0, 1) (area 1/2 each).
const Points kQuad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

// Corners 1 and 2 belong to both faces and corners 0 and 3 to one each, so the sums are 2 and 1
// along z. The expected length of 2 also pins down that the model normals are left as sums and are
// not scaled back to unit length.
TEST(TsgTriMeshNormals, SharedVerticesInGroupZeroSumBothFaces)
{
    auto sp = MakeMesh(kQuad, {0, 1, 2, 2, 1, 3}, {0, 0});
    sp->RecomputeModelNormals();
    const auto& aN = sp->GetNormalContainer()->GetArray();
    ExpectVec(aN[0], {0, 0, 1});
    ExpectVec(aN[1], {0, 0, 2});
    ExpectVec(aN[2], {0, 0, 2});
    ExpectVec(aN[3], {0, 0, 1});
}

TEST(TsgTriMeshNormals, SplitVerticesSmoothOnlyWithinOneGroup)
{
    // The quad with its shared edge doubled: entries 1 and 4 are both kQuad[1], entries 2 and 3
    // both kQuad[2]. No index is shared between the triangles, so any smoothing across the edge
    // has to come from equal positions together with equal groups.
    const Points aSplit = {kQuad[0], kQuad[1], kQuad[2], kQuad[2], kQuad[1], kQuad[3]};
    struct Case {
        std::vector<std::int32_t> aGroups;
        // Expected z at the four doubled corners: 2 when both faces are in group 5 and each corner
        // gathers both, 1 when the groups are 5 and 6 and each corner keeps its own face. Entries
        // 0 and 5 have no twin and stay at 1 either way.
        float fEdge;
    };
    for (const Case& c : {Case{{5, 5}, 2.0f}, Case{{5, 6}, 1.0f}}) {
        auto sp = MakeMesh(aSplit, {0, 1, 2, 3, 4, 5}, c.aGroups);
        sp->RecomputeModelNormals();
        const auto& aN = sp->GetNormalContainer()->GetArray();
        ExpectVec(aN[0], {0, 0, 1});
        ExpectVec(aN[5], {0, 0, 1});
        for (int v : {1, 2, 3, 4}) {
            ExpectVec(aN[static_cast<std::size_t>(v)], {0, 0, c.fEdge});
        }
    }
}

// The second triangle names corner 1 twice and so has no area. It gets a null smoothing list,
// corner 1 keeps only the first face's normal, and corner 3, which no other triangle uses, stays
// at zero.
TEST(TsgTriMeshNormals, DegenerateTriangleContributesNothing)
{
    auto sp = MakeMesh(kQuad, {0, 1, 2, 1, 1, 3}, {0, 0});
    sp->RecomputeModelNormals();
    EXPECT_EQ(sp->GetSmoothingLists()[1], nullptr);
    const auto& aN = sp->GetNormalContainer()->GetArray();
    ExpectVec(aN[1], {0, 0, 1});
    ExpectVec(aN[3], {0, 0, 0});
}

// The strip's triangles are (0, 1, 2) and (1, 2, 3). Taken in that order the second one faces -z:
// its edges (-1, 1, 0) and (0, 1, 0) cross to z = -1. Without the swap for odd triangles, corners
// 1 and 2 would cancel to 0 and corner 3 would point down, and the strict z > 0 catches both.
TEST(TsgTriMeshNormals, StripCorrectsOddWinding)
{
    auto sp = MakeMesh(kQuad, {0, 1, 2, 3}, {0, 0}, TsgTriMesh::TRIANGLE_STRIP);
    sp->RecomputeModelNormals();
    for (const TsgVector3f& n : sp->GetNormalContainer()->GetArray()) {
        EXPECT_GT(n.z, 0.0f);
        EXPECT_FLOAT_EQ(n.x, 0.0f);
    }
}

TEST(TsgTriMeshPick, RayTriangleTable)
{
    const TsgVector3f p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    struct Case {
        TsgVector3f vO, vD;
        bool bHit;
        float fT;
    };
    const Case aCases[] = {
        {{0.2f, 0.2f, 1}, {1, 0, 0}, false, 0},          // parallel
        {{0.2f, 0.2f, -1}, {0, 0, 1}, true, 1},          // from behind
        {{0.2f, 0.2f, 0}, {0, 0, 1}, true, 0},           // origin in the plane
        {{0.5f, 0.0f, 2}, {0, 0, -1}, true, 2},          // on an edge
        {{2.0f, 2.0f, 1}, {0, 0, -1}, false, 0},         // outside
        {{0.2f, 0.2f, 1}, {0, 0, 1}, false, 0},          // behind the origin
    };
    for (const Case& c : aCases) {
        // The outputs start at -1, which no expected value in the table equals, so a hit that
        // forgets to write its parameter shows up. They are read only for hits; on a miss nothing
        // is asked of them.
        float fT = -1, fW0 = -1, fW1 = -1, fW2 = -1;
        ASSERT_EQ(intersectRayTriangle(c.vO, c.vD, p0, p1, p2, fT, fW0, fW1, fW2), c.bHit);
        if (c.bHit) {
            EXPECT_FLOAT_EQ(fT, c.fT);
            // The ray parameter and the three weights must describe the same point. For the edge
            // case the ray reaches (0.5, 0, 0) at parameter 2, which the corners give with weights
            // 0.5, 0.5 and 0.
            const TsgVector3f vHit = c.vO + c.vD * fT;
            const TsgVector3f vBary = p0 * fW0 + p1 * fW1 + p2 * fW2;
            EXPECT_NEAR(vHit.x, vBary.x, 1e-6f);
            EXPECT_NEAR(vHit.y, vBary.y, 1e-6f);
            EXPECT_NEAR(vHit.z, vBary.z, 1e-6f);
        }
    }
}

TEST(TsgTriMeshPick, ScaledRotatedMeshGivesWorldParameter)
{
    auto sp = MakeMesh(kQuad, {0, 1, 2, 2, 1, 3}, {});
    // Quarter turn about z, scale 2, moved by (5, 0, 0).
    sp->SetLocalRotate(TsgQuaternionf(0.70710678f, 0.0f, 0.0f, 0.70710678f));
    sp->SetLocalScale({2, 2, 2});
    sp->SetLocalTranslate({5, 0, 0});
    sp->UpdateWorldTransform(0.0f);
    // Model (0.25, 0.25, 0) maps to world (5 - 0.5, 0.5, 0).
    TsgSpatial::PickArray aResults;
    // The ray starts 4 above the mesh in the world, which is only 2 in model units under the scale
    // of 2. Expecting 4 shows that the record holds the world parameter. The model point has x + y
    // = 0.5, short of the quad's diagonal at 1, so triangle 0 alone is hit.
    sp->Pick({4.5f, 0.5f, 4.0f}, {0, 0, -1}, aResults);
    ASSERT_EQ(aResults.size(), 1u);
    auto* pRecord = static_cast<TsgTriMesh::PickRecord*>(aResults[0].get());
    EXPECT_NEAR(pRecord->m_fRayT, 4.0f, 1e-5f);
    EXPECT_EQ(pRecord->m_iTriangle, 0);
}

TEST(TsgTriMeshPick, UnderARotatedScaledParentTheParameterIsTheWorldOne)
{
    TsgSmartPointer<TsgNode> spParent = new TsgNode;
    // A quarter turn about x, scale 3, moved; the mesh sits 1 along the parent's x.
    spParent->SetLocalRotate(TsgQuaternionf(0.70710678f, 0.70710678f, 0.0f, 0.0f));
    spParent->SetLocalScale({3, 3, 3});
    spParent->SetLocalTranslate({0, 0, 2});
    auto sp = MakeMesh(kQuad, {0, 1, 2, 2, 1, 3}, {});
    sp->SetLocalTranslate({1, 0, 0});
    spParent->AttachChild(sp.Get());
    // Updating the parent carries its transform down to the mesh, so this has to follow the attach
    // and every local setting. The bounds come after it, because they are placed by the world
    // transforms.
    spParent->UpdateWorldTransform(0.0f);
    spParent->RefreshWorldBound();

    // This aims at model point (0.25, 0.25, 0). The mesh offset makes it (1.25, 0.25, 0), the
    // scale (3.75, 0.75, 0), the turn about x (3.75, 0, 0.75) and the move (3.75, 0, 2.75). From y
    // = -5 with a direction of length 2 the plane is reached at parameter 5 / 2 = 2.5, so a result
    // given as a distance would be 5 and fail.
    const TsgVector3f vOrigin{3.75f, -5.0f, 2.75f};
    const TsgVector3f vDirection{0.0f, 2.0f, 0.0f};
    TsgSpatial::PickArray aResults;
    spParent->Pick(vOrigin, vDirection, aResults);
    ASSERT_EQ(aResults.size(), 1u);
    auto* pRecord = static_cast<TsgTriMesh::PickRecord*>(aResults[0].get());
    EXPECT_EQ(pRecord->m_spObject.Get(), sp.Get());
    EXPECT_EQ(pRecord->m_iTriangle, 0);

    // The same triangle placed in the world gives the same parameter and point.
    auto toWorld = [&](const TsgVector3f& p) {
        // Turns, then scales, then moves. The scale is the same on all axes, so turning before
        // scaling gives the same point as the other order; with uneven scales this helper could
        // not swap them.
        return sp->GetWorldRotate() * p * sp->GetWorldScale() + sp->GetWorldTranslate();
    };
    float fT, fW0, fW1, fW2;
    ASSERT_TRUE(intersectRayTriangle(vOrigin, vDirection, toWorld(kQuad[0]), toWorld(kQuad[1]), toWorld(kQuad[2]), fT,
                                     fW0, fW1, fW2));
    EXPECT_NEAR(pRecord->m_fRayT, fT, 1e-5f);
    EXPECT_NEAR(pRecord->m_fRayT, 2.5f, 1e-5f);
    const TsgVector3f vHit = vOrigin + vDirection * pRecord->m_fRayT;
    // The weights belong to the triangle's corners in index order, here kQuad[0], [1] and [2]. An
    // affine transform keeps them, so they may be applied to the model corners and the result
    // moved to the world afterwards.
    const TsgVector3f vModel = kQuad[0] * pRecord->m_fW0 + kQuad[1] * pRecord->m_fW1 + kQuad[2] * pRecord->m_fW2;
    const TsgVector3f vBack = toWorld(vModel);
    EXPECT_NEAR(vHit.x, vBack.x, 1e-5f);
    EXPECT_NEAR(vHit.y, vBack.y, 1e-5f);
    EXPECT_NEAR(vHit.z, vBack.z, 1e-5f);
}

TEST(TsgTriMeshLists, ABuildThatThrowsLeavesNoListOfTheBuildBefore)
{
    // Split corners in one group: both triangles list all four corners
    // that share a position with theirs.
    auto sp = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3, 4, 5}, {7, 7});
    sp->BuildSmoothingLists();
    // A reference held across the rebuilds below, so that the later checks look at the mesh's own
    // lists and would notice entries left over from an earlier build.
    const auto& lists = sp->GetSmoothingLists();
    std::vector<std::int32_t> aList;
    lists[1].ForEach([&](std::int32_t v) { aList.push_back(v); });
    // The list follows the triangle's corners 3, 4, 5 and names every vertex at each one's
    // position: 1 and 3 at (1, 0, 0), 4 alone, then 2 and 5 at (0, 1, 0). Once the groups differ,
    // vertices 1 and 2 belong to the other group and only 3, 4, 5 remain.
    EXPECT_EQ(aList, (std::vector<std::int32_t>{1, 3, 4, 2, 5}));
    // The lists of a rebuild with other groups, walked through the same
    // reference.
    sp->GetSmoothingGroupContainer()->GetArray() = {7, 8};
    sp->BuildSmoothingLists();
    aList.clear();
    lists[1].ForEach([&](std::int32_t v) { aList.push_back(v); });
    EXPECT_EQ(aList, (std::vector<std::int32_t>{3, 4, 5}));
    // A group array too short for the triangles: the build throws and
    // leaves every list empty, none of them naming the keys it dropped.
    sp->GetSmoothingGroupContainer()->GetArray() = {7};
    EXPECT_THROW(sp->BuildSmoothingLists(), std::out_of_range);
    // The array keeps one entry per triangle after the failed build; only the entries are null.
    // Triangle 0 did have a group, and its list is gone all the same.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_TRUE(lists[0] == nullptr);
    EXPECT_TRUE(lists[1] == nullptr);
}

TEST(TsgTriMeshLists, AFaceThatFailsLeavesANewNormalArrayZero)
{
    // Lists built over split corners in one group (every vertex takes a
    // key's sum); then the index array changes under them.
    struct Case {
        const char* sWhat;
        std::vector<std::int32_t> aIndex;
    };
    const Case aCases[] = {
        {"corner past the positions", {0, 1, 2, 3, 4, 99}},
        {"negative corner", {0, 1, 2, 3, -4, 5}},
        {"index array shortened", {0, 1, 2, 3}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        auto sp =
            MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3, 4, 5}, {7, 7});
        sp->BuildSmoothingLists();
        // The lists still describe the old indices and the mesh still counts two triangles. The
        // first three indices are good in every case, so face 0 could be summed before face 1
        // fails; the zeros expected below rule out such a half-finished sum. With four indices
        // left, the second triangle has one corner instead of three.
        sp->GetIndexContainer()->GetArray() = c.aIndex;
        // Starts as true so that the check for false can only pass on a value the call returned.
        bool bDone = true;
        EXPECT_NO_THROW(bDone = sp->RecomputeModelNormals());
        EXPECT_FALSE(bDone);
        ASSERT_NE(sp->GetNormalContainer(), nullptr);
        const auto& aN = sp->GetNormalContainer()->GetArray();
        ASSERT_EQ(aN.size(), 6u);
        for (const TsgVector3f& n : aN) {
            EXPECT_EQ(n.x, 0.0f);
            EXPECT_EQ(n.y, 0.0f);
            EXPECT_EQ(n.z, 0.0f);
        }
    }
}

TEST(TsgTriMeshNormals, ArraysThatDoNotFitAreReportedNotThrown)
{
    // The quad's four vertices and two faces in group 1, with normals of
    // their own.
    struct Case {
        const char* sWhat;
        std::size_t uNormals;
        std::vector<std::int32_t> aIndex;
        std::vector<std::int32_t> aGroups;
    };
    const Case aCases[] = {
        {"three normals for four vertices", 3, {0, 1, 2, 2, 1, 3}, {1, 1}},
        {"a corner past the positions", 4, {0, 1, 2, 2, 1, 9}, {1, 1}},
        {"fewer groups than triangles", 4, {0, 1, 2, 2, 1, 3}, {1}},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        auto* pN = new TsgSmartVector3fDataContainer;
        // A value no sum of this quad's faces can produce. Finding it unchanged afterwards shows
        // that the existing normals were neither cleared nor added to, unlike the case of a mesh
        // without normals, where a new zeroed array appears.
        pN->GetArray().assign(c.uNormals, {7, 7, 7});
        auto* pV = new TsgSmartVector3fDataContainer;
        pV->GetArray() = kQuad;
        auto* pI = new TsgSmartIntDataContainer;
        pI->GetArray() = c.aIndex;
        auto* pG = new TsgSmartIntDataContainer;
        pG->GetArray() = c.aGroups;
        TsgSmartPointer<TsgTriMesh> sp = new TsgTriMesh(4, pV, pN, nullptr, nullptr, 2, pI, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, nullptr, pG);
        bool bDone = true;
        EXPECT_NO_THROW(bDone = sp->RecomputeModelNormals());
        EXPECT_FALSE(bDone);
        // Nothing was summed into them.
        ASSERT_EQ(pN->GetArray().size(), c.uNormals);
        for (const TsgVector3f& n : pN->GetArray()) {
            ExpectVec(n, {7, 7, 7});
        }
    }
}

TEST(TsgTriMeshStream, PreparingAMeshWhoseArraysDoNotFitThrowsNothing)
{
    // Fewer groups than triangles and no normals: a mesh made in code,
    // registered and prepared as a load prepares what it read.
    auto sp = MakeMesh(kQuad, {0, 1, 2, 2, 1, 3}, {1});
    // The same steps a loaded stream goes through: insert, register the top-level objects,
    // prepare, then clear the registration. Prepare tries to build the missing normals, and the
    // one group for two triangles makes that fail quietly, leaving an array of zeros.
    TsgStream stream;
    stream.Insert(sp.Get());
    stream.RegisterTopLevel();
    EXPECT_NO_THROW(stream.Prepare());
    stream.ClearRegistration();
    ASSERT_NE(sp->GetNormalContainer(), nullptr);
    for (const TsgVector3f& n : sp->GetNormalContainer()->GetArray()) {
        ExpectVec(n, {0, 0, 0});
    }
}

// Direct access reports bad data by throwing, where picking and drawing pass over it. Triangle 0
// exists but its last corner names vertex 7 of 4; triangle 1 lies past the mesh's single triangle.
TEST(TsgTriMeshAccess, OutOfRangeIndexThrows)
{
    auto sp = MakeMesh(kQuad, {0, 1, 7}, {});
    TsgVector3f a, b, c;
    EXPECT_THROW(sp->GetTriangle(0, a, b, c), std::out_of_range);
    EXPECT_THROW(sp->GetTriangle(1, a, b, c), std::out_of_range);
}

// Two triangles need 3 * 2 = 6 indices as a list and 2 + 2 = 4 as a strip, and Resize goes by the
// primitive type set at the time of the call. Sizes of zero leave no vertex container at all, so
// callers must expect null and not an empty array.
TEST(TsgTriMeshResize, IndexCountFollowsPrimitiveAndEntriesAreZero)
{
    TsgSmartPointer<TsgTriMesh> sp = new TsgTriMesh;
    sp->Resize(4, 2);
    EXPECT_EQ(sp->GetIndexContainer()->GetCount(), 6);
    sp->SetPrimitiveType(TsgTriMesh::TRIANGLE_STRIP);
    sp->Resize(4, 2);
    EXPECT_EQ(sp->GetIndexContainer()->GetCount(), 4);
    for (const TsgVector3f& v : sp->GetVertexContainer()->GetArray()) {
        ExpectVec(v, {0, 0, 0});
    }
    sp->Resize(0, 0);
    EXPECT_EQ(sp->GetVertexContainer(), nullptr);
}

// Adds the object to whatever the stream already holds and saves all of it, so a caller can insert
// other objects first. The stream belongs to the caller, who can still ask it for the streamed
// size afterwards.
std::vector<std::uint8_t> SaveOne(TsgObject* pObject, TsgStream& stream)
{
    stream.Insert(pObject);
    std::vector<std::uint8_t> aBytes;
    EXPECT_TRUE(stream.SaveToBuffer(aBytes));
    return aBytes;
}

TEST(TsgTriMeshStream, SmoothingGroupsDropNormalsAndPrepareRebuildsThem)
{
    auto sp = MakeMesh(kQuad, {0, 1, 2, 2, 1, 3}, {1, 1});
    sp->RecomputeModelNormals();
    // A copy, taken before saving, to compare with the normals that Prepare works out again after
    // the load.
    const auto aNormals = sp->GetNormalContainer()->GetArray();
    TsgStream out;
    const auto aBytes = SaveOne(sp.Get(), out);
    // The stream adds the same framing to any one top-level object.
    TsgStream bare;
    TsgSmartPointer<TsgSmartIntDataContainer> spBare = new TsgSmartIntDataContainer;
    const auto aBare = SaveOne(spBare.Get(), bare);
    // What is left after taking off the streamed size is framing, and it must match that of a
    // stream holding one plain container. A mesh that reported a size different from what it wrote
    // would break the equality.
    EXPECT_EQ(aBytes.size() - out.GetStreamedSize(), aBare.size() - bare.GetStreamedSize());
    // Only the vertices are a vector container: the normals leave no record.
    const std::string sBytes(aBytes.begin(), aBytes.end());
    const std::string sName = "TsgSmartVector3fDataContainer";
    EXPECT_EQ(sBytes.find(sName), sBytes.rfind(sName));

    TsgStream in;
    ASSERT_TRUE(in.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
    auto* pLoaded = TsgObject::CastTo<TsgTriMesh>(in.GetObjectAt(0));
    ASSERT_NE(pLoaded, nullptr);
    // Straight after the load there are no normals, as the groups were saved in their place. They
    // appear only once the object is registered and prepared, so code that reads them earlier must
    // check first.
    EXPECT_FALSE(TsgGeometry::IsFilled(pLoaded->GetNormalContainer()));
    in.RegisterTopLevel();
    in.Prepare();
    ASSERT_TRUE(TsgGeometry::IsFilled(pLoaded->GetNormalContainer()));
    const auto& aLoaded = pLoaded->GetNormalContainer()->GetArray();
    ASSERT_EQ(aLoaded.size(), aNormals.size());
    for (std::size_t i = 0; i < aNormals.size(); ++i) {
        ExpectVec(aLoaded[i], aNormals[i]);
    }
    EXPECT_EQ(pLoaded->GetIndexContainer()->GetBufferType(), TsgSmartDataContainer::BUFFER_STATIC);
}

// A mesh whose arrays do not fit one another loads as it is, beside a whole
// one that keeps its own data; the load's preparation and the readers take
// only what the arrays hold.
TEST(TsgTriMeshStream, MeshesWhoseArraysDoNotFitLoadAsTheyAre)
{
    struct Case {
        const char* sWhat;
        std::vector<std::int32_t> aIndex;
        Points aP;
        int iVertices;
        int iLoadedVertices;  // a count past every array is clamped to them
        // How many triangles can be drawn from the loaded arrays. It also picks the normal
        // expected further down: (0, 0, 1) if the one triangle is readable, zero if not.
        std::size_t uDrawn;
    };
    const Case aCases[] = {
        {"index beyond the vertices", {0, 1, 4}, kQuad, 4, 4, 0},
        {"negative index", {0, 1, -1}, kQuad, 4, 4, 0},
        {"positions shorter than the count", {0, 1, 2}, {kQuad[0], kQuad[1], kQuad[2]}, 4, 3, 1},
        {"index array too short for one triangle", {0, 1}, kQuad, 4, 4, 0},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        // This mesh only supplies the containers. Its own counts follow the arrays, for instance 0
        // triangles from two indices, so the mesh that gets saved is built over the same
        // containers with the stated vertex count and one triangle.
        auto sp = MakeMesh(c.aP, c.aIndex, {1});
        TsgSmartPointer<TsgTriMesh> spSaved = new TsgTriMesh(
            c.iVertices, sp->GetVertexContainer(), nullptr, nullptr, nullptr, 1, sp->GetIndexContainer(), nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, sp->GetSmoothingGroupContainer());
        auto spWhole = MakeMesh(kQuad, {0, 1, 2, 2, 1, 3}, {1, 1});
        TsgStream out;
        // Insertion order decides the positions after loading: the mesh with the odd arrays comes
        // back as object 0, the whole one, inserted by SaveOne, as object 1.
        out.Insert(spSaved.Get());
        const auto aBytes = SaveOne(spWhole.Get(), out);
        TsgStream in;
        ASSERT_TRUE(in.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
        ASSERT_EQ(in.GetObjectCount(), 2);
        auto* pBad = TsgObject::CastTo<TsgTriMesh>(in.GetObjectAt(0));
        auto* pWhole = TsgObject::CastTo<TsgTriMesh>(in.GetObjectAt(1));
        ASSERT_NE(pBad, nullptr);
        ASSERT_NE(pWhole, nullptr);
        EXPECT_EQ(pBad->GetVertexQuantity(), c.iLoadedVertices);
        EXPECT_EQ(pBad->GetIndexContainer()->GetArray(), c.aIndex);
        EXPECT_EQ(pBad->GetVertexContainer()->GetArray().size(), c.aP.size());
        EXPECT_EQ(pBad->GetDrawnTriangles().GetCount(), c.uDrawn);
        in.RegisterTopLevel();
        in.Prepare();
        // Smoothing-group normals need every corner: they stay zero unless
        // the clamped count leaves the one triangle whole.
        pBad->RecomputeModelNormals();
        ASSERT_TRUE(TsgGeometry::IsFilled(pBad->GetNormalContainer()));
        const Points& aN = pBad->GetNormalContainer()->GetArray();
        ASSERT_EQ(aN.size(), static_cast<std::size_t>(c.iLoadedVertices));
        for (const TsgVector3f& n : aN) {
            ExpectVec(n, {0, 0, c.uDrawn == 0 ? 0.0f : 1.0f});
        }
        TsgSpatial::PickArray aPicks;
        // Neither the pick nor the bound has its result checked. They are here to run over the
        // short or wrong arrays without throwing.
        pBad->Pick({0.25f, 0.25f, -5.0f}, {0, 0, 1}, aPicks);
        pBad->RefreshModelBound();
        EXPECT_TRUE(pWhole->GetDrawnTriangles().IsWhole());
        ASSERT_TRUE(TsgGeometry::IsFilled(pWhole->GetNormalContainer()));
        EXPECT_EQ(pWhole->GetNormalContainer()->GetArray().size(), kQuad.size());
    }
}

// A stored mesh that counts triangles but links no index container: it
// loads with the count clamped to none, and a draw and a pick through it neither
// throw nor read anything; a short index container is picked only as far as
// it reaches.
TEST(TsgTriMeshStream, TrianglesWithoutIndicesLoadDrawAndPickSafely)
{
    auto spVertices = new TsgSmartVector3fDataContainer;
    spVertices->GetArray() = kQuad;
    TsgSmartPointer<TsgTriMesh> spSaved = new TsgTriMesh(4, spVertices, nullptr, nullptr, nullptr, 2, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr);
    TsgStream out;
    const auto aBytes = SaveOne(spSaved.Get(), out);
    TsgStream in;
    ASSERT_TRUE(in.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
    TsgSmartPointer<TsgTriMesh> spLoaded = TsgObject::CastTo<TsgTriMesh>(in.GetObjectAt(0));
    ASSERT_NE(spLoaded.Get(), nullptr);
    EXPECT_EQ(spLoaded->GetTriangleQuantity(), 0);
    EXPECT_EQ(spLoaded->GetIndexContainer(), nullptr);
    spLoaded->UpdateWorldTransform(0.0f);

    FakeRenderer renderer;
    EXPECT_NO_THROW(spLoaded->Draw(&renderer));
    TsgSpatial::PickArray aResults;
    EXPECT_NO_THROW(spLoaded->Pick({0.25f, 0.25f, 1.0f}, {0, 0, -1}, aResults));
    EXPECT_TRUE(aResults.empty());

    // Built in code with one triangle's indices of two, and a corner past the
    // vertices in another mesh: only the readable triangle is hit.
    auto spShort = MakeMesh(kQuad, {0, 1, 2}, {});
    // The count goes up to two triangles while the container still holds three indices. The pick
    // must stop after triangle 0, since the second triangle's corners would be read past the end
    // of the array.
    spShort->SetData(4, spShort->GetVertexContainer(), nullptr, nullptr, nullptr, 2, spShort->GetIndexContainer(),
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    spShort->UpdateWorldTransform(0.0f);
    aResults.clear();
    EXPECT_NO_THROW(spShort->Pick({0.25f, 0.25f, 1.0f}, {0, 0, -1}, aResults));
    EXPECT_EQ(aResults.size(), 1u);
    auto spWild = MakeMesh(kQuad, {0, 1, 9, 0, 1, 2}, {});
    spWild->UpdateWorldTransform(0.0f);
    aResults.clear();
    EXPECT_NO_THROW(spWild->Pick({0.25f, 0.25f, 1.0f}, {0, 0, -1}, aResults));
    ASSERT_EQ(aResults.size(), 1u);
    // The record keeps the triangle's place in the index array. Triangle 0 is skipped for its
    // corner 9, yet the hit is still numbered 1 and not renumbered among the readable ones.
    EXPECT_EQ(static_cast<TsgTriMesh::PickRecord*>(aResults[0].get())->m_iTriangle, 1);
}

// Before any propagation a draw issues the mesh call alone. Afterwards the shaders are bound first
// and the mesh is drawn last, with further calls between them. The log is cleared in between so
// that the second set of checks sees only the second draw.
TEST(TsgTriMeshDraw, StatesOnlyAfterPropagation)
{
    auto sp = MakeMesh(kQuad, {0, 1, 2}, {});
    FakeRenderer renderer;
    sp->Draw(&renderer);
    ASSERT_EQ(renderer.m_aCalls.size(), 1u);
    EXPECT_EQ(renderer.m_aCalls[0].m_sOp, "DrawTriMesh");
    TsgSpatial::PropagateRenderState(nullptr, sp.Get());
    renderer.Clear();
    sp->Draw(&renderer);
    ASSERT_GT(renderer.m_aCalls.size(), 2u);
    EXPECT_EQ(renderer.m_aCalls.front().m_sOp, "BindShaders");
    EXPECT_EQ(renderer.m_aCalls.back().m_sOp, "DrawTriMesh");
}

// Seven triangles: 21 drawn indices, read in blocks and a tail, and one
// past them. An index past the 4 vertices, or negative (GL reads it
// unsigned), drops its triangle wherever it sits and no other; the one past
// the drawn count never does. Each write goes through the container, which
// is what tells the mesh to work its triangles out again.
TEST(TsgTriMeshDraw, EveryDrawnIndexIsReadWhereverItSits)
{
    std::vector<std::int32_t> aIndex(22);
    for (std::size_t i = 0; i < aIndex.size(); ++i) {
        aIndex[i] = static_cast<std::int32_t>(i % 4);
    }
    auto spMesh = MakeMesh(kQuad, aIndex, {});
    spMesh->SetData(4, spMesh->GetVertexContainer(), nullptr, nullptr, nullptr, 7, spMesh->GetIndexContainer(),
                    nullptr, nullptr, nullptr, nullptr, nullptr);
    TsgSmartIntDataContainer* pIndices = spMesh->GetIndexContainer();
    ASSERT_TRUE(spMesh->GetDrawnTriangles().IsWhole());
    for (const std::int32_t iBad : {4, -1, INT32_MAX, INT32_MIN}) {
        for (std::size_t i = 0; i < aIndex.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "index " << i << " = " << iBad);
            const std::int32_t iWas = pIndices->GetArray()[i];
            pIndices->GetArray()[i] = iBad;
            const TsgTriMesh::DrawnTriangles& drawn = spMesh->GetDrawnTriangles();
            // Index 21 belongs to no triangle, as 7 * 3 = 21 ends at index 20, so spoiling it
            // changes nothing. Any other place costs exactly one triangle: index 10, for example,
            // drops triangle 10 / 3 = 3 and leaves 6 triangles with 18 indices.
            EXPECT_EQ(drawn.IsWhole(), i == 21);
            EXPECT_EQ(drawn.GetCount(), i == 21 ? 7u : 6u);
            if (i < 21) {
                std::vector<std::int32_t> aKept;
                for (std::int32_t t = 0; t < 7; ++t) {
                    if (t != static_cast<std::int32_t>(i / 3)) {
                        aKept.push_back(t);
                    }
                }
                EXPECT_EQ(drawn.GetTriangles(), aKept);
                EXPECT_EQ(drawn.GetIndices().size(), 18u);
            }
            // Put back before the next round, so that each round has a single bad index and the
            // expected list can leave out a single triangle. The check after the loops confirms
            // that the mesh returns to whole.
            pIndices->GetArray()[i] = iWas;
        }
    }
    EXPECT_TRUE(spMesh->GetDrawnTriangles().IsWhole());
    // No vertices, or a count below zero (which unsigned would let any
    // index through): nothing is drawn.
    for (const std::int32_t iVertices : {0, -1, INT32_MIN}) {
        spMesh->SetData(iVertices, spMesh->GetVertexContainer(), nullptr, nullptr, nullptr, 7,
                        spMesh->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(spMesh->GetDrawnTriangles().GetCount(), 0u) << iVertices << " vertices";
    }
}

// A write through the original's vertex container shows in the clone, because CloneShared hands
// over the container and not a copy. Code that wants to change one mesh alone must give it a
// container of its own.
TEST(TsgTriMeshClone, SharesContainers)
{
    auto sp = MakeMesh(kQuad, {0, 1, 2}, {});
    TsgSmartPointer<TsgObject> spClone = sp->CloneShared();
    auto* pClone = TsgObject::CastTo<TsgTriMesh>(spClone.Get());
    ASSERT_NE(pClone, nullptr);
    sp->GetVertexContainer()->GetArray()[0] = {9, 9, 9};
    ExpectVec(pClone->GetVertexContainer()->GetArray()[0], {9, 9, 9});
}

// The geometry's shader bind through the base renderer: each kind from the
// geometry (none where the geometry has none), both off for no geometry.
TEST(TsgRendererShaders, BaseBindsEachKindFromTheGeometry)
{
    class BaseBind : public FakeRenderer {
    public:
        // FakeRenderer logs BindShaders as a single call. Going to the base class instead lets the
        // two calls it makes, one for each kind of shader, reach the log.
        void BindShaders(TsgObject* pVertex, TsgObject* pPixel) override { TsgRenderer::BindShaders(pVertex, pPixel); }
    };
    std::array<std::int32_t, 8> aiTex{};
    aiTex.fill(-1);
    TsgSmartPointer<TsgVertexShader> spVertex = new TsgVertexShader(nullptr, 0, -1, -1, aiTex);
    TsgSmartPointer<TsgPixelShader> spPixel = new TsgPixelShader(nullptr);
    TsgSmartPointer<TsgTriMesh> spBoth = new TsgTriMesh;
    spBoth->SetVertexShader(spVertex.Get());
    spBoth->SetPixelShader(spPixel.Get());
    TsgSmartPointer<TsgTriMesh> spPixelOnly = new TsgTriMesh;
    spPixelOnly->SetPixelShader(spPixel.Get());
    const struct {
        const char* m_sWhat;
        TsgGeometry* m_pGeometry;
        const void* m_pVertex;
        const void* m_pPixel;
    } aCases[] = {
        {"both", spBoth.Get(), spVertex.Get(), spPixel.Get()},
        {"pixel only", spPixelOnly.Get(), nullptr, spPixel.Get()},
        {"no geometry", nullptr, nullptr, nullptr},
    };
    for (const auto& c : aCases) {
        BaseBind renderer;
        if (c.m_pGeometry != nullptr) {
            // The geometry binds its shaders only once render state has been propagated to it, so
            // PrepareDraw needs this first. The case without a geometry calls the renderer
            // directly with two nulls.
            TsgSpatial::PropagateRenderState(nullptr, c.m_pGeometry);
            c.m_pGeometry->PrepareDraw(&renderer);
        } else {
            renderer.BindShaders(nullptr, nullptr);
        }
        const std::vector<std::string> aOps = renderer.Ops();
        ASSERT_GE(aOps.size(), 2u) << c.m_sWhat;
        // Only the first two calls are compared, since preparing a geometry may log more after the
        // binds. Both kinds are called even when there is no shader; the null argument checked
        // below is what turns that kind off.
        EXPECT_EQ(std::vector<std::string>(aOps.begin(), aOps.begin() + 2),
                  (std::vector<std::string>{"BindVertexShader", "BindPixelShader"}))
            << c.m_sWhat;
        EXPECT_EQ(renderer.m_aCalls[0].m_pArg, c.m_pVertex) << c.m_sWhat;
        EXPECT_EQ(renderer.m_aCalls[1].m_pArg, c.m_pPixel) << c.m_sWhat;
    }
}

} // namespace
