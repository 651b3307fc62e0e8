#pragma once

#include "engine/scene/tsg_node.h"

TSG_TYPE_RECORD(TsgSwitchNode, TsgNode);

// Draws and picks only its active child (none for -1 or an index without a
// child); every other pass reaches all children.
class TsgSwitchNode : public TsgNode {
public:
    static constexpr std::int32_t SN_INVALID_CHILD = -1;

    explicit TsgSwitchNode(std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1) : TsgNode(iQuantity, iGrowBy) {}

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // A draw or a pick goes on to the active child alone.
    void PassOn(const TsgWalkPass& pass, TsgWalkList& list) override;

    // Stored as given.
    void SetActiveChild(std::int32_t iIndex) { m_iActiveChild = iIndex; }
    std::int32_t GetActiveChild() const { return m_iActiveChild; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    std::int32_t m_iActiveChild = SN_INVALID_CHILD;
};

TSG_REGISTER_STREAM_CLASS(TsgSwitchNode)
