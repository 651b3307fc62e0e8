/*
 * Computes squared distances between points, lines, segments and rectangles, and can report the
 * parameters of the nearest points. The functions build on one another: rectangle against
 * rectangle tries segments against rectangles, which in turn uses segment against segment and
 * point against rectangle. Where the unconstrained minimum falls outside the allowed parameter
 * range, the pieces of the boundary are tried and the smallest result is kept. Segments and
 * rectangle edges are given as an origin plus full-length vectors, so their parameters run from 0
 * to 1.
 */
#include "engine/bounds/tsg_distances.h"

#include <cfloat>
#include <cmath>

namespace {

// Lets callers pass null for a parameter they do not want.
void put(float* pf, float fValue)
{
    if (pf)
        *pf = fValue;
}

float clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// Best candidate so far of a minimisation over several pieces.
struct Best {
    float m_fDist = 0.0f;
    float m_afParam[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_bSet = false;

    // The first offer is taken whatever its value, so no starting maximum is needed. Later ones
    // must be strictly smaller: a tie keeps the earlier parameters, and a NaN distance is dropped
    // because the comparison is false.
    void offer(float fDist, float f0, float f1, float f2, float f3 = 0.0f)
    {
        if (m_bSet && !(fDist < m_fDist))
            return;
        m_bSet = true;
        m_fDist = fDist;
        m_afParam[0] = f0;
        m_afParam[1] = f1;
        m_afParam[2] = f2;
        m_afParam[3] = f3;
    }
};

} // namespace

float squaredDistancePointLine(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, const TsgVector3f& vPoint,
                               float* pfT)
{
    const TsgVector3f vDiff = vPoint - vOrigin;
    const float fLen2 = vDirection.Dot(vDirection);
    // A zero direction leaves only the origin.
    const float fT = fLen2 > 0.0f ? vDiff.Dot(vDirection) / fLen2 : 0.0f;
    // fT is not clamped, so the nearest point may lie before the origin or beyond the tip of the
    // direction.
    const TsgVector3f vRest = vDiff - fT * vDirection;
    put(pfT, fT);
    return std::fabs(vRest.Dot(vRest));
}

float squaredDistancePointSegment(const TsgVector3f& vPoint, const TsgVector3f& vOrigin,
                                  const TsgVector3f& vDirection, float* pfT)
{
    TsgVector3f vDiff = vPoint - vOrigin;
    float fT = vDiff.Dot(vDirection);
    // fT is still the undivided dot product here. A zero direction gives 0 and stops in this
    // branch, so the division below never sees a zero length. For direction (4, 0, 0) and offset
    // (3, 2, 0), 12 lies between 0 and 16, giving t = 0.75 and squared distance 4.
    if (fT <= 0.0f) {
        fT = 0.0f;
    } else {
        const float fLen2 = vDirection.Dot(vDirection);
        if (fT >= fLen2) {
            fT = 1.0f;
            vDiff -= vDirection;
        } else {
            fT /= fLen2;
            vDiff -= fT * vDirection;
        }
    }
    put(pfT, fT);
    return std::fabs(vDiff.Dot(vDiff));
}

float squaredDistanceSegmentSegment(const TsgVector3f& vOrigin0, const TsgVector3f& vDirection0,
                                    const TsgVector3f& vOrigin1, const TsgVector3f& vDirection1, float* pfS,
                                    float* pfT)
{
    const TsgVector3f vDiff = vOrigin0 - vOrigin1;
    const float a00 = vDirection0.Dot(vDirection0);
    const float a01 = -vDirection0.Dot(vDirection1);
    const float a11 = vDirection1.Dot(vDirection1);
    const float b0 = vDirection0.Dot(vDiff);
    const float b1 = -vDirection1.Dot(vDiff);
    const float c = vDiff.Dot(vDiff);
    const float det = std::fabs(a00 * a11 - a01 * a01);

    // The squared distance as a quadratic in s and t. a01 and b1 carry a minus sign because
    // segment 1 is subtracted from segment 0; the solutions below depend on those signs.
    auto value = [&](float s, float t) {
        return s * (a00 * s + a01 * t + 2.0f * b0) + t * (a01 * s + a11 * t + 2.0f * b1) + c;
    };

    float s = 0.0f;
    float t = 0.0f;
    // A determinant this large also means both directions are non-zero, so the edge helpers can
    // divide by a00 and a11.
    if (det >= FLT_EPSILON) {
        s = (a01 * b1 - a11 * b0) / det;
        t = (a01 * b0 - a00 * b1) / det;
        if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) {
            // The minimum lies on an edge of the square that the free minimum is beyond.
            Best best;
            // With s fixed the distance is a parabola in t, so clamping its lowest point to 0..1
            // gives the exact minimum on that edge.
            auto edgeS = [&](float fS) {
                const float fT = clamp01(-(a01 * fS + b1) / a11);
                best.offer(value(fS, fT), fS, fT, 0.0f);
            };
            auto edgeT = [&](float fT) {
                const float fS = clamp01(-(a01 * fT + b0) / a00);
                best.offer(value(fS, fT), fS, fT, 0.0f);
            };
            // Up to two edges are tried: a free minimum at s = 1.5, t = -0.2 tests s = 1 and t =
            // 0, and the nearer result wins.
            if (s < 0.0f)
                edgeS(0.0f);
            else if (s > 1.0f)
                edgeS(1.0f);
            if (t < 0.0f)
                edgeT(0.0f);
            else if (t > 1.0f)
                edgeT(1.0f);
            s = best.m_afParam[0];
            t = best.m_afParam[1];
        }
    } else if (a00 <= 0.0f) {
        // Segment 0 is a point: the parallel formulas would pick its far "end".
        s = 0.0f;
        const float fNear = squaredDistancePointSegment(vOrigin0, vOrigin1, vDirection1, &t);
        put(pfS, s);
        put(pfT, t);
        return fNear;
    } else if (a01 > 0.0f) {
        // Parallel, opposite directions.
        if (b0 >= 0.0f) {
            // Segment 1 starts level with or behind segment 0's start and runs further away, so
            // the two origins are nearest.
            s = 0.0f;
            t = 0.0f;
        } else if (-b0 <= a00) {
            s = -b0 / a00;
            t = 0.0f;
        } else {
            s = 1.0f;
            // Segment 1 starts beyond the end of segment 0 and runs back towards it. With
            // directions (2, 0, 0) and (-4, 0, 0), and segment 1 starting at x = 5 from origin 0,
            // a00 = 4, a01 = 8 and b0 = -10, so t = 6 / 8 = 0.75, which lands on x = 2.
            t = a01 <= -(a00 + b0) ? 1.0f : -(a00 + b0) / a01;
        }
    } else {
        // Parallel, same direction (or a zero-length segment).
        if (a00 <= -b0) {
            s = 1.0f;
            t = 0.0f;
        } else if (b0 <= 0.0f) {
            s = -b0 / a00;
            t = 0.0f;
        } else {
            s = 0.0f;
            // Segment 1 starts behind segment 0 and runs towards it, so t advances until level
            // with the start, or stops at 1. The test also catches a zero-length segment 1, where
            // a01 is 0 and must not become a divisor.
            t = b0 >= -a01 ? 1.0f : -b0 / a01;
        }
    }
    put(pfS, s);
    put(pfT, t);
    return std::fabs(value(s, t));
}

// Solves for the two edges separately, which is valid only when they are perpendicular; otherwise
// a cross term in s and t would be missing.
float squaredDistancePointRectangle(const TsgVector3f& vOrigin, const TsgVector3f& vEdge0, const TsgVector3f& vEdge1,
                                    const TsgVector3f& vPoint, float* pfS, float* pfT)
{
    const TsgVector3f vDiff = vOrigin - vPoint;
    float fDist = vDiff.Dot(vDiff);
    auto along = [&](const TsgVector3f& vEdge) {
        const float b = vDiff.Dot(vEdge);
        const float a = vEdge.Dot(vEdge);
        if (-b < 0.0f || a <= 0.0f)
            return 0.0f; // a zero edge has only its start
        if (-b <= a) {
            const float fParam = -b / a;
            fDist += b * fParam;
            return fParam;
        }
        // Adds the change in squared distance from moving to the far end of the edge. With an edge
        // of length 2 and a point 5 along it, b = -10 and a = 4, so 25 becomes 25 - 20 + 4 = 9,
        // the square of 3.
        fDist += 2.0f * b + a;
        return 1.0f;
    };
    const float fS = along(vEdge0);
    const float fT = along(vEdge1);
    put(pfS, fS);
    put(pfT, fT);
    return std::fabs(fDist);
}

float squaredDistanceSegmentRectangle(const TsgVector3f& vSegOrigin, const TsgVector3f& vSegDirection,
                                      const TsgVector3f& vOrigin, const TsgVector3f& vEdge0,
                                      const TsgVector3f& vEdge1, float* pfR, float* pfS, float* pfT)
{
    const TsgVector3f& P = vSegOrigin;
    const TsgVector3f& D = vSegDirection;
    const TsgVector3f& Q = vOrigin;
    const TsgVector3f& E0 = vEdge0;
    const TsgVector3f& E1 = vEdge1;

    // Candidates for the pieces of the boundary of the (r, s, t) cube.
    Best best;
    // Fixing s leaves a line of the rectangle parallel to E1, so the remaining search over r and t
    // is a segment against a segment.
    auto edgeAtS = [&](float fS) {
        float r = 0.0f, t = 0.0f;
        const float fDist = squaredDistanceSegmentSegment(P, D, Q + fS * E0, E1, &r, &t);
        best.offer(fDist, r, fS, t);
    };
    auto edgeAtT = [&](float fT) {
        float r = 0.0f, s = 0.0f;
        const float fDist = squaredDistanceSegmentSegment(P, D, Q + fT * E1, E0, &r, &s);
        best.offer(fDist, r, s, fT);
    };
    auto endAtR = [&](float fR) {
        float s = 0.0f, t = 0.0f;
        const float fDist = squaredDistancePointRectangle(Q, E0, E1, P + fR * D, &s, &t);
        best.offer(fDist, fR, s, t);
    };

    // Setting the gradient of |vDiff + r * D - s * E0 - t * E1| squared to zero gives a symmetric
    // 3x3 system: the m values are its matrix, r0 to r2 its right side and the c values its
    // cofactors.
    const TsgVector3f vDiff = P - Q;
    const float m00 = D.Dot(D), m01 = -D.Dot(E0), m02 = -D.Dot(E1);
    const float m11 = E0.Dot(E0), m12 = E0.Dot(E1), m22 = E1.Dot(E1);
    const float r0 = -D.Dot(vDiff), r1 = E0.Dot(vDiff), r2 = E1.Dot(vDiff);
    const float c00 = m11 * m22 - m12 * m12;
    const float c01 = m02 * m12 - m01 * m22;
    const float c02 = m01 * m12 - m02 * m11;
    const float det = m00 * c00 + m01 * c01 + m02 * c02;

    if (std::fabs(det) >= FLT_EPSILON) {
        const float c11 = m00 * m22 - m02 * m02;
        const float c12 = m01 * m02 - m00 * m12;
        const float c22 = m00 * m11 - m01 * m01;
        const float r = (c00 * r0 + c01 * r1 + c02 * r2) / det;
        const float s = (c01 * r0 + c11 * r1 + c12 * r2) / det;
        const float t = (c02 * r0 + c12 * r1 + c22 * r2) / det;
        if (r >= 0.0f && r <= 1.0f && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f) {
            const TsgVector3f vGap = vDiff + r * D - s * E0 - t * E1;
            best.offer(std::fabs(vGap.Dot(vGap)), r, s, t);
        } else {
            // The squared distance is convex, so its minimum over the cube lies on a face that the
            // free minimum is beyond. Up to three faces are tried, one per parameter out of range.
            if (s < 0.0f)
                edgeAtS(0.0f);
            else if (s > 1.0f)
                edgeAtS(1.0f);
            if (t < 0.0f)
                edgeAtT(0.0f);
            else if (t > 1.0f)
                edgeAtT(1.0f);
            if (r < 0.0f)
                endAtR(0.0f);
            else if (r > 1.0f)
                endAtR(1.0f);
        }
    } else {
        // The segment runs parallel to the rectangle's plane.
        edgeAtT(0.0f);
        // No unique free minimum exists here, so all six faces of the cube are tried. A
        // zero-length segment or rectangle edge also makes the determinant zero and takes this
        // path.
        edgeAtS(0.0f);
        edgeAtT(1.0f);
        edgeAtS(1.0f);
        endAtR(0.0f);
        endAtR(1.0f);
    }
    put(pfR, best.m_afParam[0]);
    put(pfS, best.m_afParam[1]);
    put(pfT, best.m_afParam[2]);
    return best.m_fDist;
}

float squaredDistanceRectangleRectangle(const TsgVector3f& vOrigin0, const TsgVector3f& vEdge00,
                                        const TsgVector3f& vEdge01, const TsgVector3f& vOrigin1,
                                        const TsgVector3f& vEdge10, const TsgVector3f& vEdge11, float* pfS0,
                                        float* pfT0, float* pfS1, float* pfT1)
{
    // Some nearest pair has a point on the border of one rectangle, even when they cross, since an
    // edge of one then meets the other. Eight edge-against-rectangle tests therefore cover the
    // whole problem.
    Best best;
    // An edge of rectangle 0 against rectangle 1: the edge's parameter goes to
    // the free coordinate, the fixed one is 0 or 1.
    auto edge0 = [&](const TsgVector3f& vStart, const TsgVector3f& vEdge, bool bAlongS, float fFixed) {
        float r = 0.0f, s = 0.0f, t = 0.0f;
        const float fDist = squaredDistanceSegmentRectangle(vStart, vEdge, vOrigin1, vEdge10, vEdge11, &r, &s, &t);
        if (bAlongS)
            best.offer(fDist, r, fFixed, s, t);
        else
            best.offer(fDist, fFixed, r, s, t);
    };
    // Here the segment belongs to rectangle 1, so s and t are positions on rectangle 0 and go
    // first in the offer; r goes to whichever coordinate of rectangle 1 is free.
    auto edge1 = [&](const TsgVector3f& vStart, const TsgVector3f& vEdge, bool bAlongS, float fFixed) {
        float r = 0.0f, s = 0.0f, t = 0.0f;
        const float fDist = squaredDistanceSegmentRectangle(vStart, vEdge, vOrigin0, vEdge00, vEdge01, &r, &s, &t);
        if (bAlongS)
            best.offer(fDist, s, t, r, fFixed);
        else
            best.offer(fDist, s, t, fFixed, r);
    };
    // The flag and fixed value must match the edge passed: the edge starting at vOrigin0 + vEdge00
    // and running along vEdge01 has s fixed at 1 and t free, hence false and 1. A mismatch would
    // leave the distance right but report wrong parameters.
    edge0(vOrigin0, vEdge00, true, 0.0f);
    edge0(vOrigin0, vEdge01, false, 0.0f);
    edge0(vOrigin0 + vEdge00, vEdge01, false, 1.0f);
    edge0(vOrigin0 + vEdge01, vEdge00, true, 1.0f);
    edge1(vOrigin1, vEdge10, true, 0.0f);
    edge1(vOrigin1, vEdge11, false, 0.0f);
    edge1(vOrigin1 + vEdge10, vEdge11, false, 1.0f);
    edge1(vOrigin1 + vEdge11, vEdge10, true, 1.0f);
    put(pfS0, best.m_afParam[0]);
    put(pfT0, best.m_afParam[1]);
    put(pfS1, best.m_afParam[2]);
    put(pfT1, best.m_afParam[3]);
    return best.m_fDist;
}
