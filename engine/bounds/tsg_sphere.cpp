/*
 * Holds the geometry of a sphere: ray and plane tests, fitting to points, transforming and
 * merging. Each is a free function working on the caller's objects and sharing no state. The tests
 * compare squared distances where they can, so a square root is taken only when a radius or a
 * centre shift is needed. Results go into a sphere the caller supplies, and for a merge that
 * sphere is also the second input.
 */
#include "engine/bounds/tsg_sphere.h"

#include <cmath>

bool sphereTestRay(const TsgSphere& sphere, const TsgVector3f& vOrigin, const TsgVector3f& vDirection)
{
    const TsgVector3f vDelta = vOrigin - sphere.m_vCenter;
    const float fC = vDelta.Dot(vDelta) - sphere.m_fRadius * sphere.m_fRadius;
    // The origin lies in or on the sphere, so any direction hits.
    if (fC <= 0.0f) {
        return true;
    }
    const float fB = vDelta.Dot(vDirection);
    if (fB >= 0.0f) {
        return false;
    }
    // For a unit vDirection this is the discriminant test of the ray's quadratic. From (0, 0, -3)
    // along +z at the unit sphere, fB is -3 and fC is 8, and 9 >= 8 hits.
    return fB * fB >= fC;
}

int sphereWhichSide(const TsgVector3f& vNormal, float fConstant, const TsgSphere& sphere)
{
    const float fDistance = vNormal.Dot(sphere.m_vCenter) - fConstant;
    // Touching counts as wholly on a side. This test runs first, so a zero-radius sphere on the
    // plane gives 2.
    if (fDistance <= -sphere.m_fRadius) {
        return 2;
    }
    if (fDistance >= sphere.m_fRadius) {
        return 1;
    }
    return 0;
}

void sphereOfPoints(const TsgVector3f* pPoints, int iCount, TsgSphere& out)
{
    if (pPoints == nullptr || iCount <= 0) {
        out = TsgSphere();
        return;
    }
    TsgVector3f vMin = pPoints[0];
    TsgVector3f vMax = pPoints[0];
    for (int i = 1; i < iCount; ++i) {
        const TsgVector3f& p = pPoints[i];
        vMin = {p.x < vMin.x ? p.x : vMin.x, p.y < vMin.y ? p.y : vMin.y, p.z < vMin.z ? p.z : vMin.z};
        vMax = {p.x > vMax.x ? p.x : vMax.x, p.y > vMax.y ? p.y : vMax.y, p.z > vMax.z ? p.z : vMax.z};
    }
    // The box centre is cheap but not optimal, so the sphere holds every point without always
    // being the smallest.
    out.m_vCenter = {(vMin.x + vMax.x) * 0.5f, (vMin.y + vMax.y) * 0.5f, (vMin.z + vMax.z) * 0.5f};
    float fLargest = 0.0f;
    for (int i = 0; i < iCount; ++i) {
        const TsgVector3f vDelta = pPoints[i] - out.m_vCenter;
        const float fSquared = vDelta.Dot(vDelta);
        if (fSquared > fLargest) {
            fLargest = fSquared;
        }
    }
    out.m_fRadius = std::sqrt(fLargest);
}

TsgSphere& sphereTransform(const TsgSphere& sphere, const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate,
                           float fScale, TsgSphere& out)
{
    const TsgVector3f vCenter = fScale * (mRotate * sphere.m_vCenter) + vTranslate;
    const float fRadius = fScale * sphere.m_fRadius;
    out.m_vCenter = vCenter;
    out.m_fRadius = fRadius;
    return out;
}

TsgSphere& sphereMerge(const TsgSphere& a, TsgSphere& b)
{
    const TsgVector3f vDelta = b.m_vCenter - a.m_vCenter;
    const float fLengthSquared = vDelta.Dot(vDelta);
    const float fRadiusDiff = a.m_fRadius - b.m_fRadius;
    const float fRadiusDiffSquared = fRadiusDiff * fRadiusDiff;
    // One sphere already contains the other when the radii differ by at least the centre distance.
    if (fRadiusDiffSquared >= fLengthSquared) {
        if (fRadiusDiff >= 0.0f) {
            b = a;
        }
        return b;
    }
    const float fLength = std::sqrt(fLengthSquared);
    if (fLength > 1e-6f) {
        // Radii 2 (a) and 1 (b) at distance 5 give a factor of 0.4: the centre lands 2 from a,
        // with radius 4.
        b.m_vCenter = a.m_vCenter + vDelta * ((fLength - fRadiusDiff) / (2.0f * fLength));
    }
    b.m_fRadius = (fLength + b.m_fRadius + a.m_fRadius) * 0.5f;
    return b;
}
