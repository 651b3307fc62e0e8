// A child held in two slots (of its parent, or of its parent and another
// node) is entered once per pass from the node it names as its parent,
// whatever kind that node is: its controllers run once a frame, it is drawn,
// resolved and picked once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_switch_node.h"
#include "tests/engine/render/fake_renderer.h"
#include "tests/engine/scene/raw_links.h"
#include "tests/engine/scene/scene_test_objects.h"

namespace {

// Draws what a multi-pass node holds once per call.
class OnePassRenderer : public FakeRenderer {
public:
    void DrawPlanarReflection(TsgPlanarReflection* p) override { TsgSpatial::DrawIfVisible(this, p->GetSubtree()); }
    void drawStencilPass(TsgPlanarShadow* p) override
    {
        TsgSpatial::DrawIfVisible(this, p->GetCaster());
        TsgSpatial::DrawIfVisible(this, p->GetReceiver());
    }
    void DrawGlossMap(TsgGlossMap* p) override { TsgSpatial::DrawIfVisible(this, p->GetChild()); }
    void DrawBumpMap(TsgBumpMap* p) override { TsgSpatial::DrawIfVisible(this, p->GetChild()); }
};

// One triangle in the plane y = -1, wound so that its normal is (0, 1, 0), the cross product of
// the edges (0, 0, 1) and (1, 0, 0). The pick ray used below runs at y = 0 and passes above it.
TsgTriMesh* floorTriangle()
{
    auto* pVertices = new TsgSmartVector3fDataContainer(3);
    pVertices->GetArray()[0] = {0, -1, 0};
    pVertices->GetArray()[1] = {0, -1, 1};
    pVertices->GetArray()[2] = {1, -1, 0};
    auto* pIndices = new TsgSmartIntDataContainer(3);
    for (int i = 0; i < 3; ++i) {
        pIndices->GetArray()[i] = i;
    }
    return new TsgTriMesh(3, pVertices, nullptr, nullptr, nullptr, 1, pIndices, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
}

int logged(const std::string& sEntry)
{
    return static_cast<int>(std::count(sceneLog().begin(), sceneLog().end(), sEntry));
}

// Records are matched by object address, so hits on anything else in the scene do not count.
int pickedTimes(const TsgSpatial::PickArray& aPicks, const TsgSpatial* p)
{
    return static_cast<int>(std::count_if(aPicks.begin(), aPicks.end(),
                                          [p](const auto& pRecord) { return pRecord->m_spObject.Get() == p; }));
}

TEST(TsgSecondSlot, EveryKindEntersAChildInTwoSlotsOncePerPass)
{
    // The lambdas in the table capture these by reference and run inside the loop, so they must
    // outlive it. The point light serves three kinds: the light node, the bump map and the planar
    // shadow.
    TsgSmartPointer<TsgCamera> spPlaced = new TsgCamera;
    TsgSmartPointer<TsgCamera> spAimed = new TsgCamera;
    TsgSmartPointer<TsgPointLight> spLight = new TsgPointLight;
    TsgSmartPointer<TsgDirectionalLight> spAimedLight = new TsgDirectionalLight;
    // Makes the node under test; the multi-pass kinds hold the child too.
    using Make = std::function<TsgNode*(TsgSpatial* pChild)>;
    struct Kind {
        const char* m_sName;
        Make m_make;
        // The slots the child takes in the node, in this order.
        std::vector<std::int32_t> m_aiSlots;
    };
    const Kind aKinds[] = {
        {"node", [](TsgSpatial*) { return new TsgNode(2, 1); }, {0, 1}},
        {"switch",
         [](TsgSpatial*) {
             auto* p = new TsgSwitchNode(2, 1);
             p->SetActiveChild(0);
             return p;
         },
         {0, 1}},
        {"billboard", [](TsgSpatial*) { return new TsgBillboardNode(2, 1); }, {0, 1}},
        {"level of detail",
         [](TsgSpatial*) {
             auto* p = new TsgDlodNode(2, 1);
             // Both ranges take in the viewer's distance of 20 from the origin, so distance rules
             // out neither slot.
             p->SetRange(0, 0.0f, 1000.0f);
             p->SetRange(1, 0.0f, 1000.0f);
             return p;
         },
         {0, 1}},
        {"BSP, both sides",
         [](TsgSpatial*) {
             auto* p = new TsgBspNode;
             // The plane is z = 0. The viewer at z = 20 is on one side, and the pick ray down the
             // z axis crosses to the other, so both sides holding the child lie on its way.
             p->SetModelPlane({{0, 0, 1}, 0});
             return p;
         },
         {TsgBspNode::POSITIVE, TsgBspNode::NEGATIVE}},
        {"region, contents and a slot", [](TsgSpatial*) { return new TsgConvexRegion; },
         {TsgBspNode::MIDDLE, 0}},
        {"camera", [&](TsgSpatial*) { return new TsgCameraNode(spPlaced.Get(), 2, 1); }, {0, 1}},
        {"camera target", [&](TsgSpatial*) { return new TsgCameraTargetNode(spAimed.Get(), 2, 1); }, {0, 1}},
        {"light", [&](TsgSpatial*) { return new TsgLightNode(spLight.Get(), 2, 1); }, {0, 1}},
        {"light target", [&](TsgSpatial*) { return new TsgLightTargetNode(spAimedLight.Get(), 2, 1); }, {0, 1}},
        {"gloss map", [](TsgSpatial* pChild) { return new TsgGlossMap(pChild, nullptr, 0); }, {0, 1}},
        {"bump map", [&](TsgSpatial* pChild) { return new TsgBumpMap(pChild, nullptr, spLight.Get(), false); },
         {0, 1}},
        {"planar reflection",
         [](TsgSpatial* pChild) { return new TsgPlanarReflection(pChild, floorTriangle(), 0.5f); }, {0, 1}},
        {"planar shadow",
         [&](TsgSpatial* pChild) { return new TsgPlanarShadow(pChild, floorTriangle(), spLight.Get()); }, {0, 1}},
    };
    for (const Kind& kind : aKinds) {
        // The second holder: the node's own second slot, or another node
        // that took the child first. The calls give a child one slot, so
        // the second is made past them, naming the node as the calls once
        // did.
        for (const bool bOtherHolder : {false, true}) {
            SCOPED_TRACE(std::string(kind.m_sName) + (bOtherHolder ? ", and another node" : ", two slots"));
            TsgSmartPointer<TsgNode> spRoot = new TsgNode(0, 1);
            // A new child for each run, so its resolve count and controllers carry nothing over
            // from the run before.
            TsgSceneTestLeaf* pChild = makeLeaf("c");
            // Two controllers, one of the default kind and one for preprocessing, each with its
            // own name, so the log shows which of them ran twice if the child is entered twice.
            auto* pTick = new TsgSceneTestController;
            pTick->SetName("c tick");
            pChild->AttachController(pTick);
            auto* pPre = new TsgSceneTestController(TsgController::PREPROCESS);
            pPre->SetName("c pre");
            pChild->AttachController(pPre);
            // Held before any node takes the child, so it outlives every change of slots and the
            // expectations can still read it.
            TsgSmartPointer<TsgSpatial> spKeep = pChild;
            TsgNode* pNode = kind.m_make(pChild);
            if (bOtherHolder) {
                auto* pOther = new TsgNode(1, 1);
                // This holder keeps its slot after pNode becomes the parent, and it is attached to
                // the root first. A walk that entered whatever a slot holds would reach the child
                // here and again from pNode.
                pOther->AttachChild(pChild);
                spRoot->AttachChild(pOther);
                raw_links::setChild(pNode, kind.m_aiSlots[0], pChild);
            } else {
                // The first slot is taken with the ordinary call; only the extra slots go around
                // it.
                pNode->SetChild(kind.m_aiSlots[0], pChild);
                for (std::size_t i = 1; i < kind.m_aiSlots.size(); ++i) {
                    raw_links::setChild(pNode, kind.m_aiSlots[i], pChild);
                }
            }
            spRoot->AttachChild(pNode);
            // The counts below rest on this: the child is to be entered from the node it names,
            // not from the other holder.
            ASSERT_EQ(pChild->GetParent(), pNode);

            TsgSmartPointer<TsgCamera> spViewer = new TsgCamera;
            spViewer->SetFrame({0, 0, 20}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
            spViewer->Update(0.0f);
            OnePassRenderer renderer;
            renderer.m_pCamera = spViewer.Get();
            // Cleared once the scene is built, so the log holds only what the passes below write.
            sceneLog().clear();
            // One whole frame at time 0. The order matters: bounds are built from world
            // transforms, so they are refreshed after them, and drawing and picking come last,
            // when the scene is up to date.
            TsgSpatial::PropagateRenderState(nullptr, spRoot.Get());
            spRoot->UpdatePreprocessControllers(0.0f);
            spRoot->UpdateWorldTransform(0.0f);
            spRoot->RefreshWorldBound();
            spRoot->UpdatePostprocessControllers(0.0f);
            TsgSpatial::DrawIfVisible(&renderer, spRoot.Get());
            TsgSpatial::PickArray aPicks;
            spRoot->Pick({0, 0, 20}, {0, 0, -1}, aPicks);

            EXPECT_EQ(logged("c tick update 0.000000"), 1);
            EXPECT_EQ(logged("c pre update 0.000000"), 1);
            EXPECT_EQ(logged("c world"), 1);
            EXPECT_EQ(logged("c draw"), 1);
            // The leaf counts its own resolves, so the render state pass is checked here and not
            // through the log.
            EXPECT_EQ(pChild->m_iResolveCount, 1);
            std::vector<TsgObject*> aNamed;
            // Collecting by name is one more walk over the same slots, and a second entry would
            // list the child twice.
            spRoot->CollectByName("c", aNamed);
            EXPECT_EQ(std::count(aNamed.begin(), aNamed.end(), pChild), 1);
            EXPECT_EQ(pickedTimes(aPicks, pChild), 1);
        }
    }
}

}  // namespace
