#pragma once

#include "engine/bounds/tsg_capsule.h"
#include "engine/bounds/tsg_lozenge.h"
#include "engine/bounds/tsg_oriented_box.h"
#include "engine/bounds/tsg_sphere.h"
#include "engine/math/tsg_vector3f.h"

// Fits over a masked point set: only points whose mask byte is non-zero take
// part. Each fit answers false when no point is marked; it has then written
// at most its centre or mean (zeroed first) and left every other output alone.

// Sphere about the mean of the marked points.
bool fitSphereToPoints(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgSphere& sphere);
// Least-squares line: the mean and the unit direction of largest spread.
bool fitLineToPoints(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgVector3f& vMean,
                     TsgVector3f& vDirection);
// Principal axes of the covariance, axis 0 of least spread, axis 2 of most.
bool fitGaussianAxes(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgVector3f& vCenter,
                     TsgVector3f aAxis[3], float afEigenvalue[3]);
bool fitCapsuleToPoints(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgCapsule& capsule);
// Thickness along the axis of least spread, edge 0 along the axis of most.
bool fitLozengeToPoints(const TsgVector3f* pPoints, int iCount, const unsigned char* pMask, TsgLozenge& lozenge);
bool fitBoxToPoints(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgOrientedBox& box);
