#pragma once

#include "engine/animation/tsg_kiro_controller.h"

TSG_TYPE_RECORD(TsgFloatKiroController, TsgKiroController);

// Drives one float field (or an angle) from the player's float track.
class TsgFloatKiroController : public TsgKiroController {
public:
    enum ValueKind : std::int32_t {
        PLAIN = 0,
        ANGLE = 1,          // the field holds radians, the player track degrees
        ANGLE_DEGREES = 2,  // edited as an angle, written unconverted
    };

    TsgFloatKiroController();
    ~TsgFloatKiroController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    int SaveHostData(ChunkWriterI*) override { return 0; }
    int LoadHostData(ChunkFileReaderC*) override { return 0; }
    int ResolveHostFiles(TsgHostContext*) override { return 0; }
    void CollectHostFiles(std::vector<FileHandleC*>&) override {}
    bool Update(float fTime) override;
    ParameterI* exposeToHost() override;
    int BindToHost(TsgHostContext* pContext) override { return bindToHostWith(pContext, m_pRawKeys); }
    void ComputeTimeRange() override;
    bool ReservedQuery() override { return false; }

    virtual TsgKiroRawKeys* GetRawKeys() const { return m_pRawKeys; }
    // Stores the list; an earlier one stays with whoever holds it.
    virtual void SetRawKeys(TsgKiroRawKeys* pRawKeys) { m_pRawKeys = pRawKeys; }
    // Angle controllers only: raw values (and Bezier tangent offsets) from
    // radians to degrees.
    virtual bool ConvertRawKeysToDegrees();
    virtual void SetValueKind(std::int32_t iKind) { m_iValueKind = iKind; }
    virtual std::int32_t GetValueKind() const { return m_iValueKind; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    TsgKiroRawKeys* m_pRawKeys = nullptr;  // owned
    std::int32_t m_iValueKind = PLAIN;
};

TSG_REGISTER_STREAM_CLASS(TsgFloatKiroController)
