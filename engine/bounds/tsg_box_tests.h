#pragma once

#include "engine/bounds/tsg_oriented_box.h"
#include "engine/math/tsg_plane.h"
#include "engine/math/tsg_vector3f.h"

// True unless the point lies more than the tolerance beyond a face of the box.
bool boxContainsPoint(const TsgOrientedBox& box, const TsgVector3f& vPoint, float fTolerance);

// Separating-axis overlap test; touching boxes intersect.
bool boxesIntersect(const TsgOrientedBox& box0, const TsgOrientedBox& box1);

// The plane through three points, its normal by the right-hand rule over
// P0, P1, P2; collinear points give the zero normal and constant 0.
void planeFromPoints(const TsgVector3f& vP0, const TsgVector3f& vP1, const TsgVector3f& vP2, TsgPlane& plane);
