#pragma once

#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_vector3f.h"

// Bounding sphere: the model bound of a geometry and the world bound of a
// spatial. Its operations allocate nothing, so the hierarchy can run them
// for every spatial on every frame.
class TsgSphere {
public:
    constexpr TsgSphere() = default;
    constexpr TsgSphere(const TsgVector3f& vCenter, float fRadius) : m_vCenter(vCenter), m_fRadius(fRadius) {}

    TsgVector3f m_vCenter;
    float m_fRadius = 0.0f;
};

// Whether the ray from vOrigin along the unit vDirection meets the sphere.
bool sphereTestRay(const TsgSphere& sphere, const TsgVector3f& vOrigin, const TsgVector3f& vDirection);
// For the plane n.x = d: 1 when the sphere lies wholly on its positive side,
// 2 wholly on its negative side, 0 when it straddles.
int sphereWhichSide(const TsgVector3f& vNormal, float fConstant, const TsgSphere& sphere);
// A sphere holding the points (the zero sphere for a count below 1).
void sphereOfPoints(const TsgVector3f* pPoints, int iCount, TsgSphere& out);
// The sphere rotated, then scaled, then moved.
TsgSphere& sphereTransform(const TsgSphere& sphere, const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate,
                           float fScale, TsgSphere& out);
// b becomes the smallest sphere holding a and b.
TsgSphere& sphereMerge(const TsgSphere& a, TsgSphere& b);
