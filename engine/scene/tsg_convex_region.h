#pragma once

#include <vector>

#include "engine/scene/tsg_bsp_node.h"
#include "engine/scene/tsg_portal.h"

TSG_TYPE_RECORD(TsgConvexRegion, TsgBspNode);

// A BSP leaf holding one convex cell of an indoor scene (its contents, the
// middle child) and the portals that lead out of it.
class TsgConvexRegion : public TsgBspNode {
public:
    TsgConvexRegion() = default;
    TsgConvexRegion(std::vector<TsgSmartPointer<TsgPortal>> aspPortals, TsgSpatial* pContents);
    ~TsgConvexRegion() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // The portal count is checked against the bytes left.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Past the subtree, the portals.
    TsgObject* FindInLinked(const char* sName) override;
    void CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound) override;
    // A draw goes through each portal into the region beyond, then on to
    // every child.
    void PassOn(const TsgWalkPass& pass, TsgWalkList& list) override;

    TsgSmartPointer<TsgSpatial> GetContents() const { return GetChild(MIDDLE); }
    TsgSmartPointer<TsgSpatial> AttachContents(TsgSpatial* pContents) { return SetChild(MIDDLE, pContents); }
    TsgSmartPointer<TsgSpatial> DetachContents() { return DetachChildAt(MIDDLE); }

    std::int32_t GetPortalCount() const { return static_cast<std::int32_t>(m_aspPortals.size()); }
    TsgPortal* GetPortal(std::int32_t i) const
    {
        return i >= 0 && i < GetPortalCount() ? m_aspPortals[static_cast<std::size_t>(i)].Get() : nullptr;
    }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    // The plane, then the portals' world vertices.
    void PlaceAttached() override;

private:
    // Counted: a portal another holder keeps is never deleted under it.
    std::vector<TsgHeldPointer<TsgPortal>> m_aspPortals;
};

TSG_REGISTER_STREAM_CLASS(TsgConvexRegion)
