/*
 * Implements the box kind of bounding volume around one oriented box. Containment, overlap and
 * fitting are handed to free functions, while copying and transforming are done here after a check
 * of the target's type. The x of the centre also carries the validity mark, so copying the box
 * copies that mark too.
 */
#include "engine/bounds/tsg_box_bound.h"

#include <cfloat>
#include <new>

#include "engine/bounds/tsg_box_tests.h"
#include "engine/bounds/tsg_point_fits.h"

void TsgBoxBound::CopyTo(TsgBoundingVolume& target) const
{
    if (target.GetType() == BOX) {
        static_cast<TsgBoxBound&>(target).m_kBox = m_kBox;
    }
}

void TsgBoxBound::TransformBy(TsgBoundingVolume& target, const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate,
                              float fScale) const
{
    if (target.GetType() != BOX) {
        return;
    }
    TsgOrientedBox& out = static_cast<TsgBoxBound&>(target).m_kBox;
    // Scale comes after rotation and before translation, so the translation is not scaled: centre
    // (1, 0, 0) with no rotation, scale 2 and translation (5, 0, 0) gives (7, 0, 0).
    out.m_vCenter = fScale * (mRotate * m_kBox.m_vCenter) + vTranslate;
    for (int k = 0; k < 3; ++k) {
        out.m_avAxis[k] = mRotate * m_kBox.m_avAxis[k];
        out.m_afExtent[k] = fScale * m_kBox.m_afExtent[k];
    }
}

bool TsgBoxBound::IsValid() const
{
    return m_kBox.m_vCenter.x != FLT_MAX;
}

void TsgBoxBound::Invalidate()
{
    m_kBox.m_vCenter.x = FLT_MAX;
}

bool TsgBoxBound::ContainsPoint(const TsgVector3f& vPoint, float fTolerance) const
{
    return boxContainsPoint(m_kBox, vPoint, fTolerance);
}

bool TsgBoxBound::TestIntersection(const TsgBoundingVolume& other) const
{
    if (other.GetType() != BOX) {
        return false;
    }
    return boxesIntersect(m_kBox, static_cast<const TsgBoxBound&>(other).m_kBox);
}

TsgBoundingVolume* TsgBoxBound::CreateEmpty()
{
    return new (std::nothrow) TsgBoxBound();
}

void TsgBoxBound::Fit(TsgBoundingVolume& volume, int iCount, const TsgVector3f* pPoints, const unsigned char* pMask,
                      TsgVector3f& vOutPoint, TsgVector3f& vOutDirection)
{
    // The cast is unchecked, so the caller must pass a box volume.
    TsgOrientedBox& box = static_cast<TsgBoxBound&>(volume).m_kBox;
    if (fitBoxToPoints(iCount, pPoints, pMask, box)) {
        vOutPoint = box.m_vCenter;
        vOutDirection = box.m_avAxis[2];
    } else {
        vOutPoint = TsgVector3f();
        vOutDirection = TsgVector3f();
    }
}
