// Two nodes A at (10,0,0) and B at (0,10,0) under a root, and a child C
// that both are asked to list, in either order, with a detach from either
// afterwards: the parent C names is the node that lists it, the one the
// passes place it through, and a save and a load give back that graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_graph.h"
#include "engine/scene/tsg_node.h"
#include "raw_links.h"

namespace {

struct Row {
    const char* m_sName;
    const char* m_sFirst;   // attached first
    const char* m_sSecond;  // then asked to list C too
    const char* m_sDetach;  // "" for no detach
    const char* m_sParent;  // what C names at the end ("-" for none)
};

const Row ROWS[] = {
    {"A then B", "A", "B", "", "A"},
    {"B then A", "B", "A", "", "B"},
    {"A then B, detached from B", "A", "B", "B", "A"},
    {"A then B, detached from A", "A", "B", "A", "-"},
    {"B then A, detached from A", "B", "A", "A", "B"},
    {"B then A, detached from B", "B", "A", "B", "-"},
};

TEST(TsgChildRoundTrip, TwoHoldersInEitherOrderAndADetachFromEither)
{
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.m_sName);
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        spRoot->SetName("R");
        auto* pA = new TsgNode;
        pA->SetName("A");
        pA->SetLocalTranslate({10, 0, 0});
        auto* pB = new TsgNode;
        pB->SetName("B");
        pB->SetLocalTranslate({0, 10, 0});
        spRoot->AttachChild(pA);
        spRoot->AttachChild(pB);
        TsgSmartPointer<TsgNode> spC = new TsgNode;
        spC->SetName("C");
        spC->SetLocalTranslate({0, 0, 1});
        auto node = [&](const std::string& s) { return s == "A" ? pA : pB; };
        EXPECT_EQ(node(row.m_sFirst)->AttachChild(spC.Get()), 0);
        EXPECT_EQ(node(row.m_sSecond)->AttachChild(spC.Get()), -1) << "a second listing is refused";
        EXPECT_EQ(node(row.m_sSecond)->SetChild(0, spC.Get()).Get(), nullptr);
        if (*row.m_sDetach != '\0') {
            const bool bHolder = std::string(row.m_sDetach) == row.m_sFirst;
            EXPECT_EQ(node(row.m_sDetach)->DetachChild(spC.Get()), bHolder ? 0 : -1);
        }
        EXPECT_EQ(graphName(spC->GetParent()), row.m_sParent);
        spRoot->UpdateWorldTransform(0.0f);
        const std::string sBefore = describeChildren({spRoot.Get()});
        if (spC->GetParent() != nullptr) {
            const TsgVector3f& v = spC->GetWorldTranslate();
            const TsgVector3f& p = spC->GetParent()->GetWorldTranslate();
            EXPECT_EQ(v.x, p.x);
            EXPECT_EQ(v.y, p.y);
            EXPECT_EQ(v.z, 1.0f);
        }

        const std::vector<TsgSmartPointer<TsgSpatial>> aspLoaded = saveAndLoad({spRoot.Get()});
        ASSERT_EQ(aspLoaded.size(), 1u);
        aspLoaded[0]->UpdateWorldTransform(0.0f);
        EXPECT_EQ(describeChildren({aspLoaded[0].Get()}), sBefore);
    }
}

TEST(TsgChildRoundTrip, ADetachFromANodeThatIsNotTheParentLeavesTheParent)
{
    // A shape built past the calls: B lists C in a second slot while C
    // names A. B letting go, by either call, leaves C with A, placed there.
    for (const bool bAt : {false, true}) {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        auto* pA = new TsgNode;
        pA->SetLocalTranslate({10, 0, 0});
        auto* pB = new TsgNode;
        spRoot->AttachChild(pA);
        spRoot->AttachChild(pB);
        TsgSmartPointer<TsgNode> spC = new TsgNode;
        pA->AttachChild(spC.Get());
        raw_links::addChild(pB, spC.Get());
        raw_links::NodeFields::Parent(spC.Get(), pA);
        if (bAt) {
            EXPECT_EQ(pB->DetachChildAt(0).Get(), spC.Get());
        } else {
            EXPECT_EQ(pB->DetachChild(spC.Get()), 0);
        }
        EXPECT_EQ(spC->GetParent(), pA);
        spRoot->UpdateWorldTransform(0.0f);
        EXPECT_EQ(spC->GetWorldTranslate().x, 10.0f);
        EXPECT_EQ(pA->DetachChild(spC.Get()), 0);
        EXPECT_EQ(spC->GetParent(), nullptr);
    }
}

}  // namespace
