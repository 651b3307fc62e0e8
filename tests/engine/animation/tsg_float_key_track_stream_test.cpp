/*
 * Streams key tracks as part of an owner's record, since a track is not a stream object itself.
 * Two small holder classes, one for float keys and one for quaternion keys, write their TsgObject
 * part and then the track, and read both back in the same order. The tests save keys in descending
 * time and expect them sorted after loading, then feed in records with impossible counts, types or
 * lengths and expect the whole load to fail.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/tsg_float_key_track.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_factory.h"
#include "tests/engine/core/tsg_stream_bytes.h"

// An object that keeps a track in its record as a morph owner does, for
// two morph targets.
class TsgTestTrackHolder;
// Has to stand before the class body, which takes this record's address; specializing the template
// after such a use would be ill-formed. The base pointer is what lets casts follow the type
// upwards.
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestTrackHolder>{&TsgTypeOf<TsgObject>, "TsgTestTrackHolder"};

class TsgTestTrackHolder : public TsgObject {
public:
    // Load, Save and the size all pass this number, and each weight key must carry that many
    // weights for the three to agree.
    static constexpr int TARGETS = 2;
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestTrackHolder>; }
    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::Load(stream, pLink);
        // Replaces the default weight track by one of type 0, so the key type seen after loading
        // can only have come from the record.
        m_pTrack.reset(new TsgFloatKeyTrack(0));
        // Load returns nothing, so the track's result is kept here for the tests to read.
        m_bLoaded = m_pTrack->Load(stream, pLink, TARGETS);
    }
    void Save(TsgStream& stream) const override
    {
        TsgObject::Save(stream);
        m_pTrack->Save(stream, TARGETS);
    }
    std::size_t GetStreamedSize() const override { return TsgObject::GetStreamedSize() + m_pTrack->GetStreamedSize(TARGETS); }

    // The track is given up through its own Release and not by delete, which the default deleter
    // would use.
    struct Releaser {
        void operator()(TsgFloatKeyTrack* p) const { p->Release(); }
    };
    std::unique_ptr<TsgFloatKeyTrack, Releaser> m_pTrack{new TsgFloatKeyTrack(TsgFloatKeyTrack::WEIGHT_KEYS)};
    bool m_bLoaded = false;
};

TSG_REGISTER_STREAM_CLASS(TsgTestTrackHolder)

namespace {

TEST(TsgFloatKeyTrackStream, RoundTripThroughAnOwnersRecord)
{
    std::vector<std::uint8_t> aBytes;
    {
        auto* pHolder = new TsgTestTrackHolder;
        pHolder->m_pTrack->SetOrtAfter(3);
        // The later time goes in first, so the order after loading shows that the keys were
        // sorted.
        for (std::int32_t iTime : {90, 30}) {
            // The cast holds because a track of WEIGHT_KEYS makes keys of this type.
            auto* pKey = static_cast<TsgFloatTcbKey*>(pHolder->m_pTrack->AddKey());
            pKey->SetTime(iTime);
            pKey->SetOutB(static_cast<float>(iTime) / 100.0f);
            pKey->AppendWeight(0.25f);
            pKey->AppendWeight(static_cast<float>(iTime));
        }
        // The track starts with 7 bytes, three single-byte settings and a four-byte count. Two
        // keys of 40 bytes follow, 87 bytes in all.
        EXPECT_EQ(pHolder->m_pTrack->GetStreamedSize(2), 7u + 2u * 40u);
        TsgStream stream;
        stream.Insert(pHolder);
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
        EXPECT_EQ(aBytes.size(), 13 + pHolder->GetStreamedSize());
    }
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
    auto* pHolder = TsgObject::CastTo<TsgTestTrackHolder>(stream.GetObjectAt(0));
    ASSERT_NE(pHolder, nullptr);
    ASSERT_TRUE(pHolder->m_bLoaded);
    const TsgFloatKeyTrack& track = *pHolder->m_pTrack;
    EXPECT_EQ(track.GetKeyType(), TsgFloatKeyTrack::WEIGHT_KEYS);
    EXPECT_EQ(track.GetOrtBefore(), 1);
    EXPECT_EQ(track.GetOrtAfter(), 3);
    ASSERT_EQ(track.GetKeyCount(), 2);
    // Loading sorts the keys.
    auto* pKey = static_cast<TsgFloatTcbKey*>(track.GetKey(0));
    EXPECT_EQ(pKey->GetTime(), 30);
    EXPECT_FLOAT_EQ(pKey->GetOutB(), 0.3f);
    ASSERT_EQ(pKey->GetWeightCount(), 2);
    // The weights of this key were 0.25 and 30, so the sort has moved the key's contents together
    // with its time.
    EXPECT_FLOAT_EQ(pKey->GetWeight(1), 30.0f);
}

TEST(TsgFloatKeyTrackStream, BadRecordsFailTheLoad)
{
    struct Case {
        const char* sWhat;
        StreamBytes bytes;
    };
    std::vector<Case> aCases;
    // The returned reference points into the vector and is good only until the next add, which may
    // move the elements. Each record is therefore completed in one statement.
    auto add = [&aCases](const char* sWhat) -> StreamBytes& {
        aCases.push_back({sWhat, {}});
        return aCases.back().bytes.TopLevel().Object("TsgTestTrackHolder", 1);
    };
    // Announces a million keys with four bytes behind the count, so the count has to be checked
    // against the data that is left.
    add("count beyond the data").U8(4).U8(1).U8(1).I32(1000000).I32(0);
    add("negative count").U8(2).U8(1).U8(1).I32(-1);
    // A key of type 2 takes 36 bytes, as the good record below shows: time, seven floats and an
    // index. Two need 72, so 40 bytes end four bytes into the second key.
    add("record cut short").U8(2).U8(1).U8(1).I32(2).Raw(std::vector<std::uint8_t>(40).data(), 40);
    // Data follows in plenty here, so it is the type that must be refused.
    add("keys of a type without keys").U8(8).U8(1).U8(1).I32(1).Raw(std::vector<std::uint8_t>(40).data(), 40);
    add("settings cut short").U8(4).U8(1);
    for (const Case& c : aCases) {
        TsgStream stream;
        // The holder merely stores the track's result, so the failure has to reach the stream from
        // the track's own reading.
        EXPECT_FALSE(stream.LoadFromBuffer(0, c.bytes.size(), c.bytes.data())) << c.sWhat;
    }

    // The same shape with consistent data loads.
    StreamBytes good;
    good.TopLevel().Object("TsgTestTrackHolder", 1).U8(2).U8(0).U8(2).I32(1);
    // One index key: time 12, seven zero floats and target index 1.
    good.I32(12).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).I32(1);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, good.size(), good.data()));
    auto* pHolder = TsgObject::CastTo<TsgTestTrackHolder>(stream.GetObjectAt(0));
    ASSERT_NE(pHolder, nullptr);
    ASSERT_EQ(pHolder->m_pTrack->GetKeyCount(), 1);
    EXPECT_EQ(static_cast<TsgFloatIndexKey*>(pHolder->m_pTrack->GetKey(0))->GetTargetIndex(), 1);
    EXPECT_EQ(pHolder->m_pTrack->GetOrtAfter(), 2);
}

}  // namespace

#include "engine/animation/tsg_quat_key_track.h"

class TsgTestQuatTrackHolder;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestQuatTrackHolder>{&TsgTypeOf<TsgObject>, "TsgTestQuatTrackHolder"};

// Differs from the float holder in that the track is deleted in the ordinary way and takes neither
// links nor a target count when streamed.
class TsgTestQuatTrackHolder : public TsgObject {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestQuatTrackHolder>; }
    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::Load(stream, pLink);
        m_pTrack = std::make_unique<TsgQuatKeyTrack>(0);
        m_bLoaded = m_pTrack->Load(stream);
    }
    void Save(TsgStream& stream) const override
    {
        TsgObject::Save(stream);
        m_pTrack->Save(stream);
    }
    std::size_t GetStreamedSize() const override { return TsgObject::GetStreamedSize() + m_pTrack->GetStreamedSize(); }

    std::unique_ptr<TsgQuatKeyTrack> m_pTrack = std::make_unique<TsgQuatKeyTrack>(TsgQuatKeyTrack::LINEAR_KEYS);
    bool m_bLoaded = false;
};

TSG_REGISTER_STREAM_CLASS(TsgTestQuatTrackHolder)

namespace {

TEST(TsgQuatKeyTrackStream, RoundTripAndBadCounts)
{
    std::vector<std::uint8_t> aBytes;
    {
        auto* pHolder = new TsgTestQuatTrackHolder;
        pHolder->m_pTrack->SetOrtBefore(2);
        for (std::int32_t iTime : {80, 20}) {
            TsgQuatKey* pKey = pHolder->m_pTrack->AddKey();
            pKey->SetTime(iTime);
            // The last argument is 80 / 160 = 0.5 for the first key and 20 / 160 = 0.125 for the
            // second.
            pKey->SetValue(TsgQuaternionf(0.5f, 0.5f, 0.5f, static_cast<float>(iTime) / 160.0f));
            pKey->SetSpins(iTime);
        }
        TsgStream stream;
        stream.Insert(pHolder);
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
        EXPECT_EQ(aBytes.size(), 13 + pHolder->GetStreamedSize());
        // Two keys take 88 bytes, 44 each, after the same 7 leading bytes as a float track.
        EXPECT_EQ(pHolder->m_pTrack->GetStreamedSize(), 7u + 88u);
    }
    {
        TsgStream stream;
        ASSERT_TRUE(stream.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
        auto* pHolder = TsgObject::CastTo<TsgTestQuatTrackHolder>(stream.GetObjectAt(0));
        ASSERT_NE(pHolder, nullptr);
        ASSERT_TRUE(pHolder->m_bLoaded);
        EXPECT_EQ(pHolder->m_pTrack->GetKeyType(), TsgQuatKeyTrack::LINEAR_KEYS);
        EXPECT_EQ(pHolder->m_pTrack->GetOrtBefore(), 2);
        ASSERT_EQ(pHolder->m_pTrack->GetKeyCount(), 2);
        EXPECT_EQ(pHolder->m_pTrack->GetKey(0)->GetTime(), 20);
        EXPECT_EQ(pHolder->m_pTrack->GetKey(0)->GetSpins(), 20);
        // After sorting, index 1 is the key with time 80, which was added first.
        EXPECT_FLOAT_EQ(pHolder->m_pTrack->GetKey(1)->GetValue().z, 0.5f);
    }
    // The 88 bytes below are what two keys took above, so 3 is one too many and -1 is no count at
    // all. With 1 << 30 keys of 44 bytes, a product kept in 32 bits wraps to exactly 0 and would
    // seem to fit, so the check must not depend on it.
    for (std::int32_t iCount : {3, -1, 1 << 30}) {
        StreamBytes bytes;
        bytes.TopLevel().Object("TsgTestQuatTrackHolder", 1).U8(2).U8(1).U8(1).I32(iCount);
        bytes.Raw(std::vector<std::uint8_t>(88).data(), 88);
        TsgStream stream;
        EXPECT_FALSE(stream.LoadFromBuffer(0, bytes.size(), bytes.data())) << iCount;
    }
}

}  // namespace
