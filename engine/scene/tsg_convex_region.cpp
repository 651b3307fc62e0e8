/*
 * Stores a region's portals beside the plane and children of a BSP node and carries them through
 * streaming, search, placement and drawing. Loading takes two steps: Load sizes the portal list
 * and queues one link per slot, and ResolveLinks later fills the slots in the same order. A portal
 * slot may be null, so the loops that call into a portal test it first. Only a draw passes through
 * the portals into neighbouring regions.
 */
#include "engine/scene/tsg_convex_region.h"

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/scene/tsg_hierarchy_walk.h"

TsgConvexRegion::TsgConvexRegion(std::vector<TsgSmartPointer<TsgPortal>> aspPortals, TsgSpatial* pContents)
{
    for (const auto& spPortal : aspPortals) {
        m_aspPortals.emplace_back(this, spPortal.Get());
    }
    AttachContents(pContents);
}

TsgConvexRegion::~TsgConvexRegion() = default;

const TsgTypeRecord* TsgConvexRegion::getTypeRecord() const { return &TsgTypeOf<TsgConvexRegion>; }

void TsgConvexRegion::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    // TsgNode's part is read here instead of TsgBspNode's, followed by the plane, the count and
    // the links. Save writes in exactly this order, and the two must change together.
    TsgNode::Load(stream, pLink);
    LoadPlane(stream);
    const std::int32_t iCount = stream.ReadCount(4);
    m_aspPortals.assign(static_cast<std::size_t>(iCount), TsgHeldPointer<TsgPortal>(this));
    for (std::int32_t i = 0; i < iCount; ++i) {
        stream.AddCountedLink<TsgPortal>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    }
}

void TsgConvexRegion::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgBspNode::ResolveLinks(stream, pLink);
    for (auto& spPortal : m_aspPortals) {
        spPortal = stream.GetCountedFromMapAs<TsgPortal>(pLink);
    }
}

bool TsgConvexRegion::CollectForSave(TsgStream& stream)
{
    if (!TsgBspNode::CollectForSave(stream)) {
        return false;
    }
    // Null slots are skipped here, but Save still writes a link for each slot, so the count and
    // the slot positions survive.
    for (auto& spPortal : m_aspPortals) {
        if (spPortal) {
            stream.Collect(spPortal.Get());
        }
    }
    return true;
}

void TsgConvexRegion::Save(TsgStream& stream) const
{
    TsgNode::Save(stream);
    SavePlane(stream);
    stream.WriteI32(GetPortalCount());
    for (const auto& spPortal : m_aspPortals) {
        stream.WriteLink(spPortal.Get());
    }
}

std::size_t TsgConvexRegion::GetStreamedSize() const
{
    // The 20 bytes are the plane and the 4-byte portal count, and each portal adds a 4-byte link:
    // 3 portals give 32 bytes past the node's part.
    return TsgNode::GetStreamedSize() + 20 + 4 * m_aspPortals.size();
}

std::size_t TsgConvexRegion::GetHeapSize() const
{
    return TsgBspNode::GetHeapSize() + (sizeof(TsgConvexRegion) - sizeof(TsgBspNode)) +
           m_aspPortals.size() * sizeof(TsgPortal*);
}

TsgStringTreePtr TsgConvexRegion::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgConvexRegion::ExpandStringTree, this,
                                               &TsgTypeOf<TsgConvexRegion>);
    }
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgConvexRegion>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(GetPortalCount(), "portal quantity ="));
    pTree->SetChild(0, TsgBspNode::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgConvexRegion::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pRegion = TsgObject::CastTo<TsgConvexRegion>(pObject);
    return pRegion == nullptr ? nullptr : pRegion->TsgConvexRegion::BuildStringTree(bFull);
}

TsgObject* TsgConvexRegion::FindInLinked(const char* sName)
{
    for (auto& spPortal : m_aspPortals) {
        if (spPortal) {
            if (TsgObject* pFound = spPortal->FindByName(sName)) {
                return pFound;
            }
        }
    }
    return nullptr;
}

void TsgConvexRegion::CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound)
{
    for (auto& spPortal : m_aspPortals) {
        if (spPortal) {
            spPortal->CollectByName(sName, aFound);
        }
    }
}

void TsgConvexRegion::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    // Rooms seen through doors draw first, each once per draw.
    if (pass.m_eKind == TsgWalkPass::DRAW) {
        // Other passes leave the portals alone, or an update would wander into regions that are
        // not below this one.
        for (auto& spPortal : m_aspPortals) {
            if (spPortal) {
                list.Through(spPortal.Get(), spPortal->GetAdjacentRegion());
            }
        }
    }
    TsgNode::PassOn(pass, list);
}

void TsgConvexRegion::PlaceAttached()
{
    // The portals' world vertices are computed from this node's world values, so those must be
    // placed before this runs.
    TsgBspNode::PlaceAttached();
    for (auto& spPortal : m_aspPortals) {
        if (spPortal) {
            spPortal->UpdateWorldVertices(m_mWorldRotate, m_vWorldTranslate, m_fWorldScale);
        }
    }
}
