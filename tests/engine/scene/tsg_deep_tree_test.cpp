#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_node.h"
#include "scene_record_bytes.h"
#include "scene_test_objects.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

struct Frame {
    Frame()
    {
        m_renderer.m_pCamera = m_spCamera.Get();
        m_spCamera->SetPerspective(60.0f, 1.0f, 0.5f, 1000.0f);
        m_spCamera->SetFrame({0, 0, -10}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        m_spCamera->Update(0.0f);
    }
    // Update, states, draw and pick, as a player's frame runs them.
    void Play(TsgSpatial* pRoot)
    {
        pRoot->UpdateWorldTransform(0.0f);
        pRoot->RefreshWorldBound();
        TsgSpatial::PropagateRenderState(nullptr, pRoot);
        TsgSpatial::DrawIfVisible(&m_renderer, pRoot);
        TsgSpatial::PickArray aPicks;
        pRoot->Pick({0, 0, -10}, {0, 0, 1}, aPicks);
    }
    TsgSmartPointer<TsgCamera> m_spCamera = new TsgCamera;
    FakeRenderer m_renderer{800, 600};
};

TEST(TsgDeepTree, DeepBspChainPlaysAndIsReleased)
{
    // What a build of stacked parallel triangles makes, each plane with all
    // the rest on its positive side, linked here directly: the build itself
    // takes quadratic time on such input.
    TsgSmartPointer<TsgBspNode> spRoot = new TsgBspNode;
    TsgBspNode* pNode = spRoot.Get();
    for (int i = 0; i < 200000; ++i) {
        pNode->SetModelPlane({{0, 0, 1}, static_cast<float>(i)});
        auto* pChild = new TsgBspNode;
        pNode->AttachPositiveChild(pChild);
        pNode = pChild;
    }
    Frame frame;
    frame.Play(spRoot.Get());
    EXPECT_EQ(spRoot->FindByName("nothing"), nullptr);
    // Released level by level, not one nested destructor per level.
    spRoot.Reset();
}

// n nested nodes, the root top level, each node's one child the next.
StreamBytes nestedNodes(int n)
{
    StreamBytes bytes;
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            bytes.TopLevel();
        }
        const auto uAddress = static_cast<std::uint32_t>(i + 1);
        nodeFields(bytes, "TsgNode", uAddress, 1, i + 1 < n ? std::vector<std::uint32_t>{uAddress + 1}
                                                            : std::vector<std::uint32_t>{});
    }
    return bytes;
}

TEST(TsgDeepTree, StreamOfNestedNodesLoadsPlaysAndIsReleased)
{
    const StreamBytes bytes = nestedNodes(200000);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    ASSERT_EQ(stream.GetObjectCount(), 1);
    TsgSmartPointer<TsgSpatial> spRoot = TsgObject::CastTo<TsgSpatial>(stream.GetObjectAt(0));
    ASSERT_TRUE(spRoot);
    Frame frame;
    frame.Play(spRoot.Get());
    // The stream's own walks over what it holds.
    EXPECT_GT(stream.GetStreamedSize(), 0u);
    std::vector<std::uint8_t> aSaved;
    stream.SaveToBuffer(aSaved);
    stream.RemoveAll();
    spRoot.Reset();
}

TEST(TsgDeepTree, EveryPassReachesTheLeafOfAChainOfAnyDepth)
{
    // A chain one step along x per level, a leaf at the bottom: its world x
    // tells whether the update reached it, its log whether the draw did.
    for (const int iLevels : {2047, 2048, 2049, 100000}) {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgNode* pNode = spRoot.Get();
        for (int i = 1; i < iLevels; ++i) {
            pNode->SetLocalTranslate({1, 0, 0});
            auto* pChild = new TsgNode;
            pNode->AttachChild(pChild);
            pNode = pChild;
        }
        pNode->SetLocalTranslate({1, 0, 0});
        TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
        pLeaf->SetLocalTranslate({1, 0, 0});
        auto* pRun = new TsgSceneTestController;
        pRun->SetName("leaf run");
        pLeaf->AttachController(pRun);
        pNode->AttachChild(pLeaf);
        sceneLog().clear();
        Frame frame;
        frame.Play(spRoot.Get());
        EXPECT_FLOAT_EQ(pLeaf->GetWorldTranslate().x, static_cast<float>(iLevels + 1)) << iLevels;
        EXPECT_EQ(std::count(sceneLog().begin(), sceneLog().end(), "leaf draw"), 1) << iLevels;
        EXPECT_EQ(std::count(sceneLog().begin(), sceneLog().end(), "leaf run update 0.000000"), 1) << iLevels;
        EXPECT_EQ(spRoot->FindByName("leaf"), pLeaf) << iLevels;
        EXPECT_EQ(pLeaf->m_iResolveCount, 1) << iLevels;
        // The leaf's bound, merged up every level, reaches the root.
        EXPECT_FLOAT_EQ(spRoot->GetWorldBound().m_vCenter.x, static_cast<float>(iLevels + 1)) << iLevels;
        spRoot.Reset();
    }
}

}  // namespace
