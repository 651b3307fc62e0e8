/*
 * Turns a time into at most four weighted keys and uses them to blend morph target positions into
 * a vertex array. GetContributions finds the keys around the time and expands a cubic Hermite
 * segment into one plain weight per key; Evaluate passes those to the weight-key or the index-key
 * blend, chosen by the key type. The same type decides which key class is made and loaded, so
 * loading settles it before any key is read. The time lookup needs the keys in time order.
 */
#include "engine/animation/tsg_float_key_track.h"

#include <algorithm>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"

TsgFloatKeyTrack::TsgFloatKeyTrack(std::int32_t iKeyType) : m_iKeyType(iKeyType) {}

TsgFloatKeyTrack::~TsgFloatKeyTrack() = default;

TsgFloatKey* TsgFloatKeyTrack::GetKey(int iIndex) const { return m_kKeys.Get(iIndex); }

TsgFloatKey* TsgFloatKeyTrack::RemoveKey(int iIndex) { return m_kKeys.Remove(iIndex); }

// The evaluators cast keys back to these classes by the same key type, so this mapping and their
// casts must change together.
TsgFloatKey* TsgFloatKeyTrack::MakeKey() const
{
    if (m_iKeyType == INDEX_KEYS) {
        return new TsgFloatIndexKey;
    }
    if (m_iKeyType == WEIGHT_KEYS) {
        return new TsgFloatTcbKey;
    }
    return nullptr;
}

// The new key has time 0, so the caller sets its time, then sorts and prepares the track before
// evaluating it.
TsgFloatKey* TsgFloatKeyTrack::AddKey()
{
    TsgFloatKey* pKey = MakeKey();
    return pKey != nullptr ? m_kKeys.Append(pKey) : nullptr;
}

std::int32_t TsgFloatKeyTrack::GetFirstKeyTime() const { return m_kKeys.FirstTime(); }

std::int32_t TsgFloatKeyTrack::GetLastKeyTime() const { return m_kKeys.LastTime(); }

void TsgFloatKeyTrack::SortKeys() { m_kKeys.Sort(); }

void TsgFloatKeyTrack::Prepare() { m_kKeys.Refresh(); }

// A segment is h00*P0 + h01*P1 + h10*T0 + h11*T1, where the tangents T0 and T1 are built from
// differences between neighbouring keys. Sorting the terms by key leaves one weight per key. The
// weights sum to 1 apart from rounding, because h00 + h01 is 1 and a difference adds and subtracts
// the same amount.
int TsgFloatKeyTrack::GetContributions(std::int32_t iTime, Contribution aOut[4]) const
{
    const int n = GetKeyCount();
    if (n == 0) {
        return 0;
    }
    // The first key not earlier than iTime.
    const int j = m_kKeys.Lower(iTime);
    int i0 = 0;
    int i1 = 0;
    float u = 0.0f;
    if (j == n) {
        i0 = i1 = n - 1;
    } else if (j == 0) {
        if (m_kKeys.Time(0) > iTime) {
            aOut[0] = {0, 1.0f};  // before the first key: hold it
            return 1;
        }
        // Here iTime is exactly the first key's time: u stays 0, so key 0 alone is returned below.
        i1 = n == 1 ? 0 : 1;
    } else {
        i0 = j - 1;
        i1 = j;
        // Two 32-bit times can lie further apart than 32 bits hold, hence the 64-bit differences.
        // Keys at 100 and 300 with time 150 give u = 50 / 200 = 0.25.
        const std::int64_t iStart = m_kKeys.Time(i0);
        const std::int64_t iEnd = m_kKeys.Time(i1);
        u = iEnd == iStart ? 0.0f
                           : static_cast<float>(static_cast<std::int64_t>(iTime) - iStart) /
                                 static_cast<float>(iEnd - iStart);
    }

    if (n == 1) {
        aOut[0] = {0, 1.0f};
        return 1;
    }
    if (i0 == i1 || u == 0.0f) {
        aOut[0] = {i0, 1.0f};
        return 1;
    }
    // With no third key to shape a tangent the blend is linear: u = 0.25 gives 0.75 and 0.25.
    if (n == 2) {
        aOut[0] = {i0, 1.0f - u};
        aOut[1] = {i1, u};
        return 2;
    }

    // h00 and h01 scale the end values, h10 and h11 the end tangents. At u = 0.5 they are 0.5,
    // 0.5, 0.125 and -0.125.
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h11 = u3 - u2;
    const Tangents k0 = m_kKeys.RecordOf(i0);
    const Tangents k1 = m_kKeys.RecordOf(i1);
    if (i0 == 0) {
        // The first key's outgoing tangent comes from its tension and the
        // next key's incoming tangent.
        const float s = (1.0f - k0.fTension) * h10 / 2.0f;
        // T0 is (1 - tension) / 2 * (3 * (P1 - P0) - T1), so T1 counts both through h11 and
        // through -s; d gathers the two. With tension 0, u = 0.5 and k1's fInA and fInB at 0.5,
        // the weights are 0.40625, 0.6875 and -0.09375.
        const float d = h11 - s;
        aOut[0] = {0, h00 - 3.0f * s - d * k1.fInA};
        aOut[1] = {1, h01 + 3.0f * s + d * (k1.fInA - k1.fInB)};
        aOut[2] = {2, d * k1.fInB};
        return 3;
    }
    // Mirror of the first segment: the last key's incoming tangent comes from its tension and key
    // n - 2's outgoing tangent. n is at least 3 here, so n - 3 is a valid index.
    if (i1 == n - 1) {
        const float s = (1.0f - k1.fTension) * h11 / 2.0f;
        const float d = h10 - s;
        aOut[0] = {n - 3, -d * k0.fOutA};
        aOut[1] = {n - 2, h00 - 3.0f * s + d * (k0.fOutA - k0.fOutB)};
        aOut[2] = {n - 1, h01 + 3.0f * s + d * k0.fOutB};
        return 3;
    }
    // The branches above took both end segments, so i0 - 1 and i1 + 1 exist. With all four
    // coefficients at 0.5 and u = 0.5 the weights are -0.0625, 0.5625, 0.5625 and -0.0625.
    aOut[0] = {i0 - 1, -k0.fOutA * h10};
    aOut[1] = {i0, h00 + (k0.fOutA - k0.fOutB) * h10 - k1.fInA * h11};
    aOut[2] = {i1, h01 + k0.fOutB * h10 + (k1.fInA - k1.fInB) * h11};
    aOut[3] = {i1 + 1, k1.fInB * h11};
    return 4;
}

void TsgFloatKeyTrack::Evaluate(const TargetList* pTargets, TsgSmartVector3fDataContainer* pVertices,
                                std::int32_t iVertexQuantity, std::int32_t iTime) const
{
    std::vector<float> afWeights;
    Evaluate(pTargets, pVertices, iVertexQuantity, iTime, afWeights);
}

void TsgFloatKeyTrack::Evaluate(const TargetList* pTargets, TsgSmartVector3fDataContainer* pVertices,
                                std::int32_t iVertexQuantity, std::int32_t iTime, std::vector<float>& afWeights) const
{
    if (pTargets == nullptr || pVertices == nullptr || (m_iKeyType != INDEX_KEYS && m_iKeyType != WEIGHT_KEYS)) {
        return;
    }
    std::vector<TsgVector3f>& aVertices = pVertices->GetArray();
    const int iCount = std::min(std::max(iVertexQuantity, 0), static_cast<int>(aVertices.size()));
    Contribution aContrib[4];
    const int iContribs = GetContributions(iTime, aContrib);
    if (m_iKeyType == WEIGHT_KEYS) {
        EvaluateWeightKeys(*pTargets, aVertices, iCount, aContrib, iContribs, afWeights);
    } else {
        EvaluateIndexKeys(*pTargets, aVertices, iCount, aContrib, iContribs);
    }
}

void TsgFloatKeyTrack::EvaluateWeightKeys(const TargetList& aTargets, std::vector<TsgVector3f>& aVertices,
                                          int iCount, const Contribution* aContrib, int iContribs,
                                          std::vector<float>& afWeights) const
{
    const int iTargets = static_cast<int>(aTargets.size());
    // Weights restart at 0 because contributions are added on top. assign reuses the caller's
    // storage when its capacity suffices.
    afWeights.assign(aTargets.size(), 0.0f);
    if (m_kKeys.Empty()) {
        if (afWeights.empty()) {
            return;
        }
        afWeights[0] = 1.0f;
    }
    for (int c = 0; c < iContribs; ++c) {
        const auto* pKey = static_cast<const TsgFloatTcbKey*>(&m_kKeys[aContrib[c].iKey]);
        // A key may hold more or fewer weights than there are targets: surplus ones are dropped,
        // missing ones count as 0.
        const int iKeyWeights = std::min(pKey->GetWeightCount(), iTargets);
        for (int j = 0; j < iKeyWeights; ++j) {
            afWeights[static_cast<std::size_t>(j)] += aContrib[c].fWeight * pKey->GetWeight(j);
        }
    }
    // Only the vertices every target holds: past the shortest one the blend
    // would miss a target's share. Without any target nothing is written.
    bool bAnyTarget = false;
    for (const TsgSmartVector3fDataContainer* pTarget : aTargets) {
        if (pTarget != nullptr) {
            iCount = std::min(iCount, pTarget->GetCount());
            bAnyTarget = true;
        }
    }
    if (!bAnyTarget) {
        return;
    }
    // Per vertex, so a target that shares the output array is read before
    // its vertex is written.
    for (int v = 0; v < iCount; ++v) {
        TsgVector3f kSum{0.0f, 0.0f, 0.0f};
        for (int j = 0; j < iTargets; ++j) {
            const TsgSmartVector3fDataContainer* pTarget = aTargets[static_cast<std::size_t>(j)];
            if (pTarget != nullptr) {
                kSum += afWeights[static_cast<std::size_t>(j)] * pTarget->GetArray()[static_cast<std::size_t>(v)];
            }
        }
        aVertices[static_cast<std::size_t>(v)] = kSum;
    }
}

void TsgFloatKeyTrack::EvaluateIndexKeys(const TargetList& aTargets, std::vector<TsgVector3f>& aVertices,
                                         int iCount, const Contribution* aContrib, int iContribs) const
{
    // Each contribution shows its key's target; an empty track shows
    // target 0. A target outside the list contributes nothing.
    struct Named {
        const TsgSmartVector3fDataContainer* pTarget;
        float fWeight;
    };
    // Four entries suffice, since the empty-track entry is added only when there are no
    // contributions. Contributions naming the same target stay separate, and their weights add up
    // in the sum.
    Named aNamed[4];
    int iNamed = 0;
    auto name = [&](std::int32_t iTarget, float fWeight) {
        if (iTarget >= 0 && iTarget < static_cast<std::int32_t>(aTargets.size()) &&
            aTargets[static_cast<std::size_t>(iTarget)] != nullptr) {
            aNamed[iNamed++] = {aTargets[static_cast<std::size_t>(iTarget)], fWeight};
        }
    };
    if (m_kKeys.Empty()) {
        name(0, 1.0f);
    }
    for (int c = 0; c < iContribs; ++c) {
        const auto* pKey = static_cast<const TsgFloatIndexKey*>(&m_kKeys[aContrib[c].iKey]);
        name(pKey->GetTargetIndex(), aContrib[c].fWeight);
    }
    // With no usable target the output keeps its old positions instead of being zeroed.
    if (iNamed == 0) {
        return;
    }
    for (int i = 0; i < iNamed; ++i) {
        iCount = std::min(iCount, aNamed[i].pTarget->GetCount());
    }
    for (int v = 0; v < iCount; ++v) {
        TsgVector3f kSum{0.0f, 0.0f, 0.0f};
        for (int i = 0; i < iNamed; ++i) {
            kSum += aNamed[i].fWeight * aNamed[i].pTarget->GetArray()[static_cast<std::size_t>(v)];
        }
        aVertices[static_cast<std::size_t>(v)] = kSum;
    }
}

int TsgFloatKeyTrack::SaveChunks(ChunkWriterI* pWriter, int iWeightCount) const
{
    const std::int32_t aiSettings[3] = {m_iKeyType, m_iOrtBefore, m_iOrtAfter};
    return m_kKeys.SaveChunks(pWriter, aiSettings,
                              [&](const TsgFloatKey& key) { return key.SaveChunk(pWriter, iWeightCount); });
}

int TsgFloatKeyTrack::LoadChunks(ChunkFileReaderC* pReader, int iWeightCount)
{
    // Starts from the current values, so a setting the reader does not overwrite is kept.
    std::int32_t aiSettings[3] = {m_iKeyType, m_iOrtBefore, m_iOrtAfter};
    // The settings read so far name the key class.
    auto settle = [&] {
        m_iKeyType = aiSettings[0];
        m_iOrtBefore = aiSettings[1];
        m_iOrtAfter = aiSettings[2];
    };
    const int iResult = m_kKeys.LoadChunks(
        pReader, aiSettings,
        [&](std::uint32_t) {
            // MakeKey reads m_iKeyType, so the settings must reach the members before the first
            // key is made.
            settle();
            // Keys of a type that has none cannot be read.
            return (m_iKeyType == INDEX_KEYS || m_iKeyType == WEIGHT_KEYS) && iWeightCount >= 0;
        },
        [this] { return MakeKey(); },
        [iWeightCount](TsgFloatKey& key, ChunkFileReaderC* pFrom) { return key.LoadChunk(pFrom, iWeightCount); });
    // Covers the case where the callback above never ran. It applies on failure too.
    settle();
    if (iResult == CHUNK_OK) {
        Prepare();
    }
    return iResult;
}

void TsgFloatKeyTrack::Save(TsgStream& stream, int iWeightCount) const
{
    const std::int32_t aiSettings[3] = {m_iKeyType, m_iOrtBefore, m_iOrtAfter};
    m_kKeys.Save(stream, aiSettings, [&](const TsgFloatKey& key) { key.Save(stream, iWeightCount); });
}

bool TsgFloatKeyTrack::Load(TsgStream& stream, TsgStreamLink* pLink, int iWeightCount)
{
    std::int32_t aiSettings[3];
    Keys::LoadSettings(stream, aiSettings);
    m_iKeyType = aiSettings[0];
    m_iOrtBefore = aiSettings[1];
    m_iOrtAfter = aiSettings[2];
    // A negative weight count has to stop here: cast to size_t below, it would become a huge
    // record size.
    if (stream.HasError() || iWeightCount < 0) {
        stream.SetError();
        return false;
    }
    // Bytes per key: 36 for an index key, 32 + 3 * 4 = 44 for a weight key with three weights.
    const std::size_t uRecord =
        m_iKeyType == INDEX_KEYS ? TsgFloatKey::BASE_RECORD_SIZE + 4
                                 : TsgFloatKey::BASE_RECORD_SIZE + static_cast<std::size_t>(iWeightCount) * 4;
    const std::int32_t iCount = stream.ReadCount(uRecord);
    if (stream.HasError()) {
        return false;
    }
    // A track whose type has no keys is still accepted when its count is 0.
    if (iCount != 0 && m_iKeyType != INDEX_KEYS && m_iKeyType != WEIGHT_KEYS) {
        stream.SetError();
        return false;
    }
    const bool bLoaded = m_kKeys.LoadKeys(
        iCount, [this] { return MakeKey(); },
        [&](TsgFloatKey& key) { return key.Load(stream, pLink, iWeightCount); });
    if (bLoaded) {
        Prepare();
    }
    return bLoaded;
}

std::size_t TsgFloatKeyTrack::GetStreamedSize(int iWeightCount) const
{
    return 7 + (m_kKeys.Empty() ? 0 : static_cast<std::size_t>(m_kKeys.Count()) * m_kKeys[0].GetStreamedSize(iWeightCount));
}

std::size_t TsgFloatKeyTrack::GetHeapSize() const
{
    return sizeof(*this) + (m_kKeys.Empty() ? 0 : static_cast<std::size_t>(m_kKeys.Count()) * m_kKeys[0].GetHeapSize());
}
