// Chains as long as a stream can make them, through every pass of the
// stream and the release, on a thread with the default stack.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_portal.h"
#include "scene_record_bytes.h"
#include "scene_test_objects.h"

namespace {

// The work on a thread of the default size (8 MB), as the player's own.
template <class WorkT>
void onDefaultStack(WorkT work)
{
    std::thread thread(work);
    thread.join();
}

// Saves what the stream holds, loads it into a new stream and runs the
// importer's passes over it; the load's bytes saved again.
std::vector<std::uint8_t> saveLoadAndPass(TsgStream& stream, TsgStream& loaded)
{
    std::vector<std::uint8_t> aBytes;
    EXPECT_TRUE(stream.SaveToBuffer(aBytes));
    EXPECT_TRUE(loaded.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
    loaded.RegisterTopLevel();
    loaded.Prepare();
    loaded.ClearRegistration();
    std::vector<std::uint8_t> aAgain;
    EXPECT_TRUE(loaded.SaveToBuffer(aAgain));
    EXPECT_TRUE(aAgain == aBytes) << "a reloaded scene saves the same bytes";
    return aAgain;
}

int chainLength(const TsgController* p)
{
    int iLength = 0;
    for (; p != nullptr; p = p->GetNext()) {
        ++iLength;
    }
    return iLength;
}

// Links made by makeNext after pFirst until the chain has iLength; the last.
template <class Link, class MakeT>
Link* extendChain(Link* pFirst, int iLength, MakeT makeNext)
{
    Link* pLast = pFirst;
    for (int i = 1; i < iLength; ++i) {
        Link* pNext = makeNext();
        pLast->SetNext(pNext);
        pLast = pNext;
    }
    return pLast;
}

TEST(TsgLongChains, ControllersAndEffectsOfOneNode)
{
    constexpr int CONTROLLERS = 400000;
    constexpr int EFFECTS = 400000;
    const int iLive = TsgObject::GetLiveCount();
    onDefaultStack([&] {
        TsgStream stream;
        {
            TsgSmartPointer<TsgNode> spNode = new TsgNode;
            auto* pController = new TsgSceneTestController;
            spNode->AttachController(pController);
            extendChain<TsgController>(pController, CONTROLLERS, [&] {
                auto* pNext = new TsgSceneTestController;
                pNext->SetObject(spNode.Get());
                return pNext;
            })->SetName("last controller");
            auto* pEffect = new TsgSceneTestEffect;
            spNode->AttachEffect(pEffect);
            extendChain<TsgEffectState>(pEffect, EFFECTS, [&] {
                auto* pNext = new TsgSceneTestEffect;
                pNext->SetTarget(spNode.Get());
                return pNext;
            })->SetName("last effect");
            stream.Insert(spNode.Get());
        }
        TsgStream loaded;
        saveLoadAndPass(stream, loaded);
        auto* pNode = TsgObject::CastTo<TsgNode>(loaded.GetObjectAt(0));
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(chainLength(pNode->GetFirstController()), CONTROLLERS);
        TsgObject* pFound = pNode->GetFirstController()->FindByName("last controller");
        ASSERT_NE(pFound, nullptr);
        EXPECT_EQ(pFound->getTypeRecord(), &TsgTypeOf<TsgSceneTestController>);
        std::vector<TsgObject*> aFound;
        pNode->GetFirstEffect()->CollectByName("last effect", aFound);
        EXPECT_EQ(aFound.size(), 1u);
    });
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "every controller and effect is released";
}

// Rooms each with one open door into the next; in a stream the first is
// top level and the others are reached only through the doors' plain links.
std::vector<TsgSmartPointer<TsgConvexRegion>> chainOfRooms(int iRooms)
{
    const std::vector<TsgVector3f> aDoor = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
    std::vector<TsgSmartPointer<TsgConvexRegion>> aRooms;
    aRooms.reserve(static_cast<std::size_t>(iRooms));
    for (int i = 0; i < iRooms; ++i) {
        aRooms.push_back(new TsgConvexRegion({new TsgPortal(aDoor, nullptr, true)}, nullptr));
        if (i > 0) {
            aRooms[static_cast<std::size_t>(i) - 1]->GetPortal(0)->SetAdjacentRegion(aRooms.back().Get());
        }
    }
    aRooms.back()->SetName("last room");
    return aRooms;
}

TEST(TsgLongChains, RoomsThroughTheirDoors)
{
    constexpr int ROOMS = 300000;
    const int iLive = TsgObject::GetLiveCount();
    onDefaultStack([&] {
        TsgStream stream;
        const auto aRooms = chainOfRooms(ROOMS);
        stream.Insert(aRooms.front().Get());
        TsgStream loaded;
        const std::vector<std::uint8_t> aBytes = saveLoadAndPass(stream, loaded);
        EXPECT_GT(aBytes.size(), static_cast<std::size_t>(ROOMS) * 100u);
    });
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "every room is released with the scene";
}

TEST(TsgLongChains, RoomsOnlyDoorsReachGoWithTheScene)
{
    // The rooms behind the first are linked only plainly (doors lead to
    // them): the loaded scene holds them, and they go when it is released.
    const int iLive = TsgObject::GetLiveCount();
    std::vector<std::uint8_t> aBytes;
    {
        TsgStream stream;
        const auto aRooms = chainOfRooms(10000);
        stream.Insert(aRooms.front().Get());
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
    }
    ASSERT_EQ(TsgObject::GetLiveCount(), iLive);
    TsgSmartPointer<TsgObject> spFirst;
    TsgLoadedScene aScene;
    {
        TsgStream loaded;
        ASSERT_TRUE(loaded.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
        spFirst = loaded.GetObjectAt(0);
        aScene = loaded.TakeLoaded();
    }
    // Two objects a room: the region and its door.
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 2 * 10000);
    TsgPortal* pDoor = static_cast<TsgConvexRegion*>(spFirst.Get())->GetPortal(0);
    EXPECT_EQ(pDoor->GetAdjacentRegion()->GetPortal(0)->GetAdjacentRegion()->GetPortalCount(), 1);
    spFirst.Reset();
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 2 * 10000) << "the scene still holds every room";
    aScene.clear();
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

TEST(TsgLongChains, DeepTreeSavesAndReloadsWhole)
{
    constexpr int LEVELS = 4000;
    std::vector<std::uint8_t> aBytes;
    TsgStream stream;
    {
        TsgSmartPointer<TsgNode> spRoot = new TsgNode;
        TsgNode* pNode = spRoot.Get();
        for (int i = 1; i < LEVELS; ++i) {
            auto* pChild = new TsgNode;
            pNode->AttachChild(pChild);
            pNode = pChild;
        }
        pNode->SetName("deepest");
        stream.Insert(spRoot.Get());
    }
    TsgStream loaded;
    saveLoadAndPass(stream, loaded);
    loaded.RegisterTopLevel();
    EXPECT_EQ(loaded.GetRegistration().size(), static_cast<std::size_t>(LEVELS)) << "every level registered";
    loaded.ClearRegistration();
    int iLevels = 0;
    const TsgSpatial* pDeepest = nullptr;
    for (TsgSmartPointer<TsgSpatial> sp = TsgObject::CastTo<TsgSpatial>(loaded.GetObjectAt(0)); sp;) {
        ++iLevels;
        pDeepest = sp.Get();
        auto* pNode = TsgObject::CastTo<TsgNode>(sp.Get());
        sp = pNode != nullptr ? pNode->GetChild(0) : nullptr;
    }
    EXPECT_EQ(iLevels, LEVELS);
    ASSERT_NE(pDeepest, nullptr);
    EXPECT_STREQ(pDeepest->GetName(), "deepest");
}

// n nested nodes with the deepest at the lowest address, so the link pass
// takes them deepest first.
StreamBytes nestedDeepestFirst(int n)
{
    StreamBytes bytes;
    bytes.TopLevel();
    for (int i = 0; i < n; ++i) {
        const auto uAddress = static_cast<std::uint32_t>(n - i);
        nodeFields(bytes, "TsgNode", uAddress, 1,
                   uAddress > 1 ? std::vector<std::uint32_t>{uAddress - 1} : std::vector<std::uint32_t>{});
    }
    return bytes;
}

TEST(TsgLongChains, ChainStoredDeepestFirstLoadsInTime)
{
    // Minutes when every link walks all that is linked below it (five
    // billion steps); seconds when the check is linear, even under the
    // sanitizers on a busy machine.
    constexpr int NODES = 100000;
    const StreamBytes bytes = nestedDeepestFirst(NODES);
    const auto tStart = std::chrono::steady_clock::now();
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    const auto tTaken = std::chrono::steady_clock::now() - tStart;
    EXPECT_LT(tTaken, std::chrono::seconds(120));
    stream.RegisterTopLevel();
    EXPECT_EQ(stream.GetRegistration().size(), static_cast<std::size_t>(NODES)) << "the chain is linked whole";
    stream.ClearRegistration();
}

TEST(TsgLongChains, EffectsStoredLastFirstLoadInTime)
{
    // Each effect's next one at the address below it, the holding node
    // above them all: the link pass meets the chain from its end. Sharing
    // the target along what is linked behind every effect would take
    // minutes.
    constexpr int EFFECTS = 400000;
    constexpr auto NODE = static_cast<std::uint32_t>(EFFECTS + 1);
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgNode", NODE, "n");
    spatialFields(bytes, NODE - 1);
    bytes.I32(1).I32(0);
    for (std::uint32_t u = 1; u < NODE; ++u) {
        bytes.Object("TsgSceneTestEffect", u).U32(0).U32(u - 1);
    }
    const auto tStart = std::chrono::steady_clock::now();
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(120));
    auto* pNode = TsgObject::CastTo<TsgNode>(stream.GetObjectAt(0));
    ASSERT_NE(pNode, nullptr);
    int iTargeted = 0;
    for (TsgEffectState* p = pNode->GetFirstEffect(); p != nullptr; p = p->GetNext()) {
        iTargeted += p->GetTargetObject() == pNode ? 1 : 0;
    }
    EXPECT_EQ(iTargeted, EFFECTS) << "every effect of the chain acts on its node";
}

}  // namespace
