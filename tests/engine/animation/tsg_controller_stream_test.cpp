/*
 * Saves objects with controllers to bytes and loads them back, and also loads hand-built records
 * whose links are missing, looped or shared. A record names other objects by link number, and
 * loading turns these numbers into pointers, dropping links that would make a chain endless or
 * give a controller two holders. The live object count is taken before a load and compared after
 * the stream is gone, which shows whether a reference loop kept anything alive. The baseline must
 * therefore be read while no other test objects come or go.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "tests/engine/core/tsg_every_class_check.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tsg_test_controller.h"

namespace {

// Stops at 100 entries so that a looped chain fails the length check, with 100 against an expected
// 0 to 3, and does not hang the test.
std::vector<TsgController*> chainOf(const TsgObject* pObject)
{
    std::vector<TsgController*> aChain;
    for (TsgController* p = pObject->GetFirstController(); p != nullptr && aChain.size() < 100; p = p->GetNext()) {
        aChain.push_back(p);
    }
    return aChain;
}

// Controller record after its TsgObject part.
StreamBytes& controllerFields(StreamBytes& bytes, std::uint32_t uObject, std::uint32_t uNext)
{
    // Writes repeat type, min time, max time, phase, frequency and mode, then the links to the
    // object and the next controller. A link of 0 means none. The fixed values must agree with
    // those set in the RecordLayout test, which compares whole buffers.
    return bytes.I32(1).F32(0.5f).F32(2.0f).F32(0.25f).F32(3.0f).I32(2).U32(uObject).U32(uNext);
}

TEST(TsgControllerStream, ObjectAndControllerPointingAtEachOtherSurviveARoundTrip)
{
    std::vector<std::uint8_t> aBytes;
    {
        auto* pTarget = new TsgSmartIntDataContainer(1);
        auto* pA = new TsgTestController;
        auto* pB = new TsgTestController;
        pA->SetRepeatType(TsgController::CYCLE);
        pA->SetMinTime(1.0f);
        pA->SetMaxTime(4.0f);
        pA->SetPhase(0.5f);
        pA->SetFrequency(2.0f);
        pA->SetMode(TsgController::PREPROCESS);
        pA->SetFlag(1);
        pTarget->AttachController(pA);
        pTarget->AttachController(pB);
        TsgStream stream;
        // Only the target is inserted; the controllers get into the buffer because they are
        // reached through its chain.
        stream.Insert(pTarget);
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
        // The sum counts each object once, so an object reached again through a back link must not
        // be written a second time.
        EXPECT_EQ(aBytes.size(), 13 + pTarget->GetStreamedSize() + pA->GetStreamedSize() + pB->GetStreamedSize());
    }
    // Taken after the saving scope has ended, so the originals are gone and the count covers
    // nothing of this test.
    const int iLive = TsgObject::GetLiveCount();
    {
        TsgStream stream;
        ASSERT_TRUE(stream.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
        ASSERT_EQ(stream.GetObjectCount(), 1);
        TsgObject* pTarget = stream.GetObjectAt(0);
        const auto aChain = chainOf(pTarget);
        ASSERT_EQ(aChain.size(), 2u);
        TsgController* pA = aChain[0];
        EXPECT_EQ(pA->GetObject(), pTarget);
        EXPECT_EQ(aChain[1]->GetObject(), pTarget);
        EXPECT_EQ(pA->GetRepeatType(), TsgController::CYCLE);
        EXPECT_EQ(pA->GetMinTime(), 1.0f);
        EXPECT_EQ(pA->GetMaxTime(), 4.0f);
        EXPECT_EQ(pA->GetPhase(), 0.5f);
        EXPECT_EQ(pA->GetFrequency(), 2.0f);
        EXPECT_EQ(pA->GetMode(), TsgController::PREPROCESS);
        EXPECT_EQ(pA->GetFlag(), 1);
        EXPECT_TRUE(pA->IsActive());
        // The three are the target and its two controllers.
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 3);
    }
    // Target and controllers point at each other. If both directions held counted references, the
    // three objects would survive the stream and this count would stay too high.
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

TEST(TsgControllerStream, RecordLayout)
{
    auto* pTarget = new TsgSmartIntDataContainer;
    auto* pController = new TsgTestController;
    pController->SetRepeatType(1);
    pController->SetMinTime(0.5f);
    pController->SetMaxTime(2.0f);
    pController->SetPhase(0.25f);
    pController->SetFrequency(3.0f);
    pController->SetMode(2);
    pTarget->AttachController(pController);
    TsgStream stream;
    stream.Insert(pTarget);
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(stream.SaveToBuffer(aBytes));
    StreamBytes expected;
    expected.TopLevel().Object("TsgSmartIntDataContainer", 1, "", pTarget->GetId(), 2).I32(0);
    // The controller follows as link 2, the number given as first controller in the container's
    // record, and has no top-level mark because it was never inserted itself.
    expected.Object("TsgTestController", 2, "", pController->GetId());
    controllerFields(expected, 1, 0);
    EXPECT_EQ(aBytes, expected.bytes());
}

TEST(TsgControllerStream, LinksToAddressesThatWereNotLoadedAreNone)
{
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgSmartIntDataContainer", 1, "", 7, 2).I32(0);
    // Only links 1 and 2 exist in this buffer, so 40 and 41 lead nowhere. The controller still
    // joins the chain, since that depends on the container's link to 2 and not on the controller's
    // own object link.
    controllerFields(bytes.Object("TsgTestController", 2), 40, 41);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    const auto aChain = chainOf(stream.GetObjectAt(0));
    ASSERT_EQ(aChain.size(), 1u);
    EXPECT_EQ(aChain[0]->GetObject(), nullptr);
    EXPECT_EQ(aChain[0]->GetNext(), nullptr);
}

TEST(TsgControllerStream, LinksThatWouldLoopOrShareAChainAreRefused)
{
    // Whatever the links say, every chain of a loaded scene ends, and no
    // controller sits in two chains.
    struct Case {
        const char* sWhat;
        StreamBytes bytes;
        std::vector<std::size_t> aChainLengths;  // per top-level object
    };
    std::vector<Case> aCases;
    {
        Case c{"next is itself", {}, {1}};
        c.bytes.TopLevel().Object("TsgSmartIntDataContainer", 1, "", 7, 2).I32(0);
        controllerFields(c.bytes.Object("TsgTestController", 2), 1, 2);
        aCases.push_back(std::move(c));
    }
    {
        Case c{"next is itself, resolved before its holder", {}, {1}};
        // Here the controller's record precedes the container's, so its link to itself comes up
        // before any object has claimed it. The container must still get it as a chain of one.
        controllerFields(c.bytes.Object("TsgTestController", 1), 2, 1);
        c.bytes.TopLevel().Object("TsgSmartIntDataContainer", 2, "", 7, 1).I32(0);
        aCases.push_back(std::move(c));
    }
    {
        Case c{"two controllers naming each other", {}, {2}};
        c.bytes.TopLevel().Object("TsgSmartIntDataContainer", 1, "", 7, 2).I32(0);
        // Controller 2 leads to 3 and 3 back to 2. The first link is kept and the one that closes
        // the loop is dropped, which leaves a chain of two.
        controllerFields(c.bytes.Object("TsgTestController", 2), 1, 3);
        controllerFields(c.bytes.Object("TsgTestController", 3), 1, 2);
        aCases.push_back(std::move(c));
    }
    {
        Case c{"a loop of three linked from its end first", {}, {3}};
        c.bytes.TopLevel().Object("TsgSmartIntDataContainer", 9, "", 7, 2).I32(0);
        // The next links run 2 to 3 to 4 and back to 2, but 4 is read first with its closing link.
        // That link is the one that has to go, or container 9 would not get all three.
        controllerFields(c.bytes.Object("TsgTestController", 4), 9, 2);
        controllerFields(c.bytes.Object("TsgTestController", 3), 9, 4);
        controllerFields(c.bytes.Object("TsgTestController", 2), 9, 3);
        aCases.push_back(std::move(c));
    }
    {
        Case c{"two objects heading one chain", {}, {1, 0}};
        c.bytes.TopLevel().Object("TsgSmartIntDataContainer", 1, "", 7, 3).I32(0);
        // Both containers name controller 3 as their first. The first one keeps it and the second
        // ends up with an empty chain.
        c.bytes.TopLevel().Object("TsgSmartIntDataContainer", 2, "", 8, 3).I32(0);
        controllerFields(c.bytes.Object("TsgTestController", 3), 1, 0);
        aCases.push_back(std::move(c));
    }
    {
        Case c{"a controller heading its own chain", {}, {0}};
        // The last argument makes the controller its own first controller. That link is dropped,
        // since a chain holding its own owner would keep it alive for good.
        c.bytes.TopLevel().Object("TsgTestController", 1, "", 7, 1);
        controllerFields(c.bytes, 0, 0);
        aCases.push_back(std::move(c));
    }
    const int iLive = TsgObject::GetLiveCount();
    for (const Case& c : aCases) {
        {
            TsgStream stream;
            // Bad links do not fail the load; they are dropped and the rest of the scene stays
            // usable.
            ASSERT_TRUE(stream.LoadFromBuffer(0, c.bytes.size(), c.bytes.data())) << c.sWhat;
            // Must stop the test on a mismatch, because the loop below indexes aChainLengths by
            // object number.
            ASSERT_EQ(static_cast<std::size_t>(stream.GetObjectCount()), c.aChainLengths.size()) << c.sWhat;
            for (int i = 0; i < stream.GetObjectCount(); ++i) {
                const auto aChain = chainOf(stream.GetObjectAt(i));
                EXPECT_EQ(aChain.size(), c.aChainLengths[static_cast<std::size_t>(i)]) << c.sWhat;
            }
        }
        // Nothing was left in a counted loop.
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sWhat;
    }
}

TEST(TsgControllerStream, AFailedLoadFreesTheControllersItRead)
{
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgSmartIntDataContainer", 1, "", 7, 2).I32(0);
    controllerFields(bytes.Object("TsgTestController", 2), 1, 3);
    controllerFields(bytes.Object("TsgTestController", 3), 1, 0);
    bytes.Object("TsgTestController", 4).I32(0);  // cut inside its record
    const int iLive = TsgObject::GetLiveCount();
    {
        TsgStream stream;
        EXPECT_FALSE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
        // The container was read completely and stays in the stream after the failure, but its
        // link to controller 2 was not turned into a pointer.
        ASSERT_EQ(stream.GetObjectCount(), 1);
        EXPECT_EQ(stream.GetObjectAt(0)->GetFirstController(), nullptr);
        // Just the container is left; the controllers already read have been freed although no
        // chain ever held them.
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 1);
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

TEST(TsgControllerStream, StreamedSizeIsWhatSaveWritesForEveryClass)
{
    // The abstract class is registered too, so its name is found, but its loader has no object to
    // make and returns null.
    ASSERT_NE(findStreamFactory("TsgController"), nullptr);
    TsgStream stream;
    EXPECT_EQ(findStreamFactory("TsgController")->m_pLoad(stream), nullptr);  // abstract
    EXPECT_GE(checkEveryStreamableClass(), 5);  // the containers and the test controller
}

}  // namespace
