#pragma once

#include "engine/math/tsg_vector3f.h"

class TsgTriMesh;
class TsgSpatial;

// The plane of a mesh's first triangle in its model space: the first corner
// and the unit normal of the counter-clockwise corners. A mesh without a
// triangle gives the zero normal and point.
void TsgFirstTrianglePlane(const TsgTriMesh* pMesh, TsgVector3f& vNormal, TsgVector3f& vPoint);

// A model-space plane carried to world space by the spatial's world
// transform: n . x + d = 0 with n of unit length. False for a degenerate
// plane (a zero normal), which draws no extra pass.
bool TsgWorldPlane(const TsgSpatial* pSpatial, const TsgVector3f& vNormal, const TsgVector3f& vPoint,
                   TsgVector3f& vWorldNormal, float& fDistance);
