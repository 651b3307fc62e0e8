/*
 * Saves object graphs to bytes and loads them back, checking which records are written, in what
 * order, and which objects are alive afterwards. Some tests get their bytes from a real save;
 * others spell the records out with StreamBytes, so that addresses can clash, point nowhere or
 * carry old class names. The stream holds what it loads, so loaded objects are read while it is
 * alive, and some tests compare the global live count before and after. The rest cover the
 * top-level list, the link queue, the class factory, recovery from a throw while collecting, and
 * the shared index sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "tsg_stream_bytes.h"
#include "tsg_test_objects.h"

namespace {

// Counts matches by restarting the search one byte after each hit, so overlapping matches count
// too: "aa" is found twice in "aaa". sText must not be empty, since an empty text matches at every
// byte.
int countOccurrences(const std::vector<std::uint8_t>& aBytes, const std::string& sText)
{
    int iCount = 0;
    auto it = aBytes.begin();
    while ((it = std::search(it, aBytes.end(), sText.begin(), sText.end())) != aBytes.end()) {
        ++iCount;
        ++it;
    }
    return iCount;
}

TEST(TsgStream, SharedContainerIsWrittenOnceAfterItsFirstHolderAndComesBackShared)
{
    // Declared outside the block so that the bytes outlive the stream and the objects they were
    // saved from.
    std::vector<std::uint8_t> aBytes;
    {
        auto* pC = new TsgSmartVector3fDataContainer(2);
        pC->GetArray()[0] = {1, 2, 3};
        pC->GetArray()[1] = {4, 5, 6};
        auto* pA = new TsgTestHolder;
        auto* pB = new TsgTestHolder;
        pA->SetName("A");
        pB->SetName("B");
        pA->m_spChild = pC;
        pB->m_spChild = pC;
        TsgStream stream;
        stream.Insert(pA);
        stream.Insert(pB);
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
    }
    EXPECT_EQ(countOccurrences(aBytes, "TsgSmartVector3fDataContainer"), 1);
    // Registration is depth first: A, then what A references, then B.
    const auto find = [&aBytes](const std::string& sText) {
        // The needle is the text as StreamBytes encodes it, not the bare letter, because a single
        // byte such as 'A' could turn up anywhere in the data.
        const std::vector<std::uint8_t> aNeedle = StreamBytes().Str(sText).bytes();
        return std::search(aBytes.begin(), aBytes.end(), aNeedle.begin(), aNeedle.end()) - aBytes.begin();
    };
    EXPECT_LT(find("A"), find("TsgSmartVector3fDataContainer"));
    EXPECT_LT(find("TsgSmartVector3fDataContainer"), find("B"));
    // find gives the buffer's size when a text is missing, so this last bound, together with the
    // two comparisons above, proves that all three texts were found.
    EXPECT_LT(find("B"), static_cast<long>(aBytes.size()));
    EXPECT_EQ(countOccurrences(aBytes, "Top Level"), 2);

    // Taken once the saving stream and its objects are gone, so that only loaded objects can
    // change the count.
    const int iLive = TsgObject::GetLiveCount();
    {
        TsgStream stream;
        ASSERT_TRUE(stream.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
        ASSERT_EQ(stream.GetObjectCount(), 2);
        auto* pA = TsgObject::CastTo<TsgTestHolder>(stream.GetObjectAt(0));
        auto* pB = TsgObject::CastTo<TsgTestHolder>(stream.GetObjectAt(1));
        ASSERT_NE(pA, nullptr);
        ASSERT_NE(pB, nullptr);
        EXPECT_STREQ(pA->GetName(), "A");
        EXPECT_STREQ(pB->GetName(), "B");
        ASSERT_NE(pA->m_spChild.Get(), nullptr);
        // Both links must give the same object. Two equal copies would pass a comparison of
        // contents but would mean that sharing was lost.
        EXPECT_EQ(pA->m_spChild.Get(), pB->m_spChild.Get());
        auto* pC = TsgObject::CastTo<TsgSmartVector3fDataContainer>(pA->m_spChild.Get());
        ASSERT_NE(pC, nullptr);
        EXPECT_EQ(pC->GetReferenceCount(), 3) << "its two holders and the loaded scene";
        ASSERT_EQ(pC->GetCount(), 2);
        EXPECT_EQ(pC->GetArray()[1].z, 6.0f);
        EXPECT_EQ(pC->GetBufferType(), TsgSmartDataContainer::BUFFER_NONE);
        // Three objects for four links and list entries: A, B and the one container they share.
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 3);
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

TEST(TsgStream, ReferenceCycleIsWrittenOncePerObjectAndRestored)
{
    std::vector<std::uint8_t> aBytes;
    std::uint32_t uIdA = 0;
    std::uint32_t uIdB = 0;
    {
        auto* pA = new TsgTestHolder;
        auto* pB = new TsgTestHolder;
        pA->m_spChild = pB;  // A holds B; B points back at A
        // m_pBack takes no reference. If it did, A and B would keep each other alive after the
        // stream let go of them.
        pB->m_pBack = pA;
        // The IDs are copied here because both objects go away with the stream at the end of this
        // block.
        uIdA = pA->GetId();
        uIdB = pB->GetId();
        TsgStream stream;
        stream.Insert(pA);
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
    }
    // One hit for each of the two records: a link is stored as an address, without the class name,
    // so the cycle adds no further hits.
    EXPECT_EQ(countOccurrences(aBytes, "TsgTestHolder"), 2);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
    // Only A was inserted. B comes back as A's child and not as a top-level object.
    ASSERT_EQ(stream.GetObjectCount(), 1);
    auto* pA = TsgObject::CastTo<TsgTestHolder>(stream.GetObjectAt(0));
    ASSERT_NE(pA, nullptr);
    auto* pB = TsgObject::CastTo<TsgTestHolder>(pA->m_spChild.Get());
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(pB->m_pBack, pA);
    // IDs survive the round trip unchanged, whatever the new addresses.
    EXPECT_EQ(pA->GetId(), uIdA);
    EXPECT_EQ(pB->GetId(), uIdB);
}

TEST(TsgStream, TopLevelMarkersPrecedeEachTopLevelRecordInRegistrationOrder)
{
    auto* pA = new TsgTestHolder;
    auto* pB = new TsgTestHolder;
    pA->m_iValue = 11;
    pB->m_iValue = 22;
    pA->m_spChild = pB;
    TsgStream stream;
    stream.Insert(pA);
    // pB is already reachable through pA. Inserting it as well gives its single record a marker
    // but does not write it twice.
    stream.Insert(pB);
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(stream.SaveToBuffer(aBytes));

    StreamBytes expected;
    // Addresses are registration numbers from 1, and a link holds the address of its target, with
    // 0 for none. A is 1 and its child link is 2, which is B's address; neither has a back link.
    expected.TopLevel().Object("TsgTestHolder", 1, "", pA->GetId()).I32(11).U32(2).U32(0);
    expected.TopLevel().Object("TsgTestHolder", 2, "", pB->GetId()).I32(22).U32(0).U32(0);
    EXPECT_EQ(aBytes, expected.bytes());
    // The reported size covers the records only, so the two markers are taken off the buffer's
    // size before comparing.
    EXPECT_EQ(stream.GetStreamedSize(), aBytes.size() - 2 * TsgStream::TOP_LEVEL_MARKER_SIZE);
}

TEST(TsgStream, DuplicateAndUnknownAddresses)
{
    // X and Y share address 5: Y loads, but its own references stay
    // unresolved and address 5 means X. Address 99 is no record.
    StreamBytes bytes;
    // Both holders at address 5 ask for the container at 6, so a child set on X and missing on Y
    // shows whose links were resolved.
    bytes.TopLevel().Object("TsgTestHolder", 5).I32(1).U32(6).U32(0);
    bytes.TopLevel().Object("TsgTestHolder", 5).I32(2).U32(6).U32(0);
    bytes.TopLevel().Object("TsgTestHolder", 7).I32(3).U32(5).U32(99);
    // The container comes after the holders that refer to it, so links can only be resolved once
    // the later records have been read.
    bytes.Object("TsgSmartIntDataContainer", 6).I32(0);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    ASSERT_EQ(stream.GetObjectCount(), 3);
    auto* pX = static_cast<TsgTestHolder*>(stream.GetObjectAt(0));
    auto* pY = static_cast<TsgTestHolder*>(stream.GetObjectAt(1));
    auto* pW = static_cast<TsgTestHolder*>(stream.GetObjectAt(2));
    EXPECT_EQ(pY->m_iValue, 2);
    EXPECT_NE(pX->m_spChild.Get(), nullptr);
    EXPECT_EQ(pY->m_spChild.Get(), nullptr);
    // W's link to address 5 finds the first record that claimed it, X, and not the later Y.
    EXPECT_EQ(pW->m_spChild.Get(), pX);
    // A link to an address without a record ends as null and does not fail the load.
    EXPECT_EQ(pW->m_pBack, nullptr);
}

// Records no top-level object reaches are released after a good load; one
// that only a plain link reaches stays, held by the loaded scene, and goes
// when the scene is released.
TEST(TsgStream, UnreachedRecordsOfAGoodLoadAreReleased)
{
    // Holder record: value, counted child, plain back link.
    StreamBytes bytes;
    // The second argument of Object is the record's address. The three numbers after it are the
    // value, the child's address and the back link's address.
    bytes.TopLevel().Object("TsgTestHolder", 1).I32(1).U32(0).U32(0);  // T
    bytes.Object("TsgTestHolder", 2).I32(2).U32(1).U32(0);             // U: holds T, held by none
    bytes.Object("TsgTestHolder", 3).I32(3).U32(4).U32(0);             // V: holds W, held by none
    bytes.Object("TsgTestHolder", 4).I32(4).U32(1).U32(0);             // W: holds T
    bytes.TopLevel().Object("TsgTestHolder", 5).I32(5).U32(0).U32(6);  // A: plain link to B
    bytes.Object("TsgTestHolder", 6).I32(6).U32(0).U32(0);             // B
    bytes.Object("TsgTestHolder", 7).I32(7).U32(0).U32(0);             // C: held by U2 only
    bytes.Object("TsgTestHolder", 8).I32(8).U32(7).U32(0);             // U2
    bytes.TopLevel().Object("TsgTestHolder", 9).I32(9).U32(0).U32(7);  // A2: plain link to C
    bytes.Object("TsgSmartIntDataContainer", 10).I32(2).I32(5).I32(6);  // held by none
    const int iLive = TsgObject::GetLiveCount();
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    ASSERT_EQ(stream.GetObjectCount(), 3);
    auto* pT = static_cast<TsgTestHolder*>(stream.GetObjectAt(0));
    auto* pA = static_cast<TsgTestHolder*>(stream.GetObjectAt(1));
    auto* pA2 = static_cast<TsgTestHolder*>(stream.GetObjectAt(2));
    // Only the top-level list and the scene hold T: U and W (and so V) are gone.
    EXPECT_EQ(pT->GetReferenceCount(), 2);
    // Ten records were read and five remain: U, V, W, U2 and the int container are dropped because
    // no top-level object leads to them.
    EXPECT_EQ(stream.GetLoadedCount(), 5u);
    ASSERT_NE(pA->m_pBack, nullptr);
    ASSERT_NE(pA2->m_pBack, nullptr);
    EXPECT_EQ(static_cast<TsgTestHolder*>(pA->m_pBack.Get())->m_iValue, 6);
    EXPECT_EQ(static_cast<TsgTestHolder*>(pA2->m_pBack.Get())->m_iValue, 7);
    // The one reference is the scene's own, since A's link to B does not count. Without it B would
    // be freed and the link would dangle.
    EXPECT_EQ(pA->m_pBack->GetReferenceCount(), 1);
    // C was also the child of U2, so a count of 1 shows that U2 released it when it was dropped.
    EXPECT_EQ(pA2->m_pBack->GetReferenceCount(), 1);
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 5) << "T, A, B, A2, C";
    // What the scene held for the plain links goes with it.
    stream.RemoveAll();
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

TEST(TsgStream, LegacyClassNamesAreRewrittenBeforeTheLookUp)
{
    struct Case {
        const char* sStored;
        const TsgTypeRecord* pLoadsAs;  // none: the load fails
    };
    // The fourth name needs both rewrites, first the prefix and then the missing "f". The names
    // ending in X show that the vector names must match as a whole, and the last one that the
    // prefix is case sensitive.
    const Case aCases[] = {
        {"ZaqSmartIntDataContainer", &TsgTypeOf<TsgSmartIntDataContainer>},
        {"TsgSmartVector2DataContainer", &TsgTypeOf<TsgSmartVector2fDataContainer>},
        {"TsgSmartVector3DataContainer", &TsgTypeOf<TsgSmartVector3fDataContainer>},
        {"ZaqSmartVector3DataContainer", &TsgTypeOf<TsgSmartVector3fDataContainer>},
        {"TsgSmartVector2DataContainerX", nullptr},
        {"ZaqSmartVector2DataContainerX", nullptr},
        {"zaqSmartIntDataContainer", nullptr},
    };
    for (const Case& c : aCases) {
        StreamBytes bytes;
        // A count of 0 is a complete body for each container kind used here, so the same record
        // fits every case and only the class name decides the outcome.
        bytes.TopLevel().Object(c.sStored, 1).I32(0);
        TsgStream stream;
        const bool bLoaded = stream.LoadFromBuffer(0, bytes.size(), bytes.data());
        EXPECT_EQ(bLoaded, c.pLoadsAs != nullptr) << c.sStored;
        // Object 0 is looked at only after a load that gave one, so a failed case is reported
        // above without a null access here.
        if (c.pLoadsAs != nullptr && stream.GetObjectCount() == 1) {
            EXPECT_TRUE(stream.GetObjectAt(0)->IsExactly(c.pLoadsAs)) << c.sStored;
        }
    }
    // A name that is nothing but the prefix is still rewritten, while "Za" is shorter than the
    // prefix and is left alone.
    EXPECT_EQ(TsgStream::RewriteLegacyName("Zaq"), "Tsg");
    EXPECT_EQ(TsgStream::RewriteLegacyName("Za"), "Za");
    EXPECT_EQ(TsgStream::RewriteLegacyName("ZaqNode"), "TsgNode");
}

TEST(TsgStream, EmptyDataLoadsNothing)
{
    TsgStream stream;
    // A new stream starts at version (-1, -1), which GetValue gives as -101 further down.
    EXPECT_EQ(stream.GetVersion(), TsgStreamVersion(-1, -1));
    EXPECT_TRUE(stream.LoadFromBuffer(0, 0, nullptr));
    EXPECT_EQ(stream.GetObjectCount(), 0);
    EXPECT_EQ(stream.GetVersion().GetValue(), 106);

    TsgStream withHeader;
    const std::uint8_t aHeader[21] = {};
    // An offset equal to the size leaves nothing to read, which counts as success. An offset
    // beyond the size or below zero fails.
    EXPECT_TRUE(withHeader.LoadFromBuffer(21, 21, aHeader));
    EXPECT_EQ(withHeader.GetVersion().GetValue(), -101);  // not set by a load past a header
    EXPECT_FALSE(withHeader.LoadFromBuffer(5, 4, aHeader));
    EXPECT_FALSE(withHeader.LoadFromBuffer(-1, 4, aHeader));
}

TEST(TsgStream, TopLevelListHoldsOneReferenceEach)
{
    TsgStream stream;
    TsgSmartPointer<TsgObject> spA(new TsgObject);
    TsgSmartPointer<TsgObject> spB(new TsgObject);
    TsgSmartPointer<TsgObject> spC(new TsgObject);
    EXPECT_FALSE(stream.Insert(nullptr));
    EXPECT_TRUE(stream.Insert(spA.Get()));
    // A second insert of the same object is refused and takes no reference, so the count checked
    // below is 2: spA and the list.
    EXPECT_FALSE(stream.Insert(spA.Get()));
    EXPECT_TRUE(stream.Insert(spB.Get()));
    EXPECT_TRUE(stream.Insert(spC.Get()));
    EXPECT_EQ(spA->GetReferenceCount(), 2);
    EXPECT_TRUE(stream.Remove(spB.Get()));
    EXPECT_FALSE(stream.Remove(spB.Get()));
    EXPECT_EQ(spB->GetReferenceCount(), 1);
    ASSERT_EQ(stream.GetObjectCount(), 2);
    EXPECT_EQ(stream.GetObjectAt(0), spA.Get());
    // Removing B closes the gap, so C moves from index 2 to index 1 and index 2 is out of range.
    EXPECT_EQ(stream.GetObjectAt(1), spC.Get());
    EXPECT_EQ(stream.GetObjectAt(-1), nullptr);
    EXPECT_EQ(stream.GetObjectAt(2), nullptr);
    EXPECT_TRUE(stream.IsTopLevel(spC.Get()));
    EXPECT_FALSE(stream.IsTopLevel(spB.Get()));
    stream.RemoveAll();
    EXPECT_EQ(stream.GetObjectCount(), 0);
    EXPECT_EQ(spA->GetReferenceCount(), 1);
}

TEST(TsgStream, LinkRecordQueueAnswersZeroOnceUsedUp)
{
    TsgStreamLink link(nullptr);
    link.AddId(8);
    link.AddId(9);
    EXPECT_EQ(link.GetNextId(), 8u);
    EXPECT_EQ(link.GetNextId(), 9u);
    // Reading past the end gives 0, the value that means "no link" in a record, and keeps doing so
    // on later calls.
    EXPECT_EQ(link.GetNextId(), 0u);
    EXPECT_EQ(link.GetNextId(), 0u);
}

TEST(TsgStream, FactoryKnowsTheCoreClassesBeforeAnyCodeRuns)
{
    for (const char* sName : {"TsgSmartIntDataContainer", "TsgSmartVector2fDataContainer",
                              "TsgSmartVector3fDataContainer", "TsgSmartColorRGBDataContainer"}) {
        const TsgStreamFactoryEntry* pEntry = findStreamFactory(sName);
        ASSERT_NE(pEntry, nullptr) << sName;
        EXPECT_NE(pEntry->m_pLoad, nullptr);
        EXPECT_EQ(pEntry->m_pDefault(), nullptr) << sName;  // only effect states make default objects
    }
    // These two are registered, so the look-up succeeds, but their loaders give no object. A
    // caller must check the loader's result as well as the entry.
    for (const char* sName : {"TsgObject", "TsgSmartDataContainer"}) {
        const TsgStreamFactoryEntry* pEntry = findStreamFactory(sName);
        ASSERT_NE(pEntry, nullptr) << sName;
        TsgStream stream;
        EXPECT_EQ(pEntry->m_pLoad(stream), nullptr) << sName;
        EXPECT_EQ(pEntry->m_pDefault(), nullptr) << sName;
    }
    EXPECT_EQ(findStreamFactory("TsgOpenGLRenderer"), nullptr);
}

// A holder whose first registration runs out of memory once it is entered,
// before what it links is.
class ThrowsOnceHolder : public TsgTestHolder {
public:
    // Calling TsgObject's version directly registers this object but skips TsgTestHolder's step
    // for the child, so the throw leaves a half-finished registration. The flag is cleared first
    // so that the next attempt runs to the end.
    bool CollectForSave(TsgStream& stream) override
    {
        if (m_bThrow) {
            m_bThrow = false;
            TsgObject::CollectForSave(stream);
            throw std::bad_alloc();
        }
        return TsgTestHolder::CollectForSave(stream);
    }
    bool m_bThrow = true;
};

TEST(TsgStream, ACollectThatThrowsLeavesLaterSavesWhole)
{
    enum class First { SAVE, SIZE };
    // Saving and sizing both collect the objects first, so each has to clean up after a throw.
    for (First first : {First::SAVE, First::SIZE}) {
        auto* pTop = new TsgTestHolder;
        auto* pThrows = new ThrowsOnceHolder;
        auto* pBelow = new TsgSmartIntDataContainer(3);
        // The thrower sits in the middle of a chain, with one object registered before it and one
        // still to come. If its registration survived, the next collect could take it as done and
        // miss pBelow.
        pTop->m_spChild = pThrows;
        pThrows->m_spChild = pBelow;
        const std::size_t uSum = pTop->GetStreamedSize() + pThrows->GetStreamedSize() + pBelow->GetStreamedSize();
        TsgStream stream;
        stream.Insert(pTop);
        std::vector<std::uint8_t> aBytes;
        if (first == First::SAVE) {
            EXPECT_THROW(stream.SaveToBuffer(aBytes), std::bad_alloc);
        } else {
            EXPECT_THROW(stream.GetStreamedSize(), std::bad_alloc);
        }
        // Leftover entries would make the retry below skip objects.
        EXPECT_TRUE(stream.GetRegistration().empty());
        EXPECT_EQ(stream.GetStreamedSize(), uSum) << "every object, what the thrower links too";
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
        // Three objects are written, but only pTop is top level, so there is a single marker.
        EXPECT_EQ(aBytes.size(), uSum + TsgStream::TOP_LEVEL_MARKER_SIZE);
        EXPECT_EQ(countOccurrences(aBytes, "TsgSmartIntDataContainer"), 1);
    }
}

// The shared index sequence grows by doubling: a load asking for ever
// larger counts moves it a few times, not once per count, and leaves it no
// more than twice the largest count's room. Both getters share the growth.
TEST(TsgStream, TheSharedIndexSequenceGrowsByDoubling)
{
    constexpr std::int32_t LARGEST = 20000;
    struct Getter {
        const char* sName;
        // Returns a reference because the test compares data() between calls; a copy would have an
        // address of its own each time.
        const std::vector<std::int32_t>& (*get)(TsgStream&, std::int32_t);
    };
    const Getter aGetters[] = {
        {"the index container",
         [](TsgStream& stream, std::int32_t n) -> const std::vector<std::int32_t>& {
             return stream.GetSharedIndexContainer(n)->GetArray();
         }},
        {"the plain sequence",
         [](TsgStream& stream, std::int32_t n) -> const std::vector<std::int32_t>& {
             return *stream.GetSharedSequence(n);
         }},
    };
    for (const Getter& getter : aGetters) {
        SCOPED_TRACE(getter.sName);
        // Each getter gets a new stream, as growth caused by the first would hide moves from the
        // second.
        TsgStream stream;
        const std::int32_t* pAt = nullptr;
        int iMoves = 0;
        for (std::int32_t n = 1; n <= LARGEST; ++n) {
            const std::vector<std::int32_t>& aSequence = getter.get(stream, n);
            ASSERT_EQ(aSequence.size(), static_cast<std::size_t>(n));
            // The first call counts as a move, since pAt starts as null.
            iMoves += aSequence.data() != pAt ? 1 : 0;
            pAt = aSequence.data();
        }
        const std::vector<std::int32_t>& aSequence = getter.get(stream, LARGEST);
        // Doubling from 1 reaches 32768 after 16 allocations, within the limit of 20 and below the
        // 40000 entries allowed next. Growing by one at a time could move the data up to 20000
        // times.
        EXPECT_LE(iMoves, 20);
        EXPECT_LE(aSequence.capacity(), 2u * LARGEST);
        // Each entry holds its own index, so the last of 20000 is 19999.
        EXPECT_EQ(aSequence[LARGEST - 1], LARGEST - 1);
    }
}

}  // namespace
