// A scene stream is outside input: every cut, count and length below must
// fail cleanly, keep only complete top-level objects and leak nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "platform/debug_output.h"
#include "tsg_stream_bytes.h"
#include "tsg_test_objects.h"

namespace {

TEST(TsgStreamMalformed, EveryCutOfAValidStreamFailsUnlessItEndsAtARecord)
{
    StreamBytes bytes;
    // The holder links to address 2, the container record that follows it, so the link points
    // forward in the stream.
    bytes.TopLevel().Object("TsgTestHolder", 1, "first").I32(5).U32(2).U32(0);
    const int iEndA = bytes.size();
    bytes.Object("TsgSmartVector3fDataContainer", 2, "points").I32(2).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
    const int iEndC = bytes.size();
    bytes.TopLevel().Object("TsgTestHolder", 3, "second").I32(6).U32(2).U32(1);
    // Zero bytes is a valid empty stream. A cut at iEndA also loads, although address 2 never
    // arrives: a link without its record does not fail the load. A cut right after a marker is no
    // boundary, since the marker needs a record.
    const std::set<int> aBoundaries = {0, iEndA, iEndC, bytes.size()};

    // Counts are compared with this baseline because other objects may already be alive in the
    // process.
    const int iLive = TsgObject::GetLiveCount();
    for (int iCut = 0; iCut <= bytes.size(); ++iCut) {
        std::vector<std::uint8_t> aCopy(bytes.data(), bytes.data() + iCut);  // ASan sees reads past the cut
        {
            TsgStream stream;
            const bool bLoaded = stream.LoadFromBuffer(0, iCut, aCopy.data());
            EXPECT_EQ(bLoaded, aBoundaries.count(iCut) == 1) << "cut at " << iCut;
            // Only complete top-level records stay; the half-read object and
            // the unreferenced container are gone.
            const int iKept = iCut >= iEndA ? 1 : 0;
            // Successful cuts are left out because they keep different numbers of objects; the
            // whole buffer, for one, has two top-level holders.
            if (!bLoaded) {
                EXPECT_EQ(stream.GetObjectCount(), iKept) << "cut at " << iCut;
                EXPECT_EQ(TsgObject::GetLiveCount(), iLive + iKept) << "cut at " << iCut;
                if (iKept == 1) {
                    EXPECT_STREQ(stream.GetObjectAt(0)->GetName(), "first");
                    // Links of a failed load are not resolved.
                    EXPECT_EQ(static_cast<TsgTestHolder*>(stream.GetObjectAt(0))->m_spChild.Get(), nullptr);
                }
            }
        }
        // The stream is gone by now, so the objects it kept must be gone too.
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "cut at " << iCut;
    }
}

// A string whose last byte is the buffer's last byte loads; with the buffer

void collectDebugLine(const char* sText, void* pUser)
{
    // The user pointer is the string given when the hook was set; appending keeps the text of
    // several calls.
    static_cast<std::string*>(pUser)->append(sText);
}

// A record of a class nobody registered stops the load, and the stream says
// which name it met, both to the caller and to the debug output; a load of
// known classes only says none.
TEST(TsgStreamMalformed, AnUnknownClassFailsTheLoadAndIsNamed)
{
    StreamBytes first;
    first.TopLevel().Object("TsgNoSuchClass", 1, "x").I32(5);
    StreamBytes later;
    later.TopLevel().Object("TsgTestHolder", 1, "first").I32(5).U32(0).U32(0);
    later.TopLevel().Object("TsgSmartVector9fDataContainer", 2).I32(0);
    StreamBytes known;
    known.TopLevel().Object("TsgTestHolder", 1, "first").I32(5).U32(0).U32(0);
    // The cases hold references to the builders above, which must therefore outlive this array.
    const struct {
        const char* sWhat;
        const StreamBytes& bytes;
        bool bLoads;
        std::string sUnknown;
    } aCases[] = {
        {"first record", first, false, "TsgNoSuchClass"},
        {"after a good record", later, false, "TsgSmartVector9fDataContainer"},
        {"known classes only", known, true, ""},
    };
    // The stream is shared on purpose of the last case: a load of known classes must clear the
    // unknown name left by the load before it.
    TsgStream stream;
    for (const auto& c : aCases) {
        std::string sDebug;
        dusk_set_debug_output_hook(collectDebugLine, &sDebug);
        const bool bLoaded = stream.LoadFromBuffer(0, c.bytes.size(), c.bytes.data());
        // The hook holds a pointer to sDebug, so it must be removed before that string goes out of
        // scope at the end of the pass.
        dusk_set_debug_output_hook(nullptr, nullptr);
        EXPECT_EQ(bLoaded, c.bLoads) << c.sWhat;
        EXPECT_EQ(stream.GetUnknownClass(), c.sUnknown) << c.sWhat;
        if (c.sUnknown.empty()) {
            // Other debug text is allowed; only the message about an unknown class must be absent.
            EXPECT_EQ(sDebug.find("Unknown stream class"), std::string::npos) << c.sWhat;
        } else {
            EXPECT_NE(sDebug.find("Unknown stream class '" + c.sUnknown + "'"), std::string::npos) << c.sWhat << sDebug;
        }
    }
}

// one byte shorter (or the length one more than is left) the load fails.
TEST(TsgStreamMalformed, AStringMayEndExactlyAtTheEndOfTheBuffer)
{
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgTestText", 1).Str("tide");
    {
        TsgStream stream;
        ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
        ASSERT_EQ(stream.GetObjectCount(), 1);
        EXPECT_EQ(static_cast<TsgTestText*>(stream.GetObjectAt(0))->m_sText, "tide");
    }
    {
        TsgStream stream;
        // The length still says 4, but only 3 characters are left in the buffer.
        EXPECT_FALSE(stream.LoadFromBuffer(0, bytes.size() - 1, bytes.data()));
        EXPECT_EQ(stream.GetObjectCount(), 0);
    }
    StreamBytes longer;
    // The length is written by hand because Str would write the true one: it says 5, and 4
    // characters follow.
    longer.TopLevel().Object("TsgTestText", 1).I32(5).Raw("tide", 4);
    TsgStream stream;
    EXPECT_FALSE(stream.LoadFromBuffer(0, longer.size(), longer.data()));
    EXPECT_EQ(stream.GetObjectCount(), 0);
}

// Puts one damaged record after a good one in each case. The load must fail, keep the good object
// and free whatever was made for the bad one.
TEST(TsgStreamMalformed, BadCountsAndLengthsFailBeforeAnythingIsAllocated)
{
    struct Case {
        const char* sWhat;
        StreamBytes bytes;
    };
    std::vector<Case> aCases;
    // Returns a reference into the vector, which the next add may invalidate by reallocating. Each
    // case must therefore be finished in the statement that adds it.
    auto add = [&aCases](const char* sWhat) -> StreamBytes& {
        aCases.push_back({sWhat, StreamBytes()});
        // A good record first: it must be kept, and nothing else.
        aCases.back().bytes.TopLevel().Object("TsgSmartIntDataContainer", 1).I32(1).I32(42);
        return aCases.back().bytes;
    };
    add("huge element count").Object("TsgSmartVector3fDataContainer", 2).I32(0x7FFFFFFF).F32(1);
    // 0x15555556 elements of 12 bytes are 4,294,967,304 bytes, which is 8 when cut to 32 bits.
    add("count times size wrapping 32 bits").Object("TsgSmartVector3fDataContainer", 2).I32(0x15555556).F32(1);
    // 0x40000000 * 12 is exactly 3 * 2^32, which is 0 in 32 bits. A size check done in that width
    // would find that nothing is needed and let the count through.
    add("count times size beyond the data").Object("TsgSmartColorRGBDataContainer", 2).I32(0x40000000);
    // A negative element count is an error, unlike a negative name length, which means that there
    // is no name.
    add("negative count").Object("TsgSmartIntDataContainer", 2).I32(-1).I32(0);
    // Three elements need 12 bytes and only 8 are there.
    add("one element too many").Object("TsgSmartIntDataContainer", 2).I32(3).I32(1).I32(2);
    add("huge class name length").I32(0x7FFFFFFF).Raw("Tsg", 3);
    // The name itself is a known class of 24 characters, but its length claims 40.
    add("class name past the end").I32(40).Raw("TsgSmartIntDataContainer", 24);
    add("negative class name length").I32(-5).Raw("xxxxx", 5);
    add("huge object name length").Str("TsgSmartIntDataContainer").U32(2).I32(0x7FFFFFF0).Raw("ab", 2);
    add("marker without a class").TopLevel();
    add("unknown class").Str("TsgNoSuchClass").U32(2);
    // This record and the next carry a full TsgObject part, so it is the class, which cannot be
    // created, that must stop the load.
    add("abstract class").Str("TsgSmartDataContainer").U32(2).Str("").U8(0).U32(0).U32(0);
    add("root class").Str("TsgObject").U32(2).Str("").U8(0).U32(0).U32(0);
    // Two bytes are too few even for the 4-byte length of a class name.
    add("stray bytes").Raw("\x01\x02", 2);

    const int iLive = TsgObject::GetLiveCount();
    for (const Case& c : aCases) {
        {
            TsgStream stream;
            EXPECT_FALSE(stream.LoadFromBuffer(0, c.bytes.size(), c.bytes.data())) << c.sWhat;
            // The next check reads object 0, so a wrong count has to end the test here.
            ASSERT_EQ(stream.GetObjectCount(), 1) << c.sWhat;
            EXPECT_TRUE(stream.GetObjectAt(0)->IsExactly(&TsgTypeOf<TsgSmartIntDataContainer>)) << c.sWhat;
            // One more than the baseline is the good object; a higher count would mean that the
            // half-read one was left behind.
            EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 1) << c.sWhat;
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sWhat;
    }
}

TEST(TsgStreamMalformed, ANegativeNameLengthIsAMissingName)
{
    StreamBytes bytes;
    // The name length is -3 and no characters follow it. The flag and the id come straight after,
    // so reading id 9 correctly shows that the length consumed nothing more.
    bytes.TopLevel().Str("TsgSmartIntDataContainer").U32(1).I32(-3).U8(0).U32(9).U32(0).I32(0);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    ASSERT_EQ(stream.GetObjectCount(), 1);
    // A missing name is null, not an empty string.
    EXPECT_EQ(stream.GetObjectAt(0)->GetName(), nullptr);
    EXPECT_EQ(stream.GetObjectAt(0)->GetId(), 9u);
}

TEST(TsgStreamMalformed, AFailedLoadReleasesWhatThePreviousLoadKept)
{
    StreamBytes good;
    good.TopLevel().Object("TsgSmartIntDataContainer", 1).I32(0);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, good.size(), good.data()));
    // This extra reference keeps the object alive past the failed load, so its count can still be
    // read; 1 means that the stream has let go.
    TsgSmartPointer<TsgObject> spKept = stream.GetObjectAt(0);
    StreamBytes bad;
    bad.Str("TsgNoSuchClass");
    EXPECT_FALSE(stream.LoadFromBuffer(0, bad.size(), bad.data()));
    EXPECT_EQ(stream.GetObjectCount(), 0);
    EXPECT_EQ(spKept->GetReferenceCount(), 1);
}

TEST(TsgStreamMalformed, ALinkOfTheWrongKindResolvesToNone)
{
    // The first-controller link of a holder names a data container; a chain
    // walk must never see it as a controller.
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgTestHolder", 1, "", 7, /*first controller*/ 2).I32(0).U32(0).U32(0);
    bytes.TopLevel().Object("TsgSmartIntDataContainer", 2).I32(0);
    TsgStream stream;
    // The load itself succeeds: a link to an object of the wrong kind is dropped, not treated as
    // an error.
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    EXPECT_EQ(stream.GetObjectAt(0)->GetFirstController(), nullptr);
}

}  // namespace
