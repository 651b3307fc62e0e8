#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/scene/tsg_billboard_node.h"
#include "engine/scene/tsg_hierarchy_walk.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_switch_node.h"
#include "raw_links.h"
#include "scene_test_objects.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

int logged(const std::string& sEntry)
{
    return static_cast<int>(std::count(sceneLog().begin(), sceneLog().end(), sEntry));
}

struct Viewer {
    Viewer()
    {
        m_renderer.m_pCamera = m_spCamera.Get();
        m_spCamera->SetFrame({0, 0, 20}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
        m_spCamera->Update(0.0f);
    }
    // A player's frame; how many spatials each pass entered.
    std::vector<std::uint64_t> Play(TsgSpatial* pRoot)
    {
        std::vector<std::uint64_t> aEntered;
        std::uint64_t uBefore = TsgHierarchyWalk::EnteredCount();
        auto step = [&] {
            const std::uint64_t uNow = TsgHierarchyWalk::EnteredCount();
            aEntered.push_back(uNow - uBefore);
            uBefore = uNow;
        };
        TsgSpatial::PropagateRenderState(nullptr, pRoot);
        step();
        pRoot->UpdatePreprocessControllers(0.0f);
        step();
        pRoot->UpdateWorldTransform(0.0f);
        step();
        pRoot->RefreshWorldBound();
        pRoot->UpdatePostprocessControllers(0.0f);
        step();
        TsgSpatial::DrawIfVisible(&m_renderer, pRoot);
        step();
        TsgSpatial::PickArray aPicks;
        pRoot->Pick({0, 0, 20}, {0, 0, -1}, aPicks);
        step();
        return aEntered;
    }
    TsgSmartPointer<TsgCamera> m_spCamera = new TsgCamera;
    FakeRenderer m_renderer{800, 600};
};

TsgSceneTestLeaf* tickingLeaf(const char* sName)
{
    TsgSceneTestLeaf* pLeaf = makeLeaf(sName);
    auto* pTick = new TsgSceneTestController;
    pTick->SetName((std::string(sName) + " tick").c_str());
    pLeaf->AttachController(pTick);
    return pLeaf;
}

TEST(TsgHierarchyWalk, DiamondsCostWhatTheirNodesDo)
{
    // Each level's two nodes hold the next level's one node, which names the
    // second as its parent: a path count of 2^30 over 91 nodes. The calls
    // give a child one slot, so the second slots are made past them.
    constexpr int LEVELS = 30;
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgNode* pTop = spRoot.Get();
    for (int i = 0; i < LEVELS; ++i) {
        auto* pLeft = new TsgNode;
        auto* pRight = new TsgNode;
        pTop->AttachChild(pLeft);
        pTop->AttachChild(pRight);
        auto* pNext = new TsgNode;
        pLeft->AttachChild(pNext);
        raw_links::addChild(pRight, pNext);
        pTop = pNext;
    }
    pTop->AttachChild(tickingLeaf("leaf"));
    const std::uint64_t uNodes = 3 * LEVELS + 2;
    sceneLog().clear();
    Viewer viewer;
    for (const std::uint64_t uEntered : viewer.Play(spRoot.Get())) {
        EXPECT_EQ(uEntered, uNodes);
    }
    EXPECT_EQ(logged("leaf tick update 0.000000"), 1);
    EXPECT_EQ(logged("leaf draw"), 1);
}

TEST(TsgHierarchyWalk, UpdateFromRootRunsEachControllerOnce)
{
    for (const int iDepth : {1, 2, 2000}) {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgNode* pNode = spRoot.Get();
        for (int i = 1; i < iDepth; ++i) {
            auto* pChild = new TsgNode;
            pChild->SetLocalTranslate({0, 1, 0});
            pNode->AttachChild(pChild);
            pNode = pChild;
        }
        auto* pMid = new TsgSceneTestController;
        pMid->SetName("mid tick");
        pNode->AttachController(pMid);
        TsgSceneTestLeaf* pLeaf = tickingLeaf("leaf");
        pNode->AttachChild(pLeaf);
        spRoot->AttachChild(tickingLeaf("sibling"));
        sceneLog().clear();
        pLeaf->UpdateFromRoot(0.0f);
        EXPECT_EQ(logged("leaf tick update 0.000000"), 1) << iDepth;
        EXPECT_EQ(logged("mid tick update 0.000000"), 1) << iDepth;
        EXPECT_EQ(logged("sibling tick update 0.000000"), 1) << iDepth;
        EXPECT_FLOAT_EQ(pLeaf->GetWorldTranslate().y, static_cast<float>(iDepth - 1)) << iDepth;
    }
}

TEST(TsgHierarchyWalk, ADrawnSubtreeFoundOpenIsNotEnteredAgain)
{
    // A leaf whose draw draws its own root again (as a held link back would):
    // the inner walk finds the root open and draws nothing more.
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
    pLeaf->m_onDraw = [&](TsgRenderer* pRenderer) { TsgSpatial::DrawIfVisible(pRenderer, spRoot.Get()); };
    spRoot->AttachChild(pLeaf);
    Viewer viewer;
    sceneLog().clear();
    EXPECT_TRUE(TsgSpatial::DrawIfVisible(&viewer.m_renderer, spRoot.Get()));
    EXPECT_EQ(logged("leaf draw"), 1);
}

TEST(TsgHierarchyWalk, ABillboardInTwoSlotsIsDrawnOnce)
{
    // The billboard's draw places its subtree by a walk of its own inside
    // the draw's: the draw still knows it entered the billboard.
    for (const bool bSameNode : {true, false}) {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        auto* pOther = new TsgNode;
        spRoot->AttachChild(pOther);
        auto* pBillboard = new TsgBillboardNode;
        pBillboard->AttachChild(tickingLeaf("leaf"));
        (bSameNode ? spRoot.Get() : pOther)->AttachChild(pBillboard);
        spRoot->AttachChild(pBillboard);
        Viewer viewer;
        sceneLog().clear();
        const std::vector<std::uint64_t> aEntered = viewer.Play(spRoot.Get());
        EXPECT_EQ(logged("leaf draw"), 1) << bSameNode;
        // The draw enters the four spatials once, the billboard's placement
        // the billboard and its leaf.
        EXPECT_EQ(aEntered[4], 4u + 2u) << bSameNode;
        EXPECT_EQ(logged("leaf tick update 0.000000"), 1) << bSameNode;
    }
}

TEST(TsgHierarchyWalk, AChildListedOnceIsDrawnFromTheNodeThatTookItLast)
{
    // A second node may list the leaf only once the first let it go; the
    // passes then reach it from the second, and the first's end changes
    // nothing.
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgNode> spFirst = new TsgNode;
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = tickingLeaf("leaf");
    spFirst->AttachChild(spLeaf.Get());
    EXPECT_EQ(spRoot->AttachChild(spLeaf.Get()), -1);
    EXPECT_EQ(spFirst->DetachChild(spLeaf.Get()), 0);
    EXPECT_EQ(spRoot->AttachChild(spLeaf.Get()), 0);
    spFirst.Reset();
    EXPECT_EQ(spLeaf->GetParent(), spRoot.Get());
    Viewer viewer;
    sceneLog().clear();
    viewer.Play(spRoot.Get());
    EXPECT_EQ(logged("leaf draw"), 1);
}

// Counts the objects of the generator that are freed.
int& freedCount()
{
    static int s_iFreed = 0;
    return s_iFreed;
}

class CountedNode : public TsgNode {
public:
    explicit CountedNode(std::int32_t iQuantity) : TsgNode(iQuantity, 1) {}
    ~CountedNode() override { ++freedCount(); }
};

class CountedBillboard : public TsgBillboardNode {
public:
    CountedBillboard() : TsgBillboardNode(2, 1) {}
    ~CountedBillboard() override { ++freedCount(); }
};

class CountedLeaf : public TsgSceneTestLeaf {
public:
    ~CountedLeaf() override { ++freedCount(); }
};

// What the rule says each pass enters: from the root, every child that
// names the node holding it as its parent, once.
std::set<const TsgSpatial*> reachedFrom(TsgNode* pRoot)
{
    std::set<const TsgSpatial*> aReached{pRoot};
    std::vector<TsgNode*> apPending{pRoot};
    while (!apPending.empty()) {
        TsgNode* pNode = apPending.back();
        apPending.pop_back();
        for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
            TsgSpatial* pChild = pNode->GetChild(i).Get();
            if (pChild == nullptr || pChild->GetParent() != pNode || !aReached.insert(pChild).second) {
                continue;
            }
            if (auto* pInner = TsgObject::CastTo<TsgNode>(pChild)) {
                apPending.push_back(pInner);
            }
        }
    }
    return aReached;
}

// Whether pTo is pFrom or lies below it through any slot.
bool holdsThroughAnySlot(TsgSpatial* pFrom, const TsgSpatial* pTo)
{
    std::set<const TsgSpatial*> aSeen;
    std::vector<TsgSpatial*> apPending{pFrom};
    while (!apPending.empty()) {
        TsgSpatial* p = apPending.back();
        apPending.pop_back();
        if (p == pTo) {
            return true;
        }
        auto* pNode = TsgObject::CastTo<TsgNode>(p);
        if (pNode == nullptr || !aSeen.insert(p).second) {
            continue;
        }
        for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
            if (TsgSpatial* pChild = pNode->GetChild(i).Get()) {
                apPending.push_back(pChild);
            }
        }
    }
    return false;
}

TEST(TsgHierarchyWalk, RandomHierarchiesWithSharedChildren)
{
    for (std::uint32_t uSeed = 1; uSeed <= 40; ++uSeed) {
        SCOPED_TRACE("seed " + std::to_string(uSeed));
        std::mt19937 random(uSeed);
        auto pick = [&](std::size_t uCount) {
            return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, uCount - 1)(random));
        };
        freedCount() = 0;
        int iMade = 0;
        std::vector<TsgSmartPointer<TsgSpatial>> aspAll;
        std::vector<TsgNode*> apNodes;
        std::map<const TsgSpatial*, std::string> aNames;
        auto keep = [&](TsgSpatial* p) {
            ++iMade;
            const std::string sName = "s" + std::to_string(iMade);
            p->SetName(sName.c_str());
            aNames[p] = sName;
            auto* pTick = new TsgSceneTestController;
            pTick->SetName((sName + " tick").c_str());
            p->AttachController(pTick);
            aspAll.emplace_back(p);
            if (auto* pNode = TsgObject::CastTo<TsgNode>(p)) {
                apNodes.push_back(pNode);
            }
        };
        TsgSmartPointer<TsgNode> spRoot = new CountedNode(1);
        keep(spRoot.Get());
        for (int i = 0; i < 30; ++i) {
            const std::size_t uKind = pick(3);
            if (uKind == 0) {
                keep(new CountedNode(static_cast<std::int32_t>(pick(3))));
            } else if (uKind == 1) {
                keep(new CountedBillboard);
            } else {
                keep(new CountedLeaf);
            }
        }
        Viewer viewer;
        for (int iStep = 0; iStep < 60; ++iStep) {
            TsgNode* pNode = apNodes[pick(apNodes.size())];
            TsgSpatial* pOther = aspAll[1 + pick(aspAll.size() - 1)].Get();
            // A link that closes a loop of counted links through a second
            // holder is the linking calls' to refuse (their own tests); the
            // walk's rules are checked on what stays releasable.
            const bool bLoop = holdsThroughAnySlot(pOther, pNode);
            switch (bLoop ? 3 : pick(5)) {
            case 0:
            case 1:
                // The calls refuse a second slot: one is made past them, as
                // a shape the walk must still take once.
                if (pNode->AttachChild(pOther) < 0) {
                    raw_links::addChild(pNode, pOther);
                }
                break;
            case 2:
                pNode->SetChild(static_cast<std::int32_t>(pick(4)), pOther);
                break;
            case 3:
                pNode->DetachChild(pOther);
                break;
            default:
                pNode->DetachChildAt(static_cast<std::int32_t>(pick(4)));
                break;
            }
            const std::set<const TsgSpatial*> aReached = reachedFrom(spRoot.Get());
            sceneLog().clear();
            const std::vector<std::uint64_t> aEntered = viewer.Play(spRoot.Get());
            // The states, controller and update passes enter each reached
            // spatial once and nothing else (a draw also counts the
            // billboards' placements, a pick leaves out what its ray misses:
            // their logs tell).
            for (std::size_t uPass = 0; uPass < 4; ++uPass) {
                EXPECT_EQ(aEntered[uPass], aReached.size()) << "step " << iStep << " pass " << uPass;
            }
            for (const auto& [pSpatial, sName] : aNames) {
                const int iExpected = aReached.count(pSpatial) != 0 ? 1 : 0;
                EXPECT_EQ(logged(sName + " tick update 0.000000"), iExpected) << "step " << iStep << " " << sName;
                if (TsgObject::CastTo<TsgSceneTestLeaf>(const_cast<TsgSpatial*>(pSpatial)) != nullptr) {
                    EXPECT_EQ(logged(sName + " draw"), iExpected) << "step " << iStep << " " << sName;
                }
            }
        }
        spRoot.Reset();
        apNodes.clear();
        aspAll.clear();
        EXPECT_EQ(freedCount(), iMade) << "release frees everything";
    }
}

}  // namespace
