/*
 * Checks how a float key track turns a time into weighted targets, how it blends them into an
 * output container, and how its keys survive the chunk form. The helpers build targets and tracks
 * from short lists, and one-vertex targets turn a blend into a single number that can be compared
 * with a curve computed here. Tracks are filled, sorted and in most tests prepared before they are
 * evaluated; the last two tests then change keys behind the track's back and compare with a track
 * that was rebuilt or sorted again. The chunk tests write to memory, patch or hand-build the
 * bytes, and read them into a second track.
 */
#include "engine/animation/tsg_float_key_track.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/core/tsg_stream.h"
#include "player/document/mem_chunk_writer.h"
#include "player/sdk/chunk_reader.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

using TargetPtr = TsgSmartPointer<TsgSmartVector3fDataContainer>;

// The returned smart pointer holds the container. Target lists store raw pointers, so a caller has
// to keep this result for as long as a list that names it is in use.
TargetPtr MakeTarget(const std::vector<TsgVector3f>& aPoints)
{
    TargetPtr sp = new TsgSmartVector3fDataContainer(static_cast<int>(aPoints.size()));
    // The assignment replaces the whole array, and the constructor got the same count, so the
    // container's size and its array agree.
    sp->GetArray() = aPoints;
    return sp;
}

// One-vertex targets whose x is the target's own value: the blended x is
// then the sum of the target weights, which the tests compare.
struct Scalars {
    // Holds the references behind the raw pointers in aList. A Scalars object therefore has to
    // outlive the evaluations that use its list.
    std::vector<TargetPtr> aOwned;
    TsgFloatKeyTrack::TargetList aList;
    explicit Scalars(const std::vector<float>& afValues)
    {
        for (float f : afValues) {
            aOwned.push_back(MakeTarget({{f, 0.0f, 0.0f}}));
            aList.push_back(aOwned.back().Get());
        }
    }
};

// The tests fill this by position: time, weights, tension, then inA, inB, outA, outB. What is left
// out stays zero, so a spec of just time and weights has no tangent coefficients.
struct KeySpec {
    std::int32_t iTime;
    std::vector<float> afWeights;
    float fTension = 0.0f;
    float fInA = 0.0f, fInB = 0.0f, fOutA = 0.0f, fOutB = 0.0f;
};

// Accepts the specs in any time order, because the keys are sorted before Prepare runs. After the
// sort a key's index follows its time and not its place in aKeys: specs at 30, 10, 20 become keys
// 2, 0, 1.
std::unique_ptr<TsgFloatKeyTrack> WeightTrack(const std::vector<KeySpec>& aKeys)
{
    auto pTrack = std::make_unique<TsgFloatKeyTrack>(TsgFloatKeyTrack::WEIGHT_KEYS);
    for (const KeySpec& spec : aKeys) {
        // The cast depends on the WEIGHT_KEYS type given above; keys of an INDEX_KEYS track are
        // TsgFloatIndexKey objects instead.
        auto* pKey = static_cast<TsgFloatTcbKey*>(pTrack->AddKey());
        pKey->SetTime(spec.iTime);
        pKey->SetTension(spec.fTension);
        pKey->SetInA(spec.fInA);
        pKey->SetInB(spec.fInB);
        pKey->SetOutA(spec.fOutA);
        pKey->SetOutB(spec.fOutB);
        for (float f : spec.afWeights) {
            pKey->AppendWeight(f);
        }
    }
    pTrack->SortKeys();
    pTrack->Prepare();
    return pTrack;
}

float EvaluateX(const TsgFloatKeyTrack& track, const Scalars& targets, std::int32_t iTime)
{
    // The output starts at -99, which none of the expected blends equals, so an evaluation that
    // writes nothing fails the comparison.
    TargetPtr spOut = MakeTarget({{-99.0f, -99.0f, -99.0f}});
    track.Evaluate(&targets.aList, spOut.Get(), 1, iTime);
    return spOut->GetArray()[0].x;
}

// A track of n keys where key k shows target k alone, over targets of values P.
std::unique_ptr<TsgFloatKeyTrack> OneTargetPerKey(const std::vector<std::int32_t>& aiTimes, std::vector<KeySpec> aSpecs)
{
    // Overwrites the time and weights of each spec and leaves tension and coefficients as given.
    // Three keys get the weight rows 1 0 0, 0 1 0 and 0 0 1, so the blended x becomes the sum of
    // each key's contribution times P(k). aiTimes needs at least as many entries as aSpecs.
    for (std::size_t k = 0; k < aSpecs.size(); ++k) {
        aSpecs[k].iTime = aiTimes[k];
        aSpecs[k].afWeights.assign(aSpecs.size(), 0.0f);
        aSpecs[k].afWeights[k] = 1.0f;
    }
    return WeightTrack(aSpecs);
}

float Hermite(float p0, float p1, float m0, float m1, float u)
{
    const float u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * p0 + (3 * u2 - 2 * u3) * p1 + (u3 - 2 * u2 + u) * m0 + (u3 - u2) * m1;
}

TEST(TsgFloatKeyTrack, TwoKeysBlendLinearlyWhateverTheTension)
{
    const Scalars targets({10.0f, 50.0f});
    for (float fTension : {0.0f, 1.0f, -0.5f}) {
        auto pTrack = WeightTrack({{0, {1.0f, 0.0f}, fTension}, {100, {0.0f, 1.0f}, fTension}});
        // A segment between two middle keys yields four contributions, so the array has room for
        // four even where two are expected.
        TsgFloatKeyTrack::Contribution aContrib[4];
        ASSERT_EQ(pTrack->GetContributions(25, aContrib), 2);
        EXPECT_FLOAT_EQ(aContrib[0].fWeight, 0.75f);
        EXPECT_FLOAT_EQ(aContrib[1].fWeight, 0.25f);
        EXPECT_FLOAT_EQ(EvaluateX(*pTrack, targets, 25), 0.75f * 10.0f + 0.25f * 50.0f);
    }
}

// Tension 1 makes the end factor (1 - tension) / 2 zero, and zero coefficients remove the inner
// tangents, so each segment eases in and out. At time 12, u is 0.2 and the expected x is 2 + 2 *
// (3 * 0.04 - 2 * 0.008) = 2.208.
TEST(TsgFloatKeyTrack, FullTensionAndNoTangentsGiveASmoothStep)
{
    const Scalars targets({1.0f, 2.0f, 4.0f, 8.0f, 16.0f});
    std::vector<KeySpec> aSpecs(5);
    for (KeySpec& spec : aSpecs) {
        spec.fTension = 1.0f;
    }
    auto pTrack = OneTargetPerKey({0, 10, 20, 30, 40}, aSpecs);
    for (std::int32_t iTime : {0, 3, 12, 17, 25, 31, 39, 40}) {
        // The limit of 3 keeps time 40 in the last segment, with u = 1. Without it k would be 4,
        // and k + 1 would run past the five targets.
        const int k = std::min(iTime / 10, 3);
        const float u = static_cast<float>(iTime - 10 * k) / 10.0f;
        const float fP0 = targets.aOwned[static_cast<std::size_t>(k)]->GetArray()[0].x;
        const float fP1 = targets.aOwned[static_cast<std::size_t>(k + 1)]->GetArray()[0].x;
        EXPECT_NEAR(EvaluateX(*pTrack, targets, iTime), Hermite(fP0, fP1, 0.0f, 0.0f, u), 1e-4f) << iTime;
    }
}

TEST(TsgFloatKeyTrack, BlendFollowsTheKeysTangents)
{
    // Values at the keys and tangent coefficients of every key: the blend
    // must be the Hermite curve with IN(k) = inA (P(k) - P(k-1)) +
    // inB (P(k+1) - P(k)) and OUT(k) alike, the end tangents from tension.
    const std::vector<float> P = {1.0f, 3.0f, 2.0f, 6.0f, 5.0f};
    const Scalars targets(P);
    std::vector<KeySpec> aSpecs(5);
    for (std::size_t k = 0; k < aSpecs.size(); ++k) {
        // Each coefficient changes from key to key, so using a neighbour's value, or swapping the
        // in and out pairs, shifts the expected curve. The tensions run from -0.2 at the first key
        // to 0.2 at the last.
        const float f = static_cast<float>(k);
        aSpecs[k].fTension = 0.1f * f - 0.2f;
        aSpecs[k].fInA = 0.3f + 0.1f * f;
        aSpecs[k].fInB = 0.6f - 0.05f * f;
        aSpecs[k].fOutA = 0.2f + 0.15f * f;
        aSpecs[k].fOutB = 0.4f - 0.1f * f;
    }
    // The segments last 100, 50, 150 and 20. The tangents expected below contain no durations, so
    // a track that scaled them by segment length would not match.
    const std::vector<std::int32_t> aiTimes = {0, 100, 150, 300, 320};
    auto pTrack = OneTargetPerKey(aiTimes, aSpecs);
    // Both lambdas read P(k - 1) and P(k + 1), so they hold for the inner keys 1 to 3. The two end
    // keys have a neighbour on one side and get their tangents from the tension branches below.
    auto in = [&](int k) { return aSpecs[k].fInA * (P[k] - P[k - 1]) + aSpecs[k].fInB * (P[k + 1] - P[k]); };
    auto out = [&](int k) { return aSpecs[k].fOutA * (P[k] - P[k - 1]) + aSpecs[k].fOutB * (P[k + 1] - P[k]); };
    for (std::int32_t iTime : {30, 100, 120, 200, 290, 310}) {
        int i0 = 0;
        // The strict comparison puts a time that equals a key into the segment ending there: time
        // 100 stays at i0 = 0 with u = 1. The loop needs no bound of its own because the largest
        // tested time, 310, lies before the last key at 320.
        while (aiTimes[static_cast<std::size_t>(i0 + 1)] < iTime) {
            ++i0;
        }
        const int i1 = i0 + 1;
        const float u = static_cast<float>(iTime - aiTimes[i0]) / static_cast<float>(aiTimes[i1] - aiTimes[i0]);
        float fOut = 0.0f;
        float fIn = 0.0f;
        if (i0 == 0) {
            fIn = in(1);
            // The incoming tangent at key 1 has to be known first, since the first key's tangent
            // is derived from it. Here fIn = 0.4 * 2 + 0.55 * -1 = 0.25, and with tension -0.2
            // fOut = 0.6 * (3 * 2 - 0.25) = 3.45.
            fOut = (1.0f - aSpecs[0].fTension) / 2.0f * (3.0f * (P[1] - P[0]) - fIn);
        } else if (i1 == 4) {
            fOut = out(3);
            // Mirror image of the first segment, starting from the outgoing tangent of key 3: fOut
            // = 0.65 * 4 + 0.1 * -1 = 2.5, and with tension 0.2 fIn = 0.4 * (3 * -1 - 2.5) = -2.2.
            fIn = (1.0f - aSpecs[4].fTension) / 2.0f * (3.0f * (P[4] - P[3]) - fOut);
        } else {
            fOut = out(i0);
            fIn = in(i1);
        }
        EXPECT_NEAR(EvaluateX(*pTrack, targets, iTime), Hermite(P[i0], P[i1], fOut, fIn, u), 1e-4f) << iTime;
    }
}

TEST(TsgFloatKeyTrack, TimeOnAMiddleKeyShowsThatKey)
{
    const Scalars targets({1.0f, 2.0f, 4.0f, 8.0f});
    std::vector<KeySpec> aSpecs(4);
    for (KeySpec& spec : aSpecs) {
        // Tangents that are not zero make the check meaningful: they may bend the curve between
        // keys, but their factors vanish at u = 0 and u = 1, so the key's own value has to remain.
        spec.fInA = 0.5f;
        spec.fOutB = 0.5f;
    }
    auto pTrack = OneTargetPerKey({0, 10, 20, 30}, aSpecs);
    TsgFloatKeyTrack::Contribution aContrib[4];
    // The count stays at four although the other weights cancel out at the key, so callers cannot
    // take the count as the number of keys that are visible.
    EXPECT_EQ(pTrack->GetContributions(20, aContrib), 4);  // segment (1, 2) at its end
    EXPECT_NEAR(EvaluateX(*pTrack, targets, 10), 2.0f, 1e-5f);
    EXPECT_NEAR(EvaluateX(*pTrack, targets, 20), 4.0f, 1e-5f);
}

// Before time 10 the first key's mix holds, 0.5 * 1 + 0.5 * 2 = 1.5, and after time 30 the last
// key's target value 4. Times 9 and 31 test the step just outside the range, -50 and 5000 a
// distance well beyond it.
TEST(TsgFloatKeyTrack, WeightKeysHoldTheEndKeysOutsideTheRange)
{
    const Scalars targets({1.0f, 2.0f, 4.0f});
    auto pTrack = WeightTrack({{10, {0.5f, 0.5f, 0.0f}}, {20, {0.0f, 1.0f, 0.0f}}, {30, {0.0f, 0.0f, 1.0f}}});
    EXPECT_FLOAT_EQ(EvaluateX(*pTrack, targets, -50), 1.5f);
    EXPECT_FLOAT_EQ(EvaluateX(*pTrack, targets, 9), 1.5f);
    EXPECT_FLOAT_EQ(EvaluateX(*pTrack, targets, 31), 4.0f);
    EXPECT_FLOAT_EQ(EvaluateX(*pTrack, targets, 5000), 4.0f);
}

TEST(TsgFloatKeyTrack, OneWeightKeyBlendsEveryVertex)
{
    TargetPtr spA = MakeTarget({{1, 2, 3}, {4, 5, 6}, {-1, 0, 1}});
    TargetPtr spB = MakeTarget({{10, 20, 30}, {0, 0, 0}, {2, 2, 2}});
    const TsgFloatKeyTrack::TargetList aTargets = {spA.Get(), spB.Get()};
    // A lone key applies at any time asked for, here 42 against a key at 0. For vertex 0 the x is
    // 0.3 * 1 + 0.7 * 10 = 7.3.
    auto pTrack = WeightTrack({{0, {0.3f, 0.7f}}});
    TargetPtr spOut = MakeTarget(std::vector<TsgVector3f>(3));
    pTrack->Evaluate(&aTargets, spOut.Get(), 3, 42);
    for (std::size_t v = 0; v < 3; ++v) {
        const TsgVector3f kExpected = 0.3f * spA->GetArray()[v] + 0.7f * spB->GetArray()[v];
        EXPECT_FLOAT_EQ(spOut->GetArray()[v].x, kExpected.x);
        EXPECT_FLOAT_EQ(spOut->GetArray()[v].y, kExpected.y);
        EXPECT_FLOAT_EQ(spOut->GetArray()[v].z, kExpected.z);
    }
}

TEST(TsgFloatKeyTrack, EmptyTrackShowsTheFirstTarget)
{
    TargetPtr spA = MakeTarget({{1, 2, 3}, {4, 5, 6}});
    TargetPtr spB = MakeTarget({{7, 7, 7}, {8, 8, 8}});
    const TsgFloatKeyTrack::TargetList aTargets = {spA.Get(), spB.Get()};
    // Without keys there is nothing to weight, and both key types fall back to target 0. The
    // components read below, 5 and 3, differ from the 8 and 7 that the second target would give.
    for (std::int32_t iType : {TsgFloatKeyTrack::INDEX_KEYS, TsgFloatKeyTrack::WEIGHT_KEYS}) {
        TsgFloatKeyTrack track(iType);
        TargetPtr spOut = MakeTarget(std::vector<TsgVector3f>(2));
        track.Evaluate(&aTargets, spOut.Get(), 2, 5);
        EXPECT_FLOAT_EQ(spOut->GetArray()[1].y, 5.0f) << iType;
        EXPECT_FLOAT_EQ(spOut->GetArray()[0].z, 3.0f) << iType;
    }
}

TEST(TsgFloatKeyTrack, IndexKeysWriteOnlyWhatEveryNamedTargetHolds)
{
    TargetPtr spSmall = MakeTarget({{1, 1, 1}, {2, 2, 2}});
    TargetPtr spLarge = MakeTarget({{3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}});
    const TsgFloatKeyTrack::TargetList aTargets = {spSmall.Get(), spLarge.Get()};
    TsgFloatKeyTrack track(TsgFloatKeyTrack::INDEX_KEYS);
    auto* pFirst = static_cast<TsgFloatIndexKey*>(track.AddKey());
    pFirst->SetTime(0);
    pFirst->SetTargetIndex(0);
    auto* pSecond = static_cast<TsgFloatIndexKey*>(track.AddKey());
    pSecond->SetTime(100);
    pSecond->SetTargetIndex(1);
    // This track is evaluated after sorting alone, without a call to Prepare.
    track.SortKeys();

    // The -1 fill marks vertices that were not written. At time 50 both targets count half, so
    // vertex 0 becomes 0.5 * 1 + 0.5 * 3 = 2 and vertex 1 becomes 3; vertices 2 and 3 are absent
    // from the small target and keep the mark.
    TargetPtr spOut = MakeTarget(std::vector<TsgVector3f>(4, TsgVector3f{-1, -1, -1}));
    track.Evaluate(&aTargets, spOut.Get(), 4, 50);
    EXPECT_FLOAT_EQ(spOut->GetArray()[0].x, 2.0f);
    EXPECT_FLOAT_EQ(spOut->GetArray()[1].x, 3.0f);
    EXPECT_FLOAT_EQ(spOut->GetArray()[2].x, -1.0f);
    EXPECT_FLOAT_EQ(spOut->GetArray()[3].x, -1.0f);

    // Past the last key only the large target is named: all four vertices.
    track.Evaluate(&aTargets, spOut.Get(), 4, 500);
    EXPECT_FLOAT_EQ(spOut->GetArray()[3].x, 6.0f);
    // A geometry quantity beyond its own array is cut to the array.
    TargetPtr spShort = MakeTarget(std::vector<TsgVector3f>(1));
    track.Evaluate(&aTargets, spShort.Get(), 4, 500);
    EXPECT_FLOAT_EQ(spShort->GetArray()[0].x, 3.0f);
}

TEST(TsgFloatKeyTrack, TargetsOutsideTheListAreSkipped)
{
    TargetPtr spA = MakeTarget({{2, 2, 2}});
    const TsgFloatKeyTrack::TargetList aTargets = {spA.Get()};
    TsgFloatKeyTrack track(TsgFloatKeyTrack::INDEX_KEYS);
    for (std::int32_t iTarget : {7, -3}) {
        auto* pKey = static_cast<TsgFloatIndexKey*>(track.AddKey());
        // The count already includes the key just added, so the two keys land at 10 and 20 and
        // time 15 lies halfway between them.
        pKey->SetTime(static_cast<std::int32_t>(track.GetKeyCount()) * 10);
        pKey->SetTargetIndex(iTarget);
    }
    TargetPtr spOut = MakeTarget({{-1, -1, -1}});
    track.Evaluate(&aTargets, spOut.Get(), 1, 15);
    // Neither 7 nor -3 names an entry of the one-element list, so no target is left to blend and
    // the output keeps its old value.
    EXPECT_FLOAT_EQ(spOut->GetArray()[0].x, -1.0f);
    static_cast<TsgFloatIndexKey*>(track.GetKey(0))->SetTargetIndex(0);
    track.Evaluate(&aTargets, spOut.Get(), 1, 15);  // half of target 0, the other key skipped
    // The remaining weight is not scaled up to make good the skipped key: 0.5 * 2 gives 1, not 2.
    EXPECT_FLOAT_EQ(spOut->GetArray()[0].x, 1.0f);

    // Weight keys with more weights than targets read only the targets.
    auto pWeights = WeightTrack({{0, {0.5f, 9.0f, 9.0f}}});
    pWeights->Evaluate(&aTargets, spOut.Get(), 1, 0);
    EXPECT_FLOAT_EQ(spOut->GetArray()[0].x, 1.0f);
}

TEST(TsgFloatKeyTrack, KeysAndOtherTypes)
{
    // Type 8 is neither index nor weight keys. Such a track creates no keys, and evaluating it
    // leaves the output alone, unlike an empty track of the two known types, which shows target 0.
    TsgFloatKeyTrack odd(8);
    EXPECT_EQ(odd.AddKey(), nullptr);
    EXPECT_EQ(odd.GetKeyCount(), 0);
    TargetPtr spA = MakeTarget({{2, 2, 2}});
    const TsgFloatKeyTrack::TargetList aTargets = {spA.Get()};
    TargetPtr spOut = MakeTarget({{-1, -1, -1}});
    odd.Evaluate(&aTargets, spOut.Get(), 1, 0);
    EXPECT_FLOAT_EQ(spOut->GetArray()[0].x, -1.0f);

    // The times are given out of order, so first and last time, and the indices used below, show
    // the sorted order 10, 20, 30.
    auto pTrack = WeightTrack({{30, {}}, {10, {}}, {20, {}}});
    EXPECT_EQ(pTrack->GetFirstKeyTime(), 10);
    EXPECT_EQ(pTrack->GetLastKeyTime(), 30);
    EXPECT_EQ(pTrack->GetKey(3), nullptr);
    // RemoveKey hands the key over to the caller, who has to delete it; the unique_ptr does so
    // here. An index past the end gives null and removes nothing.
    std::unique_ptr<TsgFloatKey> pRemoved(pTrack->RemoveKey(0));
    ASSERT_NE(pRemoved, nullptr);
    EXPECT_EQ(pRemoved->GetTime(), 10);
    EXPECT_EQ(pTrack->GetKeyCount(), 2);
    EXPECT_EQ(pTrack->GetFirstKeyTime(), 20);
    EXPECT_EQ(pTrack->RemoveKey(5), nullptr);
}

// --- Chunk form

std::vector<std::uint8_t> SaveChunks(const TsgFloatKeyTrack& track, int iWeights)
{
    // The bytes are taken after close. The tests that both save and load pass the same iWeights on
    // each side.
    MemChunkWriterC writer;
    EXPECT_EQ(writer.open("TRK", 3), 0);
    EXPECT_EQ(track.SaveChunks(&writer, iWeights), 0);
    EXPECT_EQ(writer.close(), 0);
    return writer.bytes();
}

// Opening the memory has to succeed, but the result of the load is returned unchecked because some
// tests expect it to fail.
int LoadChunks(TsgFloatKeyTrack& track, const std::vector<std::uint8_t>& aBytes, int iWeights)
{
    MemChunkReaderC reader;
    EXPECT_EQ(reader.open_memory(aBytes.data(), static_cast<std::uint32_t>(aBytes.size()), "TRK", 3), 0);
    return track.LoadChunks(&reader, iWeights);
}

// Appends the low byte first, so 0x1000 becomes 00 10 00 00.
void PutU32(std::vector<std::uint8_t>& a, std::uint32_t u)
{
    for (int i = 0; i < 4; ++i) {
        a.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
}

// Builds a chunk by hand: id, version and size, four bytes each, then the data. The size counts
// its own 12-byte header, so three bytes of data give a size of 15.
std::vector<std::uint8_t> Chunk(std::uint32_t uId, std::uint32_t uVersion, const std::vector<std::uint8_t>& aData)
{
    std::vector<std::uint8_t> a;
    PutU32(a, uId);
    PutU32(a, uVersion);
    PutU32(a, static_cast<std::uint32_t>(aData.size() + 12));
    a.insert(a.end(), aData.begin(), aData.end());
    return a;
}

TEST(TsgFloatKeyTrackChunks, RoundTripKeepsEveryField)
{
    auto pTrack = WeightTrack({{40, {0.25f, 0.75f}, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f}, {7, {1.0f, 0.0f}}});
    pTrack->SetOrtBefore(2);
    pTrack->SetOrtAfter(3);
    // KeySpec has no continuity or bias, so they are set through the key. The key at 40 was listed
    // first but is at index 1 after sorting behind the one at 7.
    pTrack->GetKey(1)->SetContinuity(-0.6f);
    pTrack->GetKey(1)->SetBias(0.9f);
    const std::vector<std::uint8_t> aBytes = SaveChunks(*pTrack, 2);
    // Signature, two chunk headers, 3 settings bytes, the count and 2 x 40 bytes.
    EXPECT_EQ(aBytes.size(), 3u + 24u + 3u + 4u + 80u);

    // The key type given here is replaced by the one in the settings chunk during loading.
    TsgFloatKeyTrack loaded(0);
    ASSERT_EQ(LoadChunks(loaded, aBytes, 2), 0);
    EXPECT_EQ(loaded.GetKeyType(), TsgFloatKeyTrack::WEIGHT_KEYS);
    EXPECT_EQ(loaded.GetOrtBefore(), 2);
    EXPECT_EQ(loaded.GetOrtAfter(), 3);
    ASSERT_EQ(loaded.GetKeyCount(), 2);
    auto* pKey = static_cast<TsgFloatTcbKey*>(loaded.GetKey(1));
    EXPECT_EQ(pKey->GetTime(), 40);
    EXPECT_FLOAT_EQ(pKey->GetTension(), 0.5f);
    EXPECT_FLOAT_EQ(pKey->GetInA(), 0.1f);
    EXPECT_FLOAT_EQ(pKey->GetInB(), 0.2f);
    EXPECT_FLOAT_EQ(pKey->GetOutA(), 0.3f);
    EXPECT_FLOAT_EQ(pKey->GetOutB(), 0.4f);
    ASSERT_EQ(pKey->GetWeightCount(), 2);
    EXPECT_FLOAT_EQ(pKey->GetWeight(1), 0.75f);
    EXPECT_FLOAT_EQ(pKey->GetContinuity(), -0.6f);
    EXPECT_FLOAT_EQ(pKey->GetBias(), 0.9f);
    EXPECT_EQ(loaded.GetKey(0)->GetTime(), 7);
}

TEST(TsgFloatKeyTrackChunks, UnknownVersionIsSkipped)
{
    std::vector<std::uint8_t> aBytes = {'T', 'R', 'K'};
    // The same id with version 1 carries the settings in the test below. With version 2 the data
    // 4, 0, 0 must not be applied, and loading still succeeds.
    const std::vector<std::uint8_t> aSettings = Chunk(0x1000, 2, {4, 0, 0});
    aBytes.insert(aBytes.end(), aSettings.begin(), aSettings.end());
    const std::vector<std::uint8_t> aOther = Chunk(0x3000, 1, {1, 2, 3, 4});
    aBytes.insert(aBytes.end(), aOther.begin(), aOther.end());
    TsgFloatKeyTrack track(2);
    EXPECT_EQ(LoadChunks(track, aBytes, 1), 0);
    // The type stays as constructed, and both out-of-range settings keep the 1 they had before the
    // load.
    EXPECT_EQ(track.GetKeyType(), 2);
    EXPECT_EQ(track.GetOrtBefore(), 1);
    EXPECT_EQ(track.GetOrtAfter(), 1);
}

TEST(TsgFloatKeyTrackChunks, CountBeyondTheChunkFailsAndKeepsTheWholeKeys)
{
    TsgFloatKeyTrack source(TsgFloatKeyTrack::INDEX_KEYS);
    source.AddKey()->SetTime(5);
    std::vector<std::uint8_t> aBytes = SaveChunks(source, 0);
    // Claim a billion keys in the key chunk (its count follows the header).
    const std::size_t uCount = 3 + 12 + 3 + 12;
    aBytes[uCount + 3] = 0x40;
    TsgFloatKeyTrack track(TsgFloatKeyTrack::INDEX_KEYS);
    // The one key that is really present is read and kept before the data runs out, so a failed
    // load can leave keys in the track.
    EXPECT_EQ(LoadChunks(track, aBytes, 0), CHUNK_ERROR);
    ASSERT_EQ(track.GetKeyCount(), 1);
    EXPECT_EQ(track.GetKey(0)->GetTime(), 5);

    // Keys of a type that has none cannot be read.
    std::vector<std::uint8_t> aOdd = {'T', 'R', 'K'};
    const std::vector<std::uint8_t> aSettings = Chunk(0x1000, 1, {8, 1, 1});
    std::vector<std::uint8_t> aKeyData;
    PutU32(aKeyData, 1);
    // The count of 1 is followed by 36 zero bytes as key data, so the chunk is not empty when the
    // load fails.
    aKeyData.resize(aKeyData.size() + 36);
    const std::vector<std::uint8_t> aKeys = Chunk(0x2000, 1, aKeyData);
    aOdd.insert(aOdd.end(), aSettings.begin(), aSettings.end());
    aOdd.insert(aOdd.end(), aKeys.begin(), aKeys.end());
    TsgFloatKeyTrack odd(2);
    EXPECT_EQ(LoadChunks(odd, aOdd, 0), CHUNK_ERROR);
    EXPECT_EQ(odd.GetKeyCount(), 0);
}

}  // namespace

namespace {

// A key moved through the object the track handed out, before the track is
// sorted or prepared again: the search follows the keys' own times, as long
// as they are in order.
TEST(TsgFloatKeyTrack, SearchFollowsAKeyMovedThroughItsObject)
{
    // Key iKey is moved to iNewTime, then the track is asked at iAt.
    struct Case {
        int iKey;
        std::int32_t iNewTime;
        std::int32_t iAt;
    };
    // No move passes a neighbour, so the keys stay in order. Each query changes its place: 470
    // goes from segment (4, 5) to (5, 6), 540 from (5, 6) to (4, 5), -20 from before the first key
    // to inside the range, and 1950 from behind the last key to inside it.
    const Case aCases[] = {{5, 450, 470}, {5, 560, 540}, {0, -40, -20}, {19, 1990, 1950}};
    std::vector<std::int32_t> aiTimes;
    for (int k = 0; k < 20; ++k) {
        aiTimes.push_back(k * 100);
    }
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.iKey);
        auto pTrack = OneTargetPerKey(aiTimes, std::vector<KeySpec>(aiTimes.size()));
        // The query at 1850 comes before the move, so a search result kept from the old times
        // would show up in the next query.
        TsgFloatKeyTrack::Contribution aContrib[4];
        (void)pTrack->GetContributions(1850, aContrib);
        pTrack->GetKey(c.iKey)->SetTime(c.iNewTime);
        std::vector<std::int32_t> aiNow = aiTimes;
        aiNow[static_cast<std::size_t>(c.iKey)] = c.iNewTime;
        // The reference is built with the moved time from the start, then sorted and prepared, so
        // it never saw the old one.
        auto pFresh = OneTargetPerKey(aiNow, std::vector<KeySpec>(aiNow.size()));
        TsgFloatKeyTrack::Contribution aFresh[4];
        const int iCount = pTrack->GetContributions(c.iAt, aContrib);
        ASSERT_EQ(iCount, pFresh->GetContributions(c.iAt, aFresh));
        for (int i = 0; i < iCount; ++i) {
            EXPECT_EQ(aContrib[i].iKey, aFresh[i].iKey);
            // Exact comparison, without tolerance: both tracks should do the same arithmetic on
            // the same key values.
            EXPECT_EQ(aContrib[i].fWeight, aFresh[i].fWeight);
        }
    }
}

}  // namespace

namespace {

// Tangents changed through a key's object after the track was prepared,
// read before the track is told: the blend follows the object, the same as
// once a sort has taken them in. A removed key leaves the rest as they were.
TEST(TsgFloatKeyTrack, BlendFollowsKeysChangedThroughTheirObjects)
{
    // The edit is a plain function pointer, so the lambdas cannot capture and receive the track as
    // their argument. iAt lies in a segment the edit affects: 430 is between keys 4 and 5, where
    // the outgoing side of 4 and the incoming side of 5 count, while 30 and 1870 lie in the first
    // and last segments.
    struct Case {
        const char* pName;
        void (*edit)(TsgFloatKeyTrack&);
        std::int32_t iAt;
    };
    const Case aCases[] = {
        {"in a", [](TsgFloatKeyTrack& r) { r.GetKey(5)->SetInA(0.4f); }, 430},
        {"in b", [](TsgFloatKeyTrack& r) { r.GetKey(5)->SetInB(0.4f); }, 430},
        {"out a", [](TsgFloatKeyTrack& r) { r.GetKey(4)->SetOutA(0.4f); }, 430},
        {"out b", [](TsgFloatKeyTrack& r) { r.GetKey(4)->SetOutB(0.4f); }, 430},
        {"first tension", [](TsgFloatKeyTrack& r) { r.GetKey(0)->SetTension(0.5f); }, 30},
        {"last tension", [](TsgFloatKeyTrack& r) { r.GetKey(19)->SetTension(0.5f); }, 1870},
        {"time", [](TsgFloatKeyTrack& r) { r.GetKey(5)->SetTime(560); }, 470},
        {"removed", [](TsgFloatKeyTrack& r) { delete r.RemoveKey(5); }, 470},
    };
    std::vector<std::int32_t> aiTimes;
    for (int k = 0; k < 20; ++k) {
        aiTimes.push_back(k * 100);
    }
    std::vector<KeySpec> aSpecs(aiTimes.size());
    for (KeySpec& spec : aSpecs) {
        // With zero coefficients on all keys, far less of the blend would depend on tangents; 0.1
        // also differs from the 0.4 that the edits set.
        spec.fInA = spec.fInB = spec.fOutA = spec.fOutB = 0.1f;
    }
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        auto pTrack = OneTargetPerKey(aiTimes, aSpecs);
        TsgFloatKeyTrack::Contribution aBefore[4];
        // Serves as the baseline for bChanged and makes the track answer once with the old values
        // before the edit.
        const int iBefore = pTrack->GetContributions(c.iAt, aBefore);
        c.edit(*pTrack);
        auto pTold = OneTargetPerKey(aiTimes, aSpecs);
        c.edit(*pTold);
        // The reference gets the same edit and is then sorted, which is how a track is told about
        // changed keys.
        pTold->SortKeys();
        TsgFloatKeyTrack::Contribution aNow[4];
        TsgFloatKeyTrack::Contribution aTold[4];
        const int iCount = pTrack->GetContributions(c.iAt, aNow);
        ASSERT_EQ(iCount, pTold->GetContributions(c.iAt, aTold));
        // Guards against an edit without effect at iAt, for which the comparison of the two tracks
        // would pass while proving nothing. A different count already sets it, and the short
        // circuit below then avoids reading aBefore entries that were not filled.
        bool bChanged = iCount != iBefore;
        for (int i = 0; i < iCount; ++i) {
            EXPECT_EQ(aNow[i].iKey, aTold[i].iKey);
            EXPECT_EQ(aNow[i].fWeight, aTold[i].fWeight);
            bChanged = bChanged || aNow[i].fWeight != aBefore[i].fWeight;
        }
        EXPECT_TRUE(bChanged);
    }
}

}  // namespace
