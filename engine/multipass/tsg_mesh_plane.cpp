/*
 * Takes a plane from a mesh's first triangle and carries such a plane to world space, returning
 * false when no usable unit normal comes out.
 */
#include "engine/multipass/tsg_mesh_plane.h"

#include <cmath>
#include <stdexcept>

#include "engine/geometry/tsg_tri_mesh.h"

void TsgFirstTrianglePlane(const TsgTriMesh* pMesh, TsgVector3f& vNormal, TsgVector3f& vPoint)
{
    vNormal = TsgVector3f(0.0f, 0.0f, 0.0f);
    vPoint = TsgVector3f(0.0f, 0.0f, 0.0f);
    if (pMesh == nullptr || pMesh->GetTriangleQuantity() < 1) {
        return;
    }
    TsgVector3f v0, v1, v2;
    try {
        pMesh->GetTriangle(0, v0, v1, v2);
    } catch (const std::out_of_range&) {
        return;
    }
    vPoint = v0;
    vNormal = (v1 - v0).UnitCross(v2 - v0);
}

bool TsgWorldPlane(const TsgSpatial* pSpatial, const TsgVector3f& vNormal, const TsgVector3f& vPoint,
                   TsgVector3f& vWorldNormal, float& fDistance)
{
    const TsgMatrix3f& mRotate = pSpatial->GetWorldRotate();
    vWorldNormal = mRotate * vNormal;
    const float fLength = vWorldNormal.Length();
    // The negated comparison also catches a NaN length, which a plain "fLength <= 1e-6f" would let
    // through to the division.
    if (!(fLength > 1e-6f) || !std::isfinite(fLength)) {
        return false;
    }
    vWorldNormal = vWorldNormal / fLength;
    const TsgVector3f vWorldPoint = pSpatial->GetWorldScale() * (mRotate * vPoint) + pSpatial->GetWorldTranslate();
    // With normal (0, 1, 0) and world point (0, 3, 0) this is -3, so a point at height 3 gives 3 -
    // 3 = 0.
    fDistance = -vWorldNormal.Dot(vWorldPoint);
    return std::isfinite(fDistance);
}
