/*
 * Streams, describes and walks a node that holds the index of one active child. The index follows
 * the base node's data in the stream as a single 32-bit integer, so Load, Save and the 4 bytes in
 * GetStreamedSize have to change together. Draw and pick walks are narrowed to the indexed child,
 * while other passes take the base node's route, so inactive children still get their updates.
 */
#include "engine/scene/tsg_switch_node.h"

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/scene/tsg_hierarchy_walk.h"

const TsgTypeRecord* TsgSwitchNode::getTypeRecord() const { return &TsgTypeOf<TsgSwitchNode>; }

void TsgSwitchNode::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::Load(stream, pLink);
    m_iActiveChild = stream.ReadI32();
}

void TsgSwitchNode::Save(TsgStream& stream) const
{
    TsgNode::Save(stream);
    stream.WriteI32(m_iActiveChild);
}

std::size_t TsgSwitchNode::GetStreamedSize() const { return TsgNode::GetStreamedSize() + 4; }

std::size_t TsgSwitchNode::GetHeapSize() const
{
    return TsgNode::GetHeapSize() + (sizeof(TsgSwitchNode) - sizeof(TsgNode));
}

TsgStringTreePtr TsgSwitchNode::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgSwitchNode::ExpandStringTree, this, &TsgTypeOf<TsgSwitchNode>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgSwitchNode>.GetName(), GetName()));
    pTree->SetChild(0, TsgNode::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgSwitchNode::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgSwitchNode>(pObject);
    // The qualified call skips virtual dispatch, so an object of a derived class still yields this
    // class's level of the tree.
    return pNode == nullptr ? nullptr : pNode->TsgSwitchNode::BuildStringTree(bFull);
}

void TsgSwitchNode::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    if (pass.m_eKind != TsgWalkPass::DRAW && pass.m_eKind != TsgWalkPass::PICK) {
        TsgNode::PassOn(pass, list);
        return;
    }
    // An index outside the array, stored or set, has no child.
    if (m_iActiveChild != SN_INVALID_CHILD) {
        list.Child(GetChild(m_iActiveChild).Get());
    }
}

