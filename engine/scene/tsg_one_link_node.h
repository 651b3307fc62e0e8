#pragma once

#include <cstring>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/core/tsg_link_check.h"
#include "engine/scene/tsg_node.h"

// The shared body of the nodes that place or aim one camera or light: a
// counted link (several nodes may share the object), stored after the node
// record, resolved and collected after the children, searched after the
// subtree. Self names the concrete class; with bShowLinked its debug tree
// lists the linked object after the spatial part.
template <class Self, class Linked, bool bShowLinked>
class TsgOneLinkNode : public TsgNode {
public:
    explicit TsgOneLinkNode(Linked* pLinked = nullptr, std::int32_t iQuantity = 1, std::int32_t iGrowBy = 1)
        : TsgNode(iQuantity, iGrowBy), m_spLinked(this, pLinked)
    {
    }

    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<Self>; }

    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgNode::Load(stream, pLink);
        stream.AddCountedLink<Linked>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    }

    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgNode::ResolveLinks(stream, pLink);
        m_spLinked = stream.GetCountedFromMapAs<Linked>(pLink);
    }

    bool CollectForSave(TsgStream& stream) override
    {
        if (!TsgNode::CollectForSave(stream)) {
            return false;
        }
        if (m_spLinked) {
            stream.Collect(m_spLinked.Get());
        }
        return true;
    }

    void Save(TsgStream& stream) const override
    {
        TsgNode::Save(stream);
        stream.WriteLink(m_spLinked.Get());
    }

    std::size_t GetStreamedSize() const override { return TsgNode::GetStreamedSize() + 4; }

    std::size_t GetHeapSize() const override { return TsgNode::GetHeapSize() + (sizeof(Self) - sizeof(TsgNode)); }

    TsgStringTreePtr BuildStringTree(bool bFull) override
    {
        if (!bFull) {
            return std::make_unique<TsgStringTree>(&TsgOneLinkNode::ExpandStringTree, this, &TsgTypeOf<Self>);
        }
        const bool bLinked = bShowLinked && m_spLinked;
        auto pTree = std::make_unique<TsgStringTree>(1, 0, bLinked ? 2 : 1, 0);
        pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<Self>.GetName(), GetName()));
        pTree->SetChild(0, TsgSpatial::BuildStringTree(false));
        if (bLinked) {
            pTree->SetChild(1, m_spLinked->BuildStringTree(false));
        }
        return pTree;
    }

    TsgObject* FindInLinked(const char* sName) override
    {
        return m_spLinked ? m_spLinked->FindByName(sName) : nullptr;
    }

    void CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound) override
    {
        if (m_spLinked) {
            m_spLinked->CollectByName(sName, aFound);
        }
    }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull)
    {
        auto* pNode = TsgObject::CastTo<Self>(pObject);
        return pNode == nullptr ? nullptr : pNode->TsgOneLinkNode::BuildStringTree(bFull);
    }

protected:
    // Refused (nothing changed) for one that would close a loop of counted
    // links.
    void SetLinked(Linked* pLinked)
    {
        if (pLinked == nullptr || !TsgWouldCloseLoop(this, pLinked)) {
            m_spLinked = pLinked;
        }
    }

    TsgHeldPointer<Linked> m_spLinked{this};
};
