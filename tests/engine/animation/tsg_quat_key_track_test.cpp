/*
 * Exercises a track of quaternion keys: how it interpolates between them, what it does outside
 * their range, and how it is saved and loaded. The Track helper adds keys, sorts them by time and
 * prepares the track, and the tests then compare Evaluate(time) with rotations worked out by
 * angle, mostly about z so that the expected angle is a plain fraction. The later tests change
 * keys through the pointers from GetKey after that setup, and require Evaluate to follow the keys'
 * present fields.
 */
#include "engine/animation/tsg_quat_key_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/math/tsg_math.h"
#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"

namespace {

// Takes whole rotation angles in degrees. The quaternion holds half the angle, so AboutZ(90) has w
// = cos 45 and z = sin 45.
TsgQuaternionf AboutZ(float fDegrees)
{
    TsgQuaternionf q;
    q.FromAxisAngle(fDegrees * TsgMath::PI / 180.0f, TsgVector3f{0.0f, 0.0f, 1.0f});
    return q;
}

// Compares component by component, so q and -q count as different here although they are the same
// rotation. A tolerance of 0 demands equal values.
void ExpectQuat(const TsgQuaternionf& a, const TsgQuaternionf& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.w, b.w, fTolerance);
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

std::unique_ptr<TsgQuatKeyTrack> Track(std::int32_t iType, const std::vector<std::pair<std::int32_t, TsgQuaternionf>>& aKeys)
{
    auto pTrack = std::make_unique<TsgQuatKeyTrack>(iType);
    for (const auto& [iTime, q] : aKeys) {
        TsgQuatKey* pKey = pTrack->AddKey();
        pKey->SetTime(iTime);
        pKey->SetValue(q);
    }
    // Sorting has to come after every time is set, and Prepare after sorting, because the values
    // it derives depend on a key's neighbours. Callers may therefore list keys in any order.
    pTrack->SortKeys();
    pTrack->Prepare();
    return pTrack;
}

TEST(TsgQuatKeyTrack, LinearKeysSlerpAndLoop)
{
    auto pTrack = Track(TsgQuatKeyTrack::LINEAR_KEYS, {{100, AboutZ(90)}, {0, AboutZ(0)}});
    ExpectQuat(pTrack->Evaluate(50), AboutZ(45));
    ExpectQuat(pTrack->Evaluate(150), AboutZ(90));
    ExpectQuat(pTrack->Evaluate(-20), AboutZ(0));
    // After type 2 loops the range of 100: time 150 becomes 50, and 200 becomes 0, so the end of a
    // loop shows the first key and not the last.
    pTrack->SetOrtAfter(2);
    ExpectQuat(pTrack->Evaluate(150), AboutZ(45));
    ExpectQuat(pTrack->Evaluate(200), AboutZ(0));
    pTrack->SetOrtBefore(3);
    // Time -25 becomes 75, three quarters of 90 degrees. Playing the range mirrored would give 25
    // and so 22.5 degrees.
    ExpectQuat(pTrack->Evaluate(-25), AboutZ(67.5f));
}

TEST(TsgQuatKeyTrack, LinearKeysTakeTheShortArcOfANegativeDot)
{
    // -AboutZ(10) is the same rotation as AboutZ(10); from the identity the
    // turn goes the short way, 10 degrees, not 350.
    auto pTrack = Track(TsgQuatKeyTrack::LINEAR_KEYS, {{0, AboutZ(0)}, {100, -AboutZ(10)}});
    const TsgQuaternionf q = pTrack->Evaluate(50);
    // The result may come out with either sign, so only the size of the dot is compared.
    EXPECT_NEAR(std::fabs(q.Dot(AboutZ(5))), 1.0f, 1e-6f);
    for (std::int32_t t = 0; t <= 100; t += 10) {
        // The turn never exceeds 10 degrees, so half of it never exceeds 5 and |w| stays above cos
        // 5.01. The long way round would take w through zero.
        EXPECT_GT(std::fabs(pTrack->Evaluate(t).w), std::cos(5.01f * TsgMath::PI / 180.0f)) << t;
    }
}

TEST(TsgQuatKeyTrack, EaseShapesTheSegmentParameter)
{
    for (float u : {0.1f, 0.5f, 0.9f}) {
        // The second argument eases the start of the segment and the third its end. With 1 and 0
        // the whole segment speeds up, giving u * u; with both 0 the parameter is unchanged.
        EXPECT_NEAR(TsgQuatKeyTrack::Ease(u, 1.0f, 0.0f), u * u, 1e-6f) << u;
        EXPECT_FLOAT_EQ(TsgQuatKeyTrack::Ease(u, 0.0f, 0.0f), u);
    }
    // 0.8 and 0.6 are scaled to 4/7 and 3/7: g = 1.
    EXPECT_NEAR(TsgQuatKeyTrack::Ease(0.5f, 0.8f, 0.6f), (1.0f / (4.0f / 7.0f)) * 0.25f, 1e-5f);
    // Past 4/7 the closing part applies, measured back from the end: 1 - (7/3) * 0.1 * 0.1 =
    // 0.9767. The opening part at 0.5 gives 1.75 * 0.25 = 0.4375.
    EXPECT_NEAR(TsgQuatKeyTrack::Ease(0.9f, 0.8f, 0.6f), 1.0f - (1.0f / (3.0f / 7.0f)) * 0.01f, 1e-5f);
    // However the two amounts are scaled, the segment must still end at 1, or the rotation would
    // jump at the next key.
    EXPECT_FLOAT_EQ(TsgQuatKeyTrack::Ease(1.0f, 0.8f, 0.6f), 1.0f);
}

TEST(TsgQuatKeyTrack, SquadPassesThroughKeysAndTurnsOneWay)
{
    // Rotations about one axis with zero parameters: the squad stays on the
    // axis and moves monotonically between the keys.
    auto pTrack = Track(4, {{0, AboutZ(0)}, {10, AboutZ(30)}, {30, AboutZ(60)}, {40, AboutZ(120)}});
    for (int k = 0; k < 4; ++k) {
        // Times are read back from the sorted track. A squad bends between keys but has to meet
        // each key itself.
        ExpectQuat(pTrack->Evaluate(pTrack->GetKey(k)->GetTime()), pTrack->GetKey(k)->GetValue(), 1e-4f);
    }
    float fPrevious = -1.0f;
    for (std::int32_t t = 0; t <= 40; t += 2) {
        float fAngle = 0.0f;
        TsgVector3f kAxis{0, 0, 0};
        const TsgQuaternionf q = pTrack->Evaluate(t);
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-4f);
        EXPECT_NEAR(q.x, 0.0f, 1e-5f);
        EXPECT_NEAR(q.y, 0.0f, 1e-5f);
        q.ToAxisAngle(fAngle, kAxis);
        // The angle may not fall from one sample to the next; the small slack only covers
        // rounding. Starting fPrevious at -1 lets the first sample, angle 0, pass.
        EXPECT_GE(fAngle, fPrevious - 1e-5f) << t;
        fPrevious = fAngle;
    }
    // 60 degrees is the rotation the key holds; the turn up to it from the key before is only 30.
    EXPECT_NEAR(pTrack->GetKey(2)->GetAngle(), 60.0f * TsgMath::PI / 180.0f, 1e-4f);
}

TEST(TsgQuatKeyTrack, KeysAtTheEndsOfTheTimeRangeInterpolate)
{
    // The keys' distances pass 32 bits; the middle key is passed through and
    // the segments stay on the axis.
    const std::int32_t iLow = -2000000000;
    // The outer keys lie 4000000000 ticks apart, more than the 2147483647 a signed 32-bit number
    // can hold, so a difference taken in that type would overflow.
    const std::int32_t iHigh = 2000000000;
    for (std::int32_t iType : {TsgQuatKeyTrack::LINEAR_KEYS, 4}) {
        SCOPED_TRACE(iType);
        auto pTrack = Track(iType, {{iLow, AboutZ(0)}, {0, AboutZ(40)}, {iHigh, AboutZ(80)}});
        ExpectQuat(pTrack->Evaluate(0), AboutZ(40), 1e-4f);
        for (std::int32_t t : {iLow / 2, iHigh / 2}) {
            const TsgQuaternionf q = pTrack->Evaluate(t);
            EXPECT_NEAR(q.Dot(q), 1.0f, 1e-4f);
            EXPECT_NEAR(q.x, 0.0f, 1e-5f);
            EXPECT_NEAR(q.y, 0.0f, 1e-5f);
        }
        // Half-way between 40 and 80 degrees is 60. The linear track must hit it closely, while
        // the squad eases through its keys and is only required to be near.
        ExpectQuat(pTrack->Evaluate(iHigh / 2), AboutZ(60), iType == 4 ? 0.05f : 1e-4f);
    }
}

TEST(TsgQuatKeyTrack, OneKeyOrNoneHolds)
{
    // An empty track gives the identity, even without a call to Prepare.
    TsgQuatKeyTrack empty(4);
    ExpectQuat(empty.Evaluate(7), TsgQuaternionf(1, 0, 0, 0));
    auto pTrack = Track(4, {{50, AboutZ(33)}});
    // Looping a single key would mean dividing by a range of zero ticks, so the key's rotation has
    // to hold on both sides for these types as well.
    pTrack->SetOrtBefore(2);
    pTrack->SetOrtAfter(3);
    for (std::int32_t t : {-1000, 50, 51, 100000}) {
        ExpectQuat(pTrack->Evaluate(t), AboutZ(33));
    }
    // Two keys at the same time never loop by a zero range.
    auto pSame = Track(2, {{5, AboutZ(10)}, {5, AboutZ(20)}});
    pSame->SetOrtAfter(2);
    pSame->SetOrtBefore(2);
    // The expected values are read from the keys themselves, so the test does not assume which of
    // two equal times is sorted first.
    ExpectQuat(pSame->Evaluate(9), pSame->GetKey(1)->GetValue());
    ExpectQuat(pSame->Evaluate(1), pSame->GetKey(0)->GetValue());
}

TEST(TsgQuatKeyTrackRecords, ChunkRoundTripAndCountBeyondTheChunk)
{
    auto pTrack = Track(4, {{0, AboutZ(0)}, {10, AboutZ(30)}, {30, AboutZ(60)}});
    TsgQuatKey* pKey = pTrack->GetKey(1);
    pKey->SetEaseIn(0.25f);
    pKey->SetEaseOut(0.5f);
    pKey->SetTension(0.1f);
    pKey->SetContinuity(0.2f);
    pKey->SetBias(-0.3f);
    pKey->SetSpins(2);
    pTrack->SetOrtAfter(3);
    // Track had prepared the keys before these numbers were set, so the derived points must be
    // worked out again to be comparable with those of the loaded track.
    pTrack->Prepare();

    MemChunkWriterC writer;
    ASSERT_EQ(writer.open("Q", 1), 0);
    ASSERT_EQ(pTrack->SaveChunks(&writer), 0);
    ASSERT_EQ(writer.close(), 0);
    std::vector<std::uint8_t> aBytes = writer.bytes();
    // One byte opens the record, two chunk headers take 12 bytes each, three bytes hold the type
    // and the two out-of-range types, and four hold the count. A key is 44 bytes: 16 for the
    // quaternion, 4 for the time, 20 for five floats and 4 for the spins.
    EXPECT_EQ(aBytes.size(), 1u + 24u + 3u + 4u + 3u * 44u);

    TsgQuatKeyTrack loaded(0);
    {
        MemChunkReaderC reader;
        ASSERT_EQ(reader.open_memory(aBytes.data(), static_cast<std::uint32_t>(aBytes.size()), "Q", 1), 0);
        ASSERT_EQ(loaded.LoadChunks(&reader), 0);
    }
    ASSERT_EQ(loaded.GetKeyCount(), 3);
    EXPECT_EQ(loaded.GetKeyType(), 4);
    EXPECT_EQ(loaded.GetOrtAfter(), 3);
    const TsgQuatKey* pLoaded = loaded.GetKey(1);
    EXPECT_EQ(pLoaded->GetTime(), 10);
    EXPECT_FLOAT_EQ(pLoaded->GetEaseIn(), 0.25f);
    EXPECT_FLOAT_EQ(pLoaded->GetEaseOut(), 0.5f);
    EXPECT_FLOAT_EQ(pLoaded->GetTension(), 0.1f);
    EXPECT_FLOAT_EQ(pLoaded->GetContinuity(), 0.2f);
    EXPECT_FLOAT_EQ(pLoaded->GetBias(), -0.3f);
    EXPECT_EQ(pLoaded->GetSpins(), 2);
    ExpectQuat(pLoaded->GetValue(), AboutZ(30), 0.0f);
    // Prepared on load: the derived points match the original's.
    ExpectQuat(pLoaded->GetInPoint(), pKey->GetInPoint(), 1e-6f);
    for (std::int32_t t : {3, 17, 29}) {
        ExpectQuat(loaded.Evaluate(t), pTrack->Evaluate(t), 1e-6f);
    }

    // A key count far beyond the chunk: the whole keys stay, the load fails.
    aBytes[1 + 12 + 3 + 12 + 3] = 0x40;
    TsgQuatKeyTrack bad(0);
    MemChunkReaderC reader;
    ASSERT_EQ(reader.open_memory(aBytes.data(), static_cast<std::uint32_t>(aBytes.size()), "Q", 1), 0);
    EXPECT_EQ(bad.LoadChunks(&reader), CHUNK_ERROR);
    EXPECT_EQ(bad.GetKeyCount(), 3);
}

}  // namespace

namespace {

// Keys whose times were set through their objects and then prepared: the
// rotation at each time is that of a track built with those times.
TEST(TsgQuatKeyTrack, SearchFollowsKeysMovedThroughTheirObjects)
{
    std::vector<std::pair<std::int32_t, TsgQuaternionf>> aKeys;
    for (int k = 0; k < 20; ++k) {
        aKeys.push_back({k * 100, AboutZ(static_cast<float>(k * 7))});
    }
    auto pTrack = Track(TsgQuatKeyTrack::LINEAR_KEYS, aKeys);
    (void)pTrack->Evaluate(1850);
    // Key 5 moves from 500 to 450, still between its neighbours at 400 and 600. Neither SortKeys
    // nor Prepare is called on this track afterwards.
    pTrack->GetKey(5)->SetTime(450);
    aKeys[5].first = 450;
    auto pFresh = Track(TsgQuatKeyTrack::LINEAR_KEYS, aKeys);
    // At 430 the segment now runs from 400 to 450, so the angle is 28 + 7 * 30 / 50 = 32.2 degrees
    // instead of 30.1. Times 455 and 470 change segment altogether.
    for (std::int32_t t : {430, 455, 470, 520, 1850}) {
        SCOPED_TRACE(t);
        ExpectQuat(pTrack->Evaluate(t), pFresh->Evaluate(t), 0.0f);
    }
}

}  // namespace

namespace {

// A key changed through its object after the track was prepared, evaluated
// before the track is told: the rotation follows the object's fields, the
// same as once a sort has taken them in. A removed key leaves the rest as
// they were.
TEST(TsgQuatKeyTrack, EvaluationFollowsKeysChangedThroughTheirObjects)
{
    struct Case {
        const char* pName;
        // The edit takes the track as an argument so that the same change can be made to both
        // tracks.
        void (*edit)(TsgQuatKeyTrack&);
    };
    const Case aCases[] = {
        {"value", [](TsgQuatKeyTrack& r) { r.GetKey(5)->SetValue(AboutZ(80.0f)); }},
        {"in point", [](TsgQuatKeyTrack& r) { r.GetKey(5)->SetInPoint(AboutZ(10.0f)); }},
        {"out point", [](TsgQuatKeyTrack& r) { r.GetKey(4)->SetOutPoint(AboutZ(70.0f)); }},
        {"ease out", [](TsgQuatKeyTrack& r) { r.GetKey(4)->SetEaseOut(0.6f); }},
        {"ease in", [](TsgQuatKeyTrack& r) { r.GetKey(5)->SetEaseIn(0.6f); }},
        {"spins", [](TsgQuatKeyTrack& r) { r.GetKey(5)->SetSpins(1); }},
        {"time", [](TsgQuatKeyTrack& r) { r.GetKey(5)->SetTime(560); }},
        {"removed", [](TsgQuatKeyTrack& r) { delete r.RemoveKey(5); }},
    };
    std::vector<std::pair<std::int32_t, TsgQuaternionf>> aKeys;
    for (int k = 0; k < 20; ++k) {
        aKeys.push_back({k * 100, AboutZ(static_cast<float>(k * 7))});
    }
    // The first two times lie between keys 4 and 5, the third between keys 5 and 6, so an edit to
    // either end of a segment reaches at least one of them.
    const std::int32_t aiAt[] = {430, 470, 530};
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        auto pTrack = Track(TsgQuatKeyTrack::LINEAR_KEYS + 1, aKeys);
        std::vector<TsgQuaternionf> aBefore;
        for (std::int32_t t : aiAt) {
            aBefore.push_back(pTrack->Evaluate(t));
        }
        c.edit(*pTrack);
        auto pTold = Track(TsgQuatKeyTrack::LINEAR_KEYS + 1, aKeys);
        c.edit(*pTold);
        // SortKeys alone is used, because Prepare derives the in and out points again and would
        // replace the ones two of the cases set by hand.
        pTold->SortKeys();
        bool bChanged = false;
        for (std::size_t i = 0; i < std::size(aiAt); ++i) {
            SCOPED_TRACE(aiAt[i]);
            const TsgQuaternionf q = pTrack->Evaluate(aiAt[i]);
            ExpectQuat(q, pTold->Evaluate(aiAt[i]), 0.0f);
            // Without this, an edit that had no effect on either track would pass. One changed
            // time is enough, and w and z suffice because every rotation is about z.
            bChanged = bChanged || q.w != aBefore[i].w || q.z != aBefore[i].z;
        }
        EXPECT_TRUE(bChanged);
    }
}

}  // namespace
