/*
 * Tests the texture state, a render state that holds up to four textures by unit. The cases cover
 * reference counts as slots change, the stream record with its four links, the debug tree, and the
 * result when several states are stacked. Textures are shared objects and a filled slot owns one
 * reference, so the tests read ownership from the count, in which the local smart pointer accounts
 * for one.
 */
#include "engine/render/tsg_texture_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_render_state_stacks.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

TEST(TsgTextureState, SlotOperations)
{
    TsgSmartPointer<TsgTexture> spA = new TsgTexture;
    TsgSmartPointer<TsgTexture> spB = new TsgTexture;
    TsgSmartPointer<TsgTextureState> spState = new TsgTextureState;
    EXPECT_EQ(spState->GetTextureCount(), 0);
    spState->SetTexture(0, spA.Get());
    spState->SetTexture(2, spB.Get());
    // Valid slots are 0 to 3, so 4 and -1 are ignored and take no reference. spA ends at 2: its
    // local pointer plus slot 0.
    spState->SetTexture(4, spA.Get());
    spState->SetTexture(-1, spA.Get());
    EXPECT_EQ(spState->GetTextureCount(), 2);
    EXPECT_EQ(spState->GetTexture(0), spA.Get());
    EXPECT_EQ(spState->GetTexture(1), nullptr);
    EXPECT_EQ(spState->GetTexture(4), nullptr);
    EXPECT_EQ(spA->GetReferenceCount(), 2);

    spState->SetTexture(0, spB.Get());
    EXPECT_EQ(spA->GetReferenceCount(), 1) << "the replaced texture is released";
    // spB is now held by its local pointer and by slots 0 and 2, which makes 3.
    spState->SetTexture(0, spB.Get());
    EXPECT_EQ(spB->GetReferenceCount(), 3) << "setting the same texture again changes nothing";
    spState->SetTexture(0, nullptr);
    EXPECT_EQ(spState->GetTexture(0), nullptr);

    {
        // Detaching hands the reference of the slot to the caller. Clearing slot 0 left spB at 2,
        // and it stays at 2 with spTaken in place of the slot, then falls to 1 at the end of the
        // block.
        TsgSmartPointer<TsgTexture> spTaken = spState->DetachTextureAt(2);
        EXPECT_EQ(spTaken.Get(), spB.Get());
        EXPECT_EQ(spState->GetTexture(2), nullptr);
        EXPECT_EQ(spB->GetReferenceCount(), 2);
    }
    EXPECT_EQ(spB->GetReferenceCount(), 1);
    // An empty slot and one out of range both give null.
    EXPECT_EQ(spState->DetachTextureAt(1).Get(), nullptr);
    EXPECT_EQ(spState->DetachTextureAt(4).Get(), nullptr);

    spState->SetTexture(3, spA.Get());
    // spState holds the last reference to the state, so Reset destroys it.
    spState.Reset();
    EXPECT_EQ(spA->GetReferenceCount(), 1) << "the destructor empties the slots";
}

TEST(TsgTextureState, RoundTripKeepsTheSlotPattern)
{
    TsgSmartPointer<TsgTextureState> spState = new TsgTextureState;
    TsgSmartPointer<TsgTexture> spShared = new TsgTexture;
    spShared->SetName("shared");
    spState->SetTexture(1, spShared.Get());
    spState->SetTexture(3, spShared.Get());
    // The 16 bytes are four links of 4 bytes, written for empty slots too. The record of the
    // texture is not part of this size.
    EXPECT_EQ(spState->GetStreamedSize(), spState->TsgObject::GetStreamedSize() + 16);
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spState.Get());
    auto* pLoaded = TsgObject::CastTo<TsgTextureState>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetTexture(0), nullptr);
    ASSERT_NE(pLoaded->GetTexture(1), nullptr);
    EXPECT_EQ(pLoaded->GetTexture(1), pLoaded->GetTexture(3)) << "one texture saved once";
    EXPECT_EQ(pLoaded->GetTexture(2), nullptr);
    // The search starts at the state and reaches down into its textures.
    EXPECT_STREQ(pLoaded->FindByName("shared")->GetName(), "shared");
}

TEST(TsgTextureState, LinksToMissingOrForeignObjectsLeaveSlotsEmpty)
{
    StreamBytes b;
    // One link per slot: 2 is an alpha state, 3 a texture, 99 an address that no record has, and 0
    // stands for no object. Neither bad link fails the load.
    b.TopLevel().Object("TsgTextureState", 1).U32(2).U32(3).U32(99).U32(0);
    // The stream holds the alpha state too, so nothing is left unowned.
    b.TopLevel().Object("TsgAlphaState", 2).U8(0).I32(0).F32(0);
    // This record has no top-level marker, as the texture belongs to the state that links to it.
    b.Object("TsgTexture", 3);
    b.I32(1).I32(0).F32(0).F32(0).F32(0).I32(0).I32(0).I32(0).F32(1).I32(0).F32(0).F32(0).F32(0);
    for (int i = 0; i < 16; ++i) {
        b.I32(0);
    }
    b.U32(0);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, b.size(), b.data()));
    TsgTextureState* pState = nullptr;
    // Finds the state by type, so its position does not matter. The raw pointer is used while the
    // loader still holds the object.
    for (int i = 0; i < loader.GetObjectCount(); ++i) {
        if (auto* p = TsgObject::CastTo<TsgTextureState>(loader.GetObjectAt(i))) {
            pState = p;
        }
    }
    ASSERT_NE(pState, nullptr);
    EXPECT_EQ(pState->GetTexture(0), nullptr) << "an alpha state is not a texture";
    EXPECT_NE(pState->GetTexture(1), nullptr);
    EXPECT_EQ(pState->GetTexture(2), nullptr) << "never loaded";
    EXPECT_EQ(pState->GetTextureCount(), 1);
}

TEST(TsgTextureState, DebugTreeHasOneChildPerOccupiedUnit)
{
    TsgSmartPointer<TsgTextureState> spState = new TsgTextureState;
    TsgSmartPointer<TsgTexture> spA = new TsgTexture;
    TsgSmartPointer<TsgTexture> spB = new TsgTexture;
    spState->SetTexture(0, spA.Get());
    spState->SetTexture(2, spB.Get());
    TsgStringTreePtr pTree = spState->BuildStringTree(true);
    ASSERT_EQ(pTree->GetStringCount(), 1);
    EXPECT_STREQ(pTree->GetString(0), "TsgTextureState");
    // One child for the base class part, then one per filled unit. Unit 1 is empty and gets none,
    // so child 1 stands for unit 0 and child 2 for unit 2.
    ASSERT_EQ(pTree->GetChildCount(), 3);
    EXPECT_EQ(pTree->GetChild(0)->GetBuilder(), &TsgRenderState::ExpandStringTree);
    EXPECT_EQ(pTree->GetChild(1)->GetObject(), spA.Get());
    EXPECT_EQ(pTree->GetChild(2)->GetObject(), spB.Get());
}

TEST(TsgTextureState, NearestStateWinsWithoutFillingItsEmptyUnits)
{
    TsgSmartPointer<TsgTexture> spUpper0 = new TsgTexture;
    TsgSmartPointer<TsgTexture> spUpper1 = new TsgTexture;
    TsgSmartPointer<TsgTexture> spLower1 = new TsgTexture;
    TsgSmartPointer<TsgTextureState> spUpper = new TsgTextureState;
    spUpper->SetTexture(0, spUpper0.Get());
    spUpper->SetTexture(1, spUpper1.Get());
    TsgSmartPointer<TsgTextureState> spLower = new TsgTextureState;
    spLower->SetTexture(1, spLower1.Get());

    auto pStacks = std::make_unique<TsgRenderStateStacks>();
    TsgRenderState::InitStacks(*pStacks);
    // The order of the pushes decides the result: the state pushed last wins as a whole.
    TsgRenderState::PushState(*pStacks, spUpper.Get());
    TsgRenderState::PushState(*pStacks, spLower.Get());
    TsgRenderStateSet aSet;
    TsgRenderState::ResolveStacks(*pStacks, aSet);
    auto* pUsed = TsgObject::CastTo<TsgTextureState>(aSet[TsgRenderState::TEXTURE].Get());
    ASSERT_NE(pUsed, nullptr);
    // The upper state has a texture in unit 0, but units are not merged between states, so this
    // one stays empty.
    EXPECT_EQ(pUsed->GetTexture(0), nullptr);
    EXPECT_EQ(pUsed->GetTexture(1), spLower1.Get());
}

}  // namespace
