/*
 * Builds small scene trees, runs the render-state pass over them and checks which state of each
 * type arrives at the leaves. A test hangs states on nodes or leaves, calls PropagateRenderState
 * on a start object and then reads what the leaf recorded: m_aResolved for the state it was given,
 * m_aiDepth for the stack depth at that moment. Types without a state on the path must resolve to
 * the entry in defaultStateTable. The last test leaves the pass aside and checks the list of own
 * states that the pass draws on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/scene/tsg_node.h"
#include "scene_test_objects.h"

namespace {

// Compares by pointer, so a leaf passes only if it was given the shared default object itself, not
// an equal one. An empty aTypes checks the whole table.
void expectDefaultsExcept(const TsgSceneTestLeaf& leaf, const std::vector<int>& aTypes)
{
    for (int t = 0; t < TsgRenderState::TYPE_COUNT; ++t) {
        bool bSkip = false;
        for (int iType : aTypes) {
            bSkip = bSkip || iType == t;
        }
        if (!bSkip) {
            EXPECT_EQ(leaf.m_aResolved[t].Get(), defaultStateTable[t]) << nameOf(&leaf) << " type " << t;
        }
    }
}

TEST(TsgRenderPropagation, OwnStateWinsSiblingSeesTheParentsAndEmptyPathGetsDefaults)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(2, 1);
    TsgSmartPointer<TsgAlphaState> spRootAlpha = new TsgAlphaState;
    TsgSmartPointer<TsgFogState> spRootFog = new TsgFogState;
    spRoot->SetRenderState(spRootAlpha.Get());
    spRoot->SetRenderState(spRootFog.Get());
    // The raw pointers stay valid because spRoot holds the leaves once they are attached. The
    // states are kept in smart pointers of the test, so that their addresses can be compared after
    // the pass.
    TsgSceneTestLeaf* pOwn = makeLeaf("own");
    TsgSmartPointer<TsgAlphaState> spOwnAlpha = new TsgAlphaState;
    pOwn->SetRenderState(spOwnAlpha.Get());
    TsgSceneTestLeaf* pSibling = makeLeaf("sibling");
    spRoot->AttachChild(pOwn);
    // Attached after pOwn, so the pass reaches it second. If pOwn's alpha state were not popped on
    // the way out, this leaf would resolve to spOwnAlpha instead of spRootAlpha.
    spRoot->AttachChild(pSibling);

    TsgSpatial::PropagateRenderState(nullptr, spRoot.Get());
    EXPECT_EQ(pOwn->m_aResolved[TsgRenderState::ALPHA].Get(), spOwnAlpha.Get());
    EXPECT_EQ(pOwn->m_aResolved[TsgRenderState::FOG].Get(), spRootFog.Get());
    EXPECT_EQ(pSibling->m_aResolved[TsgRenderState::ALPHA].Get(), spRootAlpha.Get());
    EXPECT_EQ(pSibling->m_aResolved[TsgRenderState::FOG].Get(), spRootFog.Get());
    expectDefaultsExcept(*pOwn, {TsgRenderState::ALPHA, TsgRenderState::FOG});
    expectDefaultsExcept(*pSibling, {TsgRenderState::ALPHA, TsgRenderState::FOG});

    // A lone leaf has no parent to hold it, so the test does.
    TsgSmartPointer<TsgSceneTestLeaf> spAlone = makeLeaf("alone");
    TsgSpatial::PropagateRenderState(nullptr, spAlone.Get());
    expectDefaultsExcept(*spAlone, {});
}

TEST(TsgRenderPropagation, SubtreeStartsWithTheStatesOfItsAncestors)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgCullState> spCull = new TsgCullState;
    spRoot->SetRenderState(spCull.Get());
    auto* pMiddle = new TsgNode;
    TsgSmartPointer<TsgAlphaState> spAlpha = new TsgAlphaState;
    pMiddle->SetRenderState(spAlpha.Get());
    TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
    spRoot->AttachChild(pMiddle);
    pMiddle->AttachChild(pLeaf);

    // The pass starts at pMiddle, below the node with the cull state. With no stacks passed in,
    // the states of the ancestors above the start have to be collected first, or the leaf would
    // get the default cull state.
    TsgSpatial::PropagateRenderState(nullptr, pMiddle);
    EXPECT_EQ(pLeaf->m_aResolved[TsgRenderState::CULL].Get(), spCull.Get());
    EXPECT_EQ(pLeaf->m_aResolved[TsgRenderState::ALPHA].Get(), spAlpha.Get());
    // Depth counts the pushes above the default in slot 0: the root's cull state is the single one
    // here.
    EXPECT_EQ(pLeaf->m_aiDepth[TsgRenderState::CULL], 1);
}

TEST(TsgRenderPropagation, LightStatesOnThePathMerge)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgPointLight> spSun = new TsgPointLight;
    TsgSmartPointer<TsgPointLight> spLamp = new TsgPointLight;
    TsgSmartPointer<TsgLightState> spRootLights = new TsgLightState;
    // AttachLight returns the slot that the light went into.
    ASSERT_EQ(spRootLights->AttachLight(spSun.Get()), 0);
    spRoot->SetRenderState(spRootLights.Get());
    TsgSceneTestLeaf* pLeaf = makeLeaf("leaf");
    TsgSmartPointer<TsgLightState> spLeafLights = new TsgLightState;
    ASSERT_EQ(spLeafLights->AttachLight(spLamp.Get()), 0);
    pLeaf->SetRenderState(spLeafLights.Get());
    spRoot->AttachChild(pLeaf);

    TsgSpatial::PropagateRenderState(nullptr, spRoot.Get());
    // Lights differ from the other types: the leaf's own state does not replace the one above it,
    // both contribute. The merged state must be a separate object, since writing the root's lights
    // into spLeafLights would change the scene and add them again on the next pass. Lights nearer
    // the root come first: sun in slot 0, lamp in slot 1.
    auto* pMerged = TsgObject::CastTo<TsgLightState>(pLeaf->m_aResolved[TsgRenderState::LIGHT].Get());
    ASSERT_NE(pMerged, nullptr);
    EXPECT_NE(pMerged, spLeafLights.Get());
    EXPECT_EQ(pMerged->GetLightCount(), 2);
    EXPECT_EQ(pMerged->GetLight<TsgPointLight>(0), spSun.Get());
    EXPECT_EQ(pMerged->GetLight<TsgPointLight>(1), spLamp.Get());
}

TEST(TsgRenderPropagation, DeepChainNeverOverflowsAndLosesNoAncestor)
{
    // Three more than the 127 pushes a stack keeps, so the nodes 127, 128 and 129 push onto a full
    // stack.
    constexpr int DEPTH = 130;
    // Each node's first child is a leaf that records the depth of the stack
    // as the pass reaches it below the node.
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    std::vector<TsgNode*> aChain{spRoot.Get()};
    std::vector<TsgSceneTestLeaf*> aProbes;
    std::vector<TsgSmartPointer<TsgCullState>> aStates;
    for (int i = 0; i < DEPTH; ++i) {
        aProbes.push_back(makeLeaf("probe"));
        // The probe goes in before the next chain node, so the pass visits it on the way down,
        // before anything deeper has pushed.
        aChain.back()->AttachChild(aProbes.back());
        // The last node gets no further node, which leaves exactly DEPTH nodes in aChain.
        if (i + 1 < DEPTH) {
            auto* pNode = new TsgNode;
            aChain.back()->AttachChild(pNode);
            aChain.push_back(pNode);
        }
    }
    // A separate state for each node makes the resolved pointer tell whose push was on top.
    for (TsgNode* pNode : aChain) {
        aStates.emplace_back(new TsgCullState);
        pNode->SetRenderState(aStates.back().Get());
    }
    TsgSceneTestLeaf* pBottom = makeLeaf("bottom");
    aChain.back()->AttachChild(pBottom);
    // Leaves that the pass reaches after coming back up from the bottom.
    TsgSceneTestLeaf* pAfterAt50 = makeLeaf("after 50");
    aChain[50]->AttachChild(pAfterAt50);
    TsgSceneTestLeaf* pAfterAt126 = makeLeaf("after 126");
    aChain[126]->AttachChild(pAfterAt126);

    // Passing in stacks of its own lets the test look at them after the pass. They have to be
    // initialised first, because slot 0 must hold the defaults.
    auto pStacks = std::make_unique<TsgRenderStateStacks>();
    TsgRenderState::InitStacks(*pStacks);
    TsgSpatial::PropagateRenderState(pStacks.get(), spRoot.Get());

    for (int i = 0; i < DEPTH; ++i) {
        // Node 0 pushes once, so its probe sees 1; node 126 brings the depth to 127; the probes of
        // nodes 127 to 129 still see 127.
        EXPECT_EQ(aProbes[static_cast<std::size_t>(i)]->m_aiDepth[TsgRenderState::CULL], i < 127 ? i + 1 : 127)
            << "node " << i;
    }
    EXPECT_EQ(pBottom->m_aiDepth[TsgRenderState::CULL], 127);
    EXPECT_EQ(pBottom->m_aResolved[TsgRenderState::CULL].Get(), aStates[126].Get()) << "the last kept push";
    EXPECT_EQ(pAfterAt50->m_aResolved[TsgRenderState::CULL].Get(), aStates[50].Get());
    // Checks that a dropped push is not popped either. Were the three dropped ones popped, the
    // depth back at node 126 would be 127 - 3 = 124, with aStates[123] on top.
    EXPECT_EQ(pAfterAt126->m_aResolved[TsgRenderState::CULL].Get(), aStates[126].Get());
    // Pushes and pops must balance for each type, and the default at the bottom must not have been
    // overwritten, or the stacks could not serve another pass.
    for (int t = 0; t < TsgRenderState::TYPE_COUNT; ++t) {
        EXPECT_EQ(pStacks->m_aiDepth[t], 0) << "type " << t;
        EXPECT_EQ(pStacks->m_aapStack[t][0], defaultStateTable[t]);
    }
}

TEST(TsgRenderPropagation, SetRenderStateKeepsOnePerType)
{
    TsgSmartPointer<TsgSceneTestLeaf> spLeaf = makeLeaf("leaf");
    TsgSmartPointer<TsgAlphaState> spFirst = new TsgAlphaState;
    TsgSmartPointer<TsgAlphaState> spSecond = new TsgAlphaState;
    TsgSmartPointer<TsgCullState> spCull = new TsgCullState;
    // SetRenderState hands back the state it replaced, so a false result means that the type was
    // not in the list before.
    EXPECT_FALSE(spLeaf->SetRenderState(spFirst.Get()));
    EXPECT_FALSE(spLeaf->SetRenderState(spCull.Get()));
    EXPECT_EQ(spLeaf->GetRenderStates(), (std::vector<TsgRenderState*>{spCull.Get(), spFirst.Get()}))
        << "a new type goes to the head";
    EXPECT_EQ(spLeaf->SetRenderState(spSecond.Get()).Get(), spFirst.Get());
    EXPECT_EQ(spLeaf->GetRenderStates(), (std::vector<TsgRenderState*>{spCull.Get(), spSecond.Get()}))
        << "replaced in place";
    EXPECT_EQ(spLeaf->GetRenderState(TsgRenderState::ALPHA).Get(), spSecond.Get());
    EXPECT_FALSE(spLeaf->GetRenderState(TsgRenderState::FOG));
    EXPECT_EQ(spLeaf->RemoveRenderState(TsgRenderState::CULL).Get(), spCull.Get());
    // Removing a type that is no longer there gives null and leaves the list alone.
    EXPECT_FALSE(spLeaf->RemoveRenderState(TsgRenderState::CULL));
    EXPECT_EQ(spLeaf->GetRenderStateCount(), 1u);
    EXPECT_FALSE(spLeaf->SetRenderState(nullptr));
    spLeaf->RemoveAllRenderStates();
    EXPECT_EQ(spLeaf->GetRenderStateCount(), 0u);
    // With the list cleared, spSecond is the sole holder left, so the leaf has released its
    // reference.
    EXPECT_EQ(spSecond->GetReferenceCount(), 1);
}

}  // namespace
