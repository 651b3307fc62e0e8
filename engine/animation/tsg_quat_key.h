#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/animation/tsg_tracked_key.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/math/tsg_vector3f.h"

class ChunkWriterI;
class ChunkFileReaderC;
class TsgStream;

// One key of a TsgQuatKeyTrack. The in and out points, axis and angle are
// derived by the track's Prepare and not stored.
//
// Record (44 bytes, chunk form and scene stream alike): value w, x, y, z,
// i32 time, ease in, ease out, tension, continuity, bias, i32 spins.
class TsgQuatKey : public TsgTrackedKey {
public:
    static constexpr std::size_t RECORD_SIZE = 44;

    TsgQuatKey() = default;
    virtual ~TsgQuatKey() = default;
    TsgQuatKey(const TsgQuatKey&) = delete;
    TsgQuatKey& operator=(const TsgQuatKey&) = delete;

    virtual const TsgQuaternionf& GetValue() const { return m_kValue; }
    virtual void SetValue(const TsgQuaternionf& q) { SetField(m_kValue, q); }
    virtual const TsgQuaternionf& GetInPoint() const { return m_kInPoint; }
    virtual void SetInPoint(const TsgQuaternionf& q) { SetField(m_kInPoint, q); }
    virtual const TsgQuaternionf& GetOutPoint() const { return m_kOutPoint; }
    virtual void SetOutPoint(const TsgQuaternionf& q) { SetField(m_kOutPoint, q); }
    virtual const TsgVector3f& GetAxis() const { return m_kAxis; }
    virtual void SetAxis(const TsgVector3f& v) { SetField(m_kAxis, v); }
    virtual float GetAngle() const { return m_fAngle; }
    virtual void SetAngle(float f) { SetField(m_fAngle, f); }
    virtual std::int32_t GetSpins() const { return m_iSpins; }
    virtual void SetSpins(std::int32_t i) { SetField(m_iSpins, i); }
    virtual std::int32_t GetTime() const { return m_iTime; }
    virtual void SetTime(std::int32_t i) { SetField(m_iTime, i); }
    virtual float GetEaseIn() const { return m_fEaseIn; }
    virtual float GetEaseOut() const { return m_fEaseOut; }
    virtual float GetTension() const { return m_fTension; }
    virtual float GetContinuity() const { return m_fContinuity; }
    virtual float GetBias() const { return m_fBias; }
    virtual void SetEaseIn(float f) { SetField(m_fEaseIn, f); }
    virtual void SetEaseOut(float f) { SetField(m_fEaseOut, f); }
    virtual void SetTension(float f) { SetField(m_fTension, f); }
    virtual void SetContinuity(float f) { SetField(m_fContinuity, f); }
    virtual void SetBias(float f) { SetField(m_fBias, f); }
    // Chunk results; 0 on success.
    virtual int SaveChunk(ChunkWriterI* pWriter) const;
    virtual int LoadChunk(ChunkFileReaderC* pReader);

    void Save(TsgStream& stream) const;
    // False when the record could not be read whole.
    bool Load(TsgStream& stream);
    std::size_t GetHeapSize() const { return sizeof(*this); }

private:
    void Encode(std::uint8_t* pOut) const;
    void Decode(const std::uint8_t* pData);

    TsgQuaternionf m_kValue;
    TsgQuaternionf m_kInPoint;
    TsgQuaternionf m_kOutPoint;
    TsgVector3f m_kAxis{0.0f, 0.0f, 0.0f};
    float m_fAngle = 0.0f;
    std::int32_t m_iSpins = 0;
    float m_fEaseIn = 0.0f;
    float m_fEaseOut = 0.0f;
    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    std::int32_t m_iTime = 0;
};
