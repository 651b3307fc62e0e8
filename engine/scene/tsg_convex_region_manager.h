#pragma once

#include "engine/scene/tsg_bsp_node.h"

class TsgConvexRegion;

TSG_TYPE_RECORD(TsgConvexRegionManager, TsgBspNode);

// Root of a system of convex regions: its positive and negative children
// hold the BSP tree of regions, its middle child the outside scene. It
// draws from the region that holds the eye, or the outside scene.
class TsgConvexRegionManager : public TsgBspNode {
public:
    explicit TsgConvexRegionManager(bool bEyeOnNearPlane = false) : m_uEyeOnNearPlane(bEyeOnNearPlane ? 1 : 0) {}

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // A draw goes on to the region holding the eye, else to the outside
    // scene.
    void PassOn(const TsgWalkPass& pass, TsgWalkList& list) override;

    TsgSmartPointer<TsgSpatial> GetOutsideScene() const { return GetChild(MIDDLE); }
    TsgSmartPointer<TsgSpatial> AttachOutsideScene(TsgSpatial* pScene) { return SetChild(MIDDLE, pScene); }
    TsgSmartPointer<TsgSpatial> DetachOutsideScene() { return DetachChildAt(MIDDLE); }
    TsgConvexRegion* GetContainingRegion(const TsgVector3f& vPoint);

    bool IsEyeOnNearPlane() const { return m_uEyeOnNearPlane != 0; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    std::uint8_t m_uEyeOnNearPlane = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgConvexRegionManager)
