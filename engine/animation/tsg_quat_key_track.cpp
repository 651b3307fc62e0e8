/*
 * Evaluates a rotation track at a tick, by slerp for linear keys and by squad with ease for the
 * other key types. Prepare derives axes, angles and inner points from the sorted keys; Evaluate
 * finds the two keys around the tick and blends their Segment records. The inner points go stale
 * when a key changes until Prepare runs again, which the two load functions do themselves on
 * success. Spins belong to the segment that ends at their key, in tangents and evaluation alike.
 */
#include "engine/animation/tsg_quat_key_track.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/tsg_stream.h"
#include "engine/math/tsg_math.h"

namespace {
const TsgQuaternionf IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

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
    // The weight is 0 at both ends, so the curve meets the keys there, and peaks at 0.5 in the
    // middle; fT = 0.25 gives 0.375.
    return shortSlerp(kOuter, kInner, 2.0f * fT * (1.0f - fT));
}
}  // namespace

TsgQuatKeyTrack::TsgQuatKeyTrack(std::int32_t iKeyType) : m_iKeyType(iKeyType) {}

TsgQuatKeyTrack::~TsgQuatKeyTrack() = default;

TsgQuatKey* TsgQuatKeyTrack::GetKey(int iIndex) const { return m_kKeys.Get(iIndex); }

TsgQuatKey* TsgQuatKeyTrack::RemoveKey(int iIndex) { return m_kKeys.Remove(iIndex); }

TsgQuatKey* TsgQuatKeyTrack::AddKey() { return m_kKeys.Append(new TsgQuatKey); }

std::int32_t TsgQuatKeyTrack::GetFirstKeyTime() const { return m_kKeys.FirstTime(); }

std::int32_t TsgQuatKeyTrack::GetLastKeyTime() const { return m_kKeys.LastTime(); }

void TsgQuatKeyTrack::SortKeys() { m_kKeys.Sort(); }

namespace {
// Key times may lie anywhere in 32 bits: their distance is taken in 64.
float Span(std::int32_t iFrom, std::int32_t iTo)
{
    // From -2000000000 to 2000000000 is 4000000000, more than an i32 can hold.
    return static_cast<float>(static_cast<std::int64_t>(iTo) - iFrom);
}
} // namespace

// Takes the log of the rotation from the previous key and of the one to the next, mixes the two by
// tension, continuity and bias, and steps from the key's value by half the differences to get the
// inner points. Spinning keys need the axes that Prepare sets beforehand.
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
    // An end key uses its one log for both sides. With zero tension, continuity and bias both
    // differences below are then zero and the inner points equal the key's value.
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
        // Weighs the two sides by their share of the time: with keys at 0, 10 and 40 and zero
        // continuity, k is 0.05, f1 is 0.5 and f2 is 1.5. A continuity of 1 or -1 makes both 1.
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

// Neighbours are taken by index, so the keys have to be sorted by time first. All axes are set
// before the tangents, since ComputeTangents reads those of the key and its successor.
void TsgQuatKeyTrack::Prepare()
{
    for (TsgQuatKey* pKey : m_kKeys.Keys()) {
        float fAngle = 0.0f;
        TsgVector3f kAxis{1.0f, 0.0f, 0.0f};
        pKey->GetValue().ToAxisAngle(fAngle, kAxis);
        pKey->SetAngle(fAngle);
        pKey->SetAxis(kAxis);
    }
    const int n = GetKeyCount();
    if (n >= 2) {
        auto key = [this](int i) { return &m_kKeys[i]; };
        for (int k = 1; k < n - 1; ++k) {
            ComputeTangents(*key(k), key(k - 1), key(k + 1));
        }
        // A joined loop makes the first and last keys neighbours. With two keys, both neighbours
        // would be the same key and the time span between them 0, hence the minimum of three.
        ComputeTangents(*key(0), m_iOrtBefore == ORT_LOOP_JOINED && n >= 3 ? key(n - 1) : nullptr, key(1));
        ComputeTangents(*key(n - 1), key(n - 2), m_iOrtAfter == ORT_LOOP_JOINED && n >= 3 ? key(0) : nullptr);
    }
    m_kKeys.Refresh();
}

// Speeds up over the first fEaseOut of the segment, runs evenly, then slows down over the last
// fEaseIn. With 0.25 for both, g is 2/3: 0.25 maps to 1/6, 0.5 to 0.5 and 0.75 to 5/6, and the
// pieces meet without a jump.
float TsgQuatKeyTrack::Ease(float fU, float fEaseOut, float fEaseIn)
{
    float a = fEaseOut;
    float b = fEaseIn;
    const float fSum = a + b;
    if (fU == 0.0f || fU == 1.0f || fSum == 0.0f) {
        return fU;
    }
    // Overlapping ramps are scaled to fill the segment: 0.9 and 0.6 become 0.6 and 0.4, with no
    // even part left.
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
    if (n == 1) {
        return m_kKeys.RecordOf(0).kValue;
    }
    // 64 bits keep the subtraction of a key time below from overflowing.
    std::int64_t t = iTime;
    const int iHeld = m_kKeys.OutOfRange(t, m_iOrtBefore, m_iOrtAfter);
    if (iHeld >= 0) {
        return m_kKeys.RecordOf(iHeld).kValue;
    }
    if (m_kKeys.FirstTime() >= t) {
        return m_kKeys.RecordOf(0).kValue;
    }
    if (m_kKeys.LastTime() <= t) {
        return m_kKeys.RecordOf(n - 1).kValue;
    }
    // The first key later than t.
    const int i = m_kKeys.Upper(t, 1);
    if (i == n) {
        return IDENTITY;  // keys out of time order
    }
    // With sorted keys the tests above leave the tick strictly between the first and last times,
    // so i - 1 and i both exist and k1 is later than k0. For times 100 and 300, tick 150 gives u =
    // 0.25.
    const Segment k0 = m_kKeys.RecordOf(i - 1);
    const Segment k1 = m_kKeys.RecordOf(i);
    const float u = static_cast<float>(t - k0.iTime) / Span(k0.iTime, k1.iTime);
    // Linear tracks ignore ease, spins and inner points.
    if (m_iKeyType == LINEAR_KEYS) {
        return shortSlerp(k0.kValue, k1.kValue, u);
    }
    const float fEased = Ease(u, k0.fEaseOut, k1.fEaseIn);
    return shortSquad(fEased, k0.kValue, k0.kOutPoint, k1.kInPoint, k1.kValue, k1.iSpins);
}

int TsgQuatKeyTrack::SaveChunks(ChunkWriterI* pWriter) const
{
    const std::int32_t aiSettings[3] = {m_iKeyType, m_iOrtBefore, m_iOrtAfter};
    return m_kKeys.SaveChunks(pWriter, aiSettings, [&](const TsgQuatKey& key) { return key.SaveChunk(pWriter); });
}

int TsgQuatKeyTrack::LoadChunks(ChunkFileReaderC* pReader)
{
    // Starts from the current settings, so an entry the loader leaves alone survives the copy back
    // below.
    std::int32_t aiSettings[3] = {m_iKeyType, m_iOrtBefore, m_iOrtAfter};
    const int iResult = m_kKeys.LoadChunks(
        pReader, aiSettings, [](std::uint32_t) { return true; }, [] { return new TsgQuatKey; },
        [](TsgQuatKey& key, ChunkFileReaderC* pFrom) { return key.LoadChunk(pFrom); });
    m_iKeyType = aiSettings[0];
    m_iOrtBefore = aiSettings[1];
    m_iOrtAfter = aiSettings[2];
    if (iResult == CHUNK_OK) {
        Prepare();
    }
    return iResult;
}

void TsgQuatKeyTrack::Save(TsgStream& stream) const
{
    const std::int32_t aiSettings[3] = {m_iKeyType, m_iOrtBefore, m_iOrtAfter};
    m_kKeys.Save(stream, aiSettings, [&](const TsgQuatKey& key) { key.Save(stream); });
}

bool TsgQuatKeyTrack::Load(TsgStream& stream)
{
    std::int32_t aiSettings[3];
    Keys::LoadSettings(stream, aiSettings);
    m_iKeyType = aiSettings[0];
    m_iOrtBefore = aiSettings[1];
    m_iOrtAfter = aiSettings[2];
    const std::int32_t iCount = stream.ReadCount(TsgQuatKey::RECORD_SIZE);
    if (stream.HasError()) {
        return false;
    }
    const bool bLoaded = m_kKeys.LoadKeys(
        iCount, [] { return new TsgQuatKey; }, [&](TsgQuatKey& key) { return key.Load(stream); });
    if (bLoaded) {
        Prepare();
    }
    return bLoaded;
}

std::size_t TsgQuatKeyTrack::GetHeapSize() const
{
    // Keys have one fixed size, so the first stands for each; the empty test keeps index 0 from
    // being read in an empty list.
    return sizeof(*this) + (m_kKeys.Empty() ? 0 : static_cast<std::size_t>(m_kKeys.Count()) * m_kKeys[0].GetHeapSize());
}
