/*
 * Tests a controller that turns raw quaternion keys into a TsgQuatKeyTrack and writes the track's
 * rotation into an object's field. Raw keys are set first, BuildTrack or ResolveHostFiles makes
 * the track while a host context exists, and Update then evaluates it. Seconds in the raw keys
 * become ticks at 4096 to the second. Other tests cover the saved record, byte by byte, and loads
 * that must fail. Unlike the keyed scalar controllers, nothing here is added to the host's
 * provider.
 */
#include "engine/animation/tsg_quaternion_kiro_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/animation/tsg_quat_key_track.h"
#include "engine/math/tsg_math.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"
#include "tsg_kiro_fixture.h"

namespace {

constexpr std::uint32_t PARAM = 1030;

TsgQuaternionf aboutAxis(float fDegrees, const TsgVector3f& axis)
{
    TsgQuaternionf q;
    q.FromAxisAngle(fDegrees * TsgMath::PI / 180.0f, axis);
    return q;
}

TsgQuaternionf aboutZ(float fDegrees) { return aboutAxis(fDegrees, {0.0f, 0.0f, 1.0f}); }

// The same rotation: q and -q both stand for it.
void expectSameRotation(const TsgQuaternionf& a, const TsgQuaternionf& b, const char* sWhat, float fTol = 1e-4f)
{
    // The tolerance is on the dot, the cosine of half the angle between the two, so it is looser
    // than it looks: 1e-4 allows about 1.6 degrees and 1e-5 about 0.5.
    EXPECT_TRUE(std::isfinite(a.w) && std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) << sWhat;
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, fTol) << sWhat << ": " << a.w << " " << a.x << " " << a.y << " " << a.z
                                                 << " against " << b.w << " " << b.x << " " << b.y << " " << b.z;
}

struct RawKey {
    float fTime;
    TsgQuaternionf q;
    std::int32_t iSpins = 0;
    float afTcb[5] = {0, 0, 0, 0, 0};  // ease in, ease out, tension, continuity, bias
};

// Builds the 44-byte records by hand: time at 0, the quaternion as w x y z at 4, spins at 20 and
// the five floats at 24. The bias, the last float, is therefore at 40.
TsgKiroRawKeys* rawKeys(std::int32_t iKeyType, const std::vector<RawKey>& aKeys)
{
    auto* pKeys = new TsgKiroRawKeys(TsgKiroValueShape::Quaternion, iKeyType);
    for (const RawKey& k : aKeys) {
        std::uint8_t* p = pKeys->AddRecord();
        const float af[5] = {k.fTime, k.q.w, k.q.x, k.q.y, k.q.z};
        std::memcpy(p, af, 20);
        std::memcpy(p + 20, &k.iSpins, 4);
        std::memcpy(p + 24, k.afTcb, 20);
    }
    return pKeys;
}

// A quaternion field under PARAM and an enabled controller driving it.
struct Rig {
    // The object and the controller point at members of this struct, so a Rig has to stay where it
    // was made. The track is not built here; a test calls BuildTrack itself, with a KiroHost
    // alive.
    Rig(std::int32_t iKeyType, const std::vector<RawKey>& aKeys)
    {
        target.InsertField(PARAM, &qField);
        controller.SetObject(&target);
        controller.SetParamId(PARAM);
        controller.SetFlag(1);
        controller.SetType(iKeyType);
        controller.SetRawKeys(rawKeys(iKeyType, aKeys));
    }
    TsgQuaternionf At(float fSeconds)
    {
        // When Update writes nothing, this returns what the field held before, at first 9 in each
        // component, which no rotation has.
        controller.Update(fSeconds);
        return qField;
    }

    TsgObject target;
    TsgQuaternionf qField{9, 9, 9, 9};
    // Declared last so that it is destroyed first, while the object and field it refers to still
    // exist.
    TsgQuaternionKiroController controller;
};

TEST(TsgQuaternionKiro, LinearKeysFollowTheShorterArcComputedByHand)
{
    KiroHost host;
    // 0 s identity, 1 s 300 degrees about z (a quaternion dot of -0.87 with
    // the first), 2 s 300 degrees about z plus 90 about x.
    const TsgQuaternionf q2 = aboutAxis(90, {1, 0, 0}) * aboutZ(300);
    Rig rig(TsgKiroController::KEY_LINEAR, {{0.0f, aboutZ(0)}, {1.0f, aboutZ(300)}, {2.0f, q2}});
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    ASSERT_NE(rig.controller.GetTrack(), nullptr);
    EXPECT_EQ(rig.controller.GetTrack()->GetKeyType(), TsgQuatKeyTrack::LINEAR_KEYS);
    EXPECT_EQ(rig.controller.GetTrack()->GetKey(1)->GetTime(), 4096);
    // 300 degrees one way is 60 the other: half way is -30, a quarter -15.
    expectSameRotation(rig.At(0.5f), aboutZ(-30), "half of the first pair");
    expectSameRotation(rig.At(0.25f), aboutZ(-15), "a quarter of the first pair");
    expectSameRotation(rig.At(1.0f), aboutZ(300), "on the middle key");
    // Second pair by hand: slerp of p = aboutZ(300) and q = q2 or -q2.
    const TsgQuaternionf p = aboutZ(300);
    // q2 is a 90 degree turn applied after p, so their dot is cos 45, about 0.71, and q2 is used
    // unchanged. The test keeps the sign choice so that the formula holds for other keys too.
    TsgQuaternionf q = p.Dot(q2) < 0 ? -q2 : q2;
    const float fAngle = std::acos(p.Dot(q));
    // The second pair runs from 1 s to 2 s, so 1.375 s is 0.375 of the way.
    const float u = 0.375f;
    const TsgQuaternionf kHand =
        p * (std::sin((1 - u) * fAngle) / std::sin(fAngle)) + q * (std::sin(u * fAngle) / std::sin(fAngle));
    expectSameRotation(rig.At(1.375f), kHand, "in the second pair", 1e-5f);
    // With no out-of-range type set, the last key holds.
    expectSameRotation(rig.At(5.0f), q2, "after the last key");
}

TEST(TsgQuaternionKiro, OppositeAndNearlyOppositeKeysStayFinite)
{
    // q and -q are one rotation; a plain slerp between them divides by sin(pi).
    struct Case {
        const char* sWhat;
        std::int32_t iKeyType;
        TsgQuaternionf q0, q1;
        std::int32_t iSpins;
    };
    const TsgQuaternionf a = aboutAxis(40, {0.6f, 0.8f, 0.0f});
    const Case aCases[] = {
        {"linear, exactly opposite", 1, a, -a, 0},
        {"linear, nearly opposite", 1, a, -aboutAxis(40.001f, {0.6f, 0.8f, 0.0f}), 0},
        {"TCB, exactly opposite", 2, a, -a, 0},
        {"TCB with a spin, exactly opposite", 2, a, -a, 1},
        {"TCB with a spin, the same key", 2, a, a, 1},
    };
    for (const Case& c : aCases) {
        KiroHost host;
        // The spin count goes into the second key's record; the first keeps the default of 0.
        RawKey k1{1.0f, c.q1, c.iSpins};
        Rig rig(c.iKeyType, {{0.0f, c.q0}, k1});
        ASSERT_EQ(rig.controller.BuildTrack(), 1) << c.sWhat;
        for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
            const TsgQuaternionf q = rig.At(t);
            ASSERT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z))
                << c.sWhat << " at " << t;
            // Being finite is not enough, as a zero quaternion is finite too; the length has to
            // stay close to 1.
            EXPECT_NEAR(q.Dot(q), 1.0f, 1e-3f) << c.sWhat << " at " << t;
            // With a spin the pair makes real turns between the keys, so only the checks above
            // apply then.
            if (c.iSpins == 0) {
                expectSameRotation(q, a, c.sWhat);  // no turn at all
            }
        }
    }
}

TEST(TsgQuaternionKiro, SquadMeetsEveryKeyAndTurnsTheShortWay)
{
    KiroHost host;
    RawKey k0{0.0f, aboutZ(0)};
    RawKey k1{0.5f, aboutZ(100)};
    RawKey k2{1.0f, aboutZ(300)};  // 200 degrees on from k1: the short way is back 160
    RawKey k3{1.5f, aboutAxis(30, {1, 0, 0}) * aboutZ(300)};
    k1.afTcb[2] = 0.3f;  // tension
    k2.afTcb[3] = -0.2f;  // continuity
    k2.afTcb[4] = 0.4f;   // bias
    Rig rig(TsgKiroController::KEY_TCB, {k0, k1, k2, k3});
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    // The controller's TCB type is not the track's number for it: the built track has type 4,
    // which passes through its keys as a squad.
    EXPECT_EQ(rig.controller.GetTrack()->GetKeyType(), 4);
    for (const RawKey& k : {k0, k1, k2, k3}) {
        expectSameRotation(rig.At(k.fTime), k.q, "on a key", 1e-5f);
    }
    // Between k1 and k2 the angle about z runs from 100 down to -60 without
    // passing 180: every point stays within 90 degrees of the pair's
    // middle, 20 degrees.
    for (float t = 0.5f; t <= 1.0f; t += 0.03125f) {
        const TsgQuaternionf q = rig.At(t);
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-3f) << t;
        // A rotation 90 degrees from the middle has a dot of cos 45, as quaternions hold half
        // angles. Turning the long way would pass 200 degrees, opposite to 20, where the dot is 0.
        EXPECT_GT(std::fabs(q.Dot(aboutZ(20))), std::cos(45.0f * TsgMath::PI / 180.0f) - 1e-3f) << t;
    }
}

TEST(TsgQuaternionKiro, BuildTakesTimingEaseAndSpinsFromTheRawKeys)
{
    KiroHost host;
    RawKey k0{0.0f, aboutZ(0), 0, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}};
    RawKey k1{0.5f, aboutZ(10), 1, {0.6f, 0.7f, 0.8f, 0.9f, 1.0f}};
    // Both key types take times and spins from the records, but only type 2 takes the ease and TCB
    // numbers.
    for (std::int32_t iType : {1, 2}) {
        Rig rig(iType, {k1, k0});  // out of order: the track sorts them
        rig.controller.SetOutOfRangeType(0, 3);
        rig.controller.SetOutOfRangeType(1, 5);
        ASSERT_EQ(rig.controller.BuildTrack(), 1);
        const TsgQuatKeyTrack* pTrack = rig.controller.GetTrack();
        EXPECT_EQ(pTrack->GetOrtBefore(), 3);
        // The type for the side after the range was set to 5, which the build passes over, so the
        // track keeps the 1 it starts with.
        EXPECT_EQ(pTrack->GetOrtAfter(), 1) << "an ORT outside 0 to 3 leaves the track's own";
        // The later key was given first; it is at index 1 because the build sorts the keys, and
        // 0.5 s becomes tick 2048.
        const TsgQuatKey* pKey = pTrack->GetKey(1);
        EXPECT_EQ(pKey->GetTime(), 2048);
        EXPECT_EQ(pKey->GetSpins(), 1);
        // For linear keys the five numbers must stay 0 even though the records hold others.
        const float fScale = iType == 2 ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(pKey->GetEaseIn(), 0.6f * fScale);
        EXPECT_FLOAT_EQ(pKey->GetEaseOut(), 0.7f * fScale);
        EXPECT_FLOAT_EQ(pKey->GetTension(), 0.8f * fScale);
        EXPECT_FLOAT_EQ(pKey->GetContinuity(), 0.9f * fScale);
        EXPECT_FLOAT_EQ(pKey->GetBias(), 1.0f * fScale);
    }
    // Off the frame grid (32 ticks): a track without keys.
    Rig off(1, {{0.0f, aboutZ(0)}, {0.001f, aboutZ(5)}});
    // 0.001 s is 4.096 ticks. One such key empties the whole track, including the key at 0, yet
    // the build still counts as done, and the empty track gives the identity.
    ASSERT_EQ(off.controller.BuildTrack(), 1);
    EXPECT_EQ(off.controller.GetTrack()->GetKeyCount(), 0);
    expectSameRotation(off.At(0.5f), TsgQuaternionf(1, 0, 0, 0), "a track without keys");
}

TEST(TsgQuaternionKiro, ImportBuildsTheTrackAndDropsTheRawKeys)
{
    TsgQuaternionf qField;
    TsgObject target;
    target.InsertField(PARAM, &qField);
    auto* p = new TsgQuaternionKiroController;
    TsgSmartPointer<TsgQuaternionKiroController> sp = p;
    p->SetFlag(1);
    p->SetRawKeys(rawKeys(1, {{0.0f, aboutZ(0)}, {1.0f, aboutZ(90)}}));
    {
        // No host context: the build fails and the raw keys stay.
        EXPECT_EQ(p->ResolveHostFiles(nullptr), 1);
        // ResolveHostFiles returns 1 on failure and 0 on success, while BuildTrack returns 1 when
        // it built a track. Keeping the raw keys is what lets the pass below try again.
        EXPECT_NE(p->GetRawKeys(), nullptr);
        EXPECT_EQ(p->GetTrack(), nullptr);
    }
    KiroHost host;
    EXPECT_EQ(p->ResolveHostFiles(&host.context), 0);
    EXPECT_EQ(p->GetRawKeys(), nullptr);
    ASSERT_NE(p->GetTrack(), nullptr);
    EXPECT_EQ(p->GetTrack()->GetKeyCount(), 2);
    // Remembered so that the later checks can show it is the same track object and not an equal
    // one built anew.
    TsgQuatKeyTrack* pBuilt = p->GetTrack();
    // Nothing left to build: a second pass changes nothing.
    EXPECT_EQ(p->ResolveHostFiles(&host.context), 0);
    // With the raw keys gone there is nothing to build from, so the result is 0.
    EXPECT_EQ(p->BuildTrack(), 0);
    EXPECT_EQ(p->GetTrack(), pBuilt) << "a failed rebuild keeps the track";
    // After a save and a load the track must come from the record itself, since no raw keys are
    // left to rebuild it.
    auto spLoaded = roundTrip(p);
    auto* pLoaded = TsgObject::CastTo<TsgQuaternionKiroController>(spLoaded.Get());
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->GetRawKeys(), nullptr);
    ASSERT_NE(pLoaded->GetTrack(), nullptr);
    EXPECT_EQ(pLoaded->GetTrack()->GetKey(1)->GetTime(), 4096);
    // Disabled: no build is due.
    TsgQuaternionKiroController off;
    off.SetRawKeys(rawKeys(1, {{0.0f, aboutZ(0)}}));
    // A controller that was never enabled has nothing to do, which counts as success, and its raw
    // keys stay for later.
    EXPECT_EQ(off.ResolveHostFiles(&host.context), 0);
    EXPECT_NE(off.GetRawKeys(), nullptr);
}

TEST(TsgQuaternionKiro, WritesOnlyAQuaternionField)
{
    KiroHost host;
    Rig rig(1, {{0.0f, aboutZ(90)}});
    ASSERT_EQ(rig.controller.BuildTrack(), 1);
    // A quaternion is 16 bytes and the vector only 12, so writing one here would run over into
    // fAfter.
    struct Guarded {
        TsgVector3f v{1, 2, 3};
        float fAfter = 4;
    } guarded;
    TsgObject vectorOwner;
    vectorOwner.InsertField(PARAM, &guarded.v);
    rig.controller.SetObject(&vectorOwner);
    // The field has the right id but the wrong type, so Update has to leave it alone.
    rig.controller.Update(0.0f);
    EXPECT_EQ(guarded.v.x, 1);
    EXPECT_EQ(guarded.v.z, 3);
    EXPECT_EQ(guarded.fAfter, 4);
    rig.controller.SetObject(&rig.target);
    rig.controller.SetFlag(0);
    // The earlier update went to the other object, so this field still holds its starting 9.
    EXPECT_EQ(rig.At(0.0f).w, 9) << "a disabled controller writes nothing";
    rig.controller.SetFlag(1);
    expectSameRotation(rig.At(0.0f), aboutZ(90), "enabled again");
}

// The record after the Kiro part, from the layout table: raw-key byte,
// count, 44-byte records (time, w x y z, spins, five TCB numbers), track
// byte, then the track (type, ORT before, ORT after, count, 44-byte keys:
// w x y z, time, ease in, ease out, tension, continuity, bias, spins).
StreamBytes quaternionRecord()
{
    // Neighbouring numbers differ where it matters, so two fields read in the wrong order show up.
    // The record carries both raw keys and a track, and neither is derived from the other: the
    // times are 0.5 s and tick 96.
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgQuaternionKiroController", 1, "rot", 7, 0, 1);
    bytes.I32(0).F32(0.0f).F32(2.0f).F32(0.0f).F32(1.0f).I32(1).U32(0).U32(0);  // controller
    bytes.I32(2).I32(0).I32(1).U8(0).U32(PARAM).I32(0);                        // Kiro part
    bytes.U8(1).I32(1);
    // The rotation is half a turn about z, and the one in the track below is about y, so the two
    // cannot be confused.
    bytes.F32(0.5f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).I32(2);
    bytes.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(0.5f);
    bytes.U8(1).U8(4).U8(1).U8(2).I32(1);
    bytes.F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f).I32(96);
    bytes.F32(0.6f).F32(0.7f).F32(0.8f).F32(0.9f).F32(1.0f).I32(3);
    return bytes;
}

TEST(TsgQuaternionKiro, RecordFromTheLayoutTable)
{
    const StreamBytes bytes = quaternionRecord();
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* p = TsgObject::CastTo<TsgQuaternionKiroController>(stream.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetType(), 2);
    EXPECT_EQ(p->GetParamId(), PARAM);
    ASSERT_NE(p->GetRawKeys(), nullptr);
    ASSERT_EQ(p->GetRawKeys()->GetCount(), 1);
    EXPECT_FLOAT_EQ(p->GetRawKeys()->GetTime(0), 0.5f);
    std::int32_t iSpins = 0;
    float fBias = 0;
    std::memcpy(&iSpins, p->GetRawKeys()->GetRecord(0) + 20, 4);
    // Offset 40 is the fifth of the floats that start at 24, the bias.
    std::memcpy(&fBias, p->GetRawKeys()->GetRecord(0) + 40, 4);
    EXPECT_EQ(iSpins, 2);
    EXPECT_FLOAT_EQ(fBias, 0.5f);
    const TsgQuatKeyTrack* pTrack = p->GetTrack();
    ASSERT_NE(pTrack, nullptr);
    EXPECT_EQ(pTrack->GetKeyType(), 4);
    EXPECT_EQ(pTrack->GetOrtBefore(), 1);
    EXPECT_EQ(pTrack->GetOrtAfter(), 2);
    ASSERT_EQ(pTrack->GetKeyCount(), 1);
    EXPECT_EQ(pTrack->GetKey(0)->GetTime(), 96);
    EXPECT_FLOAT_EQ(pTrack->GetKey(0)->GetValue().y, 1.0f);
    EXPECT_FLOAT_EQ(pTrack->GetKey(0)->GetBias(), 1.0f);
    EXPECT_EQ(pTrack->GetKey(0)->GetSpins(), 3);
    std::vector<std::uint8_t> aSaved;
    ASSERT_TRUE(stream.SaveToBuffer(aSaved));
    // Saving has to give back the very same bytes, so loading may neither drop the raw keys nor
    // rebuild the track from them.
    EXPECT_EQ(aSaved, bytes.bytes());
    const std::string sTree = p->BuildStringTree(true)->GetString(1);
    EXPECT_EQ(sTree, "raw key count = 1");
    EXPECT_EQ(std::string(p->BuildStringTree(true)->GetString(2)), "kiro key count = 1");
}

TEST(TsgQuaternionKiro, MalformedRecordsFailTheLoad)
{
    struct Case {
        const char* sWhat;
        std::size_t uCut;   // bytes of the good record kept
        std::vector<std::uint8_t> aTail;
    };
    const StreamBytes good = quaternionRecord();
    // Counts back from the end: the raw part is 1 + 4 + 44 bytes and the track part 1 + 3 + 4 +
    // 44. Adding 1 steps over the raw-key byte to the count itself.
    const std::size_t uRawCount = good.bytes().size() - (1 + 4 + 44) - (1 + 3 + 4 + 44) + 1;
    auto i32 = [](std::int32_t i) {
        std::vector<std::uint8_t> a(4);
        std::memcpy(a.data(), &i, 4);
        return a;
    };
    // The track's count sits just before its single 44-byte key.
    const std::size_t uTrackCount = good.bytes().size() - 44 - 4;
    const Case aCases[] = {
        {"raw key count past the end", uRawCount, i32(3)},
        {"negative raw key count", uRawCount, i32(-1)},
        {"track key count past the end", uTrackCount, i32(5)},
        {"cut inside a track key", good.bytes().size() - 3, {}},
        {"cut before the track byte", uTrackCount - 3 - 1, {}},
    };
    for (const Case& c : aCases) {
        // Keeps the good record up to the cut. With a tail, the four new bytes take the place of
        // the count and the rest follows unchanged; without one, the record simply ends there.
        std::vector<std::uint8_t> a(good.bytes().begin(), good.bytes().begin() + static_cast<std::ptrdiff_t>(c.uCut));
        a.insert(a.end(), c.aTail.begin(), c.aTail.end());
        if (!c.aTail.empty()) {
            // Skips the four bytes of the old count. A raw count of 3 then asks for 132 bytes
            // where 96 are left.
            const std::size_t uAfter = c.uCut + 4;
            a.insert(a.end(), good.bytes().begin() + static_cast<std::ptrdiff_t>(uAfter), good.bytes().end());
        }
        TsgStream stream;
        EXPECT_FALSE(stream.LoadFromBuffer(0, static_cast<std::int32_t>(a.size()), a.data())) << c.sWhat;
        // A failed load must not leave a half-read object in the stream.
        EXPECT_EQ(stream.GetObjectCount(), 0) << c.sWhat;
    }
}

}  // namespace
