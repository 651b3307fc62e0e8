#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/animation/tsg_tracked_key.h"

class ChunkWriterI;
class ChunkFileReaderC;
class TsgStream;
class TsgStreamLink;

// One key of a TsgFloatKeyTrack: the tangent coefficients of the blended
// quantity around it and its time in host ticks. Only the track makes keys.
//
// Record (chunk form and scene stream alike): i32 time, then the seven
// floats in field order, then what the derived key adds.
class TsgFloatKey : public TsgTrackedKey {
public:
    static constexpr std::size_t BASE_RECORD_SIZE = 32;

    TsgFloatKey() = default;
    virtual ~TsgFloatKey() = default;
    TsgFloatKey(const TsgFloatKey&) = delete;
    TsgFloatKey& operator=(const TsgFloatKey&) = delete;

    virtual std::int32_t GetTime() const { return m_iTime; }
    virtual void SetTime(std::int32_t iTime) { SetField(m_iTime, iTime); }
    virtual float GetTension() const { return m_fTension; }
    virtual void SetTension(float f) { SetField(m_fTension, f); }
    virtual float GetContinuity() const { return m_fContinuity; }
    virtual void SetContinuity(float f) { SetField(m_fContinuity, f); }
    virtual float GetBias() const { return m_fBias; }
    virtual void SetBias(float f) { SetField(m_fBias, f); }
    virtual float GetInA() const { return m_fInA; }
    virtual void SetInA(float f) { SetField(m_fInA, f); }
    virtual float GetInB() const { return m_fInB; }
    virtual void SetInB(float f) { SetField(m_fInB, f); }
    virtual float GetOutA() const { return m_fOutA; }
    virtual void SetOutA(float f) { SetField(m_fOutA, f); }
    virtual float GetOutB() const { return m_fOutB; }
    virtual void SetOutB(float f) { SetField(m_fOutB, f); }

    // The chunk results of the writer and reader; 0 on success.
    virtual int SaveChunk(ChunkWriterI* pWriter, int iWeightCount) const;
    virtual int LoadChunk(ChunkFileReaderC* pReader, int iWeightCount);
    virtual void Save(TsgStream& stream, int iWeightCount) const;
    // False when the record could not be read whole.
    virtual bool Load(TsgStream& stream, TsgStreamLink* pLink, int iWeightCount);
    virtual std::size_t GetStreamedSize(int iWeightCount) const = 0;
    virtual std::size_t GetHeapSize() const = 0;

protected:
    // The record as little-endian bytes, and back.
    virtual void Encode(std::vector<std::uint8_t>& aOut, int iWeightCount) const;
    virtual void Decode(const std::uint8_t* pData, int iWeightCount);

    float m_fTension = 0.0f;
    float m_fContinuity = 0.0f;
    float m_fBias = 0.0f;
    float m_fInA = 0.0f;
    float m_fInB = 0.0f;
    float m_fOutA = 0.0f;
    float m_fOutB = 0.0f;
    std::int32_t m_iTime = 0;
};

// A key that stands for one morph target.
class TsgFloatIndexKey : public TsgFloatKey {
public:
    virtual std::int32_t GetTargetIndex() const { return m_iTargetIndex; }
    virtual void SetTargetIndex(std::int32_t i) { m_iTargetIndex = i; }

    std::size_t GetStreamedSize(int iWeightCount) const override;
    std::size_t GetHeapSize() const override { return sizeof(*this); }

protected:
    void Encode(std::vector<std::uint8_t>& aOut, int iWeightCount) const override;
    void Decode(const std::uint8_t* pData, int iWeightCount) override;

    std::int32_t m_iTargetIndex = 0;
};

// A key with one weight per morph target.
class TsgFloatTcbKey : public TsgFloatKey {
public:
    virtual int GetWeightCount() const { return static_cast<int>(m_afWeights.size()); }
    // 0 for an index outside the weights.
    virtual float GetWeight(int iIndex) const;
    // Ignored for an index outside the weights.
    virtual void SetWeight(int iIndex, float fValue);
    virtual void AppendWeight(float fValue) { m_afWeights.push_back(fValue); }
    virtual std::vector<float>& GetWeights() { return m_afWeights; }

    std::size_t GetStreamedSize(int iWeightCount) const override;
    std::size_t GetHeapSize() const override { return sizeof(*this) + m_afWeights.size() * sizeof(float); }

protected:
    void Encode(std::vector<std::uint8_t>& aOut, int iWeightCount) const override;
    void Decode(const std::uint8_t* pData, int iWeightCount) override;

    std::vector<float> m_afWeights;
};
