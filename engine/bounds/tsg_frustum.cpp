/*
 * Looks for an axis on which the projections of a view frustum and an oriented box do not overlap.
 * The box's centre offset and axes are first projected on L, U and D, so a candidate axis is just
 * three coefficients. One lambda compares the two intervals, and 26 candidates are tried until one
 * separates: 5 frustum face normals, 3 box axes and 18 edge cross products.
 */
#include "engine/bounds/tsg_frustum.h"

#include <cmath>

bool TsgFrustum::IntersectsBox(const TsgOrientedBox& box) const
{
    const float r = m_fLeftBound;
    const float u = m_fUpBound;
    const float n = m_fNear;
    const TsgVector3f vDiff = box.m_vCenter - m_vOrigin;
    // Everything is expressed in the frustum's frame (L, U, D).
    const float dL = vDiff.Dot(m_vLeft);
    const float dU = vDiff.Dot(m_vUp);
    const float dD = vDiff.Dot(m_vDirection);
    float a[3], b[3], c[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = box.m_avAxis[i].Dot(m_vLeft);
        b[i] = box.m_avAxis[i].Dot(m_vUp);
        c[i] = box.m_avAxis[i].Dot(m_vDirection);
    }
    const float* e = box.m_afExtent;

    auto separates = [&](float mL, float mU, float mD) {
        const float fP = r * std::fabs(mL) + u * std::fabs(mU);
        float fMin = n * mD - fP;
        float fMax = n * mD + fP;
        // Near corners project to n*mD +- fP and far corners to ratio times that, so scaling a
        // negative minimum or a positive maximum covers both. With n = 1, mD = 1, fP = 0 and ratio
        // 2 the interval is [1, 2].
        if (fMin < 0.0f)
            fMin *= m_fRatio;
        if (fMax > 0.0f)
            fMax *= m_fRatio;
        const float fCenter = mL * dL + mU * dU + mD * dD;
        float fRadius = 0.0f;
        for (int i = 0; i < 3; ++i)
            fRadius += e[i] * std::fabs(mL * a[i] + mU * b[i] + mD * c[i]);
        return fCenter + fRadius < fMin || fCenter - fRadius > fMax;
    };

    // D serves the near and far planes; (n, 0, -r) is perpendicular to the side edge (r, u, n), so
    // it is a side plane's normal.
    if (separates(0.0f, 0.0f, 1.0f) || separates(n, 0.0f, -r) || separates(-n, 0.0f, -r) ||
        separates(0.0f, n, -u) || separates(0.0f, -n, -u))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (separates(a[i], b[i], c[i]))
            return false;
    }
    // L cross box axis i is (0, -c, b); U cross it, in the next loop, is (c, 0, -a).
    for (int i = 0; i < 3; ++i) {
        if (separates(0.0f, -c[i], b[i]))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (separates(c[i], 0.0f, -a[i]))
            return false;
    }
    // The four side edges through the eye, crossed with each box axis.
    const float fUc[3] = {u * c[0], u * c[1], u * c[2]};
    const float fNb[3] = {n * b[0], n * b[1], n * b[2]};
    const float fNa[3] = {n * a[0], n * a[1], n * a[2]};
    const float fRc[3] = {r * c[0], r * c[1], r * c[2]};
    const float fRb[3] = {r * b[0], r * b[1], r * b[2]};
    const float fUa[3] = {u * a[0], u * a[1], u * a[2]};
    for (int i = 0; i < 3; ++i) {
        if (separates(fUc[i] - fNb[i], fNa[i] - fRc[i], fRb[i] - fUa[i]))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (separates(-fUc[i] - fNb[i], fNa[i] - fRc[i], fRb[i] + fUa[i]))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (separates(fUc[i] - fNb[i], fNa[i] + fRc[i], -fRb[i] - fUa[i]))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (separates(-fUc[i] - fNb[i], fNa[i] + fRc[i], -fRb[i] + fUa[i]))
            return false;
    }
    return true;
}
