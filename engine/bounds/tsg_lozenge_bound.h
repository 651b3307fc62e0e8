/*
 * Puts a lozenge behind the bounding volume interface, so that it can be copied, transformed and
 * tested through the base class. The static functions create and fit one, also in terms of the
 * base class.
 */
#pragma once

#include "engine/bounds/tsg_bounding_volume.h"
#include "engine/bounds/tsg_lozenge.h"

class TsgLozengeBound : public TsgBoundingVolume {
public:
    int GetType() const override { return LOZENGE; }
    void CopyTo(TsgBoundingVolume& target) const override;
    void TransformBy(TsgBoundingVolume& target, const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate,
                     float fScale) const override;
    bool IsValid() const override;
    void Invalidate() override;
    bool ContainsPoint(const TsgVector3f& vPoint, float fTolerance) const override;
    bool TestIntersection(const TsgBoundingVolume& other) const override;

    static TsgBoundingVolume* CreateEmpty();
    // Out point and direction: the rectangle's origin and edge 0.
    static void Fit(TsgBoundingVolume& volume, int iCount, const TsgVector3f* pPoints, const unsigned char* pMask,
                    TsgVector3f& vOutPoint, TsgVector3f& vOutDirection);

    // Also carries the validity mark in its origin's x, so writing this member directly can set or
    // clear it.
    TsgLozenge m_kLozenge;
};
