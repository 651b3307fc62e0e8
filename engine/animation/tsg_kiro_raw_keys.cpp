/*
 * Stores animation keys as raw byte records, streams them and evaluates their Bezier curves. A
 * layout computed from value shape and key type gives the record size and the offset of each part,
 * and the accessors work through those offsets. Evaluation combines two sources: key times and
 * values come from the player track, easing tangents and hold flags from the raw records, matched
 * by index. For each component it first solves the curve parameter for the elapsed time and then
 * blends the two key values with it. Morph keys have variable length, so they are kept as
 * structures and streamed field by field.
 */
#include "engine/animation/tsg_kiro_raw_keys.h"

#include <cmath>
#include <cstring>

#include "engine/core/tsg_stream.h"
#include "player/sdk/anim_controller.h"
#include "player/sdk/anim_key.h"

namespace {

// The parts of a record that depend on the shape alone. Sizes include the time: Scalar is 4 + 4 =
// 8 bytes, and Vector3 is 4 for the time, 4 reserved and 12 of value, 20 in all.
struct ShapeFacts {
    std::size_t uBaseSize;  // the step/linear record
    std::size_t uValueOffset;
    int iEvaluated;
    int iTangents;
};

ShapeFacts factsOf(TsgKiroValueShape eShape)
{
    switch (eShape) {
    case TsgKiroValueShape::Scalar:
        return {8, 4, 1, 1};
    case TsgKiroValueShape::Vector2:
        return {16, 8, 2, 2};  // a reserved word follows the time
    case TsgKiroValueShape::Vector3:
        return {20, 8, 3, 3};
    case TsgKiroValueShape::Color:
        return {20, 4, 3, 4};  // the alpha tangents are carried, never used
    case TsgKiroValueShape::Quaternion:
        return {44, 4, 0, 0};  // time, w x y z, spins, five TCB numbers
    }
    return {0, 0, 0, 0};
}

constexpr std::size_t TCB_FIELDS = 20;  // ease in, ease out, tension, continuity, bias
constexpr std::size_t TANGENT_SIZE = 12;

}  // namespace

// A size of 0 marks a combination without records, as for a key type outside 0 to 3; quaternions
// ignore the key type. Bezier records append a 4-byte flag word, the in tangents and the out
// tangents. For Vector2 the flags are at 16, the in tangents at 20, the out tangents at 20 + 2 *
// 12 = 44, and the size is 68.
TsgKiroKeyLayout TsgKiroLayoutOf(TsgKiroValueShape eShape, std::int32_t iKeyType)
{
    const ShapeFacts facts = factsOf(eShape);
    TsgKiroKeyLayout layout;
    if (eShape == TsgKiroValueShape::Quaternion) {
        layout.uSize = facts.uBaseSize;
        layout.uValueOffset = facts.uValueOffset;
        return layout;
    }
    if (iKeyType < 0 || iKeyType > 3 || facts.uBaseSize == 0) {
        return layout;
    }
    layout.uValueOffset = facts.uValueOffset;
    layout.iEvaluated = facts.iEvaluated;
    if (iKeyType <= 1) {
        layout.uSize = facts.uBaseSize;
    } else if (iKeyType == 2) {
        layout.uSize = facts.uBaseSize + TCB_FIELDS;
    } else {
        layout.uFlagsOffset = facts.uBaseSize;
        layout.uInOffset = facts.uBaseSize + 4;
        layout.iTangents = facts.iTangents;
        layout.uOutOffset = layout.uInOffset + TANGENT_SIZE * static_cast<std::size_t>(facts.iTangents);
        layout.uSize = layout.uOutOffset + TANGENT_SIZE * static_cast<std::size_t>(facts.iTangents);
    }
    return layout;
}

std::size_t TsgKiroRecordSize(TsgKiroValueShape eShape, std::int32_t iKeyType)
{
    return TsgKiroLayoutOf(eShape, iKeyType).uSize;
}

TsgKiroRawKeys::TsgKiroRawKeys(TsgKiroValueShape eShape, std::int32_t iKeyType)
    : m_eShape(eShape), m_iKeyType(iKeyType), m_layout(TsgKiroLayoutOf(eShape, iKeyType))
{
}

TsgKiroRawKeys::~TsgKiroRawKeys() = default;

// Each record is its own allocation, so the returned pointer stays valid while the list grows.
// Null means that the layout has no records.
std::uint8_t* TsgKiroRawKeys::AddRecord()
{
    if (m_layout.uSize == 0) {
        return nullptr;
    }
    auto pRecord = std::make_unique<std::uint8_t[]>(m_layout.uSize);  // zeroed
    std::uint8_t* p = pRecord.get();
    m_aRecords.push_back(std::move(pRecord));
    // Must follow the push_back, because SetValue looks the record up by index. Alpha thus starts
    // at 1 instead of the zero fill; Load overwrites it with the streamed bytes.
    if (m_eShape == TsgKiroValueShape::Color) {
        SetValue(GetCount() - 1, 3, 1.0f);
    }
    return p;
}

std::uint8_t* TsgKiroRawKeys::GetRecord(int iIndex)
{
    return iIndex >= 0 && iIndex < GetCount() ? m_aRecords[static_cast<std::size_t>(iIndex)].get() : nullptr;
}

const std::uint8_t* TsgKiroRawKeys::GetRecord(int iIndex) const
{
    return iIndex >= 0 && iIndex < GetCount() ? m_aRecords[static_cast<std::size_t>(iIndex)].get() : nullptr;
}

// A bad index or an offset whose four bytes would pass the record's end reads as 0; SetFloat
// ignores the same cases.
float TsgKiroRawKeys::GetFloat(int iIndex, std::size_t uOffset) const
{
    const std::uint8_t* p = GetRecord(iIndex);
    float f = 0.0f;
    if (p != nullptr && uOffset + 4 <= m_layout.uSize) {
        std::memcpy(&f, p + uOffset, 4);
    }
    return f;
}

void TsgKiroRawKeys::SetFloat(int iIndex, std::size_t uOffset, float fValue)
{
    std::uint8_t* p = GetRecord(iIndex);
    if (p != nullptr && uOffset + 4 <= m_layout.uSize) {
        std::memcpy(p + uOffset, &fValue, 4);
    }
}

// The component is checked against the record size only, not against the shape. Component 1 of a
// scalar TCB key lies at 4 + 4 = 8, which is its ease in, so callers must keep to the shape's
// count.
float TsgKiroRawKeys::GetValue(int iIndex, int iComponent) const
{
    return GetFloat(iIndex, m_layout.uValueOffset + 4 * static_cast<std::size_t>(iComponent));
}

void TsgKiroRawKeys::SetValue(int iIndex, int iComponent, float fValue)
{
    SetFloat(iIndex, m_layout.uValueOffset + 4 * static_cast<std::size_t>(iComponent), fValue);
}

// Offset 0 stands for no flags, which works because a record begins with its time. Only the first
// byte of the flag word is used.
std::uint8_t TsgKiroRawKeys::GetFlags(int iIndex) const
{
    const std::uint8_t* p = GetRecord(iIndex);
    return p != nullptr && m_layout.uFlagsOffset != 0 ? p[m_layout.uFlagsOffset] : 0;
}

void TsgKiroRawKeys::SetFlags(int iIndex, std::uint8_t uFlags)
{
    std::uint8_t* p = GetRecord(iIndex);
    if (p != nullptr && m_layout.uFlagsOffset != 0) {
        p[m_layout.uFlagsOffset] = uFlags;
    }
}

// Start of a 12-byte tangent entry, whose x is at +4 and y at +8. For the out tangent of component
// 1 in a Vector2 key that is 44 + 12 = 56, with x at 60 and y at 64, ending exactly at the record
// size of 68.
std::size_t TsgKiroRawKeys::TangentAt(bool bIn, int iComponent) const
{
    if (m_layout.iTangents == 0 || iComponent < 0 || iComponent >= m_layout.iTangents) {
        return m_layout.uSize;  // outside the record: reads 0, writes nothing
    }
    return (bIn ? m_layout.uInOffset : m_layout.uOutOffset) + TANGENT_SIZE * static_cast<std::size_t>(iComponent);
}

void TsgKiroRawKeys::SetInTangent(int iIndex, int iComponent, float fX, float fY)
{
    SetFloat(iIndex, TangentAt(true, iComponent) + 4, fX);
    SetFloat(iIndex, TangentAt(true, iComponent) + 8, fY);
}

void TsgKiroRawKeys::SetOutTangent(int iIndex, int iComponent, float fX, float fY)
{
    SetFloat(iIndex, TangentAt(false, iComponent) + 4, fX);
    SetFloat(iIndex, TangentAt(false, iComponent) + 8, fY);
}

// Copies each record byte for byte, so the stored bytes must already have the layout of this shape
// and key type. A count of 0 gives an empty list even for a type without records; on failure the
// keys read so far are dropped.
std::unique_ptr<TsgKiroRawKeys> TsgKiroRawKeys::Load(TsgStream& stream, TsgKiroValueShape eShape,
                                                     std::int32_t iKeyType)
{
    auto pKeys = std::make_unique<TsgKiroRawKeys>(eShape, iKeyType);
    const std::int32_t iCount = stream.ReadCount(pKeys->m_layout.uSize);
    if (stream.HasError()) {
        return nullptr;
    }
    if (iCount > 0 && pKeys->m_layout.uSize == 0) {
        stream.SetError();  // records of a key type that has none
        return nullptr;
    }
    pKeys->m_aRecords.reserve(static_cast<std::size_t>(iCount));
    for (std::int32_t i = 0; i < iCount; ++i) {
        std::uint8_t* p = pKeys->AddRecord();
        if (!stream.ReadBytes(p, pKeys->m_layout.uSize)) {
            stream.SetError();
            return nullptr;
        }
    }
    return pKeys;
}

void TsgKiroRawKeys::Save(TsgStream& stream) const
{
    stream.WriteI32(GetCount());
    for (const auto& pRecord : m_aRecords) {
        stream.WriteBytes(pRecord.get(), m_layout.uSize);
    }
}

// Only a marker of exactly 1 announces keys. True with a null list means that the stream had none;
// false means an error.
bool TsgLoadRawKeyPart(TsgStream& stream, TsgKiroValueShape eShape, std::int32_t iKeyType, TsgKiroRawKeys** ppKeys)
{
    const bool bHasKeys = stream.ReadU8() == 1;
    if (stream.HasError()) {
        return false;
    }
    // The old list goes only after the marker was read, so an error there leaves it in place. The
    // pointer is cleared before loading, so a failed load cannot leave it pointing at freed
    // memory.
    delete *ppKeys;
    *ppKeys = nullptr;
    if (!bHasKeys) {
        return true;
    }
    *ppKeys = TsgKiroRawKeys::Load(stream, eShape, iKeyType).release();
    return *ppKeys != nullptr;
}

// An empty list is still written as present, with a count of 0, and so loads back as an empty list
// and not as null.
void TsgSaveRawKeyPart(TsgStream& stream, const TsgKiroRawKeys* pKeys)
{
    stream.WriteU8(pKeys != nullptr ? 1 : 0);
    if (pKeys != nullptr) {
        pKeys->Save(stream);
    }
}

std::size_t TsgRawKeyPartSize(const TsgKiroRawKeys* pKeys)
{
    // The marker takes 1 byte and the count 4. Three scalar linear keys are saved as 1 + 4 + 3 * 8
    // = 29 bytes.
    return pKeys == nullptr ? 1 : 5 + pKeys->GetByteCount();
}

// Casting NaN or an out-of-range float to an integer is undefined, so these are settled first: NaN
// gives 0, the others the nearest limit. The upper test uses 2147483648 because INT32_MAX has no
// exact float form.
std::int32_t TsgTruncateToInt(float fValue)
{
    if (!(fValue == fValue)) {
        return 0;
    }
    if (fValue >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (fValue <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(fValue);
}

// Finds the parameter s at which a cubic Bezier with x control points 0, fP1, fP2 and 1 reaches
// fU, by halving the interval until x is within 0.0001 or 50 rounds are done. This needs x to rise
// with s, as it does for control points in 0 to 1. With 1/3 and 2/3, x equals s: for fU 0.25 it
// tries 0.5, then 0.25, and stops.
float solveBezierEase(float fP1, float fP2, float fU)
{
    if (fU >= 1.0f) {
        return 1.0f;
    }
    if (fU <= 0.0f) {
        return 0.0f;
    }
    const float fA = 3.0f * fP1;
    const float fB = 3.0f * (fP2 - fP1) - 3.0f * fP1;
    const float fC = 1.0f - 3.0f * (fP2 - fP1);
    float fLo = 0.0f;
    float fHi = 1.0f;
    float fS = 0.5f;
    for (int i = 0; i < 50; ++i) {
        fS = fLo + (fHi - fLo) * 0.5f;
        const float fX = ((fC * fS + fB) * fS + fA) * fS;
        if (fX > fU) {
            fHi = fS;
        } else {
            fLo = fS;
        }
        if (std::fabs(fU - fX) <= 0.0001f) {
            break;
        }
    }
    return fS;
}

// Cubic Bezier in the value, with the tangent heights taken relative to their own key. From 0 to
// 10 with both heights 0 and fH 0.25, the last two terms give 1.40625 + 0.15625 = 1.5625.
float blendBezierKeys(float fH, float fVal0, float fVal1, float fOutY0, float fInY1)
{
    const float fG = 1.0f - fH;
    return fG * fG * fG * fVal0 + 3.0f * fG * fG * fH * (fVal0 + fOutY0) + 3.0f * fG * fH * fH * (fVal1 + fInY1) +
           fH * fH * fH * fVal1;
}

namespace {

// The key's components, zero beyond its count; false for a key that holds
// no float values.
bool keyValues(const AnimKeyC* pKey, float afOut[FloatAnimKeyC::MAX_COMPONENTS])
{
    const auto* pFloatKey = dynamic_cast<const FloatAnimKeyC*>(pKey);
    if (pFloatKey == nullptr) {
        return false;
    }
    for (int i = 0; i < FloatAnimKeyC::MAX_COMPONENTS; ++i) {
        afOut[i] = 0.0f;
    }
    pFloatKey->get_value(afOut);
    return true;
}

}  // namespace

// Returns false when the track and raw list cannot be paired or a needed key holds no float
// values; afOut is then untouched. Otherwise it writes iEvaluated floats, so a colour's alpha is
// left to the caller.
bool evaluateRawKeys(const TsgKiroRawKeys* pRawKeys, const AnimControllerC* pTrack, std::int32_t iTicks,
                     float* afOut)
{
    if (pTrack == nullptr || pRawKeys == nullptr) {
        return false;
    }
    const int iCount = pTrack->get_key_count();
    if (iCount == 0 || iCount != pRawKeys->GetCount()) {
        return false;
    }
    const int iComponents = pRawKeys->GetLayout().iEvaluated;
    int iPrev = -1;
    int iNext = -1;
    for (int i = 0; i < iCount; ++i) {
        const AnimKeyC* pKey = pTrack->get_key(i);
        if (pKey == nullptr) {
            return false;
        }
        // A key exactly at iTicks counts as the previous one, and of several keys at one time the
        // last wins. It also makes the next key strictly later than iTicks, so the time span
        // divided by below is never zero.
        if (pKey->get_time() > iTicks) {
            iNext = i;
            break;
        }
        iPrev = i;
    }
    float afPrev[FloatAnimKeyC::MAX_COMPONENTS];
    float afNext[FloatAnimKeyC::MAX_COMPONENTS];
    // Before the first key its value is held; iNext is 0 here, since the list is not empty.
    if (iPrev < 0) {
        if (!keyValues(pTrack->get_key(iNext), afNext)) {
            return false;
        }
        std::memcpy(afOut, afNext, sizeof(float) * static_cast<std::size_t>(iComponents));
        return true;
    }
    if (!keyValues(pTrack->get_key(iPrev), afPrev)) {
        return false;
    }
    // Past the last key, or with a hold flag on either side of the segment, the previous value
    // stays until the next key is reached.
    if (iNext < 0 || (pRawKeys->GetFlags(iPrev) & TSG_KIRO_HOLD_AFTER) != 0 ||
        (pRawKeys->GetFlags(iNext) & TSG_KIRO_HOLD_BEFORE) != 0) {
        std::memcpy(afOut, afPrev, sizeof(float) * static_cast<std::size_t>(iComponents));
        return true;
    }
    if (!keyValues(pTrack->get_key(iNext), afNext)) {
        return false;
    }
    // Widened to 64 bits so that the difference of two distant tick values cannot overflow. With
    // keys at 0 and 4800, tick 1200 gives fU = 0.25.
    const std::int64_t iT0 = pTrack->get_key(iPrev)->get_time();
    const std::int64_t iT1 = pTrack->get_key(iNext)->get_time();
    const float fU = static_cast<float>(iTicks - iT0) / static_cast<float>(iT1 - iT0);
    for (int c = 0; c < iComponents; ++c) {
        // The in tangent's x is measured back from the next key, hence 1 minus it. Out and in x of
        // 1/3 each give control points 1/3 and 2/3, which is even timing. Each component has its
        // own tangents and so its own solve.
        const float fH =
            solveBezierEase(pRawKeys->GetOutX(iPrev, c), 1.0f - pRawKeys->GetInX(iNext, c), fU);
        afOut[c] = blendBezierKeys(fH, afPrev[c], afNext[c], pRawKeys->GetOutY(iPrev, c), pRawKeys->GetInY(iNext, c));
    }
    return true;
}

std::unique_ptr<TsgMorphRawKeys> TsgMorphRawKeys::Load(TsgStream& stream)
{
    auto pKeys = std::make_unique<TsgMorphRawKeys>();
    const std::int32_t iCount = stream.ReadCount(FIXED_BYTES);
    if (stream.HasError()) {
        return nullptr;
    }
    pKeys->m_aKeys.reserve(static_cast<std::size_t>(iCount));
    for (std::int32_t i = 0; i < iCount; ++i) {
        Key& key = pKeys->AddKey();
        for (float& f : key.afParams) {
            f = stream.ReadF32();
        }
        key.fTime = stream.ReadF32();
        const std::int32_t iWeights = stream.ReadCount(4);
        // Checked before the resize, so that a count from a failed read never sets the size. A key
        // with no weights is accepted.
        if (stream.HasError()) {
            return nullptr;
        }
        key.afWeights.resize(static_cast<std::size_t>(iWeights));
        for (float& f : key.afWeights) {
            f = stream.ReadF32();
        }
        if (stream.HasError()) {
            return nullptr;
        }
    }
    return pKeys;
}

void TsgMorphRawKeys::Save(TsgStream& stream) const
{
    stream.WriteI32(GetCount());
    for (const Key& key : m_aKeys) {
        for (float f : key.afParams) {
            stream.WriteF32(f);
        }
        stream.WriteF32(key.fTime);
        stream.WriteI32(static_cast<std::int32_t>(key.afWeights.size()));
        for (float f : key.afWeights) {
            stream.WriteF32(f);
        }
    }
}

// Has to follow Save: 4 bytes for the key count, then for each key the fixed part and 4 bytes per
// weight.
std::size_t TsgMorphRawKeys::GetStreamedSize() const
{
    std::size_t uSize = 4;
    for (const Key& key : m_aKeys) {
        uSize += FIXED_BYTES + 4 * key.afWeights.size();
    }
    return uSize;
}

// Counts the weights in use, not the vectors' capacity, and leaves out the list object. Two keys
// with 10 weights each give 2 * (48 + 40) = 176.
std::size_t TsgMorphRawKeys::GetHeapSize() const
{
    std::size_t uSize = 0;
    for (const Key& key : m_aKeys) {
        uSize += 48 + 4 * key.afWeights.size();
    }
    return uSize;
}
