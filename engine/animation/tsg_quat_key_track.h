#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/animation/tsg_key_list.h"
#include "engine/animation/tsg_quat_key.h"

class TsgStreamLink;

// Rotation track in host ticks: slerp between keys for linear tracks,
// squad through inner points with ease for all others, looping before and
// after the keys as the out-of-range types ask.
class TsgQuatKeyTrack {
    // What evaluation reads of a key, one cache line each.
    struct alignas(64) Segment {
        explicit Segment(const TsgQuatKey& key)
            : kValue(key.GetValue()), kInPoint(key.GetInPoint()), kOutPoint(key.GetOutPoint()),
              fEaseIn(key.GetEaseIn()), fEaseOut(key.GetEaseOut()), iSpins(key.GetSpins()), iTime(key.GetTime())
        {
        }
        TsgQuaternionf kValue;
        TsgQuaternionf kInPoint;
        TsgQuaternionf kOutPoint;
        float fEaseIn;
        float fEaseOut;
        std::int32_t iSpins;
        std::int32_t iTime;
    };
    using Keys = TsgKeyList<TsgQuatKey, Segment>;

public:
    static constexpr std::int32_t LINEAR_KEYS = 2;
    static constexpr std::int32_t ORT_LOOP = Keys::ORT_LOOP;
    static constexpr std::int32_t ORT_LOOP_JOINED = Keys::ORT_LOOP_JOINED;
    static constexpr std::uint32_t CHUNK_SETTINGS = Keys::CHUNK_SETTINGS;
    static constexpr std::uint32_t CHUNK_KEYS = Keys::CHUNK_KEYS;

    explicit TsgQuatKeyTrack(std::int32_t iKeyType);
    virtual ~TsgQuatKeyTrack();
    TsgQuatKeyTrack(const TsgQuatKeyTrack&) = delete;
    TsgQuatKeyTrack& operator=(const TsgQuatKeyTrack&) = delete;

    virtual int GetKeyCount() const { return m_kKeys.Count(); }
    virtual TsgQuatKey* GetKey(int iIndex) const;
    // Hands the key to the caller; it is not destroyed.
    virtual TsgQuatKey* RemoveKey(int iIndex);
    virtual TsgQuatKey* AddKey();
    virtual void SetOrtBefore(std::int32_t i) { m_iOrtBefore = i; }
    virtual void SetOrtAfter(std::int32_t i) { m_iOrtAfter = i; }
    virtual std::int32_t GetOrtBefore() const { return m_iOrtBefore; }
    virtual std::int32_t GetOrtAfter() const { return m_iOrtAfter; }
    virtual std::int32_t GetFirstKeyTime() const;
    virtual std::int32_t GetLastKeyTime() const;
    virtual void SortKeys();
    // Derives axis, angle and the inner points of every key; needed after
    // every change of the keys.
    virtual void Prepare();
    // The identity rotation without keys.
    virtual TsgQuaternionf Evaluate(std::int32_t iTime) const;
    virtual void SetKeyType(std::int32_t i) { m_iKeyType = i; }
    virtual std::int32_t GetKeyType() const { return m_iKeyType; }
    virtual int SaveChunks(ChunkWriterI* pWriter) const;
    // Appends the loaded keys; 0 or the reader's error code.
    virtual int LoadChunks(ChunkFileReaderC* pReader);
    virtual void Release() { delete this; }

    void Save(TsgStream& stream) const;
    // False (and the stream marked failed) when the record is not whole.
    bool Load(TsgStream& stream);
    std::size_t GetStreamedSize() const { return 7 + TsgQuatKey::RECORD_SIZE * static_cast<std::size_t>(m_kKeys.Count()); }
    std::size_t GetHeapSize() const;

    // Ease of the segment parameter by the ease out of its first key and the
    // ease in of its second.
    static float Ease(float fU, float fEaseOut, float fEaseIn);

private:
    void ComputeTangents(TsgQuatKey& key, const TsgQuatKey* pPrev, const TsgQuatKey* pNext);

    Keys m_kKeys;
    std::int32_t m_iOrtBefore = 1;
    std::int32_t m_iOrtAfter = 1;
    std::int32_t m_iKeyType;
};
