#include "engine/animation/tsg_float_key_track.h"

#include <algorithm>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/chunk_writer.h"

TsgFloatKeyTrack::TsgFloatKeyTrack(std::int32_t iKeyType) : m_iKeyType(iKeyType) {}

TsgFloatKeyTrack::~TsgFloatKeyTrack()
{
    for (TsgFloatKey* pKey : m_apKeys) {
        delete pKey;
    }
}

TsgFloatKey* TsgFloatKeyTrack::GetKey(int iIndex) const
{
    return iIndex >= 0 && iIndex < GetKeyCount() ? m_apKeys[static_cast<std::size_t>(iIndex)] : nullptr;
}

TsgFloatKey* TsgFloatKeyTrack::RemoveKey(int iIndex)
{
    TsgFloatKey* pKey = GetKey(iIndex);
    if (pKey != nullptr) {
        m_apKeys.erase(m_apKeys.begin() + iIndex);
    }
    return pKey;
}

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

TsgFloatKey* TsgFloatKeyTrack::AddKey()
{
    TsgFloatKey* pKey = MakeKey();
    if (pKey != nullptr) {
        m_apKeys.push_back(pKey);
    }
    return pKey;
}

std::int32_t TsgFloatKeyTrack::GetFirstKeyTime() const
{
    return m_apKeys.empty() ? 0 : m_apKeys.front()->GetTime();
}

std::int32_t TsgFloatKeyTrack::GetLastKeyTime() const
{
    return m_apKeys.empty() ? 0 : m_apKeys.back()->GetTime();
}

void TsgFloatKeyTrack::SortKeys()
{
    std::stable_sort(m_apKeys.begin(), m_apKeys.end(),
                     [](const TsgFloatKey* a, const TsgFloatKey* b) { return a->GetTime() < b->GetTime(); });
}

int TsgFloatKeyTrack::GetContributions(std::int32_t iTime, Contribution aOut[4]) const
{
    const int n = GetKeyCount();
    if (n == 0) {
        return 0;
    }
    // The first key not earlier than iTime.
    const int j = static_cast<int>(
        std::lower_bound(m_apKeys.begin(), m_apKeys.end(), iTime,
                         [](const TsgFloatKey* pKey, std::int32_t t) { return pKey->GetTime() < t; }) -
        m_apKeys.begin());
    int i0 = 0;
    int i1 = 0;
    float u = 0.0f;
    if (j == n) {
        i0 = i1 = n - 1;
    } else if (j == 0) {
        if (m_apKeys[0]->GetTime() > iTime) {
            aOut[0] = {0, 1.0f};  // before the first key: hold it
            return 1;
        }
        i1 = n == 1 ? 0 : 1;
    } else {
        i0 = j - 1;
        i1 = j;
        const std::int64_t iStart = m_apKeys[static_cast<std::size_t>(i0)]->GetTime();
        const std::int64_t iEnd = m_apKeys[static_cast<std::size_t>(i1)]->GetTime();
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
    if (n == 2) {
        aOut[0] = {i0, 1.0f - u};
        aOut[1] = {i1, u};
        return 2;
    }

    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h11 = u3 - u2;
    const TsgFloatKey& k0 = *m_apKeys[static_cast<std::size_t>(i0)];
    const TsgFloatKey& k1 = *m_apKeys[static_cast<std::size_t>(i1)];
    if (i0 == 0) {
        // The first key's outgoing tangent comes from its tension and the
        // next key's incoming tangent.
        const float s = (1.0f - k0.GetTension()) * h10 / 2.0f;
        const float d = h11 - s;
        aOut[0] = {0, h00 - 3.0f * s - d * k1.GetInA()};
        aOut[1] = {1, h01 + 3.0f * s + d * (k1.GetInA() - k1.GetInB())};
        aOut[2] = {2, d * k1.GetInB()};
        return 3;
    }
    if (i1 == n - 1) {
        const float s = (1.0f - k1.GetTension()) * h11 / 2.0f;
        const float d = h10 - s;
        aOut[0] = {n - 3, -d * k0.GetOutA()};
        aOut[1] = {n - 2, h00 - 3.0f * s + d * (k0.GetOutA() - k0.GetOutB())};
        aOut[2] = {n - 1, h01 + 3.0f * s + d * k0.GetOutB()};
        return 3;
    }
    aOut[0] = {i0 - 1, -k0.GetOutA() * h10};
    aOut[1] = {i0, h00 + (k0.GetOutA() - k0.GetOutB()) * h10 - k1.GetInA() * h11};
    aOut[2] = {i1, h01 + k0.GetOutB() * h10 + (k1.GetInA() - k1.GetInB()) * h11};
    aOut[3] = {i1 + 1, k1.GetInB() * h11};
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
    afWeights.assign(aTargets.size(), 0.0f);
    if (m_apKeys.empty()) {
        if (afWeights.empty()) {
            return;
        }
        afWeights[0] = 1.0f;
    }
    for (int c = 0; c < iContribs; ++c) {
        const auto* pKey = static_cast<const TsgFloatTcbKey*>(m_apKeys[static_cast<std::size_t>(aContrib[c].iKey)]);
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
    Named aNamed[4];
    int iNamed = 0;
    auto name = [&](std::int32_t iTarget, float fWeight) {
        if (iTarget >= 0 && iTarget < static_cast<std::int32_t>(aTargets.size()) &&
            aTargets[static_cast<std::size_t>(iTarget)] != nullptr) {
            aNamed[iNamed++] = {aTargets[static_cast<std::size_t>(iTarget)], fWeight};
        }
    };
    if (m_apKeys.empty()) {
        name(0, 1.0f);
    }
    for (int c = 0; c < iContribs; ++c) {
        const auto* pKey = static_cast<const TsgFloatIndexKey*>(m_apKeys[static_cast<std::size_t>(aContrib[c].iKey)]);
        name(pKey->GetTargetIndex(), aContrib[c].fWeight);
    }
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
    int iResult = CHUNK_OK;
    auto note = [&iResult](int i) {
        if (iResult == CHUNK_OK) {
            iResult = i;
        }
    };
    const std::uint8_t aSettings[3] = {static_cast<std::uint8_t>(m_iKeyType), static_cast<std::uint8_t>(m_iOrtBefore),
                                       static_cast<std::uint8_t>(m_iOrtAfter)};
    pWriter->begin_chunk(CHUNK_SETTINGS, 1);
    note(pWriter->write(aSettings, 3));
    pWriter->end_chunk();

    pWriter->begin_chunk(CHUNK_KEYS, 1);
    const std::uint32_t uCount = static_cast<std::uint32_t>(m_apKeys.size());
    const std::uint8_t aCount[4] = {static_cast<std::uint8_t>(uCount), static_cast<std::uint8_t>(uCount >> 8),
                                    static_cast<std::uint8_t>(uCount >> 16), static_cast<std::uint8_t>(uCount >> 24)};
    note(pWriter->write(aCount, 4));
    for (const TsgFloatKey* pKey : m_apKeys) {
        note(pKey->SaveChunk(pWriter, iWeightCount));
    }
    pWriter->end_chunk();
    return iResult;
}

int TsgFloatKeyTrack::LoadChunks(ChunkFileReaderC* pReader, int iWeightCount)
{
    int iOpen = pReader->open_chunk();
    while (iOpen == CHUNK_OK) {
        int iRead = CHUNK_OK;
        const std::uint32_t uId = pReader->get_chunk_id();
        if (pReader->get_chunk_version() == 1 && uId == CHUNK_SETTINGS) {
            std::uint8_t aSettings[3] = {};
            iRead = pReader->read(aSettings, 3);
            if (iRead == CHUNK_OK) {
                m_iKeyType = aSettings[0];
                m_iOrtBefore = aSettings[1];
                m_iOrtAfter = aSettings[2];
            }
        } else if (pReader->get_chunk_version() == 1 && uId == CHUNK_KEYS) {
            std::uint8_t aCount[4] = {};
            iRead = pReader->read(aCount, 4);
            const std::uint32_t uCount = static_cast<std::uint32_t>(aCount[0]) |
                                         (static_cast<std::uint32_t>(aCount[1]) << 8) |
                                         (static_cast<std::uint32_t>(aCount[2]) << 16) |
                                         (static_cast<std::uint32_t>(aCount[3]) << 24);
            const bool bHasKeys = m_iKeyType == INDEX_KEYS || m_iKeyType == WEIGHT_KEYS;
            if (iRead == CHUNK_OK && uCount != 0 && (!bHasKeys || iWeightCount < 0)) {
                iRead = CHUNK_ERROR;  // keys of a type that has none cannot be read
            }
            // Keys are read one by one, so a count larger than the chunk stops
            // at the first short read and allocates nothing ahead.
            for (std::uint32_t i = 0; iRead == CHUNK_OK && i < uCount; ++i) {
                TsgFloatKey* pKey = MakeKey();
                iRead = pKey->LoadChunk(pReader, iWeightCount);
                if (iRead == CHUNK_OK) {
                    m_apKeys.push_back(pKey);
                } else {
                    delete pKey;
                }
            }
        }
        if (iRead != CHUNK_OK && iRead != CHUNK_END) {
            return iRead;
        }
        const int iClose = pReader->close_chunk();
        if (iClose != CHUNK_OK && iClose != CHUNK_END) {
            return iClose;
        }
        iOpen = pReader->open_chunk();
    }
    if (iOpen != CHUNK_END) {
        return iOpen;
    }
    SortKeys();
    Prepare();
    return CHUNK_OK;
}

void TsgFloatKeyTrack::Save(TsgStream& stream, int iWeightCount) const
{
    stream.WriteU8(static_cast<std::uint8_t>(m_iKeyType));
    stream.WriteU8(static_cast<std::uint8_t>(m_iOrtBefore));
    stream.WriteU8(static_cast<std::uint8_t>(m_iOrtAfter));
    stream.WriteI32(GetKeyCount());
    for (const TsgFloatKey* pKey : m_apKeys) {
        pKey->Save(stream, iWeightCount);
    }
}

bool TsgFloatKeyTrack::Load(TsgStream& stream, TsgStreamLink* pLink, int iWeightCount)
{
    m_iKeyType = stream.ReadU8();
    m_iOrtBefore = stream.ReadU8();
    m_iOrtAfter = stream.ReadU8();
    if (stream.HasError() || iWeightCount < 0) {
        stream.SetError();
        return false;
    }
    const std::size_t uRecord =
        m_iKeyType == INDEX_KEYS ? TsgFloatKey::BASE_RECORD_SIZE + 4
                                 : TsgFloatKey::BASE_RECORD_SIZE + static_cast<std::size_t>(iWeightCount) * 4;
    const std::int32_t iCount = stream.ReadCount(uRecord);
    if (stream.HasError()) {
        return false;
    }
    if (iCount != 0 && m_iKeyType != INDEX_KEYS && m_iKeyType != WEIGHT_KEYS) {
        stream.SetError();
        return false;
    }
    m_apKeys.reserve(m_apKeys.size() + static_cast<std::size_t>(iCount));
    for (std::int32_t i = 0; i < iCount; ++i) {
        TsgFloatKey* pKey = MakeKey();
        if (!pKey->Load(stream, pLink, iWeightCount)) {
            delete pKey;
            return false;
        }
        m_apKeys.push_back(pKey);
    }
    SortKeys();
    Prepare();
    return true;
}

std::size_t TsgFloatKeyTrack::GetStreamedSize(int iWeightCount) const
{
    return 7 + (m_apKeys.empty() ? 0 : m_apKeys.size() * m_apKeys.front()->GetStreamedSize(iWeightCount));
}

std::size_t TsgFloatKeyTrack::GetHeapSize() const
{
    return sizeof(*this) + (m_apKeys.empty() ? 0 : m_apKeys.size() * m_apKeys.front()->GetHeapSize());
}
