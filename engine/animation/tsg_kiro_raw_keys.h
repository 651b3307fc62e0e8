#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AnimControllerC;
class TsgStream;

// The value shape of a Kiro controller's raw key records.
enum class TsgKiroValueShape : std::int32_t {
    Scalar = 0,  // Float and Int: one value
    Vector2 = 1,
    Vector3 = 2,
    Color = 3,  // r, g, b, a
    Quaternion = 4,  // 44 bytes whatever the key type
};

// Where the fields of one record shape sit (byte offsets in the record).
struct TsgKiroKeyLayout {
    std::size_t uSize = 0;         // 0: the key type has no records
    std::size_t uValueOffset = 0;  // first component
    int iEvaluated = 0;            // components the Bezier evaluation writes
    std::size_t uFlagsOffset = 0;  // Bezier records only
    std::size_t uInOffset = 0;
    std::size_t uOutOffset = 0;
    int iTangents = 0;  // tangent pairs a Bezier record holds
};

// Bezier record flags; every other bit of the byte is ignored.
inline constexpr std::uint8_t TSG_KIRO_HOLD_BEFORE = 2;
inline constexpr std::uint8_t TSG_KIRO_HOLD_AFTER = 4;

TsgKiroKeyLayout TsgKiroLayoutOf(TsgKiroValueShape eShape, std::int32_t iKeyType);
// Bytes of one record; 0 for a key type outside 0 to 3.
std::size_t TsgKiroRecordSize(TsgKiroValueShape eShape, std::int32_t iKeyType);

// The exporter's keys of one controller, one fixed-size record per key in
// order of increasing time, kept byte for byte as the stream held them.
class TsgKiroRawKeys {
public:
    TsgKiroRawKeys(TsgKiroValueShape eShape, std::int32_t iKeyType);
    virtual ~TsgKiroRawKeys();
    TsgKiroRawKeys(const TsgKiroRawKeys&) = delete;
    TsgKiroRawKeys& operator=(const TsgKiroRawKeys&) = delete;

    int GetCount() const { return static_cast<int>(m_aRecords.size()); }
    const TsgKiroKeyLayout& GetLayout() const { return m_layout; }
    TsgKiroValueShape GetShape() const { return m_eShape; }
    std::int32_t GetKeyType() const { return m_iKeyType; }

    // A new record with the defaults (zeroed, a colour's alpha 1) at the end;
    // none when the key type has no records.
    std::uint8_t* AddRecord();
    std::uint8_t* GetRecord(int iIndex);
    const std::uint8_t* GetRecord(int iIndex) const;

    float GetTime(int iIndex) const { return GetFloat(iIndex, 0); }
    void SetTime(int iIndex, float fTime) { SetFloat(iIndex, 0, fTime); }
    float GetValue(int iIndex, int iComponent) const;
    void SetValue(int iIndex, int iComponent, float fValue);
    std::uint8_t GetFlags(int iIndex) const;
    void SetFlags(int iIndex, std::uint8_t uFlags);
    // x: fraction of the key interval; y: offset from the key's value.
    float GetInX(int iIndex, int iComponent) const { return GetFloat(iIndex, TangentAt(true, iComponent) + 4); }
    float GetInY(int iIndex, int iComponent) const { return GetFloat(iIndex, TangentAt(true, iComponent) + 8); }
    float GetOutX(int iIndex, int iComponent) const { return GetFloat(iIndex, TangentAt(false, iComponent) + 4); }
    float GetOutY(int iIndex, int iComponent) const { return GetFloat(iIndex, TangentAt(false, iComponent) + 8); }
    void SetInTangent(int iIndex, int iComponent, float fX, float fY);
    void SetOutTangent(int iIndex, int iComponent, float fX, float fY);

    std::size_t GetByteCount() const { return m_aRecords.size() * m_layout.uSize; }

    // The list that follows a has-keys byte of 1: count, then the records.
    // None, and the stream marked failed, when the count does not fit the
    // bytes left or records are given for a key type that has none.
    static std::unique_ptr<TsgKiroRawKeys> Load(TsgStream& stream, TsgKiroValueShape eShape,
                                                std::int32_t iKeyType);
    void Save(TsgStream& stream) const;

private:
    std::size_t TangentAt(bool bIn, int iComponent) const;
    float GetFloat(int iIndex, std::size_t uOffset) const;
    void SetFloat(int iIndex, std::size_t uOffset, float fValue);

    TsgKiroValueShape m_eShape;
    std::int32_t m_iKeyType;
    TsgKiroKeyLayout m_layout;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_aRecords;
};

// A kind's raw-key part of a record: a has-keys byte, then (when 1) the
// list. Load replaces *ppKeys (freeing the earlier list); false, and the
// stream marked failed, on a bad list.
bool TsgLoadRawKeyPart(TsgStream& stream, TsgKiroValueShape eShape, std::int32_t iKeyType, TsgKiroRawKeys** ppKeys);
void TsgSaveRawKeyPart(TsgStream& stream, const TsgKiroRawKeys* pKeys);
std::size_t TsgRawKeyPartSize(const TsgKiroRawKeys* pKeys);

// A float truncated toward zero into an i32; NaN gives 0 and values beyond
// the range its nearest end.
std::int32_t TsgTruncateToInt(float fValue);

// The cubic Bezier x(s) with control points 0, p1, p2, 1 solved for x = u by
// bisection (at most 50 steps, tolerance 0.0001).
float solveBezierEase(float fP1, float fP2, float fU);
// One component of the value curve with control points val0, val0 + out y,
// val1 + in y, val1 at h.
float blendBezierKeys(float fH, float fVal0, float fVal1, float fOutY0, float fInY1);

// The Bezier curve at the tick: key times and values from the player's key
// list, tangents and hold flags from the raw keys matched by index. False,
// and afOut untouched, without a key list, without raw keys or when the
// counts differ or are 0. Writes GetLayout().iEvaluated floats.
bool evaluateRawKeys(const TsgKiroRawKeys* pRawKeys, const AnimControllerC* pTrack, std::int32_t iTicks,
                     float* afOut);

// The exporter's morph keys: per key its time, the seven floats of the
// engine key and the weights (one per target for TCB keys; for linear and
// Bezier keys the first weight is the index of the key's target). In the
// stream a record is the seven floats, the time, a weight count and the
// weights.
class TsgMorphRawKeys {
public:
    struct Key {
        float fTime = 0.0f;
        float afParams[7] = {};  // tension, second, third, in A, in B, out A, out B
        std::vector<float> afWeights;
    };
    static constexpr std::size_t FIXED_BYTES = 36;

    TsgMorphRawKeys() = default;
    virtual ~TsgMorphRawKeys() = default;
    TsgMorphRawKeys(const TsgMorphRawKeys&) = delete;
    TsgMorphRawKeys& operator=(const TsgMorphRawKeys&) = delete;

    int GetCount() const { return static_cast<int>(m_aKeys.size()); }
    Key& AddKey() { return m_aKeys.emplace_back(); }
    Key& GetKey(int iIndex) { return m_aKeys.at(static_cast<std::size_t>(iIndex)); }
    const Key& GetKey(int iIndex) const { return m_aKeys.at(static_cast<std::size_t>(iIndex)); }

    // The count and records after a has-keys byte of 1; none, and the
    // stream marked failed, when a count does not fit the bytes left.
    static std::unique_ptr<TsgMorphRawKeys> Load(TsgStream& stream);
    void Save(TsgStream& stream) const;
    std::size_t GetStreamedSize() const;  // the count and the records
    std::size_t GetHeapSize() const;

private:
    std::vector<Key> m_aKeys;
};
