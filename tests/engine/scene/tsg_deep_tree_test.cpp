#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/tsg_camera.h"
#include "engine/core/tsg_pass_depth.h"
#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_node.h"
#include "scene_record_bytes.h"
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
        EXPECT_EQ(TsgPassDepth::Current(), 0) << "every pass gives its depth back";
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
    EXPECT_EQ(TsgPassDepth::Current(), 0);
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
    EXPECT_EQ(TsgPassDepth::Current(), 0);
    stream.RemoveAll();
    spRoot.Reset();
}

TEST(TsgDeepTree, PassesStopAtTheDepthBound)
{
    // A chain one step along x per level: a node's world x tells whether
    // the update reached it.
    constexpr int LEVELS = TsgPassDepth::MAX_DEPTH + 8;
    std::vector<TsgNode*> apNodes;
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgNode* pNode = spRoot.Get();
    for (int i = 0; i < LEVELS; ++i) {
        pNode->SetLocalTranslate({1, 0, 0});
        pNode->SetName(("level " + std::to_string(i)).c_str());
        apNodes.push_back(pNode);
        if (i + 1 < LEVELS) {
            auto* pChild = new TsgNode;
            pNode->AttachChild(pChild);
            pNode = pChild;
        }
    }
    spRoot->UpdateWorldTransform(0.0f);
    constexpr int LAST = TsgPassDepth::MAX_DEPTH;
    struct Case {
        int m_iLevel;
        float m_fX;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{100, 101.0f}, Case{LAST, LAST + 1.0f}, Case{LAST + 1, 0.0f},
                          Case{LEVELS - 1, 0.0f}}) {
        EXPECT_FLOAT_EQ(apNodes[static_cast<std::size_t>(c.m_iLevel)]->GetWorldTranslate().x, c.m_fX)
            << "level " << c.m_iLevel;
    }
    EXPECT_EQ(spRoot->FindByName("level 100"), apNodes[100]);
    EXPECT_EQ(spRoot->FindByName(("level " + std::to_string(LAST)).c_str()), apNodes[LAST]);
    EXPECT_EQ(spRoot->FindByName(("level " + std::to_string(LAST + 1)).c_str()), nullptr);
    EXPECT_EQ(TsgPassDepth::Current(), 0);
}

}  // namespace
