// What the multi-pass nodes do around the renderer: hiding what they draw,
// their fallbacks without links, stencil values and planes, the light
// vectors of the bump map and the debug trees.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_ambient_light.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "multipass_record_bytes.h"
#include "tests/engine/render/fake_renderer.h"
#include "tests/engine/scene/scene_test_objects.h"

namespace {

// Records the multi-pass calls and the hidden flags seen during each.
class PassRenderer : public FakeRenderer {
public:
    // Samples the flag of the reflected subtree; the mirror's flag is not recorded, so what
    // m_abCulledDuringPass says about a reflection concerns its subtree alone.
    void DrawPlanarReflection(TsgPlanarReflection* p) override
    {
        pass("DrawPlanarReflection", p, p->GetSubtree());
    }
    // For a shadow the caster's flag is the one sampled, not the receiver's.
    void drawStencilPass(TsgPlanarShadow* p) override { pass("drawStencilPass", p, p->GetCaster()); }
    void DrawBumpMap(TsgBumpMap* p) override { pass("DrawBumpMap", p, p->GetChild()); }
    void DrawGlossMap(TsgGlossMap* p) override { pass("DrawGlossMap", p, p->GetChild()); }
    // One entry per recorded pass, in call order. Clear() is not overridden here and so leaves
    // this list as it is; tests that compare the whole list empty it themselves.
    std::vector<bool> m_abCulledDuringPass;

private:
    // Stands in for the drawing itself: it notes the call and the state of pDrawn at that moment,
    // then returns. Nothing held is drawn from inside a pass, so one node's draw gives exactly one
    // entry in Ops().
    void pass(const char* sOp, const void* p, const TsgSpatial* pDrawn)
    {
        m_aCalls.push_back({sOp, p});
        // A null pDrawn is recorded as false, just like a visible one, so an expected false tells
        // something only when the node really holds a spatial.
        m_abCulledDuringPass.push_back(pDrawn != nullptr && pDrawn->IsForceCulled());
    }
};

// A quad in z = 0 with u along x and v along y: corners (0,0), (1,0),
// (1,1), (0,1), normals +z.
TsgTriMesh* unitQuad(const std::vector<std::int32_t>& aiIndices = {0, 1, 2, 0, 2, 3})
{
    // Each call builds fresh containers, so a test may resize or overwrite the arrays of one quad
    // without touching another's.
    auto* pVertices = new TsgSmartVector3fDataContainer(4);
    auto* pNormals = new TsgSmartVector3fDataContainer(4);
    auto* pCoords = new TsgSmartVector2fDataContainer(4);
    const float afX[4] = {0, 1, 1, 0};
    const float afY[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        pVertices->GetArray()[i] = TsgVector3f(afX[i], afY[i], 0.0f);
        pNormals->GetArray()[i] = TsgVector3f(0.0f, 0.0f, 1.0f);
        pCoords->GetArray()[i] = TsgVector2f(afX[i], afY[i]);
    }
    // The index count also decides the triangle count passed to the mesh below: the default six
    // give 2 triangles, {0, 2, 1} gives 1. Indices are not checked here, which lets a test pass a
    // corner such as 9.
    auto* pIndices = new TsgSmartIntDataContainer(aiIndices.size());
    for (std::size_t i = 0; i < aiIndices.size(); ++i) {
        pIndices->GetArray()[i] = aiIndices[i];
    }
    auto* pColors = new TsgSmartColorRGBDataContainer(4);
    // Three different values, compared again in LightVectorsInTangentSpace to show that computing
    // light vectors leaves the mesh's own colours alone.
    for (auto& k : pColors->GetArray()) {
        k = TsgColorRGB(0.25f, 0.5f, 0.75f);
    }
    return new TsgTriMesh(4, pVertices, pNormals, pColors, pCoords, static_cast<std::int32_t>(aiIndices.size() / 3),
                          pIndices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

::testing::AssertionResult near(const TsgColorRGB& k, const TsgColorRGB& want, float fTolerance = 1e-4f)
{
    // Channels are compared one by one, so one channel out of tolerance is enough to fail; a
    // difference equal to the tolerance still passes.
    if (std::fabs(k.r - want.r) > fTolerance || std::fabs(k.g - want.g) > fTolerance ||
        std::fabs(k.b - want.b) > fTolerance) {
        return ::testing::AssertionFailure() << "(" << k.r << ", " << k.g << ", " << k.b << ") want (" << want.r
                                             << ", " << want.g << ", " << want.b << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(TsgMultipassNodes, StencilValuesCountPerClass)
{
    TsgSmartPointer<TsgTriMesh> spMesh = unitQuad();
    TsgSmartPointer<TsgPlanarShadow> spShadow1 = new TsgPlanarShadow(nullptr, spMesh.Get(), nullptr);
    TsgSmartPointer<TsgPlanarShadow> spShadow2 = new TsgPlanarShadow(nullptr, spMesh.Get(), nullptr);
    TsgSmartPointer<TsgPlanarReflection> spA = new TsgPlanarReflection(nullptr, spMesh.Get(), 0.5f);
    TsgSmartPointer<TsgPlanarReflection> spB = new TsgPlanarReflection(nullptr, spMesh.Get(), 0.5f);
    TsgSmartPointer<TsgPlanarReflection> spC = new TsgPlanarReflection(nullptr, spMesh.Get(), 0.5f);
    // Differences are compared, not absolute values: other tests in the same process construct
    // these nodes too, so where a counter stands depends on what ran before. Nodes of one class
    // must be built directly after each other for the step of 1 to hold.
    EXPECT_EQ(spShadow2->GetStencilValue(), spShadow1->GetStencilValue() + 1);
    EXPECT_EQ(spB->GetStencilValue(), spA->GetStencilValue() + 1) << "the shadows' counter is their own";
    EXPECT_EQ(spC->GetStencilValue(), spA->GetStencilValue() + 2);
    EXPECT_EQ(TsgPlanarReflection().GetStencilValue(), 0) << "the default node takes no value";
}

TEST(TsgMultipassNodes, PlaneFromTheFirstTriangle)
{
    TsgSmartPointer<TsgTriMesh> spQuad = unitQuad();
    TsgPlanarReflection reflection(nullptr, spQuad.Get(), 0.5f);
    // Corners 0, 1, 2 give the edges (1, 0, 0) and (1, 1, 0), whose cross product is (0, 0, 1). It
    // already has length 1, so exact comparison works.
    EXPECT_EQ(reflection.GetNormal().z, 1.0f);
    EXPECT_EQ(reflection.GetNormal().x, 0.0f);
    // The point matches corner 0 of the first triangle, whose x is 0; corners 1 and 2 both have x
    // = 1.
    EXPECT_EQ(reflection.GetPointOnPlane().x, 0.0f);
    // Clockwise corners face the other way.
    TsgSmartPointer<TsgTriMesh> spFlipped = unitQuad({0, 2, 1});
    TsgPlanarShadow shadow(nullptr, spFlipped.Get(), nullptr);
    // Order 0, 2, 1 swaps the two edges: (1, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_EQ(shadow.GetNormal().z, -1.0f);
    // No triangle: the zero plane, which draws no extra pass.
    TsgSmartPointer<TsgTriMesh> spEmpty = new TsgTriMesh;
    TsgPlanarReflection empty(nullptr, spEmpty.Get(), 0.5f);
    EXPECT_EQ(empty.GetNormal().Length(), 0.0f);
}

TEST(TsgMultipassNodes, HeldObjectsAreHiddenUntilTheNodeGoes)
{
    TsgSmartPointer<TsgSceneTestLeaf> spSubtree = makeLeaf("subtree");
    TsgSmartPointer<TsgTriMesh> spMirror = unitQuad();
    // The mirror starts out hidden and the subtree visible, so the test can tell a flag that is
    // given back from one that is merely cleared when the node goes.
    spMirror->SetForceCull(true);
    {
        // The node lives in this inner scope only. Its smart pointer goes at the closing brace,
        // and the checks after it see the flags as the node's release left them.
        TsgSmartPointer<TsgPlanarReflection> spNode = new TsgPlanarReflection(spSubtree.Get(), spMirror.Get(), 0.5f);
        EXPECT_TRUE(spSubtree->IsForceCulled());
        EXPECT_FALSE(spNode->GetSavedSubtreeCull());
        EXPECT_TRUE(spNode->GetSavedMirrorCull());
    }
    EXPECT_FALSE(spSubtree->IsForceCulled()) << "its own flag back";
    EXPECT_TRUE(spMirror->IsForceCulled());

    TsgSmartPointer<TsgSceneTestLeaf> spChild = makeLeaf("child");
    {
        // Two nodes hold the same child here, and the second hold must leave it hidden. What
        // happens when such holds are released one at a time is covered by
        // ASpatialHeldTwiceGetsItsOwnFlagBackInAnyOrder.
        TsgSmartPointer<TsgGlossMap> spGloss = new TsgGlossMap(spChild.Get(), new TsgTexture, 2);
        EXPECT_TRUE(spChild->IsForceCulled());
        TsgSmartPointer<TsgBumpMap> spBump = new TsgBumpMap(spChild.Get(), new TsgTexture, nullptr, false);
        EXPECT_TRUE(spChild->IsForceCulled());
    }
}

TEST(TsgMultipassNodes, NodesShowWhatTheyHoldOnlyDuringTheirPass)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    PassRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    // The shadow needs a light that can cast one: with an ambient light or none it falls back to
    // plain drawing and drawStencilPass is not called, as MissingLinksDrawWhatThereIsPlainly
    // shows.
    TsgSmartPointer<TsgPointLight> spLight = new TsgPointLight;
    // One child each (a child held twice is the next test's).
    TsgSmartPointer<TsgSceneTestLeaf> aspChildren[] = {makeLeaf("a"), makeLeaf("b"), makeLeaf("c"), makeLeaf("d")};
    TsgSmartPointer<TsgTriMesh> spMirror = unitQuad();
    TsgSmartPointer<TsgTriMesh> spReceiver = unitQuad();
    TsgSmartPointer<TsgSpatial> aspNodes[] = {
        new TsgPlanarReflection(aspChildren[0].Get(), spMirror.Get(), 0.5f),
        new TsgPlanarShadow(aspChildren[1].Get(), spReceiver.Get(), spLight.Get()),
        new TsgBumpMap(aspChildren[2].Get(), new TsgTexture, spLight.Get(), true),
        new TsgGlossMap(aspChildren[3].Get(), new TsgTexture, 1),
    };
    // The three arrays run in parallel: node i holds child i and is expected to make call i, so a
    // new node type needs an entry in each, and a higher loop bound.
    const char* asOps[] = {"DrawPlanarReflection", "drawStencilPass", "DrawBumpMap", "DrawGlossMap"};
    for (int i = 0; i < 4; ++i) {
        TsgSceneTestLeaf* spChild = aspChildren[i].Get();
        renderer.Clear();
        renderer.m_abCulledDuringPass.clear();
        TsgSpatial::DrawIfVisible(&renderer, aspNodes[i].Get());
        // Comparing the whole list also rules out a plain DrawTriMesh of the mirror or receiver
        // beside the pass.
        ASSERT_EQ(renderer.Ops(), std::vector<std::string>{asOps[i]});
        EXPECT_EQ(renderer.m_aCalls[0].m_pArg, aspNodes[i].Get());
        // False means the child was visible while the pass ran. Together with the next check it
        // pins down both halves: shown before the call, hidden again after it.
        EXPECT_EQ(renderer.m_abCulledDuringPass, std::vector<bool>{false}) << asOps[i];
        EXPECT_TRUE(spChild->IsForceCulled()) << asOps[i] << ": hidden again";
    }
}

// A spatial held by two links (a mirror that is also the reflected
// subtree, or two nodes over one child) gets its own flag back and is shown
// with it during a pass, whichever link lets go first.
TEST(TsgMultipassNodes, ASpatialHeldTwiceGetsItsOwnFlagBackInAnyOrder)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    PassRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    // Four combinations of own flag and release order. With an own flag of true alone, a node that
    // simply left the spatial hidden would pass; with false alone, one that simply cleared the
    // flag would.
    for (bool bOwnCull : {false, true}) {
        for (bool bFirstGoesFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "own flag " << bOwnCull << ", first holder goes "
                                              << (bFirstGoesFirst ? "first" : "last"));
            // One reflection whose mirror is its subtree.
            TsgSmartPointer<TsgTriMesh> spMirror = unitQuad();
            spMirror->SetForceCull(bOwnCull);
            {
                // Both links of one node point to the same mesh. If each link saved the flag as it
                // found it, an own flag of false would be saved as false by the first and as true
                // by the second, because the first has already hidden the mesh. Both getters must
                // therefore report the value from before the first hold.
                TsgSmartPointer<TsgPlanarReflection> spNode =
                    new TsgPlanarReflection(spMirror.Get(), spMirror.Get(), 0.5f);
                EXPECT_EQ(spNode->GetSavedSubtreeCull(), bOwnCull);
                EXPECT_EQ(spNode->GetSavedMirrorCull(), bOwnCull);
                renderer.m_abCulledDuringPass.clear();
                TsgSpatial::DrawIfVisible(&renderer, spNode.Get());
                // Shown with its own flag does not mean visible: when bOwnCull is true the pass
                // still runs, but the mesh stays culled during it.
                EXPECT_EQ(renderer.m_abCulledDuringPass, std::vector<bool>{bOwnCull}) << "shown with its own flag";
                EXPECT_TRUE(spMirror->IsForceCulled());
            }
            EXPECT_EQ(spMirror->IsForceCulled(), bOwnCull) << "mirror and subtree at once";

            // Two nodes over one child, let go in either order.
            TsgSmartPointer<TsgSceneTestLeaf> spChild = makeLeaf("shared");
            spChild->SetForceCull(bOwnCull);
            // The own flag has to be set before this line. From here on the child reads as culled
            // because it is held, whatever its own flag is.
            TsgSmartPointer<TsgGlossMap> spFirst = new TsgGlossMap(spChild.Get(), new TsgTexture, 1);
            TsgSmartPointer<TsgBumpMap> spSecond = new TsgBumpMap(spChild.Get(), new TsgTexture, nullptr, false);
            EXPECT_EQ(spSecond->GetSavedChildCull(), bOwnCull) << "the flag of before the first hold";
            renderer.m_abCulledDuringPass.clear();
            // Draws through the second holder while the first still holds the child. The pass has
            // to see the own flag despite the other node's hold, and afterwards the child must be
            // hidden for both.
            TsgSpatial::DrawIfVisible(&renderer, spSecond.Get());
            EXPECT_EQ(renderer.m_abCulledDuringPass, std::vector<bool>{bOwnCull});
            EXPECT_TRUE(spChild->IsForceCulled()) << "hidden again after the pass";
            // Assigning null drops the test's reference, so the chosen node is destroyed at this
            // point and not at the end of the scope. This is what lets the loop choose the order.
            const auto release = [&](bool bFirst) {
                if (bFirst) {
                    spFirst = nullptr;
                } else {
                    spSecond = nullptr;
                }
            };
            release(bFirstGoesFirst);
            // With an own flag of false this catches a node that restores its saved flag at once,
            // though the other one still holds the child.
            EXPECT_TRUE(spChild->IsForceCulled()) << "still held once";
            release(!bFirstGoesFirst);
            EXPECT_EQ(spChild->IsForceCulled(), bOwnCull) << "its own flag back";
        }
    }
}

// Smoothing-group normals are sums of face normals (here lengths 8 and 4 on
// a 2 x 2 quad): the light vectors take their directions only.
TEST(TsgMultipassNodes, LightVectorsUseTheNormalsDirectionOnly)
{
    // The unit quad doubled, without normals of its own.
    TsgSmartPointer<TsgTriMesh> spUnit = unitQuad();
    // Doubling the positions makes each triangle's edge cross product 4 long (2 x 2) where the
    // unit quad's is 1, so a normal used without normalizing shows up clearly in the results.
    for (TsgVector3f& v : spUnit->GetVertexContainer()->GetArray()) {
        v = v * 2.0f;
    }
    // Both triangles get the same group value, so their face normals are summed at shared corners.
    auto* pGroups = new TsgSmartIntDataContainer(2);
    pGroups->GetArray() = {1, 1};
    TsgSmartPointer<TsgTriMesh> spMesh =
        new TsgTriMesh(4, spUnit->GetVertexContainer(), nullptr, nullptr, spUnit->GetTextureContainer(0), 2,
                       spUnit->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, pGroups);
    // The mesh was built with null normals, so this call has to create the container that the rest
    // of the test reads.
    spMesh->RecomputeModelNormals();
    ASSERT_NE(spMesh->GetNormalContainer(), nullptr);
    const auto& aN = spMesh->GetNormalContainer()->GetArray();
    ASSERT_EQ(aN.size(), 4u);
    // Corners 0 and 2 belong to both triangles and get 4 + 4 = 8; corners 1 and 3 belong to one
    // each and get 4.
    const float afLength[4] = {8, 4, 8, 4};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NEAR(aN[i].Length(), afLength[i], 1e-4f) << "the mesh's own sums, vertex " << i;
    }
    spMesh->UpdateFromRoot(0.0f);
    const struct {
        const char* m_sWhat;
        TsgVector3f m_vDirection;
        TsgColorRGB m_kWant;
    } aCases[] = {
        {"along the normal", {0, 0, -1}, {0.5f, 0.5f, 1.0f}},
        // (sin 60, 0, cos 60) in tangent space.
        {"60 degrees off along u", {-std::sqrt(3.0f) / 2, 0, -0.5f}, {(std::sqrt(3.0f) / 2 + 1) / 2, 0.5f, 0.75f}},
    };
    // A light vector is the reversed light direction in tangent space, each component c stored as
    // (c + 1) / 2. Direction (0, 0, -1) gives (0, 0, 1) and so (0.5, 0.5, 1). The slanted case
    // gives (0.866, 0, 0.5) and so (0.933, 0.5, 0.75). All four corners must agree although their
    // normals are 8 and 4 long.
    for (const auto& c : aCases) {
        TsgSmartPointer<TsgDirectionalLight> spSun = new TsgDirectionalLight;
        spSun->SetDirection(c.m_vDirection);
        TsgBumpMap bump(nullptr, new TsgTexture, spSun.Get(), false);
        const TsgColorRGB* pColors = bump.ComputeLightVectors(spMesh.Get());
        ASSERT_NE(pColors, nullptr) << c.m_sWhat;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(near(pColors[i], c.m_kWant, 1e-4f)) << c.m_sWhat << ", vertex " << i;
        }
    }
    // A normal of no length has no direction: that corner points straight up.
    spMesh->GetNormalContainer()->GetArray()[1] = TsgVector3f(0, 0, 0);
    TsgSmartPointer<TsgDirectionalLight> spSide = new TsgDirectionalLight;
    // The light vector is (1, 0, 0), at right angles to the normals. Corner 0 therefore encodes to
    // (1, 0.5, 0.5), clearly different from the straight up colour expected at corner 1.
    spSide->SetDirection({-1, 0, 0});
    TsgBumpMap side(nullptr, new TsgTexture, spSide.Get(), false);
    const TsgColorRGB* pColors = side.ComputeLightVectors(spMesh.Get());
    ASSERT_NE(pColors, nullptr);
    // Only the corner whose normal was zeroed falls back; corner 0, in the same triangle, keeps
    // its computed vector.
    EXPECT_TRUE(near(pColors[1], TsgBumpMap::UP_COLOR));
    EXPECT_TRUE(near(pColors[0], {1.0f, 0.5f, 0.5f}, 1e-4f));
}

TEST(TsgMultipassNodes, MissingLinksDrawWhatThereIsPlainly)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    PassRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    TsgSmartPointer<TsgSceneTestLeaf> spCaster = makeLeaf("caster");
    TsgSmartPointer<TsgSceneTestLeaf> spReceiver = makeLeaf("receiver");
    TsgSmartPointer<TsgTriMesh> spMesh = unitQuad();
    TsgSmartPointer<TsgAmbientLight> spAmbient = new TsgAmbientLight;

    // A reflection without a subtree draws the mirror alone.
    TsgSmartPointer<TsgPlanarReflection> spMirrorOnly = new TsgPlanarReflection(nullptr, spMesh.Get(), 0.5f);
    TsgSpatial::DrawIfVisible(&renderer, spMirrorOnly.Get());
    EXPECT_EQ(renderer.Count("DrawPlanarReflection"), 0);
    EXPECT_EQ(renderer.Count("DrawTriMesh"), 1);
    // The fallback has to hide the mirror again after drawing it, as a real pass does.
    EXPECT_TRUE(spMesh->IsForceCulled());

    // A shadow with an ambient light or none draws caster then receiver.
    struct Case {
        const char* m_sWhat;
        TsgLight* m_pLight;
    } aCases[] = {{"ambient", spAmbient.Get()}, {"no light", nullptr}};
    // Lets go of the mesh before the shadows take it as receiver. Otherwise the reflection's hold
    // alone would keep it culled, and the receiver check at the end of the loop would prove
    // nothing about the shadow.
    spMirrorOnly = nullptr;
    for (const Case& c : aCases) {
        // The receiver must be a mesh: the leaf stands in as the caster and
        // the mesh's draw is recorded by the renderer.
        sceneLog().clear();
        // Drops the draws of the reflection and of the previous case, so that the count of one
        // DrawTriMesh belongs to this shadow.
        renderer.Clear();
        TsgSmartPointer<TsgPlanarShadow> spShadow = new TsgPlanarShadow(spCaster.Get(), spMesh.Get(), c.m_pLight);
        TsgSpatial::DrawIfVisible(&renderer, spShadow.Get());
        EXPECT_EQ(renderer.Count("drawStencilPass"), 0) << c.m_sWhat;
        // The leaf reports its draw to sceneLog() and the mesh reports to the renderer, so caster
        // and receiver are checked in two places.
        EXPECT_EQ(sceneLog(), std::vector<std::string>{"caster draw"}) << c.m_sWhat;
        EXPECT_EQ(renderer.Count("DrawTriMesh"), 1) << c.m_sWhat;
        EXPECT_TRUE(spCaster->IsForceCulled());
        EXPECT_TRUE(spMesh->IsForceCulled());
    }
}

TEST(TsgMultipassNodes, LinksToTheNodeItselfOrAboveAreNone)
{
    // A gloss map whose child is itself, and a bump map whose child is the
    // node above it: either would hold itself alive and draw itself forever.
    StreamBytes self;
    multipassNode(self, "TsgGlossMap");
    // The first U32 is the id of the held child. Here it is 1, the record's own id.
    self.I32(0).U32(1).U32(0).U32(0);
    StreamBytes parent;
    parent.TopLevel();
    // Node 1 has record 2 in its child slot, and record 2, the bump map, names 1 as its held
    // child. The loop closes through one child link and one held link.
    nodeFields(parent, "TsgNode", 1, 1, {2});
    nodeFields(parent, "TsgBumpMap", 2, 1, {0});
    parent.U8(0).U32(1).U32(0).U32(0).U32(0).U32(0).U32(0);
    for (const StreamBytes* pBytes : {&self, &parent}) {
        // Taken before the loader exists and compared after its scope has closed. Objects that
        // hold each other in a loop would never reach a reference count of zero and would leave
        // the number higher.
        const int iLive = TsgObject::GetLiveCount();
        {
            TsgStream loader;
            ASSERT_TRUE(loader.LoadFromBuffer(0, pBytes->size(), pBytes->data()));
            auto* pNode = TsgObject::CastTo<TsgNode>(loader.GetObjectAt(0));
            ASSERT_NE(pNode, nullptr);
            // In the first stream the top object is the gloss map itself; in the second it is a
            // plain node with the bump map in slot 0. One of the two pointers is therefore null in
            // each round.
            auto* pGloss = TsgObject::CastTo<TsgGlossMap>(pNode);
            auto* pBump = TsgObject::CastTo<TsgBumpMap>(pNode->GetChild(0).Get());
            ASSERT_TRUE(pGloss != nullptr || pBump != nullptr);
            // GetChild() without an argument is the held spatial, unlike GetChild(0) above, which
            // is a child slot of the node.
            EXPECT_EQ(pGloss != nullptr ? pGloss->GetChild() : pBump->GetChild(), nullptr);
            TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
            FakeRenderer renderer;
            renderer.m_pCamera = spCamera.Get();
            // Drawing must come to an end; with the link in place the node would be drawn inside
            // itself without end.
            TsgSpatial::DrawIfVisible(&renderer, pNode);
            // No object has this name, so the search cannot stop early at a match and has to
            // finish by running out of objects.
            EXPECT_EQ(pNode->FindByName("none"), nullptr);
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "nothing kept alive by its own link";
    }

    // Two gloss maps holding each other: the second link, which would close
    // the loop, is refused.
    StreamBytes pair;
    // Record 1 holds 2 and record 2 holds 1. The link from 1 to 2 stays and the one from 2 back to
    // 1 is dropped, so pFirst still has a child while pSecond has none.
    multipassNode(pair, "TsgGlossMap");
    pair.I32(0).U32(2).U32(0).U32(0);
    nodeFields(pair, "TsgGlossMap", 2, 1, {0});
    pair.I32(0).U32(1).U32(0).U32(0);
    const int iLive = TsgObject::GetLiveCount();
    {
        TsgStream loader;
        ASSERT_TRUE(loader.LoadFromBuffer(0, pair.size(), pair.data()));
        auto* pFirst = TsgObject::CastTo<TsgGlossMap>(loader.GetObjectAt(0));
        ASSERT_NE(pFirst, nullptr);
        auto* pSecond = TsgObject::CastTo<TsgGlossMap>(pFirst->GetChild());
        ASSERT_NE(pSecond, nullptr);
        EXPECT_EQ(pSecond->GetChild(), nullptr);
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

TEST(TsgMultipassNodes, AChildLinkBackThroughAHeldSpatialIsDropped)
{
    // A gloss map holds a node whose child slot links the gloss map: the
    // loop runs through the held link, not through children, and would keep
    // both alive and draw the gloss map inside itself.
    StreamBytes loop;
    multipassNode(loop, "TsgGlossMap");
    loop.I32(0).U32(2).U32(0).U32(0);
    // Node 2 has the gloss map, id 1, in its only child slot, so following parents up from the
    // gloss map would not reveal the loop.
    nodeFields(loop, "TsgNode", 2, 1, {1});
    const int iLive = TsgObject::GetLiveCount();
    {
        TsgStream loader;
        ASSERT_TRUE(loader.LoadFromBuffer(0, loop.size(), loop.data()));
        auto* pGloss = TsgObject::CastTo<TsgGlossMap>(loader.GetObjectAt(0));
        ASSERT_NE(pGloss, nullptr);
        auto* pHeld = TsgObject::CastTo<TsgNode>(pGloss->GetChild());
        ASSERT_NE(pHeld, nullptr);
        // The held node itself survives; just its slot is empty.
        EXPECT_EQ(pHeld->GetChild(0).Get(), nullptr);
        // A refused child link must leave no trace on the other side either: the gloss map does
        // not get the held node as its parent.
        EXPECT_EQ(pGloss->GetParent(), nullptr);
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "nothing kept alive by the loop";
}

TEST(TsgMultipassNodes, GlossAndBumpBuildTheirStates)
{
    TsgSmartPointer<TsgTexture> spGloss = new TsgTexture;
    TsgSmartPointer<TsgGlossMap> spNode = new TsgGlossMap(makeLeaf("c"), spGloss.Get(), 3);
    EXPECT_EQ(spNode->GetTextureUnit(), 3);
    EXPECT_EQ(spNode->GetTextureState()->GetTexture(3), spGloss.Get());
    TsgBlendingState* pBlend = spNode->GetBlendingState();
    // Factors ONE and SRC_ALPHA add the pass's colour to the frame buffer after scaling what is
    // there by the pass's alpha.
    EXPECT_TRUE(pBlend->IsEnabled());
    EXPECT_EQ(pBlend->GetSrcFactor(), TsgBlendingState::ONE);
    EXPECT_EQ(pBlend->GetDstFactor(), TsgBlendingState::SRC_ALPHA);
    EXPECT_EQ(TsgGlossMap(nullptr, spGloss.Get(), 7).GetTextureUnit(), 0) << "a unit outside 0 to 3";

    TsgSmartPointer<TsgPointLight> spLight = new TsgPointLight;
    spLight->SetDiffuse({0.5f, 0.25f, 1.0f});
    spLight->SetAmbient({0.1f, 0.2f, 0.3f});
    TsgSmartPointer<TsgTexture> spNormals = new TsgTexture;
    TsgSmartPointer<TsgBumpMap> spBump = new TsgBumpMap(makeLeaf("c"), spNormals.Get(), spLight.Get(), false);
    // The constructor sets up the texture it is given in place, so a texture shared with other
    // objects changes for them too. The dot product takes the primary colour as its second source,
    // and DOT3 expands both inputs from 0..1 to -1..1, which is why light vectors are stored as (c
    // + 1) / 2.
    EXPECT_EQ(spNormals->m_iApplyMode, TsgTexture::COMBINE);
    EXPECT_EQ(spNormals->m_iCombineFuncRGB, TsgTexture::COMBINE_DOT3_RGB);
    EXPECT_EQ(spNormals->m_aiCombineSrcRGB[1], TsgTexture::SRC_PRIMARY_COLOR);
    // The last constructor argument is false, so the pass uses the plain state; the modulated
    // state is built all the same and is examined below.
    EXPECT_EQ(spBump->GetPassTextureState(), spBump->GetPlainState());
    EXPECT_EQ(spBump->GetPlainState()->GetTexture(0), spNormals.Get());
    // These pointers are kept and read again after the Scale calls, so scaling must change these
    // very textures and not replace them.
    TsgTexture* pUnit1 = spBump->GetModulatedState()->GetTexture(1);
    TsgTexture* pUnit2 = spBump->GetModulatedState()->GetTexture(2);
    ASSERT_NE(pUnit1, nullptr);
    ASSERT_NE(pUnit2, nullptr);
    EXPECT_EQ(pUnit1->m_iCombineFuncRGB, TsgTexture::COMBINE_MODULATE);
    // Unit 1 multiplies by the light's diffuse colour and unit 2 adds its ambient colour; each is
    // checked on a channel whose value differs between the two.
    EXPECT_EQ(pUnit1->m_kBlendColor.g, 0.25f);
    EXPECT_EQ(pUnit2->m_iCombineFuncRGB, TsgTexture::COMBINE_ADD);
    EXPECT_EQ(pUnit2->m_kBlendColor.b, 0.3f);
    // DST_COLOR with ZERO multiplies the frame buffer by the pass's colour and adds nothing.
    EXPECT_EQ(spBump->GetBlendingState()->GetSrcFactor(), TsgBlendingState::DST_COLOR);
    EXPECT_EQ(spBump->GetBlendingState()->GetDstFactor(), TsgBlendingState::ZERO);
    spBump->ScaleAmbientColor({2, 2, 2});
    EXPECT_EQ(pUnit2->m_kBlendColor.b, 0.6f);
    // Diffuse red 0.5 times 2 gives 1.0 in unit 1. Unit 2 held the ambient red, 0.1 scaled to 0.2
    // by the call before, so the 1.0 expected there shows that the diffuse value was written and
    // the ambient one was not scaled once more.
    spBump->ScaleDiffuseColor({2, 2, 2}, 2);
    EXPECT_EQ(pUnit1->m_kBlendColor.r, 1.0f);
    EXPECT_EQ(pUnit2->m_kBlendColor.r, 1.0f) << "with 2 units the diffuse goes to unit 2 too";
}

TEST(TsgMultipassNodes, LightVectorsInTangentSpace)
{
    TsgSmartPointer<TsgPointLight> spAbove = new TsgPointLight;
    spAbove->SetLocation({0, 0, 10});
    TsgSmartPointer<TsgPointLight> spSide = new TsgPointLight;
    spSide->SetLocation({10, 0, 0});
    TsgSmartPointer<TsgDirectionalLight> spSlant = new TsgDirectionalLight;
    // Travelling down and towards -x: the light vector is (0.6, 0, 0.8).
    spSlant->SetDirection({-0.6f, 0.0f, -0.8f});
    struct Case {
        const char* m_sWhat;
        TsgLight* m_pLight;
        TsgVector3f m_vTranslate;
        TsgColorRGB m_kOrigin;
    } aCases[] = {
        {"point above", spAbove.Get(), {0, 0, 0}, {0.5f, 0.5f, 1.0f}},
        {"point beside", spSide.Get(), {0, 0, 0}, {1.0f, 0.5f, 0.5f}},
        // A direction is not moved by the mesh's translation.
        {"directional", spSlant.Get(), {0, 0, 0}, {0.8f, 0.5f, 0.9f}},
        {"directional, moved mesh", spSlant.Get(), {5, 5, 5}, {0.8f, 0.5f, 0.9f}},
        // The point light seen from a mesh moved under it to (10, 0, -10).
        {"point, moved mesh", spSide.Get(), {0, 0, -10}, {0.5f + 0.5f * std::sqrt(0.5f), 0.5f, 0.5f + 0.5f * std::sqrt(0.5f)}},
    };
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgTriMesh> spQuad = unitQuad();
        spQuad->SetLocalTranslate(c.m_vTranslate);
        // Brings the world transform up to date with the translation set above. In the last case
        // corner 0 then lies at (0, 0, -10) and the light at (10, 0, 0): the offset (10, 0, 10)
        // normalizes to (0.7071, 0, 0.7071) and encodes to about (0.854, 0.5, 0.854).
        spQuad->UpdateFromRoot(0.0f);
        TsgBumpMap bump(nullptr, new TsgTexture, c.m_pLight, false);
        const TsgColorRGB* pColors = bump.ComputeLightVectors(spQuad.Get());
        ASSERT_NE(pColors, nullptr) << c.m_sWhat;
        // Corner 0 sits at the mesh's origin, so its expected colour follows directly from the
        // light and the translation. The other corners see a point light from slightly different
        // directions.
        EXPECT_TRUE(near(pColors[0], c.m_kOrigin, 1e-3f)) << c.m_sWhat;
        EXPECT_TRUE(near(spQuad->GetColors()[0], {0.25f, 0.5f, 0.75f})) << c.m_sWhat << ": mesh colours untouched";
    }
}

TEST(TsgMultipassNodes, LightVectorEdgeCases)
{
    TsgSmartPointer<TsgPointLight> spAbove = new TsgPointLight;
    // Above the middle of the quad, so that a vector computed for corner 0 would lean by about
    // 0.05 along x and y. That is far outside the tolerance used below, so the fallback colour
    // cannot be matched by accident.
    spAbove->SetLocation({0.5f, 0.5f, 10});
    TsgBumpMap bump(nullptr, new TsgTexture, spAbove.Get(), false);

    // Two equal positions: the corners of that triangle point straight up.
    TsgSmartPointer<TsgTriMesh> spDegenerate = unitQuad({0, 0, 2});
    const TsgColorRGB* pColors = bump.ComputeLightVectors(spDegenerate.Get());
    ASSERT_NE(pColors, nullptr);
    EXPECT_TRUE(near(pColors[0], TsgBumpMap::UP_COLOR));
    EXPECT_TRUE(near(pColors[2], TsgBumpMap::UP_COLOR));

    // A shared vertex takes its colour from the first triangle in index
    // order: with vertex 3's v flipped the triangle (0, 3, 2) gives vertex 0
    // another tangent, which shows only when that triangle comes first.
    TsgSmartPointer<TsgPointLight> spSide = new TsgPointLight;
    spSide->SetLocation({10, 0, 0});
    TsgBumpMap sideBump(nullptr, new TsgTexture, spSide.Get(), false);
    TsgSmartPointer<TsgTriMesh> spFirst = unitQuad({0, 1, 2, 0, 3, 2});
    spFirst->GetTextureContainer(0)->GetArray()[3] = TsgVector2f(0, -1);
    // Copied by value, so the result does not depend on what the next call on sideBump does with
    // the array it returns.
    const TsgColorRGB kFirst = sideBump.ComputeLightVectors(spFirst.Get())[0];
    // Triangle (0, 1, 2) comes first and has its usual coordinates: the tangent is +x, the light
    // lies along it, and the flipped v of vertex 3 has no effect.
    EXPECT_TRUE(near(kFirst, {1.0f, 0.5f, 0.5f}, 1e-3f));
    TsgSmartPointer<TsgTriMesh> spSecond = unitQuad({0, 3, 2, 0, 1, 2});
    spSecond->GetTextureContainer(0)->GetArray()[3] = TsgVector2f(0, -1);
    const TsgColorRGB kSecond = sideBump.ComputeLightVectors(spSecond.Get())[0];
    // Tangent (1, 2, 0) / sqrt 5, binormal (-2, 1, 0) / sqrt 5 negated.
    const float fInvRoot5 = 1.0f / std::sqrt(5.0f);
    // In triangle (0, 3, 2) the edge (0, 1) has coordinates (0, -1) and the edge (1, 1) has (1,
    // 1), which gives the tangent (1, 2) and a v direction of (0, -1). The light vector (1, 0, 0)
    // then has the components 0.447 and 0.894, encoded as about 0.724 and 0.947.
    EXPECT_TRUE(near(kSecond, {(fInvRoot5 + 1) / 2, (2 * fInvRoot5 + 1) / 2, 0.5f}, 1e-3f));

    // Nothing to compute: ambient light, no light, missing or short arrays,
    // a corner outside the vertices.
    TsgSmartPointer<TsgAmbientLight> spAmbient = new TsgAmbientLight;
    TsgBumpMap ambient(nullptr, new TsgTexture, spAmbient.Get(), false);
    TsgSmartPointer<TsgTriMesh> spQuad = unitQuad();
    EXPECT_EQ(ambient.ComputeLightVectors(spQuad.Get()), nullptr);
    TsgBumpMap unlit(nullptr, new TsgTexture, nullptr, false);
    EXPECT_EQ(unlit.ComputeLightVectors(spQuad.Get()), nullptr);
    TsgSmartPointer<TsgTriMesh> spShort = unitQuad();
    // Three normals for four vertices: the whole computation is refused with null, not just the
    // corner that lacks one.
    spShort->GetNormalContainer()->GetArray().resize(3);
    EXPECT_EQ(bump.ComputeLightVectors(spShort.Get()), nullptr);
    TsgSmartPointer<TsgTriMesh> spOutside = unitQuad({0, 1, 9});
    EXPECT_EQ(bump.ComputeLightVectors(spOutside.Get()), nullptr);
    // Normals, vertices and indices are complete, borrowed from spQuad. The colours are null as
    // well, but LightVectorsUseTheNormalsDirectionOnly gets a result without them, so it is the
    // missing texture coordinates that lead to null.
    TsgSmartPointer<TsgTriMesh> spNoCoords = new TsgTriMesh(4, spQuad->GetVertexContainer(), spQuad->GetNormalContainer(), nullptr, nullptr, 2, spQuad->GetIndexContainer(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(bump.ComputeLightVectors(spNoCoords.Get()), nullptr);
}

TEST(TsgMultipassNodes, DebugTrees)
{
    TsgSmartPointer<TsgTriMesh> spMesh = unitQuad();
    TsgSmartPointer<TsgPointLight> spLight = new TsgPointLight;
    struct Case {
        TsgSmartPointer<TsgObject> m_sp;
        std::vector<std::string> m_asStrings;
        int m_iChildren;
    } aCases[] = {
        {new TsgPlanarReflection(makeLeaf("s"), spMesh.Get(), 0.5f), {"normal =", "point on plane =", "stencil value =", "reflectance = "}, 3},
        {new TsgPlanarReflection, {"normal =", "point on plane =", "stencil value =", "reflectance = "}, 1},
        {new TsgPlanarShadow(makeLeaf("s"), spMesh.Get(), spLight.Get()), {"normal =", "point on plane =", "stencil value ="}, 4},
        {new TsgBumpMap(makeLeaf("s"), new TsgTexture, spLight.Get(), true), {"modulated = true"}, 7},
        {new TsgBumpMap, {"modulated = false"}, 1},
        {new TsgGlossMap(makeLeaf("s"), new TsgTexture, 2), {"texture unit = 2"}, 4},
    };
    // Linked and default-built nodes go through the same checks, so a node whose links are all
    // null must still give a full tree.
    for (const Case& c : aCases) {
        c.m_sp->SetName("node");
        TsgStringTreePtr pTree = c.m_sp->BuildStringTree(true);
        ASSERT_NE(pTree, nullptr);
        const std::string sType = c.m_sp->getTypeRecord()->GetName();
        EXPECT_EQ(std::string(pTree->GetString(0)), sType + " <node>");
        // The extra one is the heading at index 0, type and name, which is why the listed strings
        // are compared from index 1.
        ASSERT_EQ(pTree->GetStringCount(), static_cast<int>(c.m_asStrings.size()) + 1) << sType;
        for (std::size_t i = 0; i < c.m_asStrings.size(); ++i) {
            // rfind with position 0 tries a match at the very start only, making this a prefix
            // test. The value after the prefix is left open; a stencil value, for one, depends on
            // how many nodes were built earlier.
            EXPECT_EQ(std::string(pTree->GetString(static_cast<int>(i) + 1)).rfind(c.m_asStrings[i], 0), 0u)
                << sType << ": " << pTree->GetString(static_cast<int>(i) + 1);
        }
        // The count follows the links: the default reflection has 1 child, the one with a subtree
        // and a mirror has 3.
        EXPECT_EQ(pTree->GetChildCount(), c.m_iChildren) << sType;
    }
}

}  // namespace
