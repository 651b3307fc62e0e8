/*
 * Geometry tests on oriented boxes, plus a plane through three points. Both box tests compare
 * projected distances with extents, which relies on the box axes being unit length and at right
 * angles. The overlap test tries the six face axes first and reuses their dot products for the
 * nine edge-cross axes.
 */
#include "engine/bounds/tsg_box_tests.h"

#include <cmath>

bool boxContainsPoint(const TsgOrientedBox& box, const TsgVector3f& vPoint, float fTolerance)
{
    const TsgVector3f vDiff = vPoint - box.m_vCenter;
    for (int i = 0; i < 3; ++i) {
        if (box.m_afExtent[i] + fTolerance < std::fabs(vDiff.Dot(box.m_avAxis[i])))
            return false;
    }
    return true;
}

bool boxesIntersect(const TsgOrientedBox& box0, const TsgOrientedBox& box1)
{
    // Above this cosine two axes count as parallel and the cross axes say nothing.
    const float fParallel = 0.999999f;
    const TsgVector3f* A = box0.m_avAxis;
    const TsgVector3f* B = box1.m_avAxis;
    const float* e = box0.m_afExtent;
    const float* f = box1.m_afExtent;
    const TsgVector3f vDelta = box1.m_vCenter - box0.m_vCenter;

    float c[3][3];
    float ac[3][3];
    float ad[3];
    bool bParallel = false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = A[i].Dot(B[j]);
            ac[i][j] = std::fabs(c[i][j]);
            if (ac[i][j] > fParallel)
                bParallel = true;
        }
        ad[i] = A[i].Dot(vDelta);
        // Box 1's half-width along A[i] is the sum of its extents times the absolute cosines.
        // Aligned boxes with extents 1 and centres 2 apart give 1 + 1 < 2, which is false, so
        // touching does not separate them.
        if (e[i] + f[0] * ac[i][0] + f[1] * ac[i][1] + f[2] * ac[i][2] < std::fabs(ad[i]))
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        if (f[j] + e[0] * ac[0][j] + e[1] * ac[1][j] + e[2] * ac[2][j] < std::fabs(B[j].Dot(vDelta)))
            return false;
    }
    if (bParallel)
        return true;
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float fRadius = e[i1] * ac[i2][j] + e[i2] * ac[i1][j] + f[j1] * ac[i][j2] + f[j2] * ac[i][j1];
            // The right side is vDelta projected on A[i] x B[j], expanded in box 0's axes. That
            // cross product is not normalised, but radius and distance share its length, so the
            // comparison holds.
            if (fRadius < std::fabs(ad[i2] * c[i1][j] - ad[i1] * c[i2][j]))
                return false;
        }
    }
    return true;
}

void planeFromPoints(const TsgVector3f& vP0, const TsgVector3f& vP1, const TsgVector3f& vP2, TsgPlane& plane)
{
    plane.m_vNormal = (vP1 - vP0).UnitCross(vP2 - vP0);
    plane.m_fConstant = plane.m_vNormal.Dot(vP0);
}
