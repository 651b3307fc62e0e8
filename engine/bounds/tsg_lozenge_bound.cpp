/*
 * Implements the bounding volume operations for a rectangle with a radius. Calls that take a
 * second volume, apart from Fit, compare its type with LOZENGE before the downcast, so another
 * type leaves a target untouched or gives false. Containment and overlap both compare a squared
 * rectangle distance with a squared radius.
 */
#include "engine/bounds/tsg_lozenge_bound.h"

#include <cfloat>
#include <new>

#include "engine/bounds/tsg_distances.h"
#include "engine/bounds/tsg_point_fits.h"

void TsgLozengeBound::CopyTo(TsgBoundingVolume& target) const
{
    if (target.GetType() == LOZENGE) {
        static_cast<TsgLozengeBound&>(target).m_kLozenge = m_kLozenge;
    }
}

// Edges are differences of points, so they are rotated and scaled but must not receive the
// translation.
void TsgLozengeBound::TransformBy(TsgBoundingVolume& target, const TsgMatrix3f& mRotate,
                                  const TsgVector3f& vTranslate, float fScale) const
{
    if (target.GetType() != LOZENGE) {
        return;
    }
    TsgLozenge& out = static_cast<TsgLozengeBound&>(target).m_kLozenge;
    out.m_vOrigin = fScale * (mRotate * m_kLozenge.m_vOrigin) + vTranslate;
    out.m_avEdge[0] = fScale * (mRotate * m_kLozenge.m_avEdge[0]);
    out.m_avEdge[1] = fScale * (mRotate * m_kLozenge.m_avEdge[1]);
    out.m_fRadius = fScale * m_kLozenge.m_fRadius;
}

bool TsgLozengeBound::IsValid() const
{
    return m_kLozenge.m_vOrigin.x != FLT_MAX;
}

// FLT_MAX in the origin's x is the whole invalid mark; edges and radius keep their values, and
// CopyTo carries the mark along.
void TsgLozengeBound::Invalidate()
{
    m_kLozenge.m_vOrigin.x = FLT_MAX;
}

bool TsgLozengeBound::ContainsPoint(const TsgVector3f& vPoint, float fTolerance) const
{
    const float fSquared = squaredDistancePointRectangle(m_kLozenge.m_vOrigin, m_kLozenge.m_avEdge[0],
                                                         m_kLozenge.m_avEdge[1], vPoint);
    // The tolerance is added to the squared radius: radius 2 and tolerance 0.5 accept distances up
    // to sqrt(4.5), about 2.12.
    return fSquared <= m_kLozenge.m_fRadius * m_kLozenge.m_fRadius + fTolerance;
}

bool TsgLozengeBound::TestIntersection(const TsgBoundingVolume& other) const
{
    // Another type is not tested, so false alone does not prove that the two are apart.
    if (other.GetType() != LOZENGE) {
        return false;
    }
    const TsgLozenge& lozenge = static_cast<const TsgLozengeBound&>(other).m_kLozenge;
    const float fSquared = squaredDistanceRectangleRectangle(m_kLozenge.m_vOrigin, m_kLozenge.m_avEdge[0],
                                                             m_kLozenge.m_avEdge[1], lozenge.m_vOrigin,
                                                             lozenge.m_avEdge[0], lozenge.m_avEdge[1]);
    const float fRadii = m_kLozenge.m_fRadius + lozenge.m_fRadius;
    return fSquared <= fRadii * fRadii;
}

// Returns null when the allocation fails; otherwise the caller owns the object.
TsgBoundingVolume* TsgLozengeBound::CreateEmpty()
{
    return new (std::nothrow) TsgLozengeBound();
}

// The cast is unchecked, so the volume must be a lozenge bound. With no marked point its lozenge
// keeps its old value.
void TsgLozengeBound::Fit(TsgBoundingVolume& volume, int iCount, const TsgVector3f* pPoints,
                          const unsigned char* pMask, TsgVector3f& vOutPoint, TsgVector3f& vOutDirection)
{
    TsgLozenge& lozenge = static_cast<TsgLozengeBound&>(volume).m_kLozenge;
    if (fitLozengeToPoints(pPoints, iCount, pMask, lozenge)) {
        vOutPoint = lozenge.m_vOrigin;
        vOutDirection = lozenge.m_avEdge[0];
    } else {
        vOutPoint = TsgVector3f();
        vOutDirection = TsgVector3f();
    }
}
