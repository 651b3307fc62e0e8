#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/animation/tsg_float_key.h"
#include "engine/animation/tsg_key_list.h"
#include "engine/math/tsg_vector3f.h"

class TsgSmartVector3fDataContainer;

// Morph key track in host ticks: blends the vertex positions of a list of
// morph targets with cubic Hermite weights. Built, saved and evaluated by
// the morph controller that owns it.
class TsgFloatKeyTrack {
    // What the blend weights are made of, beside the key's time.
    struct Tangents {
        explicit Tangents(const TsgFloatKey& key)
            : fTension(key.GetTension()), fInA(key.GetInA()), fInB(key.GetInB()), fOutA(key.GetOutA()),
              fOutB(key.GetOutB())
        {
        }
        float fTension;
        float fInA;
        float fInB;
        float fOutA;
        float fOutB;
    };
    using Keys = TsgKeyList<TsgFloatKey, Tangents>;

public:
    static constexpr std::int32_t INDEX_KEYS = 2;
    static constexpr std::int32_t WEIGHT_KEYS = 4;
    static constexpr std::uint32_t CHUNK_SETTINGS = Keys::CHUNK_SETTINGS;
    static constexpr std::uint32_t CHUNK_KEYS = Keys::CHUNK_KEYS;

    using TargetList = std::vector<TsgSmartVector3fDataContainer*>;

    explicit TsgFloatKeyTrack(std::int32_t iKeyType);
    virtual ~TsgFloatKeyTrack();
    TsgFloatKeyTrack(const TsgFloatKeyTrack&) = delete;
    TsgFloatKeyTrack& operator=(const TsgFloatKeyTrack&) = delete;

    virtual int GetKeyCount() const { return m_kKeys.Count(); }
    virtual TsgFloatKey* GetKey(int iIndex) const;
    // Hands the key to the caller; it is not destroyed.
    virtual TsgFloatKey* RemoveKey(int iIndex);
    // A new key of the track's type at the end (unsorted); none for a type
    // that has no keys.
    virtual TsgFloatKey* AddKey();
    virtual void SetOrtBefore(std::int32_t i) { m_iOrtBefore = i; }
    virtual void SetOrtAfter(std::int32_t i) { m_iOrtAfter = i; }
    virtual std::int32_t GetOrtBefore() const { return m_iOrtBefore; }
    virtual std::int32_t GetOrtAfter() const { return m_iOrtAfter; }
    virtual std::int32_t GetFirstKeyTime() const;
    virtual std::int32_t GetLastKeyTime() const;
    virtual void SortKeys();
    // Needed after key times changed.
    virtual void Prepare();
    // Writes the blended positions into pVertices, at most iVertexQuantity
    // of them (the geometry's vertex quantity). Nothing is read or written
    // outside any container.
    virtual void Evaluate(const TargetList* pTargets, TsgSmartVector3fDataContainer* pVertices,
                          std::int32_t iVertexQuantity, std::int32_t iTime) const;
    // The same with the weight keys' per-target weights in afWeights, which
    // the caller keeps so that an evaluation every frame allocates nothing.
    void Evaluate(const TargetList* pTargets, TsgSmartVector3fDataContainer* pVertices, std::int32_t iVertexQuantity,
                  std::int32_t iTime, std::vector<float>& afWeights) const;
    virtual void SetKeyType(std::int32_t i) { m_iKeyType = i; }
    virtual std::int32_t GetKeyType() const { return m_iKeyType; }
    virtual int SaveChunks(ChunkWriterI* pWriter, int iWeightCount) const;
    // Appends the loaded keys; 0 or the reader's error code.
    virtual int LoadChunks(ChunkFileReaderC* pReader, int iWeightCount);
    virtual void Release() { delete this; }

    // The scene-stream form inside the owner's record.
    void Save(TsgStream& stream, int iWeightCount) const;
    // False (and the stream marked failed) when the record is not whole or
    // holds keys of a type that has none.
    bool Load(TsgStream& stream, TsgStreamLink* pLink, int iWeightCount);
    std::size_t GetStreamedSize(int iWeightCount) const;
    std::size_t GetHeapSize() const;

    // The keys and weights that make up the value at a time; at most four.
    struct Contribution {
        int iKey;
        float fWeight;
    };
    int GetContributions(std::int32_t iTime, Contribution aOut[4]) const;

private:
    TsgFloatKey* MakeKey() const;
    void EvaluateWeightKeys(const TargetList& aTargets, std::vector<TsgVector3f>& aVertices, int iCount,
                            const Contribution* aContrib, int iContribs, std::vector<float>& afWeights) const;
    void EvaluateIndexKeys(const TargetList& aTargets, std::vector<TsgVector3f>& aVertices, int iCount,
                           const Contribution* aContrib, int iContribs) const;

    Keys m_kKeys;
    std::int32_t m_iOrtBefore = 1;
    std::int32_t m_iOrtAfter = 1;
    std::int32_t m_iKeyType;
};
