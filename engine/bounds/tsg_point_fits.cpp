/*
 * Fits a sphere, line, capsule, box or lozenge to the points whose mask byte is not zero, and
 * returns false when there are none. Except for the sphere, a fit starts from the mean and second
 * moments, takes directions from their eigenvectors and, for the volumes, measures the points
 * along them in further passes. The capsule builds on the line fit, the box and lozenge on the
 * Gaussian axes. The volumes need not be the smallest possible.
 */
#include "engine/bounds/tsg_point_fits.h"

#include <cfloat>
#include <cmath>

#include "engine/bounds/tsg_distances.h"
#include "engine/math/tsg_eigen_solver3f.h"

namespace {

// Upper triangle of a symmetric 3x3 matrix. meanAndMoments adds to these fields, so they must
// start at zero.
struct Moments {
    float m_fXX = 0.0f;
    float m_fXY = 0.0f;
    float m_fXZ = 0.0f;
    float m_fYY = 0.0f;
    float m_fYZ = 0.0f;
    float m_fZZ = 0.0f;
};

// The mean and the second central moments of the marked points.
bool meanAndMoments(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgVector3f& vMean,
                    Moments& moments)
{
    vMean = TsgVector3f();
    int iMarked = 0;
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] != 0) {
            vMean += pPoints[i];
            ++iMarked;
        }
    }
    if (iMarked == 0) {
        return false;
    }
    // The moments need the finished mean, hence a second pass; they are divided by the full count,
    // not by the count less one.
    const float fInv = 1.0f / static_cast<float>(iMarked);
    vMean *= fInv;
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] != 0) {
            const TsgVector3f d = pPoints[i] - vMean;
            moments.m_fXX += d.x * d.x;
            moments.m_fXY += d.x * d.y;
            moments.m_fXZ += d.x * d.z;
            moments.m_fYY += d.y * d.y;
            moments.m_fYZ += d.y * d.z;
            moments.m_fZZ += d.z * d.z;
        }
    }
    moments.m_fXX *= fInv;
    moments.m_fXY *= fInv;
    moments.m_fXZ *= fInv;
    moments.m_fYY *= fInv;
    moments.m_fYZ *= fInv;
    moments.m_fZZ *= fInv;
    return true;
}

// Non-convergence is not reported: the fits use whatever the solver left.
void solve(TsgEigenSolver3f& solver, const float afRows[9], bool bDecreasing)
{
    solver.m_bRotation = false;
    for (int i = 0; i < 9; ++i) {
        solver.m_afElement[i] = afRows[i];
    }
    solver.Tridiagonalize();
    (void)solver.QLIterate();
    if (bDecreasing) {
        solver.SortDecreasing();
    } else {
        solver.SortIncreasing();
    }
    // Negating one column leaves it an eigenvector and turns a reflection into a rotation. It
    // comes after the sort because swapping columns also changes the handedness.
    if (!solver.m_bRotation) {
        for (int k = 0; k < 3; ++k) {
            solver(k, 0) = -solver(k, 0);
        }
    }
}

TsgVector3f column(const TsgEigenSolver3f& solver, int iColumn)
{
    return {solver(0, iColumn), solver(1, iColumn), solver(2, iColumn)};
}

} // namespace

// Centres on the mean and takes the largest distance from it: points at x = 0, 0 and 3 give centre
// 1 and radius 2, though 1.5 would be enough. The radius is not written when the result is false.
bool fitSphereToPoints(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgSphere& sphere)
{
    TsgVector3f vSum;
    int iMarked = 0;
    sphere.m_vCenter = TsgVector3f();
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] != 0) {
            vSum += pPoints[i];
            ++iMarked;
        }
    }
    if (iMarked == 0) {
        return false;
    }
    sphere.m_vCenter = vSum * (1.0f / static_cast<float>(iMarked));
    float fMaxSquared = 0.0f;
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] != 0) {
            const TsgVector3f d = pPoints[i] - sphere.m_vCenter;
            const float fSquared = d.Dot(d);
            if (fSquared > fMaxSquared) {
                fMaxSquared = fSquared;
            }
        }
    }
    sphere.m_fRadius = std::sqrt(fMaxSquared);
    return true;
}

bool fitLineToPoints(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgVector3f& vMean,
                     TsgVector3f& vDirection)
{
    Moments s;
    if (!meanAndMoments(iCount, pPoints, pMask, vMean, s)) {
        return false;
    }
    // This is the trace times the identity less the covariance, so a direction's eigenvalue is the
    // total variance minus its own. Variances 9, 4 and 1 give 5, 10 and 13, and decreasing order
    // leaves the widest direction in column 2.
    const float afRows[9] = {s.m_fYY + s.m_fZZ, -s.m_fXY, -s.m_fXZ,
                             -s.m_fXY, s.m_fXX + s.m_fZZ, -s.m_fYZ,
                             -s.m_fXZ, -s.m_fYZ, s.m_fXX + s.m_fYY};
    TsgEigenSolver3f solver;
    solve(solver, afRows, true);
    vDirection = column(solver, 2);
    return true;
}

// Increasing order makes axis 0 the direction of least spread and axis 2 that of greatest, which
// the lozenge fit relies on.
bool fitGaussianAxes(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgVector3f& vCenter,
                     TsgVector3f aAxis[3], float afEigenvalue[3])
{
    Moments s;
    if (!meanAndMoments(iCount, pPoints, pMask, vCenter, s)) {
        return false;
    }
    const float afRows[9] = {s.m_fXX, s.m_fXY, s.m_fXZ,
                             s.m_fXY, s.m_fYY, s.m_fYZ,
                             s.m_fXZ, s.m_fYZ, s.m_fZZ};
    TsgEigenSolver3f solver;
    solve(solver, afRows, false);
    for (int i = 0; i < 3; ++i) {
        afEigenvalue[i] = solver.m_afDiagonal[i];
        aAxis[i] = column(solver, i);
    }
    return true;
}

bool fitCapsuleToPoints(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgCapsule& capsule)
{
    TsgVector3f vOrigin;
    TsgVector3f vDirection;
    if (!fitLineToPoints(iCount, pPoints, pMask, vOrigin, vDirection)) {
        return false;
    }
    float fRadiusSquared = 0.0f;
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] != 0) {
            const float fSquared = squaredDistancePointLine(vOrigin, vDirection, pPoints[i]);
            if (fSquared > fRadiusSquared) {
                fRadiusSquared = fSquared;
            }
        }
    }

    // U and V span the plane across the line, so fU^2 + fV^2 is a point's squared distance from
    // it.
    TsgVector3f vU;
    TsgVector3f vV;
    TsgVector3f::GenerateOrthonormalBasis(vU, vV, vDirection, true);

    float fMin = FLT_MAX;
    float fMax = -FLT_MAX;
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] == 0) {
            continue;
        }
        const TsgVector3f vDiff = pPoints[i] - vOrigin;
        const float fU = vU.Dot(vDiff);
        const float fV = vV.Dot(vDiff);
        const float fW = vDirection.Dot(vDiff);
        // An end sphere covers this point if its centre is within fRadical of fW along the line.
        // With radius 5, distance 3 and fW = 10 the root is 4, so the lower centre may be at most
        // 14 and the upper must be at least 6. fabs guards against a slightly negative difference
        // from rounding.
        const float fRadical = std::sqrt(std::fabs(fRadiusSquared - (fU * fU + fV * fV)));
        if (fW + fRadical < fMin) {
            fMin = fW + fRadical;
        }
        if (fW - fRadical > fMax) {
            fMax = fW - fRadical;
        }
    }

    // Otherwise a single sphere covers the points: a centre between fMax and fMin will do, and the
    // middle is taken.
    if (fMin < fMax) {
        capsule.m_vOrigin = vOrigin + fMin * vDirection;
        capsule.m_vDirection = (fMax - fMin) * vDirection;
    } else {
        capsule.m_vOrigin = vOrigin + (0.5f * (fMin + fMax)) * vDirection;
        capsule.m_vDirection = TsgVector3f();
    }
    capsule.m_fRadius = std::sqrt(fRadiusSquared);
    return true;
}

bool fitBoxToPoints(int iCount, const TsgVector3f* pPoints, const unsigned char* pMask, TsgOrientedBox& box)
{
    // The eigenvalues only pass through m_afExtent; the half-lengths replace them at the end.
    if (!fitGaussianAxes(iCount, pPoints, pMask, box.m_vCenter, box.m_avAxis, box.m_afExtent)) {
        return false;
    }
    float afMin[3] = {};
    float afMax[3] = {};
    bool bFirst = true;
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] == 0) {
            continue;
        }
        const TsgVector3f vDiff = pPoints[i] - box.m_vCenter;
        for (int k = 0; k < 3; ++k) {
            const float fY = box.m_avAxis[k].Dot(vDiff);
            if (bFirst) {
                afMin[k] = afMax[k] = fY;
            } else if (fY < afMin[k]) {
                afMin[k] = fY;
            } else if (fY > afMax[k]) {
                afMax[k] = fY;
            }
        }
        // Cleared after the inner loop, so that the first marked point starts the ranges of all
        // three axes.
        bFirst = false;
    }
    // The ranges are relative to the mean, which need not be their middle: [-1, 3] moves the
    // centre by 1 and gives half-length 2.
    for (int k = 0; k < 3; ++k) {
        box.m_vCenter += (0.5f * (afMin[k] + afMax[k])) * box.m_avAxis[k];
        box.m_afExtent[k] = 0.5f * (afMax[k] - afMin[k]);
    }
    return true;
}

// The thinnest axis gives the radius and the other two the rectangle, with edge 0 along the
// widest. The points come before the count here, unlike in the other fits. The lozenge is written
// only at the end, so a failure leaves it untouched.
bool fitLozengeToPoints(const TsgVector3f* pPoints, int iCount, const unsigned char* pMask, TsgLozenge& lozenge)
{
    TsgVector3f vCenter;
    TsgVector3f aAxis[3];
    float afEigenvalue[3];
    if (!fitGaussianAxes(iCount, pPoints, pMask, vCenter, aAxis, afEigenvalue)) {
        return false;
    }

    float fMin = 0.0f;
    float fMax = 0.0f;
    bool bFirst = true;
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] == 0) {
            continue;
        }
        const float fW = aAxis[0].Dot(pPoints[i] - vCenter);
        if (bFirst) {
            fMin = fMax = fW;
            bFirst = false;
        } else if (fW < fMin) {
            fMin = fW;
        } else if (fW > fMax) {
            fMax = fW;
        }
    }
    const float fRadius = 0.5f * (fMax - fMin);
    const float fRadiusSquared = fRadius * fRadius;
    // Centring between the extremes keeps |fW| within the radius, apart from rounding, which the
    // square root below needs.
    vCenter += (0.5f * (fMin + fMax)) * aAxis[0];

    float fAMin = FLT_MAX;
    float fAMax = -FLT_MAX;
    float fBMin = FLT_MAX;
    float fBMax = -FLT_MAX;
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] == 0) {
            continue;
        }
        const TsgVector3f vDiff = pPoints[i] - vCenter;
        const float fA = aAxis[2].Dot(vDiff);
        const float fB = aAxis[1].Dot(vDiff);
        const float fW = aAxis[0].Dot(vDiff);
        // The capsule's end rule, applied to both rectangle directions: opposite sides must each
        // come within fRadical of the point, which limits the lower side from above and the upper
        // side from below.
        const float fRadical = std::sqrt(std::fabs(fRadiusSquared - fW * fW));
        if (fA + fRadical < fAMin) {
            fAMin = fA + fRadical;
        }
        if (fA - fRadical > fAMax) {
            fAMax = fA - fRadical;
        }
        if (fB + fRadical < fBMin) {
            fBMin = fB + fRadical;
        }
        if (fB - fRadical > fBMax) {
            fBMax = fB - fRadical;
        }
    }
    // The limits have met or crossed, so the rectangle needs no length this way, and the middle
    // satisfies both.
    if (fAMin >= fAMax) {
        fAMin = fAMax = 0.5f * (fAMin + fAMax);
    }
    if (fBMin >= fBMax) {
        fBMin = fBMax = 0.5f * (fBMin + fBMax);
    }

    // Points beyond a corner of the rectangle pull that corner outwards.
    for (int i = 0; i < iCount; ++i) {
        if (pMask[i] == 0) {
            continue;
        }
        const TsgVector3f vDiff = pPoints[i] - vCenter;
        const float fA = aAxis[2].Dot(vDiff);
        const float fB = aAxis[1].Dot(vDiff);
        // A point beyond the rectangle in one direction only is already covered by the side
        // limits; a corner is involved only when both are exceeded.
        float* pfAExtreme = fA > fAMax ? &fAMax : (fA < fAMin ? &fAMin : nullptr);
        float* pfBExtreme = fB > fBMax ? &fBMax : (fB < fBMin ? &fBMin : nullptr);
        if (pfAExtreme == nullptr || pfBExtreme == nullptr) {
            continue;
        }
        const float fDA = fA - *pfAExtreme;
        const float fDB = fB - *pfBExtreme;
        const float fS = fDA * fDA + fDB * fDB;
        const float fW = aAxis[0].Dot(vDiff);
        if (fS + fW * fW > fRadiusSquared) {
            // Puts the corner on its line to the point, exactly one radius away. With radius 5, fW
            // = 3 and offsets 3 and 4, fS is 25 and fT is -0.8, so the offsets shrink to 2.4 and
            // 3.2, and 5.76 + 10.24 + 9 = 25. The corner only moves outwards, so points covered
            // before stay covered.
            const float fT = -std::sqrt(std::fabs((fRadiusSquared - fW * fW) / fS));
            *pfAExtreme = fA + fT * fDA;
            *pfBExtreme = fB + fT * fDB;
        }
    }

    lozenge.m_fRadius = fRadius;
    // A direction without length gets a default vector as its edge and starts at the middle of its
    // limits.
    const bool bA = fAMin < fAMax;
    const bool bB = fBMin < fBMax;
    const float fAStart = bA ? fAMin : 0.5f * (fAMin + fAMax);
    const float fBStart = bB ? fBMin : 0.5f * (fBMin + fBMax);
    lozenge.m_vOrigin = vCenter + fAStart * aAxis[2] + fBStart * aAxis[1];
    lozenge.m_avEdge[0] = bA ? (fAMax - fAMin) * aAxis[2] : TsgVector3f();
    lozenge.m_avEdge[1] = bB ? (fBMax - fBMin) * aAxis[1] : TsgVector3f();
    return true;
}
