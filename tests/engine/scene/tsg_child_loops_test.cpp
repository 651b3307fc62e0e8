// A node never becomes its own descendant through the child calls, and the
// passes over a hierarchy end whatever loop its links hold: each shape is
// driven through every pass and the release in a child process under an
// alarm, so a pass that does not end is a failure.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/tsg_node.h"
#include "ends_in_child.h"
#include "raw_links.h"
#include "scene_test_objects.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

using Nodes = std::vector<TsgSmartPointer<TsgNode>>;

Nodes makeNodes(int iCount)
{
    Nodes aspNodes;
    for (int i = 0; i < iCount; ++i) {
        aspNodes.emplace_back(new TsgNode);
        aspNodes.back()->SetName(std::string(1, static_cast<char>('a' + i)).c_str());
    }
    return aspNodes;
}

// What the child calls may change: each node's slots, count and parent.
struct NodeState {
    std::vector<TsgSpatial*> apSlots;
    std::int32_t iUsed;
    TsgNode* pParent;
    bool operator==(const NodeState&) const = default;
};

std::vector<NodeState> stateOf(const Nodes& aspNodes)
{
    std::vector<NodeState> aState;
    for (const auto& sp : aspNodes) {
        NodeState state{{}, sp->GetUsed(), sp->GetParent()};
        for (std::int32_t i = 0; i < sp->GetQuantity(); ++i) {
            state.apSlots.push_back(sp->GetChild(i).Get());
        }
        aState.push_back(state);
    }
    return aState;
}

// Every pass that goes down or up the hierarchy from each node, then the
// release of every node.
void runEveryPass(Nodes& aspNodes)
{
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    FakeRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    for (const auto& sp : aspNodes) {
        sp->UpdatePreprocessControllers(0.5f);
        sp->UpdateWorldTransform(0.5f);
        sp->UpdateFromRoot(0.5f);
        sp->UpdateSubtree(0.5f, true);
        TsgSpatial::UpdateAncestorBounds(sp.Get());
        sp->UpdatePostprocessControllers(0.5f);
        TsgSpatial::PropagateRenderState(nullptr, sp.Get());
        TsgSpatial::DrawIfVisible(&renderer, sp.Get());
        TsgSpatial::PickArray aPicks;
        sp->Pick({0, 0, -10}, {0, 0, 1}, aPicks);
        EXPECT_EQ(sp->FindByName("nowhere"), nullptr);
        std::vector<TsgObject*> aFound;
        sp->CollectByName("nowhere", aFound);
        sp->BuildStringTree(true);
    }
    aspNodes.clear();
}

TEST(TsgChildLoops, TheChildCallsRefuseTheNodeAndItsAncestors)
{
    struct Case {
        const char* sName;
        int iNodes;
        // Builds the tree through the child calls.
        std::function<void(Nodes&)> build;
        int iParent;  // the node asked to take the child
        int iChild;
    };
    const Case aCases[] = {
        {"a node under itself", 1, [](Nodes&) {}, 0, 0},
        {"a node under its child", 2, [](Nodes& n) { n[0]->AttachChild(n[1].Get()); }, 1, 0},
        {"a node under its grandchild", 3,
         [](Nodes& n) {
             n[0]->AttachChild(n[1].Get());
             n[1]->AttachChild(n[2].Get());
         },
         2, 0},
        {"a node under a grandchild it holds twice", 3,
         [](Nodes& n) {
             n[0]->AttachChild(n[1].Get());
             n[0]->AttachChild(n[1].Get());
             n[1]->AttachChild(n[2].Get());
         },
         2, 0},
        {"a middle node under the leaf below it", 4,
         [](Nodes& n) {
             n[0]->AttachChild(n[1].Get());
             n[1]->AttachChild(n[2].Get());
             n[2]->AttachChild(n[3].Get());
         },
         3, 1},
    };
    for (const Case& c : aCases) {
        for (int iCall = 0; iCall < 3; ++iCall) {
            const char* asCalls[] = {"AttachChild", "SetChild in a slot", "SetChild past the end"};
            const std::string sWhat = std::string(c.sName) + ", " + asCalls[iCall];
            Nodes aspNodes = makeNodes(c.iNodes);
            c.build(aspNodes);
            const std::vector<NodeState> aBefore = stateOf(aspNodes);
            TsgNode* pParent = aspNodes[static_cast<std::size_t>(c.iParent)].Get();
            TsgNode* pChild = aspNodes[static_cast<std::size_t>(c.iChild)].Get();
            const int iCount = pChild->GetReferenceCount();
            if (iCall == 0) {
                EXPECT_EQ(pParent->AttachChild(pChild), -1) << sWhat;
            } else {
                const std::int32_t iSlot = iCall == 1 ? 0 : pParent->GetQuantity() + 2;
                EXPECT_EQ(pParent->SetChild(iSlot, pChild).Get(), nullptr) << sWhat;
            }
            EXPECT_TRUE(stateOf(aspNodes) == aBefore) << sWhat << ": nothing changed";
            EXPECT_EQ(pChild->GetReferenceCount(), iCount) << sWhat;
            expectEndsInChild(sWhat, [&] { runEveryPass(aspNodes); });
        }
    }
}

TEST(TsgChildLoops, AChildListedAlreadyIsRefusedEveryOtherSlot)
{
    // A child has one slot: another node, another slot of its own node and
    // its own node again are refused, and nothing changes.
    Nodes aspNodes = makeNodes(3);
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    ASSERT_EQ(aspNodes[0]->AttachChild(spLeaf.Get()), 0);
    EXPECT_EQ(aspNodes[1]->AttachChild(spLeaf.Get()), -1);
    EXPECT_EQ(aspNodes[0]->AttachChild(spLeaf.Get()), -1);
    EXPECT_EQ(aspNodes[2]->SetChild(3, spLeaf.Get()).Get(), nullptr);
    EXPECT_EQ(aspNodes[0]->SetChild(2, spLeaf.Get()).Get(), nullptr);
    EXPECT_EQ(aspNodes[0]->SetChild(0, spLeaf.Get()).Get(), spLeaf.Get());
    EXPECT_EQ(spLeaf->GetParent(), aspNodes[0].Get());
    for (const auto& spNode : aspNodes) {
        EXPECT_EQ(spNode->GetQuantity(), 1);
        EXPECT_EQ(spNode->GetUsed(), spNode.Get() == aspNodes[0].Get() ? 1 : 0);
    }
    expectEndsInChild("a leaf in one node", [&] { runEveryPass(aspNodes); });
}

TEST(TsgChildLoops, ALoopThroughASecondParentEndsEveryPass)
{
    // x is held by p twice and by q, and names q (the second slots made
    // past the calls, which give a child one): x may not take p (every
    // holder is seen, not only the parent named), so the loop is made past
    // the calls too. Every pass enters a spatial only from the node it names:
    // x names q, which the root does not reach, and p then names x, so the
    // passes from the root end at once.
    Nodes aspNodes = makeNodes(4);
    TsgNode* pRoot = aspNodes[0].Get();
    TsgNode* pP = aspNodes[1].Get();
    TsgNode* pQ = aspNodes[2].Get();
    TsgNode* pX = aspNodes[3].Get();
    pRoot->AttachChild(pP);
    pP->AttachChild(pX);
    raw_links::addChild(pP, pX);
    raw_links::addChild(pQ, pX);
    pX->AttachChild(makeLeaf("leaf"));
    ASSERT_EQ(pX->AttachChild(pP), -1);
    raw_links::addChild(pX, pP);
    expectEndsInChild("the passes from the root", [&] {
        TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
        FakeRenderer renderer;
        renderer.m_pCamera = spCamera.Get();
        sceneLog().clear();
        TsgSpatial::DrawIfVisible(&renderer, pRoot);
        int iDraws = 0;
        for (const std::string& s : sceneLog()) {
            iDraws += s == "leaf draw" ? 1 : 0;
        }
        EXPECT_EQ(iDraws, 0);
        runEveryPass(aspNodes);
    });
    pX->DetachChild(pP);
}

TEST(TsgChildLoops, ParentsThatComeRoundEndTheWalksUp)
{
    // Two nodes made each other's child past the calls: each names the
    // other as its parent. The walks up end, and a further child call on
    // either still refuses the other.
    Nodes aspNodes = makeNodes(2);
    aspNodes[0]->AttachChild(aspNodes[1].Get());
    raw_links::addChild(aspNodes[1].Get(), aspNodes[0].Get());
    ASSERT_EQ(aspNodes[0]->GetParent(), aspNodes[1].Get());
    ASSERT_EQ(aspNodes[1]->GetParent(), aspNodes[0].Get());
    EXPECT_EQ(aspNodes[0]->AttachChild(aspNodes[1].Get()), -1);
    EXPECT_EQ(aspNodes[1]->AttachChild(aspNodes[1].Get()), -1);
    expectEndsInChild("the walks up and down", [&] {
        TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
        EXPECT_GE(aspNodes[0]->AttachChild(spLeaf.Get()), 0);
        spLeaf->UpdateFromRoot(0.5f);
        TsgSpatial::PropagateRenderState(nullptr, spLeaf.Get());
        TsgSpatial::UpdateAncestorBounds(spLeaf.Get());
        runEveryPass(aspNodes);
    });
    aspNodes[1]->DetachChild(aspNodes[0].Get());
}

}  // namespace
