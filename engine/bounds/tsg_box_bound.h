#pragma once

#include "engine/bounds/tsg_bounding_volume.h"
#include "engine/bounds/tsg_oriented_box.h"

class TsgBoxBound : public TsgBoundingVolume {
public:
    int GetType() const override { return BOX; }
    void CopyTo(TsgBoundingVolume& target) const override;
    // The axes are rotated only; centre and extents take the scale.
    void TransformBy(TsgBoundingVolume& target, const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate,
                     float fScale) const override;
    bool IsValid() const override;
    void Invalidate() override;
    // The tolerance widens every extent.
    bool ContainsPoint(const TsgVector3f& vPoint, float fTolerance) const override;
    bool TestIntersection(const TsgBoundingVolume& other) const override;

    static TsgBoundingVolume* CreateEmpty();
    // Out point: the centre; out direction: axis 2, the axis of most spread.
    static void Fit(TsgBoundingVolume& volume, int iCount, const TsgVector3f* pPoints, const unsigned char* pMask,
                    TsgVector3f& vOutPoint, TsgVector3f& vOutDirection);

    TsgOrientedBox m_kBox;
};
