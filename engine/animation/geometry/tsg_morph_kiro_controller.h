#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/animation/tsg_float_key_track.h"
#include "engine/animation/tsg_kiro_controller.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/geometry/tsg_geometry.h"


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

// Morphs its geometry between target meshes with an engine key track that
// it builds from its raw keys, at the player's tick. The player holds no
// morphs, so nothing is registered with it.
class TsgMorphKiroController : public TsgKiroController {
public:
    using TargetList = std::vector<TsgSmartPointer<TsgGeometry>>;

    TsgMorphKiroController();
    ~TsgMorphKiroController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // Counts beyond the data fail the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    // A target address that names no geometry leaves its slot empty, so
    // the other targets keep their indices.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    int SaveHostData(ChunkWriterI*) override { return 0; }
    int LoadHostData(ChunkFileReaderC*) override { return 0; }
    // Builds the track; the raw keys stay. 1 when a build was due and
    // failed.
    int ResolveHostFiles(TsgHostContext* pContext) override;
    void CollectHostFiles(std::vector<FileHandleC*>&) override {}
    int BindToHost(TsgHostContext*) override { return 0; }
    bool Update(float fTime) override;
    void ComputeTimeRange() override;
    bool ReservedQuery() override { return false; }

    virtual TsgMorphRawKeys* GetRawKeys() const { return m_pRawKeys; }
    // Stores the list; an earlier one stays with whoever holds it.
    virtual void SetRawKeys(TsgMorphRawKeys* pRawKeys) { m_pRawKeys = pRawKeys; }
    virtual TsgFloatKeyTrack* GetTrack() const { return m_pTrack; }
    // Stores the track; an earlier one stays with whoever holds it.
    virtual void SetTrack(TsgFloatKeyTrack* pTrack) { m_pTrack = pTrack; }
    // Held by counted references; an empty slot blends nothing.
    virtual TargetList& GetMorphTargets() { return m_aspTargets; }

    // The track from the raw keys at the current host context's ticks: 1
    // when built (an empty list builds no track), 0 without raw keys or
    // host context. A failed build keeps the track there was.
    int BuildTrack();

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    std::int32_t GetWeightCount() const { return static_cast<std::int32_t>(m_aspTargets.size()); }

    TsgMorphRawKeys* m_pRawKeys = nullptr;  // owned
    TsgFloatKeyTrack* m_pTrack = nullptr;   // owned
    TargetList m_aspTargets;
    // The targets' vertex arrays for the track, refilled each update.
    TsgFloatKeyTrack::TargetList m_apTargetVertices;
};

TSG_REGISTER_STREAM_CLASS(TsgMorphKiroController)
