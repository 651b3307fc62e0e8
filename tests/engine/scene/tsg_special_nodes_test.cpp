/*
 * Checks nodes that do more than hold children: a switch that draws one child, billboards that
 * turn to the camera while being drawn, and nodes that carry their world placement over to a
 * linked camera or light. It also covers the draw entry with its visibility and plane mask rules,
 * and the chain of effects on a spatial. A test usually builds a small tree, runs a world update,
 * and then draws through Scene or reads the linked object. The shared scene log records which
 * passes reached a leaf and in what order, so it has to be cleared before the step under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_switch_node.h"
#include "scene_test_objects.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

// The value is pi/2, a quarter turn: about y it takes +z to +x, about z it takes +x to +y.
constexpr float HALF_TURN_RAD = 1.5707964f;

void expectVector(const TsgVector3f& v, float x, float y, float z, const char* sWhat)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << sWhat;
    EXPECT_NEAR(v.y, y, 1e-5f) << sWhat;
    EXPECT_NEAR(v.z, z, 1e-5f) << sWhat;
}

// A renderer with a camera, and the draw entry on a spatial.
struct Scene {
    Scene() { m_renderer.m_pCamera = m_spCamera.Get(); }
    // Clearing the log first means the returned copy holds the entries of this one draw and
    // nothing from earlier updates.
    std::vector<std::string> Draw(TsgSpatial* pSpatial)
    {
        sceneLog().clear();
        TsgSpatial::DrawIfVisible(&m_renderer, pSpatial);
        return sceneLog();
    }
    // Declared ahead of the renderer, the camera is built first and destroyed last, so it outlives
    // the renderer that points to it.
    TsgSmartPointer<TsgCamera> m_spCamera = new TsgCamera;
    FakeRenderer m_renderer;
};

TEST(TsgSwitchNode, ActiveChildAlone)
{
    struct Case {
        std::int32_t m_iIndex;
        std::vector<std::string> m_aDrawn;
        std::size_t m_uPicked;
    };
    // With three slots and children in the first two, index 2 is an empty slot, while -7 and 5 lie
    // outside the range. All of these, like -1, draw and pick nothing.
    const Case aCases[] = {{-1, {}, 0}, {0, {"zero draw"}, 1}, {1, {"one draw"}, 1}, {2, {}, 0}, {-7, {}, 0},
                           {5, {}, 0}};
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgSwitchNode> spSwitch = new TsgSwitchNode(3, 1);
        EXPECT_EQ(spSwitch->GetActiveChild(), TsgSwitchNode::SN_INVALID_CHILD);
        spSwitch->SetChild(0, makeLeaf("zero"));
        spSwitch->SetChild(1, makeLeaf("one"));
        spSwitch->SetActiveChild(c.m_iIndex);
        EXPECT_EQ(spSwitch->GetActiveChild(), c.m_iIndex) << "stored as given";

        sceneLog().clear();
        spSwitch->UpdatePreprocessControllers(0.0f);
        spSwitch->UpdateWorldTransform(0.0f);
        spSwitch->RefreshWorldBound();
        // Inactive children keep current world data, so the active index can change between an
        // update and a draw without a stale child appearing.
        const std::vector<std::string> aPasses = {"zero pre", "one pre", "zero world", "one world"};
        EXPECT_EQ(sceneLog(), aPasses) << "every child gets the other passes";

        Scene scene;
        EXPECT_EQ(scene.Draw(spSwitch.Get()), c.m_aDrawn) << c.m_iIndex;
        TsgSpatial::PickArray aResults;
        // The ray starts at z = -10 and runs along +z through the origin, where both leaves sit.
        // Only the switch keeps the inactive one out of the results.
        spSwitch->Pick({0, 0, -10}, {0, 0, 1}, aResults);
        EXPECT_EQ(aResults.size(), c.m_uPicked) << c.m_iIndex;
    }
}

TEST(TsgBillboardNode, TurnsTowardsTheCameraWhenDrawn)
{
    TsgSmartPointer<TsgBillboardNode> spBillboard = new TsgBillboardNode;
    TsgSceneTestLeaf* pChild = makeLeaf("child");
    // One unit out on the billboard's +z, the child shows the turn by its position: (0, 0, 1)
    // before it and (1, 0, 0) once +z points at a camera on +x.
    pChild->SetLocalTranslate({0, 0, 1});
    spBillboard->AttachChild(pChild);

    sceneLog().clear();
    spBillboard->UpdateWorldTransform(2.0f);
    EXPECT_EQ(spBillboard->GetStoredTime(), 2.0f);
    EXPECT_EQ(sceneLog(), std::vector<std::string>{"child world"}) << "the children update with the node";
    EXPECT_EQ(pChild->GetLastUpdateTime(), 2.0f);
    expectVector(pChild->GetWorldTranslate(), 0, 0, 1, "no turn before the first draw");

    Scene scene;
    scene.m_spCamera->SetLocation({10, 0, 0});
    // "child place" in place of "child world" shows that the draw moves the subtree to follow the
    // turn without a full update, so no controller time passes.
    EXPECT_EQ(scene.Draw(spBillboard.Get()), (std::vector<std::string>{"child place", "child draw"}))
        << "the draw places and updates nothing";
    expectVector(spBillboard->GetWorldRotate() * TsgVector3f(0, 0, 1), 1, 0, 0, "+z faces the camera");
    expectVector(spBillboard->GetWorldRotate() * TsgVector3f(0, 1, 0), 0, 1, 0, "about y");
    expectVector(pChild->GetWorldTranslate(), 1, 0, 0, "child triple");
    expectVector(pChild->GetWorldMatrix().TransformPoint({0, 0, 0}), 1, 0, 0, "child matrix");
    EXPECT_NEAR(pChild->GetWorldBound().m_vCenter.x, 1.0f, 1e-5f) << "child bound";

    // The next update places with the last draw's turn.
    spBillboard->UpdateWorldTransform(3.0f);
    EXPECT_EQ(pChild->GetLastUpdateTime(), 3.0f);
    expectVector(pChild->GetWorldTranslate(), 1, 0, 0, "placed with the last turn");

    // Straight above: the last turn stays, and so does the subtree.
    scene.m_spCamera->SetLocation({0, 10, 0});
    // A camera on the y axis has no sideways direction to turn to, so there is no angle about y to
    // compute and the previous one is kept.
    EXPECT_EQ(scene.Draw(spBillboard.Get()), (std::vector<std::string>{"child place", "child draw"}));
    expectVector(spBillboard->GetWorldRotate() * TsgVector3f(0, 0, 1), 1, 0, 0, "the last turn stays");
    expectVector(spBillboard->GetWorldMatrix().TransformPoint({0, 0, 1}), 1, 0, 0, "in the matrix too");
    expectVector(pChild->GetWorldTranslate(), 1, 0, 0, "the child stays where the update put it");
}

// What a node under a billboard places from its world data (a camera, a
// target, a light, a plane) follows the turn of the draw, which runs no
// update; a second draw of the frame leaves it where it is.
TEST(TsgBillboardNode, TheDrawsTurnPlacesWhatTheSubtreeCarries)
{
    // The linked objects are held here for the whole test, because the factories and readers below
    // capture these pointers by reference.
    TsgSmartPointer<TsgCamera> spPlaced = new TsgCamera;
    TsgSmartPointer<TsgCamera> spAimed = new TsgCamera;
    TsgSmartPointer<TsgPointLight> spLight = new TsgPointLight;
    TsgSmartPointer<TsgDirectionalLight> spAimedLight = new TsgDirectionalLight;
    // Each case pairs a factory for the node with a reader for the result, since the outcome may
    // sit in a linked camera or light rather than in the node.
    struct Case {
        const char* m_sName;
        std::function<TsgNode*()> m_make;
        // Where the node put what it places.
        std::function<TsgVector3f(TsgNode*)> m_placed;
    };
    const Case aCases[] = {
        {"camera", [&] { return new TsgCameraNode(spPlaced.Get()); }, [&](TsgNode*) { return spPlaced->GetLocation(); }},
        {"camera target", [&] { return new TsgCameraTargetNode(spAimed.Get()); },
         [&](TsgNode*) { return spAimed->GetTargetPoint(); }},
        {"light", [&] { return new TsgLightNode(spLight.Get()); }, [&](TsgNode*) { return spLight->GetLocation(); }},
        {"light target", [&] { return new TsgLightTargetNode(spAimedLight.Get()); },
         [&](TsgNode*) { return spAimedLight->GetTargetPoint(); }},
        {"billboard", [] { return new TsgBillboardNode; }, [](TsgNode* p) { return p->GetWorldTranslate(); }},
        {"plane",
         [] {
             // The plane's normal is +z with constant 0, so the normal turns from (0, 0, 1) to (1,
             // 0, 0) and fits the same expected values as the positions in the other cases.
             auto* p = new TsgBspNode;
             p->SetModelPlane({{0, 0, 1}, 0.0f});
             return p;
         },
         // The world plane's normal, from the billboard's origin.
         [](TsgNode* p) { return static_cast<TsgBspNode*>(p)->GetWorldPlane().m_vNormal; }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.m_sName);
        TsgSmartPointer<TsgBillboardNode> spBillboard = new TsgBillboardNode;
        TsgNode* pNode = c.m_make();
        // One unit along +z gives every case the same pair of results, (0, 0, 1) before the turn
        // and (1, 0, 0) after it.
        pNode->SetLocalTranslate({0, 0, 1});
        pNode->AttachChild(makeLeaf("leaf"));
        spBillboard->AttachChild(pNode);
        spBillboard->UpdateWorldTransform(0.0f);
        expectVector(c.m_placed(pNode), 0, 0, 1, "placed by the update, no turn yet");

        Scene scene;
        scene.m_spCamera->SetLocation({10, 0, 0});
        // The second draw would expose a turn added on top of the first: another quarter turn
        // about y would carry (1, 0, 0) on to (0, 0, -1).
        for (int iDraw = 0; iDraw < 2; ++iDraw) {
            EXPECT_EQ(scene.Draw(spBillboard.Get()), (std::vector<std::string>{"leaf place", "leaf draw"}))
                << "no update";
            expectVector(c.m_placed(pNode), 1, 0, 0, "turned towards the camera");
            expectVector(pNode->GetChild(0)->GetWorldTranslate(), 1, 0, 0, "the node's child too");
        }
    }
}

// Billboards nested in billboards: one draw places each leaf once, however
// deep it hangs, and updates none.
TEST(TsgBillboardNode, NestedBillboardsPlaceEachLeafOncePerDraw)
{
    // If every level placed its whole subtree again, the leaf at level n would be placed n times,
    // 820 placements for 40 levels instead of 40.
    constexpr int DEPTH = 40;
    TsgSmartPointer<TsgBillboardNode> spTop = new TsgBillboardNode(2, 1);
    TsgBillboardNode* pInner = spTop.Get();
    // Each level holds a leaf in slot 0 and the next billboard in slot 1; the last level has a
    // leaf alone, which makes DEPTH leaves in all.
    for (int i = 0; i < DEPTH; ++i) {
        pInner->SetChild(0, makeLeaf("leaf"));
        if (i + 1 < DEPTH) {
            auto* pNext = new TsgBillboardNode(2, 1);
            pNext->SetLocalTranslate({0, 0, 1});
            pInner->SetChild(1, pNext);
            pInner = pNext;
        }
    }
    spTop->UpdateWorldTransform(0.0f);
    Scene scene;
    // The nested translations add up to 39 units at most, so the camera at 100 stays beyond the
    // whole chain.
    scene.m_spCamera->SetLocation({100, 0, 0});
    const std::vector<std::string> aLog = scene.Draw(spTop.Get());
    EXPECT_EQ(std::count(aLog.begin(), aLog.end(), "leaf place"), DEPTH);
    EXPECT_EQ(std::count(aLog.begin(), aLog.end(), "leaf draw"), DEPTH);
    EXPECT_EQ(std::count(aLog.begin(), aLog.end(), "leaf world"), 0);
}

TEST(TsgBillboardNode, CameraInModelSpaceOfAPlacedBillboard)
{
    TsgSmartPointer<TsgNode> spParent = new TsgNode;
    // The parent's scale doubles the local (0, 0, 5) to the world position (0, 0, 10).
    spParent->SetLocalScale({2, 2, 2});
    auto* pBillboard = new TsgBillboardNode;
    pBillboard->SetLocalTranslate({0, 0, 5});
    TsgQuaternionf q;
    q.FromAxisAngle(HALF_TURN_RAD, {0, 1, 0});
    pBillboard->SetLocalRotate(q);
    spParent->AttachChild(pBillboard);
    spParent->UpdateWorldTransform(0.0f);

    // World: billboard at (0, 0, 10), its +z along world +x. A camera at
    // (0, 0, 20) lies along its model -x, so +z turns to world +z.
    Scene scene;
    scene.m_spCamera->SetLocation({0, 0, 20});
    // The camera is 10 units along world +z from the billboard. Undoing the scale of 2 and the
    // quarter turn puts it at (-5, 0, 0) in model space. Taking the world offset as it is would
    // give no turn and leave +z along world +x.
    pBillboard->FaceCamera(scene.m_spCamera.Get());
    expectVector(pBillboard->GetWorldTranslate(), 0, 0, 10, "placed");
    expectVector(pBillboard->GetWorldRotate() * TsgVector3f(0, 0, 1), 0, 0, 1, "faces the camera");
}

TEST(TsgCameraNode, PlacesItsCameraWithTheOffset)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    TsgSmartPointer<TsgCameraNode> spNode = new TsgCameraNode(spCamera.Get());
    spNode->SetLocalTranslate({1, 2, 3});
    TsgQuaternionf q;
    q.FromAxisAngle(HALF_TURN_RAD, {0, 0, 1});
    spNode->SetLocalRotate(q);
    spNode->SetOffsetTranslate({0, 0, 5});
    spNode->UpdateWorldTransform(0.0f);
    // The offset counts here: (1, 2, 3) plus (0, 0, 5) gives (1, 2, 8).
    expectVector(spCamera->GetLocation(), 1, 2, 8, "location");
    // The quarter turn takes +x to +y for left and +y to -x for up. It leaves z alone, and the
    // camera looks along -z.
    expectVector(spCamera->GetLeft(), 0, 1, 0, "left");
    expectVector(spCamera->GetUp(), -1, 0, 0, "up");
    expectVector(spCamera->GetDirection(), 0, 0, -1, "direction");
    // The near plane lies one unit ahead of z = 8, at z = 7. With the normal along -z its constant
    // is -7.
    EXPECT_NEAR(spCamera->GetPlane(TsgCamera::PLANE_NEAR).m_fConstant, -8.0f + 1.0f, 1e-5f) << "planes follow";
}

TEST(TsgCameraNode, TargetNodeAimsTheCamera)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    // The type is set before the update so that the camera takes its direction from the target
    // point rather than from the placing node's rotation.
    spCamera->SetType(TsgCamera::TARGET);
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(2, 1);
    auto* pPlace = new TsgCameraNode(spCamera.Get());
    pPlace->SetLocalTranslate({0, 0, -5});
    auto* pAim = new TsgCameraTargetNode(spCamera.Get());
    pAim->SetLocalTranslate({0, 10, 0});
    pAim->SetOffsetTranslate({0, 0, 100});  // not used: the target is the plain world position
    spRoot->AttachChild(pPlace);
    spRoot->AttachChild(pAim);
    spRoot->UpdateWorldTransform(0.0f);
    expectVector(spCamera->GetTargetPoint(), 0, 10, 0, "target");
    expectVector(spCamera->GetLocation(), 0, 0, -5, "location");
    // The direction is the target minus the location, (0, 10, 0) - (0, 0, -5), and is not
    // normalized; its length is the target distance, the root of 100 + 25.
    expectVector(spCamera->GetDirection(), 0, 10, 5, "aimed at the target");
    EXPECT_FLOAT_EQ(spCamera->GetTargetDistance(), std::sqrt(125.0f));
    // The target node is not rotated, so its z axis is (0, 0, 1). Up is taken as it is and not
    // made perpendicular to the direction.
    expectVector(spCamera->GetUp(), 0, 0, 1, "up from the target node");
}

TEST(TsgLightNode, PlacesAndAimsItsLight)
{
    sceneLog().clear();
    TsgSmartPointer<TsgPointLight> spPoint = new TsgPointLight;
    // The mode is one that a world update skips for a spatial's own controllers, so the log entry
    // below shows that the light's controllers are not filtered by mode.
    auto* pController = new TsgSceneTestController(TsgController::POSTPROCESS);
    pController->SetName("light controller");
    spPoint->AttachController(pController);
    TsgSmartPointer<TsgLightNode> spNode = new TsgLightNode(spPoint.Get());
    spNode->SetLocalTranslate({1, 0, 0});
    spNode->SetOffsetTranslate({0, 3, 0});
    spNode->UpdateWorldTransform(4.0f);
    expectVector(spPoint->GetLocation(), 1, 3, 0, "with the offset");
    EXPECT_EQ(sceneLog(), (std::vector<std::string>{"light controller update 4.000000"}))
        << "the light's controllers run whatever their mode";

    TsgSmartPointer<TsgDirectionalLight> spDirectional = new TsgDirectionalLight;
    spDirectional->SetType(TsgLight::TARGET);
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(2, 1);
    auto* pPlace = new TsgLightNode(spDirectional.Get());
    auto* pAim = new TsgLightTargetNode(spDirectional.Get());
    pAim->SetLocalTranslate({0, 0, 7});
    pAim->SetOffsetTranslate({0, 0, 100});
    spRoot->AttachChild(pPlace);
    spRoot->AttachChild(pAim);
    spRoot->UpdateWorldTransform(0.0f);
    // The target ignores the aiming node's offset of 100, unlike the light's location above, which
    // includes the placing node's offset.
    expectVector(spDirectional->GetTargetPoint(), 0, 0, 7, "plain world matrix");
    // The placing node sits at the origin, so the direction equals the target point, again without
    // being normalized.
    expectVector(spDirectional->GetDirection(), 0, 0, 7, "aimed");
}

TEST(TsgOneLinkNodes, NullLinksAreSkipped)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(4, 1);
    spRoot->AttachChild(new TsgCameraNode);
    spRoot->AttachChild(new TsgCameraTargetNode);
    spRoot->AttachChild(new TsgLightNode);
    spRoot->AttachChild(new TsgLightTargetNode);
    for (std::int32_t i = 0; i < 4; ++i) {
        // A different x for each child shows that a node without a link still gets its ordinary
        // world placement.
        spRoot->GetChild(i)->SetLocalTranslate({static_cast<float>(i), 0, 0});
    }
    spRoot->UpdateWorldTransform(0.0f);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(spRoot->GetChild(i)->GetWorldTranslate().x, static_cast<float>(i));
    }
}

TEST(TsgOneLinkNodes, SearchTheSubtreeThenTheLink)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    spCamera->SetName("twin");
    TsgSmartPointer<TsgCameraNode> spNode = new TsgCameraNode(spCamera.Get());
    // With no child of that name the search falls through to the linked camera. Once the leaf is
    // attached it wins, and collecting lists the leaf before the camera.
    EXPECT_EQ(spNode->FindByName("twin"), spCamera.Get());
    TsgSceneTestLeaf* pLeaf = makeLeaf("twin");
    spNode->AttachChild(pLeaf);
    EXPECT_EQ(spNode->FindByName("twin"), pLeaf);
    std::vector<TsgObject*> aFound;
    spNode->CollectByName("twin", aFound);
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{pLeaf, spCamera.Get()}));
}

TEST(TsgDrawIfVisible, CullFlagsCameraAndMask)
{
    Scene scene;
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(2, 1);
    TsgSceneTestLeaf* pFirst = makeLeaf("first");
    TsgSceneTestLeaf* pSecond = makeLeaf("second");
    spRoot->AttachChild(pFirst);
    spRoot->AttachChild(pSecond);
    // The first child clears plane bits as culling would; the second must
    // see the mask as it was before the first.
    std::uint32_t uSeenBySecond = 0;
    // Both children share one camera, so a mask narrowed for the first has to be put back before
    // the second is drawn; otherwise the second would read 0x3 instead of 0xF0.
    pFirst->m_onDraw = [&](TsgRenderer* pRenderer) { pRenderer->GetCamera()->SetActivePlaneMask(0x3u); };
    pSecond->m_onDraw = [&](TsgRenderer* pRenderer) { uSeenBySecond = pRenderer->GetCamera()->GetActivePlaneMask(); };
    scene.m_spCamera->SetActivePlaneMask(0xF0u);
    // The count is taken before the draw to show that any reference taken on the camera while
    // drawing is given back.
    const int iReferences = scene.m_spCamera->GetReferenceCount();
    EXPECT_EQ(scene.Draw(spRoot.Get()), (std::vector<std::string>{"first draw", "second draw"}));
    EXPECT_EQ(uSeenBySecond, 0xF0u);
    EXPECT_EQ(scene.m_spCamera->GetActivePlaneMask(), 0xF0u);
    EXPECT_EQ(scene.m_spCamera->GetReferenceCount(), iReferences);

    // The first leaf is still visible, so force cull alone must stop it, while the second is
    // stopped by its visible flag alone.
    pFirst->SetForceCull(true);
    pSecond->SetVisible(false);
    EXPECT_TRUE(scene.Draw(spRoot.Get()).empty()) << "force cull wins over visible; invisible is not drawn";
    EXPECT_EQ(scene.m_spCamera->GetActivePlaneMask(), 0xF0u);

    pFirst->SetForceCull(false);
    spRoot->SetVisible(false);
    EXPECT_TRUE(scene.Draw(spRoot.Get()).empty()) << "an invisible node hides its subtree";

    // The root is shown again so that the missing camera is the one reason left for the first leaf
    // not to be drawn. The second is still invisible.
    spRoot->SetVisible(true);
    scene.m_renderer.m_pCamera = nullptr;
    EXPECT_TRUE(scene.Draw(spRoot.Get()).empty()) << "no camera, no drawing";
}

TEST(TsgSpatialEffects, ChainOperations)
{
    sceneLog().clear();
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    TsgSmartPointer<TsgSceneTestEffect> spA = new TsgSceneTestEffect;
    TsgSmartPointer<TsgSceneTestEffect> spB = new TsgSceneTestEffect;
    TsgSmartPointer<TsgSceneTestEffect> spC = new TsgSceneTestEffect;
    spA->SetName("a");
    spB->SetName("b");
    spC->SetName("c");
    EXPECT_FALSE(spLeaf->AttachEffect(nullptr));
    EXPECT_TRUE(spLeaf->AttachEffect(spA.Get()));
    EXPECT_TRUE(spLeaf->AttachEffect(spB.Get()));
    EXPECT_TRUE(spLeaf->AttachEffect(spC.Get()));
    // An effect belongs to one spatial at a time: having a target makes a further attach fail, on
    // the same spatial as well as on another.
    EXPECT_FALSE(spLeaf->AttachEffect(spB.Get())) << "already has a target";
    TsgSmartPointer<TsgSceneTestLeaf> spOther = makeLeaf("other");
    EXPECT_FALSE(spOther->AttachEffect(spA.Get()));
    EXPECT_EQ(spA->GetTargetObject(), spLeaf.Get());

    spLeaf->DrawEffects(nullptr);
    EXPECT_EQ(spLeaf->BindToHost(nullptr), 0);
    // Both walks follow the order of attachment, so a new effect goes to the end of the chain.
    EXPECT_EQ(sceneLog(), (std::vector<std::string>{"a drawEffect", "b drawEffect", "c drawEffect", "a prepare",
                                                     "b prepare", "c prepare"}));

    EXPECT_FALSE(spOther->DetachEffect(spA.Get())) << "empty chain";
    // This gives the other leaf a chain of its own, so the next detach has to search it and miss
    // rather than stop at an empty one.
    EXPECT_TRUE(spOther->AttachEffect(new TsgSceneTestEffect));
    EXPECT_FALSE(spOther->DetachEffect(spA.Get())) << "not in the chain";
    // Taking out the middle effect must join a to c and clear b's own next link and target. The
    // count of 1 then shows that the chain has let go of b and spB alone holds it.
    EXPECT_TRUE(spLeaf->DetachEffect(spB.Get()));
    EXPECT_EQ(spB->GetTargetObject(), nullptr);
    EXPECT_EQ(spB->GetNext(), nullptr);
    EXPECT_EQ(spA->GetNext(), spC.Get());
    EXPECT_EQ(spB->GetReferenceCount(), 1);
    // Removing the head is a separate case: no earlier effect needs relinking, and the spatial's
    // first effect moves on to c.
    EXPECT_TRUE(spLeaf->DetachEffect(spA.Get()));
    EXPECT_EQ(spLeaf->GetFirstEffect(), spC.Get());
}

TEST(TsgSpatialEffects, EffectOutlivingItsSpatialLosesTheTarget)
{
    // The effect is held outside the block, so it is still alive when the leaf is destroyed at the
    // end of it. The leaf has to clear the target on its way out, or the effect would keep a
    // pointer to a dead object.
    TsgSmartPointer<TsgSceneTestEffect> spEffect = new TsgSceneTestEffect;
    {
        TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
        ASSERT_TRUE(spLeaf->AttachEffect(spEffect.Get()));
    }
    EXPECT_EQ(spEffect->GetTargetObject(), nullptr);
    EXPECT_EQ(spEffect->GetReferenceCount(), 1);
}

}  // namespace
