// Every node's controllers run in the update, once per frame time, whatever
// kind of node holds them and whether it is drawn, culled, hidden or drawn
// several times in the frame by a multi-pass node or a second draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/geometry/tsg_particle_controller.h"
#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/geometry/tsg_particles.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_dlod_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_switch_node.h"
#include "tests/engine/render/fake_renderer.h"
#include "tests/engine/scene/scene_test_objects.h"

namespace {

// Draws what a multi-pass node holds twice, as the GL renderer's reflected
// and plain passes (or shadow and caster passes) do.
class TwoPassRenderer : public FakeRenderer {
public:
    // The subtree is drawn on both sides of the mirror, so a controller that ran as part of
    // drawing would run twice in a single frame.
    void DrawPlanarReflection(TsgPlanarReflection* p) override
    {
        TsgSpatial::DrawIfVisible(this, p->GetSubtree());
        TsgSpatial::DrawIfVisible(this, p->GetMirror());
        TsgSpatial::DrawIfVisible(this, p->GetSubtree());
    }
    // The caster takes the place of the reflection's subtree and is likewise drawn twice, with the
    // receiver between.
    void drawStencilPass(TsgPlanarShadow* p) override
    {
        TsgSpatial::DrawIfVisible(this, p->GetCaster());
        TsgSpatial::DrawIfVisible(this, p->GetReceiver());
        TsgSpatial::DrawIfVisible(this, p->GetCaster());
    }
};

// One triangle in the plane y = -1, facing up.
TsgTriMesh* floorTriangle()
{
    // The vertex order sets the facing: the edges (0, 0, 1) and (1, 0, 0) have the cross product
    // (0, 1, 0). Swapping two vertices would turn the triangle downwards.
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

// Counts whole entries that match exactly, so a time in the text must be spelt as the log spells
// it. The log is cleared at the start of a frame, which makes this a count per frame.
int logged(const std::string& sEntry)
{
    return static_cast<int>(std::count(sceneLog().begin(), sceneLog().end(), sEntry));
}

// The viewer stands 20 from the origin, inside child 0's range, so child 1 stays out of range.
// Returning the base type lets the result serve directly as a row's node.
TsgNode* withRanges(TsgDlodNode* p)
{
    p->SetRange(0, 0.0f, 1000.0f);
    p->SetRange(1, 1000.0f, 2000.0f);
    return p;
}

// The node under test, "n", holds a controller and an effect; the
// controller hides the node before t = 1 and shows it after, or leaves it
// shown. Its slot 0 holds a leaf that logs its draws and has a controller of
// its own, its slot 1 particles grown by an accumulating particle
// controller. Each row hangs it somewhere under the root; a row that never
// lets it be drawn says so. Each runs with one draw a frame and with two.
TEST(TsgControllersOnceAFrame, EveryKindRunsEachControllerOncePerFrameDrawnOrNot)
{
    // These cameras are kept apart from the viewer made further down, so the nodes bound to them
    // do not work on the camera the frame is drawn from. The smart pointers outlive the rows,
    // whose factories capture them by reference.
    TsgSmartPointer<TsgCamera> spPlaced = new TsgCamera;
    TsgSmartPointer<TsgCamera> spAimed = new TsgCamera;
    TsgSmartPointer<TsgPointLight> spLight = new TsgPointLight;
    TsgSmartPointer<TsgDirectionalLight> spAimedLight = new TsgDirectionalLight;
    using Hang = std::function<void(TsgNode& kRoot, TsgNode* pNode)>;
    const Hang attach = [](TsgNode& kRoot, TsgNode* pNode) { kRoot.AttachChild(pNode); };
    // The parent is hidden, not the node, so the node's own visible flag still follows its
    // controller while nothing below the parent is drawn.
    const Hang underHidden = [](TsgNode& kRoot, TsgNode* pNode) {
        auto* pHidden = new TsgNode;
        pHidden->SetVisible(false);
        pHidden->AttachChild(pNode);
        kRoot.AttachChild(pHidden);
    };
    // The node sits in slot 1 while slot 0 is active: the switch must pass the update to both
    // children though it draws one.
    const Hang behindSwitch = [](TsgNode& kRoot, TsgNode* pNode) {
        auto* pSwitch = new TsgSwitchNode(2, 1);
        pSwitch->SetChild(0, makeLeaf("other"));
        pSwitch->SetChild(1, pNode);
        pSwitch->SetActiveChild(0);
        kRoot.AttachChild(pSwitch);
    };
    // Slot 0 covers the viewer's distance, so the node in slot 1 is not the level drawn, yet its
    // controllers are still due.
    const Hang outOfRange = [](TsgNode& kRoot, TsgNode* pNode) {
        auto* pLevels = new TsgDlodNode(2, 1);
        pLevels->SetChild(0, makeLeaf("other"));
        pLevels->SetChild(1, pNode);
        kRoot.AttachChild(withRanges(pLevels));
    };
    // Force culling is separate from the visible flag: the node is not drawn even in frames where
    // its controller shows it.
    const Hang forceCulled = [](TsgNode& kRoot, TsgNode* pNode) {
        pNode->SetForceCull(true);
        kRoot.AttachChild(pNode);
    };
    // The node is handed over twice, as the reflected subtree and as a child. The two links must
    // still add up to one update a frame.
    const Hang mirrored = [](TsgNode& kRoot, TsgNode* pNode) {
        TsgTriMesh* pMirror = floorTriangle();
        auto* pReflection = new TsgPlanarReflection(pNode, pMirror, 0.5f);
        pReflection->AttachChild(pNode);
        pReflection->AttachChild(pMirror);
        kRoot.AttachChild(pReflection);
    };
    // As for the reflection, the caster is both held by the shadow and attached as its child, so a
    // double update would show in the counts.
    const Hang casting = [&](TsgNode& kRoot, TsgNode* pNode) {
        TsgTriMesh* pReceiver = floorTriangle();
        auto* pShadow = new TsgPlanarShadow(pNode, pReceiver, spLight.Get());
        pShadow->AttachChild(pNode);
        pShadow->AttachChild(pReceiver);
        kRoot.AttachChild(pShadow);
    };
    const std::function<TsgNode*()> node = [] { return new TsgNode(2, 1); };
    const std::function<TsgNode*()> billboard = [] { return new TsgBillboardNode(2, 1); };
    const std::function<TsgNode*()> levels = [] { return withRanges(new TsgDlodNode(2, 1)); };
    struct Row {
        const char* m_sName;
        std::function<TsgNode*()> m_make;
        Hang m_hang;
        // False where a parent or the cull flag keeps the node from being drawn; the controller
        // counts expected below are the same either way.
        bool m_bDrawnWhenShown;
    };
    const Row aRows[] = {
        {"node", node, attach, true},
        {"switch",
         [] {
             // With slot 0 active the logging leaf is drawn, while the particles in slot 1 are
             // inactive and must grow all the same.
             auto* p = new TsgSwitchNode(2, 1);
             p->SetActiveChild(0);
             return p;
         },
         attach, true},
        {"billboard", billboard, attach, true},
        {"level of detail", levels, attach, true},
        {"camera", [&] { return new TsgCameraNode(spPlaced.Get(), 2, 1); }, attach, true},
        {"camera target", [&] { return new TsgCameraTargetNode(spAimed.Get(), 2, 1); }, attach, true},
        {"light", [&] { return new TsgLightNode(spLight.Get(), 2, 1); }, attach, true},
        {"light target", [&] { return new TsgLightTargetNode(spAimedLight.Get(), 2, 1); }, attach, true},
        {"node under a hidden node", node, underHidden, false},
        {"billboard under a hidden node", billboard, underHidden, false},
        {"level of detail under a hidden node", levels, underHidden, false},
        {"billboard behind a switch's active child", billboard, behindSwitch, false},
        {"billboard out of a level of detail's range", billboard, outOfRange, false},
        {"force-culled billboard", billboard, forceCulled, false},
        {"node in a planar reflection", node, mirrored, true},
        {"billboard in a planar reflection", billboard, mirrored, true},
        {"level of detail in a planar reflection", levels, mirrored, true},
        {"billboard casting a planar shadow", billboard, casting, true},
    };

    for (const Row& row : aRows) {
        for (const bool bHides : {true, false})
        for (int iDraws : {1, 2}) {
            SCOPED_TRACE(std::string(row.m_sName) + (bHides ? ", hidden before t = 1, " : ", always shown, ") +
                         std::to_string(iDraws) + " draw(s) a frame");
            // Built afresh for each combination, so the particle size starts at 1 again and no
            // visibility carries over from the run before.
            TsgSmartPointer<TsgNode> spRoot = new TsgNode(0, 1);
            TsgNode* pNode = row.m_make();
            pNode->SetName("n");
            // bHides is copied into the lambda. When it is true the node is hidden at t = 0, and
            // at t = 2 this same controller has to run on the hidden node to show it again. An
            // update that skipped hidden nodes would leave it hidden for good.
            pNode->AttachController(new TsgSceneTestController(TsgController::TRANSFORM, [=](TsgObject* p, float t) {
                static_cast<TsgSpatial*>(p)->SetVisible(!bHides || t >= 1.0f);
            }));
            // The name becomes the start of the log entry counted below; this is the only
            // controller on the node, so the first one is the right one.
            pNode->GetFirstController()->SetName("n show");
            auto* pEffect = new TsgSceneTestEffect;
            pEffect->SetName("n effect");
            pNode->AttachEffect(pEffect);

            TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
            // Has no callback, as its log entry is all that matters: it shows whether the update
            // reached the child beneath the node.
            auto* pTick = new TsgSceneTestController;
            pTick->SetName("leaf tick");
            pLeaf->AttachController(pTick);
            pNode->SetChild(0, pLeaf);

            auto* pCentres = new TsgSmartVector3fDataContainer(1);
            auto* pSparks = new TsgParticles(1, pCentres, nullptr, nullptr, {1.0f}, false, false, false, false, false);
            pSparks->SetSizeAdjust(1.0f);
            auto* pGrow = new TsgParticleController;
            // Equal minimum and maximum times hold the controller's time at 1 whatever the frame
            // time. The frame at t = 0 therefore adds as much as the one at t = 3, and the size
            // counts runs.
            pGrow->SetMinTime(1.0f);
            pGrow->SetMaxTime(1.0f);
            pSparks->AttachController(pGrow);
            pGrow->SetSystemSizeChange(1.0f);  // + 1 a run
            pNode->SetChild(1, pSparks);
            row.m_hang(*spRoot, pNode);

            TsgSmartPointer<TsgCamera> spViewer = new TsgCamera;
            spViewer->SetLocation({0, 0, 20});
            TwoPassRenderer renderer;
            renderer.m_pCamera = spViewer.Get();
            int iFrame = 0;
            // The first time lies before the threshold of 1 and the next after it, which covers
            // hidden, newly shown and still shown.
            for (float fTime : {0.0f, 2.0f, 3.0f}) {
                ++iFrame;
                const std::string sTime = std::to_string(fTime);
                SCOPED_TRACE("t = " + sTime);
                // Cleared before the update, so the counts take in both the update and the draws
                // that follow it.
                sceneLog().clear();
                // All the update steps get the same time and finish before the first draw. A
                // controller run by a later draw would add a second entry for that time.
                spRoot->UpdatePreprocessControllers(fTime);
                spRoot->UpdateWorldTransform(fTime);
                spRoot->RefreshWorldBound();
                spRoot->UpdatePostprocessControllers(fTime);
                for (int i = 0; i < iDraws; ++i) {
                    TsgSpatial::DrawIfVisible(&renderer, spRoot.Get());
                }

                const bool bShown = !bHides || fTime >= 1.0f;
                EXPECT_EQ(pNode->IsVisible(), bShown) << "shown";
                // Only tests for more than zero, because a leaf may be drawn several times in a
                // frame through two passes and two draws.
                EXPECT_EQ(logged("leaf draw") > 0, bShown && row.m_bDrawnWhenShown) << "drawn";
                // Exactly one rejects both faults: 0 means a node that is not drawn was skipped, 2
                // means a draw or a second link ran the controller again.
                EXPECT_EQ(logged("n show update " + sTime), 1) << "the node's controller";
                EXPECT_EQ(logged("n effect time " + sTime), 1) << "the node's effect";
                EXPECT_EQ(logged("leaf tick update " + sTime), 1) << "the child's controller";
                EXPECT_EQ(logged("leaf world"), 1) << "the child's world update";
                // Growth accumulates, so the sizes after the three frames are 2, 3 and 4, and one
                // extra or missing run stays visible in later frames. Small whole numbers are
                // exact in floats, so equality is fine.
                EXPECT_EQ(pSparks->GetSizeAdjust(), 1.0f + static_cast<float>(iFrame)) << "the particles grew once";
            }
        }
    }
}

}  // namespace
