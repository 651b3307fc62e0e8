/*
 * Implements the capsule kind of bounding volume: a segment thickened by a radius. Containment and
 * overlap both come down to a squared segment distance compared with a squared radius, so no
 * square root is needed. Copy, transform and intersection check the other volume's type before
 * casting it; the fit relies on its caller for that.
 */
#include "engine/bounds/tsg_capsule_bound.h"

#include <cfloat>
#include <new>

#include "engine/bounds/tsg_distances.h"
#include "engine/bounds/tsg_point_fits.h"

void TsgCapsuleBound::CopyTo(TsgBoundingVolume& target) const
{
    if (target.GetType() == CAPSULE) {
        static_cast<TsgCapsuleBound&>(target).m_kCapsule = m_kCapsule;
    }
}

void TsgCapsuleBound::TransformBy(TsgBoundingVolume& target, const TsgMatrix3f& mRotate,
                                  const TsgVector3f& vTranslate, float fScale) const
{
    if (target.GetType() != CAPSULE) {
        return;
    }
    TsgCapsule& out = static_cast<TsgCapsuleBound&>(target).m_kCapsule;
    out.m_vOrigin = fScale * (mRotate * m_kCapsule.m_vOrigin) + vTranslate;
    // The direction carries the segment's length, so it is scaled as well as rotated, but as an
    // offset it takes no translation. Length 3 at scale 2 becomes 6.
    out.m_vDirection = fScale * (mRotate * m_kCapsule.m_vDirection);
    out.m_fRadius = fScale * m_kCapsule.m_fRadius;
}

bool TsgCapsuleBound::IsValid() const
{
    return m_kCapsule.m_vOrigin.x != FLT_MAX;
}

void TsgCapsuleBound::Invalidate()
{
    m_kCapsule.m_vOrigin.x = FLT_MAX;
}

bool TsgCapsuleBound::ContainsPoint(const TsgVector3f& vPoint, float fTolerance) const
{
    const float fSquared = squaredDistancePointSegment(vPoint, m_kCapsule.m_vOrigin, m_kCapsule.m_vDirection);
    // The tolerance is added to the squared radius, so it counts in squared units: radius 2 and
    // tolerance 0.5 accept squared distances up to 4.5.
    return fSquared <= m_kCapsule.m_fRadius * m_kCapsule.m_fRadius + fTolerance;
}

bool TsgCapsuleBound::TestIntersection(const TsgBoundingVolume& other) const
{
    if (other.GetType() != CAPSULE) {
        return false;
    }
    const TsgCapsule& capsule = static_cast<const TsgCapsuleBound&>(other).m_kCapsule;
    const float fSquared = squaredDistanceSegmentSegment(m_kCapsule.m_vOrigin, m_kCapsule.m_vDirection,
                                                         capsule.m_vOrigin, capsule.m_vDirection);
    const float fRadii = m_kCapsule.m_fRadius + capsule.m_fRadius;
    // Equality counts as a hit: radii 1 and 2 with segments 3 apart compare 9 with 9 and
    // intersect.
    return fSquared <= fRadii * fRadii;
}

TsgBoundingVolume* TsgCapsuleBound::CreateEmpty()
{
    return new (std::nothrow) TsgCapsuleBound();
}

void TsgCapsuleBound::Fit(TsgBoundingVolume& volume, int iCount, const TsgVector3f* pPoints,
                          const unsigned char* pMask, TsgVector3f& vOutPoint, TsgVector3f& vOutDirection)
{
    TsgCapsule& capsule = static_cast<TsgCapsuleBound&>(volume).m_kCapsule;
    if (fitCapsuleToPoints(iCount, pPoints, pMask, capsule)) {
        vOutPoint = capsule.m_vOrigin;
        vOutDirection = capsule.m_vDirection;
    } else {
        vOutPoint = TsgVector3f();
        vOutDirection = TsgVector3f();
    }
}
