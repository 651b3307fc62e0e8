// An object that several holders run runs its controllers once per pass: a
// second holder in the same pass runs nothing; the next frame runs them
// again, at a new time, an earlier one or the same one.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/core/tsg_smart_data_container.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_shader_constants.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/animation/tsg_test_controller.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

namespace {

// A scene whose shared object carries the counting controller, and the
// frame: what runs the scene at a time.
struct SharedHold {
    // The default initializer gives every SharedHold its own root, and this pointer keeps the tree
    // alive while the test runs its frames.
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    // This reference is taken before the holders get the object. The test attaches its controllers
    // through it, whatever the object's class.
    TsgSmartPointer<TsgObject> spShared;
    // The closures capture raw node pointers, so a frame may run only while the SharedHold it came
    // from is alive.
    std::function<void(float)> frame;
};

// build runs inside the test, not when the table is initialized, so the engine objects are made
// afresh for a case and let go after it.
struct HoldCase {
    const char* sName;
    std::function<SharedHold()> build;
};

SharedHold updatedFromRoot(TsgObject* pShared)
{
    SharedHold hold;
    hold.spShared = pShared;
    // The lambda takes the node's address and not hold: hold is returned by value, while the node
    // stays where it is on the heap.
    TsgNode* pRoot = hold.spRoot.Get();
    // No TsgControllerPass is opened here, so the single run these cases expect has to come from
    // UpdateSubtree treating its walk as one pass.
    hold.frame = [pRoot](float fTime) { pRoot->UpdateSubtree(fTime, true); };
    return hold;
}

const HoldCase CASES[] = {
    {"a light in two light nodes",
     [] {
         auto* pLight = new TsgPointLight;
         SharedHold hold = updatedFromRoot(pLight);
         hold.spRoot->AttachChild(new TsgLightNode(pLight));
         hold.spRoot->AttachChild(new TsgLightNode(pLight));
         return hold;
     }},
    {"a light in the light states of two spatials",
     [] {
         auto* pLight = new TsgPointLight;
         SharedHold hold = updatedFromRoot(pLight);
         for (int i = 0; i < 2; ++i) {
             auto* pNode = new TsgNode;
             // A separate state per node: the light is what both nodes share, not the state.
             auto* pState = new TsgLightState;
             pState->AttachLight(pLight);
             pNode->SetRenderState(pState);
             hold.spRoot->AttachChild(pNode);
         }
         return hold;
     }},
    {"a light in a light node and a light state",
     [] {
         auto* pLight = new TsgPointLight;
         SharedHold hold = updatedFromRoot(pLight);
         hold.spRoot->AttachChild(new TsgLightNode(pLight));
         auto* pState = new TsgLightState;
         pState->AttachLight(pLight);
         hold.spRoot->SetRenderState(pState);
         return hold;
     }},
    {"one render state on two spatials",
     [] {
         // Here the state itself carries the controllers, so the same pointer goes on both nodes.
         auto* pState = new TsgAlphaState;
         SharedHold hold = updatedFromRoot(pState);
         for (int i = 0; i < 2; ++i) {
             auto* pNode = new TsgNode;
             pNode->SetRenderState(pState);
             hold.spRoot->AttachChild(pNode);
         }
         return hold;
     }},
    {"shader constants of two geometries",
     [] {
         auto* pConstants = new TsgShaderConstants;
         SharedHold hold = updatedFromRoot(pConstants);
         for (int i = 0; i < 2; ++i) {
             TsgTriMesh* pMesh = oneTriangle();
             // ASSERT_TRUE returns without a value and would not compile in a lambda that returns
             // a SharedHold, so a refused slot is reported with EXPECT_TRUE.
             EXPECT_TRUE(pMesh->SetVertexShaderConstants(pConstants));
             hold.spRoot->AttachChild(pMesh);
         }
         return hold;
     }},
    {"shader constants for the vertices and the pixels of one geometry",
     [] {
         auto* pConstants = new TsgShaderConstants;
         SharedHold hold = updatedFromRoot(pConstants);
         TsgTriMesh* pMesh = oneTriangle();
         EXPECT_TRUE(pMesh->SetVertexShaderConstants(pConstants));
         EXPECT_TRUE(pMesh->SetPixelShaderConstants(pConstants));
         hold.spRoot->AttachChild(pMesh);
         return hold;
     }},
    {"a camera in two camera nodes, each updating it",
     [] {
         auto* pCamera = new TsgCamera;
         SharedHold hold;
         hold.spShared = pCamera;
         TsgNode* pRoot = hold.spRoot.Get();
         auto* pFirst = new TsgCameraNode(pCamera);
         auto* pSecond = new TsgCameraNode(pCamera);
         pRoot->AttachChild(pFirst);
         pRoot->AttachChild(pSecond);
         // The frame as one pass, as a player that updates its cameras would.
         hold.frame = [pRoot, pFirst, pSecond](float fTime) {
             // The pass must open before UpdateSubtree and last to the end of the lambda. Without
             // it the two camera updates would fall outside the walk's pass and could run the
             // controllers again.
             const TsgControllerPass pass;
             pRoot->UpdateSubtree(fTime, true);
             pFirst->GetCamera()->Update(fTime);
             pSecond->GetCamera()->Update(fTime);
         };
         return hold;
     }},
};

TEST(TsgControllersOnce, ASharedObjectRunsItsControllersOncePerFrame)
{
    for (const HoldCase& c : CASES) {
        SharedHold hold = c.build();
        auto* pCounter = new TsgTestController;
        // pTransform keeps its default mode, so the case covers a preprocess controller beside one
        // that is not set to it.
        pCounter->SetMode(TsgController::PREPROCESS);
        auto* pTransform = new TsgTestController;
        ASSERT_TRUE(hold.spShared->AttachController(pCounter)) << c.sName;
        ASSERT_TRUE(hold.spShared->AttachController(pTransform)) << c.sName;
        // The same time twice (a paused show), a later one, back to an
        // earlier one.
        const std::vector<float> aExpected = {1.0f, 1.0f, 2.0f, 0.5f, 0.5f, 0.0f};
        // The times fed in are also the times expected back. Two runs a frame would record twelve
        // entries; skipping a repeated time would leave 1, 2, 0.5, 0, and skipping any time that
        // is not later would leave 1, 2.
        for (float fTime : aExpected) {
            hold.frame(fTime);
        }
        EXPECT_EQ(pCounter->m_aTimes, aExpected) << c.sName;
        EXPECT_EQ(pTransform->m_aTimes, aExpected) << c.sName;
    }
}

TEST(TsgControllersOnce, APassRunsEachControllerOnceWhateverAsksForIt)
{
    // A bare object without a scene: nothing but the direct TsgRunControllers calls below can run
    // its controllers.
    TsgObject object;
    auto* pPre = new TsgTestController;
    pPre->SetMode(TsgController::PREPROCESS);
    auto* pPost = new TsgTestController;
    pPost->SetMode(TsgController::POSTPROCESS);
    ASSERT_TRUE(object.AttachController(pPre));
    ASSERT_TRUE(object.AttachController(pPost));
    {
        const TsgControllerPass pass;
        TsgRunControllers(&object, 1.0f, TsgController::PREPROCESS);
        EXPECT_EQ(pPre->m_aTimes, std::vector<float>{1.0f});
        EXPECT_TRUE(pPost->m_aTimes.empty()) << "a mode runs only its own";
        {
            const TsgControllerPass inner;  // part of the outer pass
            // With no mode given both controllers are asked for. pPre has already run in this pass
            // and stays at one entry, while pPost gets its first.
            TsgRunControllers(&object, 1.0f);
        }
        EXPECT_EQ(pPre->m_aTimes, std::vector<float>{1.0f});
        EXPECT_EQ(pPost->m_aTimes, std::vector<float>{1.0f});
        // A new time does not reopen the pass: 2.0 is never recorded.
        TsgRunControllers(&object, 2.0f);
        EXPECT_EQ(pPost->m_aTimes, std::vector<float>{1.0f}) << "one pass, one run";
    }
    {
        const TsgControllerPass pass;
        // The time is again 1.0, yet both run, because the earlier pass has ended. What counts is
        // the pass, not a change of time.
        TsgRunControllers(&object, 1.0f);
    }
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(pPre->m_aTimes, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(pPost->m_aTimes, (std::vector<float>{1.0f, 1.0f}));
    // Outside a pass every call runs.
    TsgRunControllers(&object, 3.0f);
    TsgRunControllers(&object, 3.0f);
    EXPECT_EQ(pPre->m_aTimes, (std::vector<float>{1.0f, 1.0f, 3.0f, 3.0f}));
}

}  // namespace
