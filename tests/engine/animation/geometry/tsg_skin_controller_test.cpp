/*
 * Checks skinning, where a vertex becomes the weighted sum of its offsets carried through the
 * bones' world transforms. The result is written to the mesh in world space, and a vertex without
 * influences is carried by the mesh's own transform instead. World transforms must therefore be
 * current before the skin runs, and the bounds are refreshed after it from the new positions. The
 * later tests save a small rig, check that the loaded skin points at the loaded bones, and patch
 * single fields of its record to see the load refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

namespace {

using Influence = TsgSkinController::Influence;

// The mesh has one face on vertices 0, 1 and 2, so aP needs at least three points.
TsgSmartPointer<TsgTriMesh> makeMesh(const Points& aP)
{
    const std::int32_t n = static_cast<std::int32_t>(aP.size());
    return new TsgTriMesh(n, newPoints(aP), nullptr, nullptr, nullptr, 1, newInts({0, 1, 2}), nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr);
}

TsgNode* makeBone(TsgNode& root, const char* sName, const TsgVector3f& vTranslate, float fScale)
{
    auto* pBone = new TsgNode;
    pBone->SetName(sName);
    pBone->SetLocalTranslate(vTranslate);
    pBone->SetLocalScale({fScale, fScale, fScale});
    // The root keeps the bone alive; the returned pointer is only for access and must not outlive
    // that attachment.
    root.AttachChild(pBone);
    return pBone;
}

// A root holding two bones and a mesh of three vertices moved by (0, 0, 10);
// vertex 0 is blended from both bones, vertex 1 follows bone b, vertex 2 is
// left to the mesh.
struct Rig {
    // Declared ahead of the bones because members are initialised in order and makeBone attaches
    // to this root.
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(3, 1);
    // The bones are attached here and the mesh later in the constructor, giving child indices 0, 1
    // and 2. The round trip test looks them up by these indices.
    TsgNode* pA = makeBone(*spRoot, "a", {1, 0, 0}, 1.0f);
    TsgNode* pB = makeBone(*spRoot, "b", {0, 5, 0}, 2.0f);
    // The two skinned vertices rest at (9, 9, 9), far from any expected result, so a rest position
    // leaking into the blend would show.
    TsgSmartPointer<TsgTriMesh> spMesh = makeMesh({{9, 9, 9}, {9, 9, 9}, {3, 0, 0}});
    TsgSkinController* pSkin = new TsgSkinController;

    // The weight applies to both influences on vertex 0. At the default 0.5 they add up to 1, and
    // other values let a test see whether the skin normalises them.
    explicit Rig(float fWeight = 0.5f)
    {
        spMesh->SetLocalTranslate({0, 0, 10});
        spRoot->AttachChild(spMesh.Get());
        // a: (-1, 0, 0) lands on the origin; b: 2 (1, -2.5, 0) + (0, 5, 0) = (2, 0, 0).
        pSkin->SetBones({pA, pB}, {{{0, fWeight, {-1, 0, 0}}},
                                   {{0, fWeight, {1, -2.5f, 0}}, {1, 1.0f, {0, 0, 1}}}});
        spMesh->AttachController(pSkin);
    }
    const std::vector<TsgVector3f>& vertices() const { return spMesh->GetVertexContainer()->GetArray(); }
    void frame()
    {
        // Must come first: the skin reads the world transforms of the bones and the mesh, and
        // would otherwise work with those of the previous frame.
        spRoot->UpdateWorldTransform(0.0f);
        pSkin->Update(0.0f);
    }
};

// Clears the protected active flag, which a test cannot reach from outside the class.
class IdleSkinController : public TsgSkinController {
public:
    IdleSkinController() { m_bActive = false; }
};

}  // namespace

TEST(TsgSkinController, TwoBonesBlendTheirVerticesInWorldSpace)
{
    Rig rig;
    EXPECT_EQ(rig.pSkin->GetMode(), TsgController::POSTPROCESS);
    rig.frame();
    // Half of (0, 0, 0) from bone a plus half of (2, 0, 0) from bone b.
    expectNear(rig.vertices()[0], {1, 0, 0});
    // Bone b scales the offset (0, 0, 1) by 2 and adds its translation (0, 5, 0).
    expectNear(rig.vertices()[1], {0, 5, 2});
    // No bone touches this vertex, so it is its rest position (3, 0, 0) moved by the mesh's (0, 0,
    // 10).
    expectNear(rig.vertices()[2], {3, 0, 10});
    EXPECT_TRUE(rig.spMesh->HasWorldSpaceVertices());
    EXPECT_TRUE(rig.pSkin->IsPrepared());
    // The bound is refreshed from the skinned positions.
    const TsgSphere& kBound = rig.spMesh->GetModelBound();
    for (const TsgVector3f& v : rig.vertices()) {
        const TsgVector3f d = v - kBound.m_vCenter;
        EXPECT_LE(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), kBound.m_fRadius + 1e-4f);
    }

    // A moved bone moves its vertices in the same frame; the free vertex
    // starts again from its rest position, not from where it was drawn.
    rig.pA->SetLocalTranslate({1, 0, 4});
    // Bone a now takes its offset to (0, 0, 4), and half of that adds 2 in z to vertex 0. Vertex 2
    // would reach z = 20 if the mesh's transform were applied to the position already drawn.
    rig.frame();
    expectNear(rig.vertices()[0], {1, 0, 2});
    expectNear(rig.vertices()[1], {0, 5, 2});
    expectNear(rig.vertices()[2], {3, 0, 10});
}

TEST(TsgSkinController, TheBoundAndPicksFollowTheSkinInTheFrameItMoves)
{
    // A parent moved by (10, 0, 0) holds a bone and a mesh whose three
    // vertices follow the bone, played as the player's frame runs it.
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    auto* pParent = new TsgNode;
    pParent->SetLocalTranslate({10, 0, 0});
    spRoot->AttachChild(pParent);
    TsgNode* pBone = makeBone(*pParent, "bone", {0, 0, 0}, 1.0f);
    TsgSmartPointer<TsgTriMesh> spMesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    pParent->AttachChild(spMesh.Get());
    auto* pSkin = new TsgSkinController;
    pSkin->SetBones({pBone}, {{{0, 1.0f, {0, 0, 0}}, {1, 1.0f, {1, 0, 0}}, {2, 1.0f, {0, 1, 0}}}});
    spMesh->AttachController(pSkin);
    // The repeated 0 runs a second frame with nothing changed, which catches transforms that pile
    // up. The step to 3 then checks that the bounds follow within the same frame.
    for (const float fY : {0.0f, 0.0f, 3.0f}) {
        pBone->SetLocalTranslate({0, fY, 0});
        // The order matters: transforms first, then the bounds from them, then the skin, which
        // moves the vertices and so has to bring the bounds up to date itself.
        spRoot->UpdatePreprocessControllers(0.0f);
        spRoot->UpdateWorldTransform(0.0f);
        spRoot->RefreshWorldBound();
        spRoot->UpdatePostprocessControllers(0.0f);
        // The vertices span x from 10 to 11. Applying the parent's transform to world-space
        // vertices once more would put the centre near 20.5.
        EXPECT_NEAR(spMesh->GetWorldBound().m_vCenter.x, 10.5f, 0.5f) << "frame at y " << fY;
        // The mesh's bound and those above it hold the vertices where this
        // frame put them.
        const Points aWorld = {{10, fY, 0}, {11, fY, 0}, {10, fY + 1, 0}};
        for (const TsgSpatial* pSpatial : {static_cast<TsgSpatial*>(spMesh.Get()), static_cast<TsgSpatial*>(pParent),
                                           static_cast<TsgSpatial*>(spRoot.Get())}) {
            const TsgSphere& kBound = pSpatial->GetWorldBound();
            for (const TsgVector3f& v : aWorld) {
                const TsgVector3f d = v - kBound.m_vCenter;
                EXPECT_LE(std::sqrt(d.Dot(d)), kBound.m_fRadius + 1e-4f) << "frame at y " << fY;
            }
        }
        TsgSpatial::PickArray aHits;
        // The ray meets the triangle's plane at (0.25, 0.25) from its corner, inside since 0.25 +
        // 0.25 < 1. It starts at z = -5 and the mesh lies at z = 0, hence a ray parameter of 5.
        spRoot->Pick({10.25f, fY + 0.25f, -5}, {0, 0, 1}, aHits);
        ASSERT_EQ(aHits.size(), 1u) << "frame at y " << fY;
        EXPECT_EQ(aHits[0]->m_spObject.Get(), spMesh.Get());
        EXPECT_NEAR(aHits[0]->m_fRayT, 5.0f, 1e-4f);
        aHits.clear();
        spRoot->Pick({20.25f, fY + 0.25f, -5}, {0, 0, 1}, aHits);
        EXPECT_TRUE(aHits.empty()) << "nothing where the mesh would be moved twice";
    }
}

TEST(TsgSkinController, AMeshWhoseNormalsDoNotFitIsSkinnedWithoutThrowing)
{
    // Four vertices in two faces of one smoothing group, and three normals.
    auto* pN = new TsgSmartVector3fDataContainer;
    // Three normals against four vertices, so recomputing normals per vertex cannot assume that
    // the two arrays match.
    pN->GetArray().assign(3, {7, 7, 7});
    TsgSmartPointer<TsgTriMesh> spMesh =
        new TsgTriMesh(4, newPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), pN, nullptr, nullptr, 2,
                       newInts({0, 1, 2, 2, 1, 3}), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, newInts({1, 1}));
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgNode* pBone = makeBone(*spRoot, "bone", {0, 0, 5}, 1.0f);
    spRoot->AttachChild(spMesh.Get());
    auto* pSkin = new TsgSkinController;
    // Only vertex 3 is influenced: (1, 1, 0) plus the bone's (0, 0, 5) gives (1, 1, 5). The others
    // stay where they are, as the mesh has no transform of its own.
    pSkin->SetBones({pBone}, {{{3, 1.0f, {1, 1, 0}}}});
    spMesh->AttachController(pSkin);
    spRoot->UpdateWorldTransform(0.0f);
    EXPECT_NO_THROW(spRoot->UpdatePostprocessControllers(0.0f));
    expectNear(spMesh->GetVertexContainer()->GetArray()[3], {1, 1, 5});
    // Vertices 0 and 3 now lie sqrt(27), about 5.2, apart, so a sphere around both needs a radius
    // of at least 2.6. The flat rest shape would fit in about 0.71.
    EXPECT_GT(spMesh->GetWorldBound().m_fRadius, 2.0f) << "the bound follows all the same";
}

TEST(TsgSkinController, WeightsAreUsedAsStored)
{
    // Two weights of 1 add up to 2, giving (0, 0, 0) + (2, 0, 0). Normalised weights would give
    // (1, 0, 0) again.
    Rig rig(1.0f);
    rig.frame();
    expectNear(rig.vertices()[0], {2, 0, 0});
}

TEST(TsgSkinController, InactiveSkinOrEmptyMeshOnlyMarksWorldSpaceVertices)
{
    Rig idle;
    // A fresh mesh, so the only controller that could move its vertices is the inactive one.
    TsgSmartPointer<TsgTriMesh> spFresh = makeMesh({{9, 9, 9}, {9, 9, 9}, {3, 0, 0}});
    auto* pIdle = new IdleSkinController;
    pIdle->SetBones({idle.pA}, {{{0, 1.0f, {0, 0, 0}}}});
    spFresh->AttachController(pIdle);
    pIdle->Update(0.0f);
    EXPECT_TRUE(spFresh->HasWorldSpaceVertices());
    expectNear(spFresh->GetVertexContainer()->GetArray()[0], {9, 9, 9});
    EXPECT_FALSE(pIdle->IsPrepared());

    TsgSmartPointer<TsgTriMesh> spEmpty = new TsgTriMesh;
    auto* pSkin = new TsgSkinController;
    pSkin->SetBones({idle.pA}, {{{0, 1.0f, {0, 0, 0}}}});
    spEmpty->AttachController(pSkin);
    // Update reports true even though there is no vertex 0 for the influence to act on.
    EXPECT_TRUE(pSkin->Update(0.0f));
    EXPECT_TRUE(spEmpty->HasWorldSpaceVertices());
    EXPECT_FALSE(pSkin->IsPrepared());
}

TEST(TsgSkinController, MissingBonesAndVerticesPastTheArrayAreSkipped)
{
    Rig rig;
    // Vertex 0 counts as influenced although its bone is null, so it starts from zero and receives
    // nothing, instead of falling back to the mesh's transform. The indices -1 and 3 lie just
    // outside the valid 0 to 2.
    rig.pSkin->SetBones({nullptr, rig.pB}, {{{0, 1.0f, {5, 5, 5}}},
                                            {{-1, 1.0f, {0, 0, 0}}, {3, 1.0f, {0, 0, 0}}, {1, 1.0f, {0, 0, 1}}}});
    rig.frame();
    expectNear(rig.vertices()[0], {0, 0, 0});  // influenced, but only by a missing bone
    expectNear(rig.vertices()[1], {0, 5, 2});
    expectNear(rig.vertices()[2], {3, 0, 10});
}

TEST(TsgSkinController, RoundTripRelinksTheBones)
{
    Rig rig;
    const std::size_t uBase = rig.pSkin->TsgController::GetStreamedSize() + 4;
    // After the 4-byte bone quantity, a bone takes a link and an influence count, 8 bytes. An
    // influence takes a vertex index, a weight and an offset, 4 + 4 + 12 = 20 bytes, and the rig
    // has three.
    EXPECT_EQ(rig.pSkin->GetStreamedSize(), uBase + 2 * 8 + 3 * 20);

    TsgSmartPointer<TsgObject> spLoaded = roundTrip(rig.spRoot.Get());
    auto* pRoot = TsgObject::CastTo<TsgNode>(spLoaded.Get());
    ASSERT_NE(pRoot, nullptr);
    auto* pMesh = TsgObject::CastTo<TsgTriMesh>(pRoot->GetChild(2).Get());
    ASSERT_NE(pMesh, nullptr);
    auto* pSkin = TsgObject::CastTo<TsgSkinController>(pMesh->GetFirstController());
    ASSERT_NE(pSkin, nullptr);
    ASSERT_EQ(pSkin->GetBoneQuantity(), 2);
    // The bones must be the loaded root's own children; comparing pointers rules out copies.
    EXPECT_EQ(pSkin->GetBone(0), pRoot->GetChild(0).Get());
    EXPECT_EQ(pSkin->GetBone(1), pRoot->GetChild(1).Get());
    ASSERT_EQ(pSkin->GetInfluences(1).size(), 2u);
    EXPECT_EQ(pSkin->GetInfluences(1)[1].iVertex, 1);
    EXPECT_EQ(pSkin->GetInfluences(1)[0].vOffset.y, -2.5f);

    pRoot->UpdateWorldTransform(0.0f);
    pSkin->Update(0.0f);
    // The same position as in the original rig, so weights, offsets and bone links all came back
    // usable.
    expectNear(pMesh->GetVertexContainer()->GetArray()[0], {1, 0, 0});

    TsgStringTreePtr pTree = pSkin->BuildStringTree(true);
    ASSERT_EQ(pTree->GetChildCount(), 2);
    const TsgStringTree* pBones = pTree->GetChild(1);
    // One heading and one line per bone, which puts bone b at index 2.
    ASSERT_EQ(pBones->GetStringCount(), 3);
    EXPECT_STREQ(pBones->GetString(0), "bones");
    EXPECT_STREQ(pBones->GetString(2), "<b> (vertices influenced = 2)");
}

namespace {

// The saved rig with the bytes of one field replaced.
std::vector<std::uint8_t> savedRig(Rig& rig)
{
    TsgStream saver;
    saver.Insert(rig.spRoot.Get());
    std::vector<std::uint8_t> aBytes;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(saver.SaveToBuffer(aBytes));
    return aBytes;
}

// Offset of the skin record's bone quantity: right after the controller
// part, found by the influence counts 1, 2 that follow the two links.
std::size_t boneQuantityAt(const std::vector<std::uint8_t>& aBytes)
{
    for (std::size_t i = 0; i + 20 <= aBytes.size(); ++i) {
        std::int32_t ai[5];
        std::memcpy(ai, &aBytes[i], 20);
        // The elements 1 and 2 are the bone links, whose values differ between runs, so they are
        // left out of the comparison.
        if (ai[0] == 2 && ai[3] == 1 && ai[4] == 2) {
            return i;
        }
    }
    // The buffer size stands for "not found", and the caller checks for it before patching.
    return aBytes.size();
}

}  // namespace

TEST(TsgSkinController, MalformedRecordsFailTheLoad)
{
    Rig rig;
    const std::vector<std::uint8_t> aGood = savedRig(rig);
    const std::size_t uAt = boneQuantityAt(aGood);
    ASSERT_LT(uAt, aGood.size());
    {
        // The unpatched bytes must load first, so that a refusal below can be put down to the one
        // changed field.
        TsgStream loader;
        ASSERT_TRUE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(aGood.size()), aGood.data()));
    }
    struct Case {
        const char* sName;
        std::size_t uOffset;  // from the bone quantity
        std::int32_t iValue;
    };
    // Offsets from the bone quantity: links at 4 and 8, influence counts at 12 and 16, bone a's
    // only influence at 20 and bone b's first at 40. An influence starts with its vertex index,
    // and index 3 is the first one past the mesh's three vertices.
    const Case aCases[] = {
        {"bone quantity beyond the data", 0, 100000000},
        {"negative bone quantity", 0, -2},
        {"negative influence count", 12, -1},
        {"influence counts beyond the data", 16, 50000000},
        {"influence on a vertex past the mesh", 20, 3},
        {"influence on a negative vertex", 40, -1},
    };
    for (const Case& c : aCases) {
        std::vector<std::uint8_t> aBad = aGood;
        std::memcpy(&aBad[uAt + c.uOffset], &c.iValue, 4);
        TsgStream loader;
        EXPECT_FALSE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBad.size()), aBad.data())) << c.sName;
    }
}
