/*
 * Puts a sphere behind the general bounding volume interface. Operations taking another volume
 * check its type before the static cast and do nothing, or answer false, when it is not a sphere;
 * Fit casts without a check, so its volume must be a TsgSphereBound. Validity has no flag of its
 * own: a centre x of FLT_MAX marks the bound invalid, and storing a real centre makes it valid
 * again.
 */
#include "engine/bounds/tsg_sphere_bound.h"

#include <cfloat>
#include <new>

#include "engine/bounds/tsg_point_fits.h"

void TsgSphereBound::CopyTo(TsgBoundingVolume& target) const
{
    if (target.GetType() == SPHERE) {
        static_cast<TsgSphereBound&>(target).m_kSphere = m_kSphere;
    }
}

void TsgSphereBound::TransformBy(TsgBoundingVolume& target, const TsgMatrix3f& mRotate,
                                 const TsgVector3f& vTranslate, float fScale) const
{
    if (target.GetType() != SPHERE) {
        return;
    }
    TsgSphere& out = static_cast<TsgSphereBound&>(target).m_kSphere;
    out.m_vCenter = fScale * (mRotate * m_kSphere.m_vCenter) + vTranslate;
    out.m_fRadius = fScale * m_kSphere.m_fRadius;
}

bool TsgSphereBound::IsValid() const
{
    return m_kSphere.m_vCenter.x != FLT_MAX;
}

void TsgSphereBound::Invalidate()
{
    m_kSphere.m_vCenter.x = FLT_MAX;
}

bool TsgSphereBound::ContainsPoint(const TsgVector3f& vPoint, float fTolerance) const
{
    const TsgVector3f vDiff = vPoint - m_kSphere.m_vCenter;
    // The tolerance is added to the squared radius, so it is in squared units: radius 2 and
    // tolerance 1 accept squared distances up to 5.
    return vDiff.Dot(vDiff) <= m_kSphere.m_fRadius * m_kSphere.m_fRadius + fTolerance;
}

bool TsgSphereBound::TestIntersection(const TsgBoundingVolume& other) const
{
    if (other.GetType() != SPHERE) {
        return false;
    }
    const TsgSphere& sphere = static_cast<const TsgSphereBound&>(other).m_kSphere;
    const TsgVector3f vDiff = m_kSphere.m_vCenter - sphere.m_vCenter;
    const float fRadii = m_kSphere.m_fRadius + sphere.m_fRadius;
    // Spheres that only touch count as intersecting.
    return vDiff.Dot(vDiff) <= fRadii * fRadii;
}

TsgBoundingVolume* TsgSphereBound::CreateEmpty()
{
    // A failed allocation gives null instead of throwing.
    return new (std::nothrow) TsgSphereBound();
}

void TsgSphereBound::Fit(TsgBoundingVolume& volume, int iCount, const TsgVector3f* pPoints,
                         const unsigned char* pMask, TsgVector3f& vOutPoint, TsgVector3f& vOutDirection)
{
    fitSphereToPoints(iCount, pPoints, pMask, static_cast<TsgSphereBound&>(volume).m_kSphere);
    fitLineToPoints(iCount, pPoints, pMask, vOutPoint, vOutDirection);
}
