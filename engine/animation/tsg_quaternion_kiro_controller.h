#pragma once

#include "engine/animation/tsg_kiro_controller.h"

class TsgQuatKeyTrack;

TSG_TYPE_RECORD(TsgQuaternionKiroController, TsgKiroController);

// Drives a quaternion field from an engine rotation track that it builds
// from its raw keys (44-byte records: time, w x y z, spins, ease in, ease
// out, tension, continuity, bias). The player holds no rotations, so
// nothing is registered with it.
class TsgQuaternionKiroController : public TsgKiroController {
public:
    static constexpr std::size_t RAW_RECORD_SIZE = 44;

    TsgQuaternionKiroController();
    ~TsgQuaternionKiroController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // Raw key and track counts beyond the data fail the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    int SaveHostData(ChunkWriterI*) override { return 0; }
    int LoadHostData(ChunkFileReaderC*) override { return 0; }
    // Builds the track; on success the raw keys are no longer needed and
    // are freed. 1 when a build was due and failed.
    int ResolveHostFiles(TsgHostContext* pContext) override;
    void CollectHostFiles(std::vector<FileHandleC*>&) override {}
    int BindToHost(TsgHostContext*) override { return 0; }
    bool Update(float fTime) override;
    void ComputeTimeRange() override;
    bool ReservedQuery() override { return false; }

    virtual TsgKiroRawKeys* GetRawKeys() const { return m_pRawKeys; }
    // Stores the list; an earlier one stays with whoever holds it.
    virtual void SetRawKeys(TsgKiroRawKeys* pRawKeys) { m_pRawKeys = pRawKeys; }
    virtual TsgQuatKeyTrack* GetTrack() const { return m_pTrack; }
    // Stores the track; an earlier one stays with whoever holds it.
    virtual void SetTrack(TsgQuatKeyTrack* pTrack) { m_pTrack = pTrack; }

    // The track from the raw keys at the current host context's ticks: 1
    // when built (an empty list builds no track), 0 without raw keys or
    // host context. A failed build keeps the track there was.
    int BuildTrack();

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    TsgKiroRawKeys* m_pRawKeys = nullptr;  // owned
    TsgQuatKeyTrack* m_pTrack = nullptr;   // owned
};

TSG_REGISTER_STREAM_CLASS(TsgQuaternionKiroController)
