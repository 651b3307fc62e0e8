#include "engine/animation/tsg_quat_key_track.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/tsg_math.h"
#include "engine/core/tsg_stream.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/chunk_writer.h"

namespace {
const TsgQuaternionf IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

bool Loops(std::int32_t iOrt)
{
    return iOrt == TsgQuatKeyTrack::ORT_LOOP || iOrt == TsgQuatKeyTrack::ORT_LOOP_JOINED;
}

TsgQuaternionf Sub(const TsgQuaternionf& a, const TsgQuaternionf& b)
{
    return a + (-b);
}

// q or -q, whichever lies on p's side: the same rotation by the shorter way.
TsgQuaternionf nearSide(const TsgQuaternionf& p, const TsgQuaternionf& q)
{
    return p.Dot(q) < 0.0f ? -q : q;
}

TsgQuaternionf shortSlerp(const TsgQuaternionf& p, const TsgQuaternionf& q, float fT)
{
    return TsgQuaternionf().Slerp(p, nearSide(p, q), fT);
}

// Squad through the inner points. Without spins the segment takes the
// shorter way: the later key and its inner point change sign together.
// Spins name whole turns, so their segment keeps the keys' own signs.
TsgQuaternionf shortSquad(float fT, const TsgQuaternionf& q0, const TsgQuaternionf& a0, TsgQuaternionf a1,
                          TsgQuaternionf q1, int iSpins)
{
    if (iSpins == 0 && q0.Dot(q1) < 0.0f) {
        q1 = -q1;
        a1 = -a1;
    }
    const TsgQuaternionf kOuter = TsgQuaternionf().SlerpExtraSpins(q0, q1, fT, iSpins);
    const TsgQuaternionf kInner = TsgQuaternionf().SlerpExtraSpins(a0, a1, fT, iSpins);
    return shortSlerp(kOuter, kInner, 2.0f * fT * (1.0f - fT));
}
}  // namespace

TsgQuatKeyTrack::TsgQuatKeyTrack(std::int32_t iKeyType) : m_iKeyType(iKeyType) {}

TsgQuatKeyTrack::~TsgQuatKeyTrack()
{
    for (TsgQuatKey* pKey : m_apKeys) {
        delete pKey;
    }
}

TsgQuatKey* TsgQuatKeyTrack::GetKey(int iIndex) const
{
    return iIndex >= 0 && iIndex < GetKeyCount() ? m_apKeys[static_cast<std::size_t>(iIndex)] : nullptr;
}

TsgQuatKey* TsgQuatKeyTrack::RemoveKey(int iIndex)
{
    TsgQuatKey* pKey = GetKey(iIndex);
    if (pKey != nullptr) {
        m_apKeys.erase(m_apKeys.begin() + iIndex);
    }
    return pKey;
}

TsgQuatKey* TsgQuatKeyTrack::AddKey()
{
    m_apKeys.push_back(new TsgQuatKey);
    return m_apKeys.back();
}

std::int32_t TsgQuatKeyTrack::GetFirstKeyTime() const
{
    return m_apKeys.empty() ? 0 : m_apKeys.front()->GetTime();
}

std::int32_t TsgQuatKeyTrack::GetLastKeyTime() const
{
    return m_apKeys.empty() ? 0 : m_apKeys.back()->GetTime();
}

void TsgQuatKeyTrack::SortKeys()
{
    std::stable_sort(m_apKeys.begin(), m_apKeys.end(),
                     [](const TsgQuatKey* a, const TsgQuatKey* b) { return a->GetTime() < b->GetTime(); });
}

namespace {
// Key times may lie anywhere in 32 bits: their distance is taken in 64.
float Span(std::int32_t iFrom, std::int32_t iTo)
{
    return static_cast<float>(static_cast<std::int64_t>(iTo) - iFrom);
}
} // namespace

void TsgQuatKeyTrack::ComputeTangents(TsgQuatKey& key, const TsgQuatKey* pPrev, const TsgQuatKey* pNext)
{
    const TsgQuaternionf& q = key.GetValue();
    // A spinning key's own side has no neighbouring rotation to follow:
    // its axis stands in.
    auto spinLog = [](const TsgQuatKey& k) {
        const TsgVector3f& a = k.GetAxis();
        return TsgQuaternionf(0.0f, a.x, a.y, a.z).Log();
    };
    auto near = [&q](const TsgQuaternionf& v) { return v.Dot(q) < 0.0f ? -v : v; };
    TsgQuaternionf kL1;
    TsgQuaternionf kL2;
    if (pPrev != nullptr) {
        kL1 = key.GetSpins() == 0 ? (near(pPrev->GetValue()).Inverse() * q).Log() : spinLog(key);
    }
    if (pNext != nullptr) {
        kL2 = pNext->GetSpins() == 0 ? (q.Inverse() * near(pNext->GetValue())).Log() : spinLog(*pNext);
    }
    if (pPrev == nullptr) {
        kL1 = kL2;
    }
    if (pNext == nullptr) {
        kL2 = kL1;
    }
    const float C = key.GetContinuity();
    const float T = key.GetTension();
    const float B = key.GetBias();
    float f1 = 1.0f;
    float f2 = 1.0f;
    if (pPrev != nullptr && pNext != nullptr) {
        const float k = 2.0f / Span(pPrev->GetTime(), pNext->GetTime());
        const float fAbsC = std::fabs(C);
        f1 = fAbsC + (1.0f - fAbsC) * Span(pPrev->GetTime(), key.GetTime()) * k;
        f2 = fAbsC + (1.0f - fAbsC) * Span(key.GetTime(), pNext->GetTime()) * k;
    }
    const float t = (1.0f - T) / 2.0f;
    const TsgQuaternionf kIn = (t * (1 - C) * (1 + B) * f1) * kL1 + (t * (1 + C) * (1 - B) * f1) * kL2;
    const TsgQuaternionf kOut = (t * (1 + C) * (1 + B) * f2) * kL1 + (t * (1 - C) * (1 - B) * f2) * kL2;
    key.SetInPoint(q * (Sub(kL1, kIn) * 0.5f).Exp());
    key.SetOutPoint(q * (Sub(kOut, kL2) * 0.5f).Exp());
}

void TsgQuatKeyTrack::Prepare()
{
    for (TsgQuatKey* pKey : m_apKeys) {
        float fAngle = 0.0f;
        TsgVector3f kAxis{1.0f, 0.0f, 0.0f};
        pKey->GetValue().ToAxisAngle(fAngle, kAxis);
        pKey->SetAngle(fAngle);
        pKey->SetAxis(kAxis);
    }
    const int n = GetKeyCount();
    if (n < 2) {
        return;
    }
    auto key = [this](int i) { return m_apKeys[static_cast<std::size_t>(i)]; };
    for (int k = 1; k < n - 1; ++k) {
        ComputeTangents(*key(k), key(k - 1), key(k + 1));
    }
    ComputeTangents(*key(0), m_iOrtBefore == ORT_LOOP_JOINED && n >= 3 ? key(n - 1) : nullptr, key(1));
    ComputeTangents(*key(n - 1), key(n - 2), m_iOrtAfter == ORT_LOOP_JOINED && n >= 3 ? key(0) : nullptr);
}

float TsgQuatKeyTrack::Ease(float fU, float fEaseOut, float fEaseIn)
{
    float a = fEaseOut;
    float b = fEaseIn;
    const float fSum = a + b;
    if (fU == 0.0f || fU == 1.0f || fSum == 0.0f) {
        return fU;
    }
    if (fSum > 1.0f) {
        a /= fSum;
        b /= fSum;
    }
    const float g = 1.0f / (2.0f - a - b);
    if (fU < a) {
        return g / a * fU * fU;
    }
    if (fU < 1.0f - b) {
        return g * (2.0f * fU - a);
    }
    const float v = 1.0f - fU;
    return 1.0f - g / b * v * v;
}

TsgQuaternionf TsgQuatKeyTrack::Evaluate(std::int32_t iTime) const
{
    const int n = GetKeyCount();
    if (n == 0) {
        return IDENTITY;
    }
    const TsgQuatKey& first = *m_apKeys.front();
    const TsgQuatKey& last = *m_apKeys.back();
    if (n == 1) {
        return first.GetValue();
    }
    const std::int64_t iFirst = GetFirstKeyTime();
    const std::int64_t iLast = GetLastKeyTime();
    std::int64_t t = iTime;
    if (t < iFirst) {
        if (!Loops(m_iOrtBefore) || iLast <= iFirst) {
            return first.GetValue();
        }
        t = iLast + (t - iFirst) % (iLast - iFirst);
    } else if (t >= iLast) {
        if (!Loops(m_iOrtAfter) || iLast <= iFirst) {
            return last.GetValue();
        }
        t = iFirst + (t - iFirst) % (iLast - iFirst);
    }
    if (first.GetTime() >= t) {
        return first.GetValue();
    }
    if (last.GetTime() <= t) {
        return last.GetValue();
    }
    // The first key later than t.
    const int i = static_cast<int>(
        std::upper_bound(m_apKeys.begin() + 1, m_apKeys.end(), t,
                         [](std::int64_t iT, const TsgQuatKey* pKey) { return iT < pKey->GetTime(); }) -
        m_apKeys.begin());
    if (i == n) {
        return IDENTITY;  // keys out of time order
    }
    const TsgQuatKey& k0 = *m_apKeys[static_cast<std::size_t>(i - 1)];
    const TsgQuatKey& k1 = *m_apKeys[static_cast<std::size_t>(i)];
    const float u = static_cast<float>(t - k0.GetTime()) / Span(k0.GetTime(), k1.GetTime());
    if (m_iKeyType == LINEAR_KEYS) {
        return shortSlerp(k0.GetValue(), k1.GetValue(), u);
    }
    const float fEased = Ease(u, k0.GetEaseOut(), k1.GetEaseIn());
    return shortSquad(fEased, k0.GetValue(), k0.GetOutPoint(), k1.GetInPoint(), k1.GetValue(), k1.GetSpins());
}

int TsgQuatKeyTrack::SaveChunks(ChunkWriterI* pWriter) const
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
    for (const TsgQuatKey* pKey : m_apKeys) {
        note(pKey->SaveChunk(pWriter));
    }
    pWriter->end_chunk();
    return iResult;
}

int TsgQuatKeyTrack::LoadChunks(ChunkFileReaderC* pReader)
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
            // One key at a time: a count beyond the chunk stops at the first
            // short read and allocates nothing ahead.
            for (std::uint32_t i = 0; iRead == CHUNK_OK && i < uCount; ++i) {
                auto* pKey = new TsgQuatKey;
                iRead = pKey->LoadChunk(pReader);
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

void TsgQuatKeyTrack::Save(TsgStream& stream) const
{
    stream.WriteU8(static_cast<std::uint8_t>(m_iKeyType));
    stream.WriteU8(static_cast<std::uint8_t>(m_iOrtBefore));
    stream.WriteU8(static_cast<std::uint8_t>(m_iOrtAfter));
    stream.WriteI32(GetKeyCount());
    for (const TsgQuatKey* pKey : m_apKeys) {
        pKey->Save(stream);
    }
}

bool TsgQuatKeyTrack::Load(TsgStream& stream)
{
    m_iKeyType = stream.ReadU8();
    m_iOrtBefore = stream.ReadU8();
    m_iOrtAfter = stream.ReadU8();
    const std::int32_t iCount = stream.ReadCount(TsgQuatKey::RECORD_SIZE);
    if (stream.HasError()) {
        return false;
    }
    m_apKeys.reserve(m_apKeys.size() + static_cast<std::size_t>(iCount));
    for (std::int32_t i = 0; i < iCount; ++i) {
        auto* pKey = new TsgQuatKey;
        if (!pKey->Load(stream)) {
            delete pKey;
            return false;
        }
        m_apKeys.push_back(pKey);
    }
    SortKeys();
    Prepare();
    return true;
}

std::size_t TsgQuatKeyTrack::GetHeapSize() const
{
    return sizeof(*this) + (m_apKeys.empty() ? 0 : m_apKeys.size() * m_apKeys.front()->GetHeapSize());
}
