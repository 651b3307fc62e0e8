/*
 * Puts one node of each kind under a common root, runs an update, a bound refresh and a draw at
 * two times, and checks that each node, its leaf and its linked object arrived at x = time. A
 * table supplies a maker for each kind and, where there is a position to check, a way to read it
 * from the linked camera or light. Evidence comes from two places: positions read from the
 * objects, and entries that the test leaves, controllers and effects write to the shared scene
 * log. The checks wait until after the draw because some kinds do their update only then.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_switch_node.h"
#include "scene_test_objects.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

bool logged(const std::string& sEntry)
{
    // Looks for the entry anywhere in the log, so neither order nor repetition is checked.
    return std::find(sceneLog().begin(), sceneLog().end(), sEntry) != sceneLog().end();
}

// Every kind of node, each moved by its own TRANSFORM controller to
// x = time and carrying an effect, under one root: one update and one draw
// of the root must move them all, whether a kind updates at once or waits
// for its draw.
TEST(TsgNodeKinds, EachRunsItsTransformControllerInOneUpdateAndDraw)
{
    // The linked objects are held here, outside the nodes, so the readers in the table can use
    // them for the whole test.
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    TsgSmartPointer<TsgPointLight> spLight = new TsgPointLight;
    TsgSmartPointer<TsgDirectionalLight> spAimed = new TsgDirectionalLight;
    TsgSmartPointer<TsgCamera> spAimedCamera = new TsgCamera;
    struct Kind {
        const char* m_sName;
        std::function<TsgNode*()> m_make;
        // Where the node put the object it links to, if it links to one.
        std::function<TsgVector3f()> m_linked;
    };
    const Kind aKinds[] = {
        {"node", [] { return new TsgNode; }, {}},
        {"switch",
         [] {
             auto* p = new TsgSwitchNode;
             // The switch is still empty at this point. Index 0 becomes valid when the loop below
             // attaches the leaf, and without this choice that leaf would not be sure to be drawn.
             p->SetActiveChild(0);
             return p;
         },
         {}},
        {"billboard", [] { return new TsgBillboardNode; }, {}},
        {"level of detail",
         [] {
             auto* p = new TsgDlodNode;
             // The viewer at z = 20 is about 19 to 20 from the node at z = 1, well inside this
             // range, so child 0 is the level drawn.
             p->SetRange(0, 0.0f, 1000.0f);
             return p;
         },
         {}},
        {"camera", [&] { return new TsgCameraNode(spCamera.Get()); }, [&] { return spCamera->GetLocation(); }},
        {"camera target", [&] { return new TsgCameraTargetNode(spAimedCamera.Get()); }, {}},
        {"light", [&] { return new TsgLightNode(spLight.Get()); }, [&] { return spLight->GetLocation(); }},
        {"light target", [&] { return new TsgLightTargetNode(spAimed.Get()); },
         [&] { return spAimed->GetTargetPoint(); }},
    };

    TsgSmartPointer<TsgNode> spRoot = new TsgNode(0, 1);
    std::vector<TsgNode*> apNodes;
    for (const Kind& kind : aKinds) {
        // A plain pointer until the root takes the node in at the end of the loop; from then on
        // the root holds it and apNodes only lists it.
        TsgNode* pNode = kind.m_make();
        const std::string sName = kind.m_sName;
        pNode->SetName(sName.c_str());
        pNode->AttachChild(makeLeaf((sName + " leaf").c_str()));
        // The root stays at the origin, so the local x set here is also the world x checked later.
        auto* pMove = new TsgSceneTestController(TsgController::TRANSFORM, [](TsgObject* pObject, float fTime) {
            static_cast<TsgSpatial*>(pObject)->SetLocalTranslate({fTime, 0, 1});
        });
        pMove->SetName((sName + " move").c_str());
        pNode->AttachController(pMove);
        auto* pEffect = new TsgSceneTestEffect;
        pEffect->SetName((sName + " effect").c_str());
        pNode->AttachEffect(pEffect);
        spRoot->AttachChild(pNode);
        apNodes.push_back(pNode);
    }

    // The viewer stands apart from the camera node's camera.
    TsgSmartPointer<TsgCamera> spViewer = new TsgCamera;
    spViewer->SetLocation({0, 0, 20});
    FakeRenderer renderer;
    renderer.m_pCamera = spViewer.Get();
    // The second time shows that the nodes move again rather than keep what the first frame left.
    for (float fTime : {2.0f, 5.0f}) {
        // The leaf's draw entry carries no time, so without clearing, the first frame's entry
        // would satisfy the check in the second.
        sceneLog().clear();
        spRoot->UpdateWorldTransform(fTime);
        spRoot->RefreshWorldBound();
        TsgSpatial::DrawIfVisible(&renderer, spRoot.Get());

        // Has to match the log's own text for a time, which for 2 is 2.000000.
        const std::string sTime = std::to_string(fTime);
        for (std::size_t i = 0; i < apNodes.size(); ++i) {
            const Kind& kind = aKinds[i];
            const std::string sName = kind.m_sName;
            SCOPED_TRACE(sName + " at " + sTime);
            EXPECT_TRUE(logged(sName + " effect time " + sTime)) << "the effect's time update";
            EXPECT_TRUE(logged(sName + " move update " + sTime)) << "the TRANSFORM controller";
            EXPECT_TRUE(logged(sName + " leaf draw"));
            EXPECT_NEAR(apNodes[i]->GetWorldTranslate().x, fTime, 1e-5f) << "the node's triple";
            // Row 0, column 3 is the x translation of the matrix. It is checked beside the
            // separate translation because a kind could bring one up to date and not the other.
            EXPECT_NEAR(apNodes[i]->GetWorldMatrix()(0, 3), fTime, 1e-5f) << "the node's matrix";
            TsgSmartPointer<TsgSpatial> spLeaf = apNodes[i]->GetChild(0);
            ASSERT_TRUE(spLeaf);
            EXPECT_NEAR(spLeaf->GetWorldTranslate().x, fTime, 1e-5f) << "the child follows";
            EXPECT_NEAR(spLeaf->GetWorldBound().m_vCenter.x, fTime, 1e-5f) << "the child's bound";
            // An empty function counts as false, so kinds with no reader skip this check.
            if (kind.m_linked) {
                EXPECT_NEAR(kind.m_linked().x, fTime, 1e-5f) << "the linked object follows";
            }
        }
    }
}

}  // namespace
