/*
 * Tests TsgLightState from two sides: as a set of eight light slots with attach, detach, lookup,
 * streaming, time update and debug text, and as an input of the merge that ResolveStacks makes for
 * light states on one path. makeLights owns the lights, stateOf fills a state with them, and
 * mergedUnder pushes states root first, resolves them and reads the merged slots back. mergedUnder
 * returns raw pointers after its set and merged state are gone, so something in the calling test
 * must still hold the lights.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_light_state.h"
#include "render_test_objects.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

using Lights = std::vector<TsgSmartPointer<TsgTestLight>>;

// The vector's reference is the first on each light, so a light that no state holds has a
// reference count of 1. The counts expected in the tests build on that.
Lights makeLights(int iCount)
{
    Lights aLights;
    for (int i = 0; i < iCount; ++i) {
        aLights.emplace_back(new TsgTestLight);
    }
    return aLights;
}

// The state comes back without a reference, so the caller has to put it into a smart pointer,
// which then owns it. Lights take slots in list order. The result of AttachLight is not looked at,
// so a refused light would simply be absent.
TsgLightState* stateOf(std::initializer_list<TsgObject*> aLights)
{
    auto* pState = new TsgLightState;
    for (TsgObject* p : aLights) {
        pState->AttachLight(p);
    }
    return pState;
}

// The lights of the state resolved under the given path of light states,
// root first.
std::vector<TsgObject*> mergedUnder(const std::vector<TsgLightState*>& aPath)
{
    auto pStacks = std::make_unique<TsgRenderStateStacks>();
    // Has to run before the first push: it sets the depths to zero and puts the default state at
    // the bottom of each stack.
    TsgRenderState::InitStacks(*pStacks);
    for (TsgLightState* p : aPath) {
        TsgRenderState::PushState(*pStacks, p);
    }
    // The set holds the resolved states counted, so pMerged stays valid only until this function
    // returns.
    TsgRenderStateSet aSet;
    TsgRenderState::ResolveStacks(*pStacks, aSet);
    auto* pMerged = TsgObject::CastTo<TsgLightState>(aSet[TsgRenderState::LIGHT].Get());
    EXPECT_NE(pMerged, nullptr);
    for (TsgLightState* p : aPath) {
        // Holds for a path with a single state too: the merge then still builds a new state and
        // does not hand out the one on the path.
        EXPECT_NE(pMerged, p) << "the merge makes a state of its own";
    }
    std::vector<TsgObject*> aOut;
    // Visits all slots instead of stopping at the first empty one, so a light behind a gap is
    // noticed. With lights in slots 0 and 2, aOut has one entry when i is 2, and the check below
    // reports it. The null test is needed because the EXPECT above does not end the function.
    for (int i = 0; pMerged != nullptr && i < TsgLightState::MAX_LIGHTS; ++i) {
        if (TsgObject* pLight = pMerged->GetLightObject(i)) {
            EXPECT_EQ(static_cast<int>(aOut.size()), i) << "merged slots have no gaps";
            aOut.push_back(pLight);
        }
    }
    return aOut;
}

TEST(TsgLightState, MergeCollectsTheLightsOfEveryStackedStateRootFirst)
{
    Lights aL = makeLights(3);
    TsgSmartPointer<TsgLightState> spRoot = stateOf({aL[0].Get()});
    TsgSmartPointer<TsgLightState> spChild = stateOf({aL[1].Get()});
    EXPECT_EQ(mergedUnder({spRoot.Get(), spChild.Get()}), (std::vector<TsgObject*>{aL[0].Get(), aL[1].Get()}));

    // A light on several states comes once, at its first place.
    TsgSmartPointer<TsgLightState> spBoth = stateOf({aL[0].Get(), aL[1].Get()});
    // The path now offers lights 0, 1, 1, 2. The second 1 is passed over and takes no slot, so
    // light 2 lands in slot 2.
    TsgSmartPointer<TsgLightState> spAgain = stateOf({aL[1].Get(), aL[2].Get()});
    EXPECT_EQ(mergedUnder({spBoth.Get(), spAgain.Get()}),
              (std::vector<TsgObject*>{aL[0].Get(), aL[1].Get(), aL[2].Get()}));
}

// Ten states with one light each compete for eight slots. The merge runs from the root, so lights
// 0 to 7 fill it and the two deepest are left out, unlike alpha states, where the deepest one
// wins.
TEST(TsgLightState, MergeKeepsTheEightNearestTheRoot)
{
    Lights aL = makeLights(10);
    std::vector<TsgSmartPointer<TsgLightState>> aStates;
    std::vector<TsgLightState*> aPath;
    for (auto& spLight : aL) {
        // aStates owns the states, while aPath carries the raw pointers that mergedUnder takes.
        // Both grow together, so index i means light i in each.
        aStates.emplace_back(stateOf({spLight.Get()}));
        aPath.push_back(aStates.back().Get());
    }
    std::vector<TsgObject*> aExpected;
    for (int i = 0; i < 8; ++i) {
        aExpected.push_back(aL[i].Get());
    }
    EXPECT_EQ(mergedUnder(aPath), aExpected);
}

TEST(TsgLightState, MergedStatesAreFreedWithTheSetThatHoldsThem)
{
    Lights aL = makeLights(1);
    TsgSmartPointer<TsgLightState> spState = stateOf({aL[0].Get()});
    // Taken after the light and its state exist, so objects made and not freed inside mergedUnder
    // would show as a difference.
    const int iLive = TsgObject::GetLiveCount();
    mergedUnder({spState.Get()});
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
    // A merged state counts the lights it collects. Back at 2, it has returned its reference as
    // well as its own memory.
    EXPECT_EQ(aL[0]->GetReferenceCount(), 2);  // the test and its state
}

// AttachLight and DetachLight answer with the slot they used, or with 8, one past the last slot,
// when nothing was done.
TEST(TsgLightState, SlotOperations)
{
    Lights aL = makeLights(9);
    TsgSmartPointer<TsgLightState> spState = new TsgLightState;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(spState->AttachLight(aL[i].Get()), i);
    }
    EXPECT_EQ(spState->AttachLight(aL[8].Get()), 8) << "no ninth light";
    EXPECT_EQ(spState->GetLightCount(), 8);
    // Index 8 lies just past the slots and -1 just before them. Both give null.
    EXPECT_EQ(spState->GetLight<TsgTestLight>(8), nullptr);
    EXPECT_EQ(spState->GetLightObject(-1), nullptr);

    // Detaching leaves a hole and moves no other light. That is why light 8 can take slot 3
    // further down while lights 4 to 7 keep their numbers.
    EXPECT_EQ(spState->DetachLight(aL[3].Get()), 3);
    EXPECT_EQ(spState->DetachLight(aL[3].Get()), 8) << "no longer there";
    EXPECT_EQ(spState->DetachLightAt<TsgTestLight>(3).Get(), nullptr) << "an empty slot gives none";
    EXPECT_EQ(spState->GetLightCount(), 7);
    EXPECT_EQ(spState->AttachLight(aL[8].Get()), 3) << "the lowest free slot";

    {
        // DetachLightAt hands the light over in a counted pointer. Inside this block light 5 is
        // held by aL and spTaken, which makes 2; when the block ends only aL is left.
        TsgSmartPointer<TsgTestLight> spTaken = spState->DetachLightAt<TsgTestLight>(5);
        EXPECT_EQ(spTaken.Get(), aL[5].Get());
        EXPECT_EQ(spState->GetLightObject(5), nullptr);
        EXPECT_EQ(aL[5]->GetReferenceCount(), 2);
    }
    EXPECT_EQ(aL[5]->GetReferenceCount(), 1);
    EXPECT_EQ(spState->DetachLightAt<TsgTestLight>(8).Get(), nullptr);

    // Covers lights that left in different ways: 3 and 5 were detached singly, 8 came in later,
    // the others go now. All nine must end with the vector's reference alone.
    spState->DetachAllLights();
    EXPECT_EQ(spState->GetLightCount(), 0);
    for (auto& spLight : aL) {
        EXPECT_EQ(spLight->GetReferenceCount(), 1);
    }
}

TEST(TsgLightState, RefusesNoneNonLightsAndLightsWithAnIdPresent)
{
    Lights aL = makeLights(2);
    TsgSmartPointer<TsgLightState> spState = new TsgLightState;
    TsgSmartPointer<TsgAlphaState> spNotALight = new TsgAlphaState;
    // No light and an object of another type are refused by the return value 8, and slot 0 stays
    // free for the next attach.
    EXPECT_EQ(spState->AttachLight(nullptr), 8);
    EXPECT_EQ(spState->AttachLight(spNotALight.Get()), 8);
    EXPECT_EQ(spState->AttachLight(aL[0].Get()), 0);
    EXPECT_EQ(spState->AttachLight(aL[0].Get()), 8);
    aL[1]->SetId(aL[0]->GetId());  // a different object, the same light
    EXPECT_EQ(spState->AttachLight(aL[1].Get()), 8);
    EXPECT_EQ(spState->GetLightCount(), 1);
    // Light 1 was never attached, yet passing it empties slot 0, where light 0 sits, because the
    // two share an ID.
    EXPECT_EQ(spState->DetachLight(aL[1].Get()), 0) << "detached by ID";
    EXPECT_EQ(spState->DetachLight(nullptr), 8);
}

TEST(TsgLightState, RecordRoundTripKeepsSlotsAsSaved)
{
    std::vector<std::uint8_t> aBytes;
    {
        // The saved objects die at the end of this block, so what the loader returns below can
        // only come from the bytes.
        Lights aL = makeLights(2);
        aL[0]->SetName("key");
        aL[1]->SetName("fill");
        TsgSmartPointer<TsgLightState> spState = new TsgLightState;
        spState->SetName("lights");
        spState->AttachLight(aL[0].Get());
        spState->AttachLight(aL[1].Get());
        // The returned pointer is a temporary and lets go at once; aL still holds the light. Slot
        // 0 is now empty and slot 1 is taken, the gap that saving has to preserve.
        spState->DetachLightAt<TsgTestLight>(0);
        TsgStream stream;
        stream.Insert(spState.Get());
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
        // 13 and 6 are the lengths of "TsgLightState" and "lights", and 32 is eight slots of four
        // bytes each. Empty slots are written as well, so the size does not depend on the number
        // of lights.
        EXPECT_EQ(spState->GetStreamedSize(), 13 + 6 + 21 + 32u);
        // Only the light still attached is saved along with the state; the detached one adds
        // nothing.
        EXPECT_EQ(stream.GetStreamedSize(), spState->GetStreamedSize() + aL[1]->GetStreamedSize());
        EXPECT_EQ(aBytes.size(), stream.GetStreamedSize() + TsgStream::TOP_LEVEL_MARKER_SIZE);
    }
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
    auto* pState = TsgObject::CastTo<TsgLightState>(loader.GetObjectAt(0));
    ASSERT_NE(pState, nullptr);
    EXPECT_EQ(pState->GetLightObject(0), nullptr);
    ASSERT_NE(pState->GetLight<TsgTestLight>(1), nullptr);
    EXPECT_STREQ(pState->GetLightObject(1)->GetName(), "fill");
    EXPECT_EQ(pState->GetLightCount(), 1);
    // A search by name on the state goes on into its lights.
    EXPECT_EQ(pState->FindByName("fill"), pState->GetLightObject(1));
    std::vector<TsgObject*> aFound;
    pState->CollectByName("lights", aFound);
    EXPECT_EQ(aFound, std::vector<TsgObject*>{pState});
}

TEST(TsgLightState, LoadedGapsCloseInTheMergeAndForeignLinksStayEmpty)
{
    // Slots 0 and 2 empty, slot 1 a light, slot 3 a link to an alpha state,
    // slot 4 an address the stream does not hold.
    StreamBytes record;
    // The slots are stored as addresses of other records. 0x200 is used here before its record
    // follows, so links can be resolved only after the objects have been read.
    record.TopLevel().Object("TsgLightState", 0x100, "ls").U32(0).U32(0x200).U32(0).U32(0x300).U32(0x999);
    record.U32(0).U32(0).U32(0);
    record.Object("TsgTestLight", 0x200, "lamp");
    // The alpha state really is in the stream, so slot 3 stays empty because of the object's type
    // and not because its address is unknown, as it is for slot 4.
    record.TopLevel().Object("TsgAlphaState", 0x300, "alpha").U8(0).I32(7).F32(0.0f);
    TsgStream loader;
    // Neither the link of the wrong type nor the unknown address fails the load; each only leaves
    // its slot empty.
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* pState = TsgObject::CastTo<TsgLightState>(loader.GetObjectAt(0));
    ASSERT_NE(pState, nullptr);
    EXPECT_EQ(pState->GetLightCount(), 1);
    ASSERT_NE(pState->GetLightObject(1), nullptr);
    EXPECT_STREQ(pState->GetLightObject(1)->GetName(), "lamp");
    EXPECT_EQ(pState->GetLightObject(3), nullptr);
    EXPECT_EQ(pState->GetLightObject(4), nullptr);
    // The light sits in slot 1 of the loaded state but has to appear in slot 0 of the merged one,
    // which mergedUnder checks.
    EXPECT_EQ(mergedUnder({pState}), std::vector<TsgObject*>{pState->GetLightObject(1)});
}

TEST(TsgLightState, TimeUpdateRunsItsOwnControllersThenEachLights)
{
    // Declared first and so destroyed last: the controllers below keep its address.
    std::vector<std::pair<const TsgTestController*, float>> aLog;
    Lights aL = makeLights(2);
    // The lights go in swapped, light 1 in slot 0 and light 0 in slot 1. The expected log
    // therefore shows slot order, not the order in which the lights were made.
    TsgSmartPointer<TsgLightState> spState = stateOf({aL[1].Get(), aL[0].Get()});
    auto* pOwn = new TsgTestController(&aLog);
    auto* pFirst = new TsgTestController(&aLog);
    auto* pSecond = new TsgTestController(&aLog);
    pOwn->SetMode(TsgController::POSTPROCESS);  // every mode runs
    ASSERT_TRUE(spState->AttachController(pOwn));
    ASSERT_TRUE(aL[0]->AttachController(pSecond));
    ASSERT_TRUE(aL[1]->AttachController(pFirst));
    spState->UpdateForTime(2.5f);
    const std::vector<std::pair<const TsgTestController*, float>> aExpected = {
        {pOwn, 2.5f}, {pFirst, 2.5f}, {pSecond, 2.5f}};
    EXPECT_EQ(aLog, aExpected);
}

TEST(TsgLightState, DebugTreeHasOneChildPerLight)
{
    Lights aL = makeLights(2);
    aL[1]->SetName("rim");
    TsgSmartPointer<TsgLightState> spState = stateOf({aL[0].Get(), aL[1].Get()});
    spState->SetName("lit");
    // Leaves slot 0 empty and the light "rim" in slot 1. The tree must skip the empty slot, so two
    // children remain: the base class part and that light.
    spState->DetachLightAt<TsgTestLight>(0);
    TsgStringTreePtr pTree = spState->BuildStringTree(true);
    ASSERT_EQ(pTree->GetStringCount(), 1);
    EXPECT_STREQ(pTree->GetString(0), "TsgLightState <lit>");
    ASSERT_EQ(pTree->GetChildCount(), 2);
    // A lazy child holds only an object and the function that will build its text. Its strings
    // exist once ExpandChild has run that function.
    ASSERT_TRUE(pTree->GetChild(0)->IsLazy());
    EXPECT_EQ(pTree->GetChild(0)->GetBuilder(), &TsgRenderState::ExpandStringTree);
    ASSERT_TRUE(pTree->GetChild(1)->IsLazy());
    EXPECT_EQ(pTree->GetChild(1)->GetObject(), aL[1].Get());
    ASSERT_TRUE(pTree->ExpandChild(0));
    // The first child describes the same object one class further up, so the name in brackets
    // stays "lit".
    EXPECT_STREQ(pTree->GetChild(0)->GetString(0), "TsgRenderState <lit>");
}

}  // namespace
