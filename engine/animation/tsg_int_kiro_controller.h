#pragma once

#include <string>
#include <utility>

#include "engine/animation/tsg_kiro_controller.h"

TSG_TYPE_RECORD(TsgIntKiroController, TsgKiroController);

// Drives one integer, enumeration or boolean byte from the player's integer
// track. An enumeration carries the names of its values.
class TsgIntKiroController : public TsgKiroController {
public:
    enum ValueKind : std::int32_t {
        INTEGER = 0,
        ENUMERATION = 1,
        BOOLEAN = 2,  // the field is one byte, 0 or 1
    };

    TsgIntKiroController();
    ~TsgIntKiroController() override;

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
    virtual void SetValueKind(std::int32_t iKind) { m_iValueKind = iKind; }
    virtual std::int32_t GetValueKind() const { return m_iValueKind; }
    // False, and nothing changes, when the value has a text already.
    virtual bool AddLabel(std::int32_t iValue, const std::string& sText);
    virtual bool AddLabel(std::int32_t iValue, const char* sText);
    virtual int GetLabelCount() const { return static_cast<int>(m_aLabels.size()); }
    // Empty past the end.
    virtual std::string GetLabelText(int iIndex) const;
    // 0 past the end.
    virtual std::int32_t GetLabelValue(int iIndex) const;
    virtual bool RemoveLabel(int iIndex);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // The value at the tick: the raw Bezier curve truncated, else the
    // player's own integer value.
    std::int32_t valueAt(ParameterI* pTrack, std::int32_t iTicks) const;

    TsgKiroRawKeys* m_pRawKeys = nullptr;  // owned
    std::int32_t m_iValueKind = INTEGER;
    // In the order they were added; saved and handed to the player so.
    std::vector<std::pair<std::int32_t, std::string>> m_aLabels;
};

TSG_REGISTER_STREAM_CLASS(TsgIntKiroController)
