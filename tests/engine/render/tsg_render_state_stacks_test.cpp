/*
 * Tests the stacks that gather render states along a path: one stack per state type, with the
 * default at entry 0 and up to 127 pushed states above it. InitStacks prepares them, PushState and
 * PopState move the depth of the state's own type, and ResolveStacks fills a set with the state in
 * force for each type. Propagation wraps these calls so that a test can enter and leave levels in
 * pairs. The stacks keep raw pointers and the set keeps counted ones, so a pushed state has to
 * live until it is popped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/tsg_stream_factory.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_render_state_stacks.h"

namespace {

// A small path of spatials in code: each level carries a few states, pushes
// them on the way down and pops them on the way back, as propagation does.
class Propagation {
public:
    // m_pStacks has its initialiser at the member, so the object already exists when this body
    // runs.
    Propagation() { TsgRenderState::InitStacks(*m_pStacks); }

    // Pushes the states in list order and remembers the list, even an empty one, so that each
    // Enter has its Leave. Push results are ignored on purpose of pairing: a dropped push is still
    // followed by its pop. The list holds no references, so the caller keeps the states alive.
    void Enter(const std::vector<TsgRenderState*>& aStates)
    {
        for (TsgRenderState* p : aStates) {
            TsgRenderState::PushState(*m_pStacks, p);
        }
        m_aPath.push_back(aStates);
    }
    // Undoes the latest Enter. At least one level must be open, since back() on an empty vector is
    // undefined.
    void Leave()
    {
        // A copy, because pop_back destroys the list it is taken from.
        const std::vector<TsgRenderState*> aStates = m_aPath.back();
        m_aPath.pop_back();
        // Backwards, so that two states of one type on the same level would come off in the
        // opposite order of their pushes.
        for (auto it = aStates.rbegin(); it != aStates.rend(); ++it) {
            TsgRenderState::PopState(*m_pStacks, *it);
        }
    }
    // Reads the stacks without popping, so it can be called at each level on the way down and
    // back. The returned set holds its own references and may outlive this object.
    TsgRenderStateSet Resolve() const
    {
        TsgRenderStateSet aSet;
        TsgRenderState::ResolveStacks(*m_pStacks, aSet);
        return aSet;
    }
    TsgRenderStateStacks& Stacks() { return *m_pStacks; }

private:
    // Entries 0 to 127 for each state type add up to a large object, which lives on the heap here
    // rather than in the frame of each test.
    std::unique_ptr<TsgRenderStateStacks> m_pStacks = std::make_unique<TsgRenderStateStacks>();
    // One list for each open level, the innermost last.
    std::vector<std::vector<TsgRenderState*>> m_aPath;
};

// After as many pops as pushes only the defaults are in force, which is depth 0 for each type.
void expectAllDepthsZero(const TsgRenderStateStacks& stacks)
{
    for (int t = 0; t < TsgRenderState::TYPE_COUNT; ++t) {
        EXPECT_EQ(stacks.m_aiDepth[t], 0) << "type " << t;
    }
}

TEST(TsgRenderStateStacks, EmptyPathResolvesEveryTypeToItsDefault)
{
    Propagation pass;
    const TsgRenderStateSet aSet = pass.Resolve();
    // The position in this array is the type code, and so is the position in defaultStateTable.
    // The loop below ties table slot, GetStateType and type name together, so changing the order
    // of the codes means changing this list too.
    const char* const aNames[] = {"TsgAlphaState",   "TsgBlendingState", "TsgDitherState",      "TsgCullState",
                                  "TsgFogState",     "TsgLightState",    "TsgMaterialState",    "TsgPolygonOffsetState",
                                  "TsgShadeState",   "TsgTextureState",  "TsgVertexColorState", "TsgWireframeState",
                                  "TsgZBufferState", "TsgCgFXState"};
    for (int t = 0; t < TsgRenderState::TYPE_COUNT; ++t) {
        // Stops the test on an empty slot, because the next lines call through the pointer.
        ASSERT_NE(defaultStateTable[t], nullptr) << t;
        EXPECT_EQ(aSet[t].Get(), defaultStateTable[t]) << t;
        EXPECT_EQ(defaultStateTable[t]->GetStateType(), t);
        EXPECT_STREQ(defaultStateTable[t]->getTypeRecord()->GetName(), aNames[t]);
        EXPECT_TRUE(TsgObject::IsDerived(defaultStateTable[t], &TsgTypeOf<TsgRenderState>));
    }
}

TEST(TsgRenderStateStacks, NearestStateWinsAndSiblingSeesTheParents)
{
    TsgSmartPointer<TsgAlphaState> spRoot = new TsgAlphaState;
    TsgSmartPointer<TsgAlphaState> spChild = new TsgAlphaState;
    TsgSmartPointer<TsgFogState> spFog = new TsgFogState;
    Propagation pass;
    pass.Enter({spRoot.Get(), spFog.Get()});
    // Only alpha goes one deeper here. Fog keeps depth 1, which is how the child inherits the fog
    // state of its parent.
    pass.Enter({spChild.Get()});
    TsgRenderStateSet aChild = pass.Resolve();
    pass.Leave();
    pass.Enter({});  // the sibling carries nothing
    TsgRenderStateSet aSibling = pass.Resolve();
    pass.Leave();
    pass.Leave();

    EXPECT_EQ(aChild[TsgRenderState::ALPHA].Get(), spChild.Get());
    EXPECT_EQ(aChild[TsgRenderState::FOG].Get(), spFog.Get());
    EXPECT_EQ(aSibling[TsgRenderState::ALPHA].Get(), spRoot.Get());
    EXPECT_EQ(aSibling[TsgRenderState::FOG].Get(), spFog.Get());
    EXPECT_EQ(aSibling[TsgRenderState::CULL].Get(), defaultStateTable[TsgRenderState::CULL]);
    expectAllDepthsZero(pass.Stacks());
    // The sets hold their states counted.
    EXPECT_EQ(spChild->GetReferenceCount(), 2);
    // Each alpha state is in one set: spChild in aChild, spRoot in aSibling. With the test's own
    // pointer that makes 2; the stacks add nothing.
    EXPECT_EQ(spRoot->GetReferenceCount(), 2);
}

TEST(TsgRenderStateStacks, ResolvingAgainReleasesTheStatesNoLongerUsed)
{
    const int iLive = TsgObject::GetLiveCount();
    TsgRenderStateSet aSet;
    {
        Propagation pass;
        auto* pCull = new TsgCullState;  // only the stacks and the set know it
        pass.Enter({pCull});
        TsgRenderState::ResolveStacks(pass.Stacks(), aSet);
        // The state is on the stack and in the set, yet the count is 1: only the set counts.
        EXPECT_EQ(pCull->GetReferenceCount(), 1);
        // The pop has to come before the next resolve. That resolve replaces the set's reference,
        // the last one, and so deletes the state; popping afterwards would use a dead pointer.
        pass.Leave();
        TsgRenderState::ResolveStacks(pass.Stacks(), aSet);
    }
    EXPECT_EQ(aSet[TsgRenderState::CULL].Get(), defaultStateTable[TsgRenderState::CULL]);
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

// 130 cull states meet a stack that takes 127. States 0 to 126 fit, and the pushes of 127, 128 and
// 129 are dropped but remembered, so that their three pops do not remove states 126, 125 and 124.
TEST(TsgRenderStateStacks, PushesBeyondTheDepthAreDroppedWithTheirPops)
{
    constexpr int PATH = 130;
    std::vector<TsgSmartPointer<TsgCullState>> aStates;
    for (int i = 0; i < PATH; ++i) {
        aStates.emplace_back(new TsgCullState);
    }
    TsgSmartPointer<TsgAlphaState> spAlpha = new TsgAlphaState;
    Propagation pass;
    // An alpha state beneath all the cull levels shows that a full stack of one type leaves the
    // others alone.
    pass.Enter({spAlpha.Get()});
    int iMaxDepth = 0;
    for (int i = 0; i < PATH; ++i) {
        pass.Enter({aStates[i].Get()});
        iMaxDepth = std::max(iMaxDepth, pass.Stacks().m_aiDepth[TsgRenderState::CULL]);
    }
    EXPECT_EQ(iMaxDepth, 127);
    // The deepest geometry sees the last state that fitted.
    EXPECT_EQ(pass.Resolve()[TsgRenderState::CULL].Get(), aStates[126].Get());

    // Back up to level 127 and below: the dropped pushes take nothing with
    // their pops, so every level still sees its own state.
    for (int i = PATH - 1; i >= 0; --i) {
        pass.Leave();
        const TsgRenderStateSet aSet = pass.Resolve();
        // i is the index of the state just left. After leaving 129, 128 and 127 the minimum is
        // 127, so state 126 is still in force. After leaving 126 it is state 125, and after
        // leaving 0 only the default remains.
        TsgRenderState* pExpected =
            i == 0 ? defaultStateTable[TsgRenderState::CULL] : aStates[std::min(i, 127) - 1].Get();
        ASSERT_EQ(aSet[TsgRenderState::CULL].Get(), pExpected) << "after leaving level " << i + 1;
        ASSERT_EQ(aSet[TsgRenderState::ALPHA].Get(), spAlpha.Get());
    }
    pass.Leave();
    expectAllDepthsZero(pass.Stacks());
    EXPECT_EQ(pass.Stacks().m_aapStack[TsgRenderState::CULL][0], defaultStateTable[TsgRenderState::CULL]);
}

TEST(TsgRenderStateStacks, TheHundredAndTwentyEighthPushChangesNothing)
{
    std::vector<TsgSmartPointer<TsgCullState>> aStates;
    auto pStacks = std::make_unique<TsgRenderStateStacks>();
    TsgRenderState::InitStacks(*pStacks);
    for (int i = 0; i < 127; ++i) {
        aStates.emplace_back(new TsgCullState);
        EXPECT_TRUE(TsgRenderState::PushState(*pStacks, aStates.back().Get()));
    }
    TsgSmartPointer<TsgCullState> spExtra = new TsgCullState;
    // Unlike the 127 pushes before it, this one returns false. It neither raises the depth nor
    // overwrites the top entry.
    EXPECT_FALSE(TsgRenderState::PushState(*pStacks, spExtra.Get()));
    EXPECT_EQ(pStacks->m_aiDepth[TsgRenderState::CULL], 127);
    EXPECT_EQ(pStacks->m_aapStack[TsgRenderState::CULL][127], aStates[126].Get());
    // Entry i holds push number i, which is aStates[i - 1], because entry 0 belongs to the
    // default.
    for (int i = 1; i <= 127; ++i) {
        EXPECT_EQ(pStacks->m_aapStack[TsgRenderState::CULL][i], aStates[i - 1].Get());
    }
}

TEST(TsgRenderStateStacks, PopAtDepthZeroAndNoStateChangeNothing)
{
    auto pStacks = std::make_unique<TsgRenderStateStacks>();
    TsgRenderState::InitStacks(*pStacks);
    TsgSmartPointer<TsgFogState> spFog = new TsgFogState;
    // At depth 0 there is only the default. If a pop went through here, the depth would turn
    // negative and the next push would land on the default's entry.
    EXPECT_FALSE(TsgRenderState::PopState(*pStacks, spFog.Get()));
    EXPECT_FALSE(TsgRenderState::PushState(*pStacks, nullptr));
    EXPECT_FALSE(TsgRenderState::PopState(*pStacks, nullptr));
    expectAllDepthsZero(*pStacks);
    EXPECT_EQ(pStacks->m_aapStack[TsgRenderState::FOG][0], defaultStateTable[TsgRenderState::FOG]);
    // Still usable afterwards.
    EXPECT_TRUE(TsgRenderState::PushState(*pStacks, spFog.Get()));
    EXPECT_EQ(pStacks->m_aiDepth[TsgRenderState::FOG], 1);
}

TEST(TsgRenderStateStacks, InitStacksForgetsAnEarlierPass)
{
    auto pStacks = std::make_unique<TsgRenderStateStacks>();
    TsgRenderState::InitStacks(*pStacks);
    std::vector<TsgSmartPointer<TsgFogState>> aStates;
    for (int i = 0; i < 129; ++i) {  // the last two are dropped
        aStates.emplace_back(new TsgFogState);
        TsgRenderState::PushState(*pStacks, aStates.back().Get());
    }
    // Must clear the memory of the two dropped pushes as well as the depths. If it stayed, the
    // single pop below would be taken for one of theirs and the fog depth would end at 1 instead
    // of 0.
    TsgRenderState::InitStacks(*pStacks);
    TsgSmartPointer<TsgFogState> spFog = new TsgFogState;
    EXPECT_TRUE(TsgRenderState::PushState(*pStacks, spFog.Get()));
    EXPECT_TRUE(TsgRenderState::PopState(*pStacks, spFog.Get()));
    expectAllDepthsZero(*pStacks);
}

TEST(TsgRenderStateStacks, BaseClassIsAbstractInTheStreamFactory)
{
    const TsgStreamFactoryEntry* pEntry = findStreamFactory("TsgRenderState");
    // The base class is registered under its name, but both of its creators return null, so a
    // caller of the factory has to check the object as well as the entry.
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_pDefault(), nullptr);
    TsgStream stream;
    EXPECT_EQ(pEntry->m_pLoad(stream), nullptr);
    // The simple states load through the factory; their default creator
    // makes nothing.
    const TsgStreamFactoryEntry* pAlpha = findStreamFactory("TsgAlphaState");
    ASSERT_NE(pAlpha, nullptr);
    EXPECT_EQ(pAlpha->m_pDefault(), nullptr);
}

}  // namespace
