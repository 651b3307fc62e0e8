/*
 * Checks that the byte size an object or a stream reports is the size its save writes. One test
 * sums the sizes of inserted objects and of those linked behind them, then compares the total with
 * the saved buffer. Another puts a class that misreports its size through the same save, which has
 * to fail and leave neither bytes nor registrations behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "tsg_every_class_check.h"
#include "tsg_test_objects.h"

// A class whose streamed size disagrees with its save, by m_iDelta bytes.
class TsgTestMiscounted;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestMiscounted>{&TsgTypeOf<TsgObject>, "TsgTestMiscounted"};
class TsgTestMiscounted : public TsgObject {
public:
    explicit TsgTestMiscounted(int iDelta) : m_iDelta(iDelta) {}
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestMiscounted>; }
    void Save(TsgStream& stream) const override
    {
        TsgObject::Save(stream);
        stream.WriteI32(1);
        stream.WriteI32(2);
    }
    // A negative m_iDelta wraps when converted to std::size_t and the unsigned sum wraps back: -5
    // reports the base size + 3 while Save writes the base size + 8.
    std::size_t GetStreamedSize() const override { return TsgObject::GetStreamedSize() + 8 + m_iDelta; }

private:
    int m_iDelta;
};

namespace {

TEST(TsgStreamSizes, StreamedSizeIsWhatSaveWritesForEveryClass)
{
    // The four container kinds and the test holder.
    EXPECT_GE(checkEveryStreamableClass(), 5);
}

TEST(TsgStreamSizes, FilledObjectsToo)
{
    auto* pInts = new TsgSmartIntDataContainer(4);
    auto* pUv = new TsgSmartVector2fDataContainer(3);
    auto* pPoints = new TsgSmartVector3fDataContainer(2);
    auto* pColours = new TsgSmartColorRGBDataContainer(5);
    // Without this counted pointer nothing would own pUv, because m_pBack takes no reference.
    TsgSmartPointer<TsgObject> spUv(pUv);  // the holder's link to it is plain
    pUv->SetName("uv set with a long name");
    auto* pA = new TsgTestHolder;
    auto* pB = new TsgTestHolder;
    pA->SetName("a");
    pA->m_spChild = pB;
    pB->m_spChild = pInts;
    pB->m_pBack = pUv;
    TsgStream stream;
    for (TsgObject* p : std::vector<TsgObject*>{pA, pPoints, pColours}) {
        stream.Insert(p);
    }
    std::size_t uSum = 0;
    // Only three objects were inserted; pB, pInts and pUv are reached through links, so all six
    // count.
    for (const TsgObject* p : std::vector<const TsgObject*>{pA, pB, pInts, pUv, pPoints, pColours}) {
        uSum += p->GetStreamedSize();
    }
    // The first term is the length of the class name: 24 letters here, 29 for the colours.
    EXPECT_EQ(pInts->GetStreamedSize(), 24 + 21 + 4 + 4 * 4u);
    EXPECT_EQ(pColours->GetStreamedSize(), 29 + 21 + 4 + 5 * 12u);
    EXPECT_EQ(stream.GetStreamedSize(), uSum);
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(stream.SaveToBuffer(aBytes));
    EXPECT_EQ(aBytes.size(), uSum + 3 * TsgStream::TOP_LEVEL_MARKER_SIZE);
    EXPECT_GT(stream.GetHeapSize(), uSum);
}

TEST(TsgStreamSizes, SaveFailsWhenASizeDisagreesWithTheBytesWritten)
{
    for (int iDelta : {-5, -1, 1, 3}) {
        TsgStream stream;
        stream.Insert(new TsgSmartIntDataContainer(2));
        stream.Insert(new TsgTestMiscounted(iDelta));
        // Starts non-empty so that the failed save is seen to clear it.
        std::vector<std::uint8_t> aBytes = {1, 2, 3};
        EXPECT_FALSE(stream.SaveToBuffer(aBytes)) << iDelta;  // and no write past the buffer
        EXPECT_TRUE(aBytes.empty()) << iDelta;
        EXPECT_TRUE(stream.GetRegistration().empty());
    }
    // With a delta of 0 the same class saves, so the failures above come from the size alone.
    TsgStream stream;
    stream.Insert(new TsgTestMiscounted(0));
    std::vector<std::uint8_t> aBytes;
    EXPECT_TRUE(stream.SaveToBuffer(aBytes));
}

}  // namespace
