#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/animation/tsg_float_key_track.h"
#include "engine/animation/tsg_kiro_controller.h"
#include "engine/animation/tsg_kiro_raw_keys.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/geometry/tsg_geometry.h"

TSG_TYPE_RECORD(TsgMorphKiroController, TsgKiroController);

// Morphs its geometry between target meshes with an engine key track that
// it builds from its raw keys, at the player's tick. The player holds no
// morphs, so nothing is registered with it.
class TsgMorphKiroController : public TsgKiroController {
public:
    using TargetList = std::vector<TsgHeldPointer<TsgGeometry>>;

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
    bool RewritesVertices() const override { return true; }
    void ComputeTimeRange() override;
    bool ReservedQuery() override { return false; }

    virtual TsgMorphRawKeys* GetRawKeys() const { return m_pRawKeys; }
    // Stores the list; an earlier one stays with whoever holds it.
    virtual void SetRawKeys(TsgMorphRawKeys* pRawKeys) { m_pRawKeys = pRawKeys; }
    virtual TsgFloatKeyTrack* GetTrack() const { return m_pTrack; }
    // Stores the track; an earlier one stays with whoever holds it.
    virtual void SetTrack(TsgFloatKeyTrack* pTrack) { m_pTrack = pTrack; }
    // Held by counted references; an empty slot blends nothing.
    virtual const TargetList& GetMorphTargets() const { return m_aspTargets; }
    // Puts the target (or none) in slot i, one past the last appending it;
    // false, nothing changed, for another index or a target that would
    // close a loop of counted links (a mesh this controller animates).
    bool SetMorphTarget(std::size_t i, TsgGeometry* pTarget);
    bool AddMorphTarget(TsgGeometry* pTarget) { return SetMorphTarget(m_aspTargets.size(), pTarget); }
    void ClearMorphTargets() { m_aspTargets.clear(); }

    // The track from the raw keys at the current host context's ticks: 1
    // when built (an empty list builds no track), 0 without raw keys or
    // host context. A failed build keeps the track there was.
    int BuildTrack();

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    TargetList m_aspTargets;

private:
    std::int32_t GetWeightCount() const { return static_cast<std::int32_t>(m_aspTargets.size()); }

    TsgMorphRawKeys* m_pRawKeys = nullptr;  // owned
    TsgFloatKeyTrack* m_pTrack = nullptr;   // owned
    // The targets' vertex arrays and the blend weights for the track,
    // refilled each update.
    TsgFloatKeyTrack::TargetList m_apTargetVertices;
    std::vector<float> m_afWeights;
};

TSG_REGISTER_STREAM_CLASS(TsgMorphKiroController)
