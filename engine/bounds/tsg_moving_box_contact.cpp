/*
 * Finds when two boxes moving at constant velocities first touch, and at which points. On each
 * axis tried, a box becomes an interval plus the vertices at its two ends, and the intervals
 * narrow a shared [first, last] time window. The axis that last raised the first time also leaves
 * its side and configurations, from which the contact set picks the touching vertex, edge or face
 * of each box and clips where needed. The templates hold the algorithm; the public functions
 * choose float or double.
 */
#include "engine/bounds/tsg_moving_box_contact.h"

#include <cfloat>
#include <cmath>

namespace {

// Precision-dependent access, so that one algorithm serves both records.
inline float extent(const TsgOrientedBox& b, int i) { return b.m_afExtent[i]; }
inline double extent(const TsgOrientedBoxd& b, int i) { return b.m_adExtent[i]; }
// The non-const overloads return references for axisConfig to store through; contactTimes reads
// through the const ones.
inline float& lo(TsgBoxAxisConfig& c) { return c.m_fMin; }
inline float& hi(TsgBoxAxisConfig& c) { return c.m_fMax; }
inline double& lo(TsgBoxAxisConfigd& c) { return c.m_dMin; }
inline double& hi(TsgBoxAxisConfigd& c) { return c.m_dMax; }
inline float lo(const TsgBoxAxisConfig& c) { return c.m_fMin; }
inline float hi(const TsgBoxAxisConfig& c) { return c.m_fMax; }
inline double lo(const TsgBoxAxisConfigd& c) { return c.m_dMin; }
inline double hi(const TsgBoxAxisConfigd& c) { return c.m_dMax; }
inline float epsilon(float) { return FLT_EPSILON; }
inline double epsilon(double) { return DBL_EPSILON; }

template <class Vec>
auto dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <class Vec>
Vec cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Projects the box on n and records which vertices lie at each end. A box axis nearly
// perpendicular to n does not move the projection, so two such axes leave a whole face at each end
// (type 6), one leaves an edge (type 7) and none a single vertex (type 8). The minimum end fills
// the indices from 0, the maximum end those up to 7.
template <class R, class Box, class Vec, class Cfg>
void axisConfig(const Box& box, const Vec& n, Cfg& cfg)
{
    const R eps = epsilon(R());
    const R d0 = dot(box.m_avAxis[0], n), d1 = dot(box.m_avAxis[1], n), d2 = dot(box.m_avAxis[2], n);
    const R e0 = extent(box, 0), e1 = extent(box, 1), e2 = extent(box, 2);
    const bool z0 = std::fabs(d0) < eps, z1 = std::fabs(d1) < eps, z2 = std::fabs(d2) < eps;
    for (int& i : cfg.m_aiIndex)
        i = 0;
    auto face = [&](bool bPos, const int (&aFirst)[4], const int (&aSecond)[4]) {
        cfg.m_iMapType = 6;
        for (int i = 0; i < 4; ++i) {
            cfg.m_aiIndex[i] = bPos ? aFirst[i] : aSecond[i];
            cfg.m_aiIndex[4 + i] = bPos ? aSecond[i] : aFirst[i];
        }
    };
    // The four sign cases of an edge: (+,+), (+,-), (-,+), (-,-).
    auto edge = [&](bool bPosA, bool bPosB, const int (&aPairs)[4][2]) {
        cfg.m_iMapType = 7;
        // Flipping both signs gives the opposite edge: for (+,-) the minimum is pair 1 and the
        // maximum pair 2.
        const int* pMin = aPairs[(bPosA ? 0 : 2) + (bPosB ? 0 : 1)];
        const int* pMax = aPairs[(bPosA ? 2 : 0) + (bPosB ? 1 : 0)];
        cfg.m_aiIndex[0] = pMin[0];
        cfg.m_aiIndex[1] = pMin[1];
        cfg.m_aiIndex[6] = pMax[0];
        cfg.m_aiIndex[7] = pMax[1];
    };
    R h;
    // A zero n also lands here and gives [0, 0] for both boxes, which contactTimes accepts as
    // overlapping without speed.
    if (z0 && z1) {
        h = e2 * std::fabs(d2);
        face(d2 > 0, {0, 1, 3, 2}, {6, 7, 5, 4});
    } else if (z0 && z2) {
        h = e1 * std::fabs(d1);
        face(d1 > 0, {4, 5, 1, 0}, {2, 3, 7, 6});
    } else if (z0) {
        h = e2 * std::fabs(d2) + e1 * std::fabs(d1);
        edge(d1 > 0, d2 > 0, {{0, 1}, {4, 5}, {2, 3}, {6, 7}});
    } else if (z1 && z2) {
        h = e0 * std::fabs(d0);
        face(d0 > 0, {0, 2, 6, 4}, {5, 7, 3, 1});
    } else if (z1) {
        h = e2 * std::fabs(d2) + e0 * std::fabs(d0);
        edge(d0 > 0, d2 > 0, {{0, 2}, {4, 6}, {1, 3}, {5, 7}});
    } else if (z2) {
        h = e1 * std::fabs(d1) + e0 * std::fabs(d0);
        edge(d0 > 0, d1 > 0, {{0, 4}, {2, 6}, {1, 5}, {3, 7}});
    } else {
        h = e0 * std::fabs(d0) + e1 * std::fabs(d1) + e2 * std::fabs(d2);
        cfg.m_iMapType = 8;
        // A bit is set where the box axis points against n, which gives the lowest vertex. For
        // signs (+,-,+) v is 2, and the highest vertex is 7 - 2 = 5.
        const int v = (d0 <= 0 ? 1 : 0) + (d1 <= 0 ? 2 : 0) + (d2 <= 0 ? 4 : 0);
        cfg.m_aiIndex[0] = v;
        cfg.m_aiIndex[7] = 7 - v;
    }
    const R c = dot(box.m_vCenter, n);
    lo(cfg) = c - h;
    hi(cfg) = c + h;
}

// For example v = 5, binary 101, gives C + e0*A0 - e1*A1 + e2*A2; bits above the third are
// ignored.
template <class Box>
auto vertexOf(const Box& box, int v)
{
    auto p = box.m_vCenter;
    for (int k = 0; k < 3; ++k) {
        const auto e = extent(box, k);
        p = p + box.m_avAxis[k] * ((v >> k) & 1 ? e : -e);
    }
    return p;
}

// Treats u as fixed while v slides along the axis at the relative speed. The boxes overlap only
// while all axes do, so first and last must carry over from one axis to the next: first can only
// rise and last only fall. The caller sets their starting values.
template <class R, class Vec, class Cfg>
bool contactTimes(const Vec& n, const Vec& w, const Cfg& u, const Cfg& v, int& iSide, Cfg& outU, Cfg& outV,
                  R& first, R& last, R limit)
{
    const R speed = dot(w, n);
    R t;
    // v lies below u and must move up to meet it. With u = [4, 6], v = [0, 1] and speed 2, the
    // overlap runs from (4 - 1) / 2 = 1.5 to (6 - 0) / 2 = 3.
    if (hi(v) < lo(u)) {
        if (speed <= 0)
            return false;
        t = (lo(u) - hi(v)) / speed;
        // Only an axis that starts to overlap later than those before it defines the contact, so
        // side and configurations change together with first; on a tie the earlier axis stays.
        if (t > first) {
            first = t;
            iSide = 0;
            outU = u;
            outV = v;
        }
        if (first > limit)
            return false;
        t = (hi(u) - lo(v)) / speed;
        if (t < last)
            last = t;
        // Equal times mean a touch for a single instant and still count as contact.
        return !(first > last);
    }
    // The mirrored case: v is above u, so gap and speed are both negative and the times come out
    // positive.
    if (hi(u) < lo(v)) {
        if (speed >= 0)
            return false;
        t = (hi(u) - lo(v)) / speed;
        if (t > first) {
            first = t;
            iSide = 1;
            outU = u;
            outV = v;
        }
        if (first > limit)
            return false;
        t = (lo(u) - hi(v)) / speed;
        if (t < last)
            last = t;
        return !(first > last);
    }
    // The intervals already overlap, so only the end of the overlap can be bounded; first, side
    // and configurations stay as they were. Without speed the overlap on this axis never ends.
    if (speed > 0)
        t = (hi(u) - lo(v)) / speed;
    else if (speed < 0)
        t = (lo(u) - hi(v)) / speed;
    else
        return true;
    if (t < last)
        last = t;
    return !(first > last);
}

// Clips in place by the half-space dot(n, x) >= c. The points must run in order around a convex
// polygon; two points are taken as a segment.
template <class R, class Vec>
void clipByPlane(Vec* pts, int& iCount, const Vec& n, R c)
{
    if (iCount < 0 || iCount > 8) {
        iCount = 0;
        return;
    }
    // The slack grows with |c| so that rounding is less likely to drop a point lying on the plane;
    // for c = 0 there is none.
    const R slack = std::fabs(c) * epsilon(R());
    R test[8];
    int iKept = 0;
    for (int i = 0; i < iCount; ++i) {
        test[i] = dot(n, pts[i]) - c + slack;
        if (test[i] >= 0)
            ++iKept;
    }
    if (iKept == 0) {
        iCount = 0;
        return;
    }
    if (iKept == iCount)
        return;
    // Both tests are finite with test_k >= 0 > test_d, so the divisor is positive.
    auto crossing = [&](int k, int d) { return pts[k] + (pts[d] - pts[k]) * (test[k] / (test[k] - test[d])); };
    // One end is kept and one dropped here, so only the dropped end moves. With tests 3 and -1 it
    // lands 3/4 of the way from the kept end. The ring walk below would visit the single edge
    // twice.
    if (iCount == 2) {
        const int k = test[0] >= 0 ? 0 : 1;
        pts[1 - k] = crossing(k, 1 - k);
        return;
    }
    Vec out[8];
    int iOut = 0;
    auto emit = [&](const Vec& p) {
        if (iOut < 8) // a convex polygon of at most 7 points cannot overflow
            out[iOut++] = p;
    };
    // Kept points are copied in order, and a crossing is added wherever an edge changes sides. The
    // results go to a separate buffer because later steps still read the original points.
    for (int i = 0; i < iCount; ++i) {
        const int j = (i + 1) % iCount;
        const bool bIn = test[i] >= 0;
        const bool bNextIn = test[j] >= 0;
        if (bIn)
            emit(pts[i]);
        if (bIn && !bNextIn)
            emit(crossing(i, j));
        else if (!bIn && bNextIn)
            emit(crossing(j, i));
    }
    for (int i = 0; i < iOut; ++i)
        pts[i] = out[i];
    iCount = iOut;
}

// Keeps the part of seg between the two planes that cross ref at right angles at its ends. For ref
// from x = 0 to 2 and seg from x = -1 to 1, the part from 0 to 1 is left.
template <class R, class Vec>
void slab(const Vec seg[2], const Vec ref[2], int& iCount, Vec out[8])
{
    const Vec d = ref[1] - ref[0];
    out[0] = seg[0];
    out[1] = seg[1];
    iCount = 2;
    clipByPlane<R>(out, iCount, d, R(dot(d, ref[0])));
    const Vec nd = d * R(-1);
    clipByPlane<R>(out, iCount, nd, R(-dot(d, ref[1])));
}

// Solves m.(seg0 + t*(seg1 - seg0)) = m.q for t. The value is not limited to [0, 1], so the point
// lies on the segment's line and can be past its ends.
template <class R, class Vec>
void planeCrossing(const Vec seg[2], const Vec& m, const Vec& q, int& iCount, Vec out[8])
{
    const R num = dot(m, q) - dot(m, seg[0]);
    const R den = dot(m, seg[1]) - dot(m, seg[0]);
    if (den == 0) {
        // Parallel to the plane: it lies in it or never meets it.
        iCount = num == 0 ? 1 : 0;
        out[0] = seg[0];
        return;
    }
    out[0] = seg[0] + (seg[1] - seg[0]) * (num / den);
    iCount = 1;
}

// Parallel segments can share a stretch, so s0 is cut to the extent of s1. Otherwise s1 is met
// with the plane that contains s0 and the common perpendicular n, which gives one point.
template <class R, class Vec>
void segmentContact(const Vec s0[2], const Vec s1[2], int& iCount, Vec out[8])
{
    const Vec d0 = s0[1] - s0[0];
    const Vec d1 = s1[1] - s1[0];
    const Vec n = cross(d0, d1);
    // |n|^2 equals |d0|^2 * |d1|^2 * sin^2 of the angle, so the test does not depend on the
    // lengths. In float, angles below about 0.00035 radians count as parallel.
    if (dot(n, n) < dot(d0, d0) * dot(d1, d1) * epsilon(R()))
        slab<R>(s0, s1, iCount, out);
    else
        planeCrossing<R>(s1, cross(n, d0), s0[0], iCount, out);
}

// Each plane passes through face[p[0]] and has the side towards face[p[1]] as its normal, which
// bounds the face only when its corners are right angles, as on a box. Clipping is sideways only:
// the result stays in the plane of the input, not of the face.
template <class R, class Vec>
void clipToFace(const Vec* in, int iIn, const Vec face[4], int& iCount, Vec out[8])
{
    for (int i = 0; i < iIn; ++i)
        out[i] = in[i];
    iCount = iIn;
    // The four sides serve as normals in turn. Each clip adds at most one point to a convex
    // polygon, so a quadrilateral ends with at most 8.
    static const int aPairs[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const auto& p : aPairs) {
        const Vec n = face[p[1]] - face[p[0]];
        clipByPlane<R>(out, iCount, n, R(dot(n, face[p[0]])));
    }
}

template <class R, class Box, class Vec, class Cfg>
void contactSet(const Box& b0, const Vec& v0, const Box& b1, const Vec& v1, int iSide, const Cfg& c0, const Cfg& c1,
                R t, int& iCount, Vec out[8])
{
    // Copies are moved, so the caller's boxes keep their starting positions; axes and extents
    // stay, as the motion has no rotation.
    Box m0 = b0;
    Box m1 = b1;
    m0.m_vCenter = b0.m_vCenter + v0 * t;
    m1.m_vCenter = b1.m_vCenter + v1 * t;
    // The end feature of a configuration: its points and their number.
    auto feature = [](const Box& b, const Cfg& c, bool bMax, Vec* pts) {
        int iFirst = 0, iNum = 1;
        // Follows the layout written by axisConfig: a face in 0-3 and 4-7, an edge in 0-1 and 6-7,
        // a vertex in 0 and 7.
        if (c.m_iMapType == 6) {
            iNum = 4;
            iFirst = bMax ? 4 : 0;
        } else if (c.m_iMapType == 7) {
            iNum = 2;
            iFirst = bMax ? 6 : 0;
        } else {
            iFirst = bMax ? 7 : 0;
        }
        for (int i = 0; i < iNum; ++i)
            pts[i] = vertexOf(b, c.m_aiIndex[iFirst + i] & 7);
        return iNum;
    };
    Vec f0[4], f1[4];
    // On side 1 box 0 touches with its maximum end and box 1 with its minimum end; on side 0 it is
    // the other way round.
    const int n0 = feature(m0, c0, iSide == 1, f0);
    const int n1 = feature(m1, c1, iSide != 1, f1);
    // A vertex on either box is the whole contact, so it is settled before edges and faces.
    // Between an edge and a face the edge is clipped; of two faces, box 0's is clipped to box 1's.
    if (n0 == 1) {
        out[0] = f0[0];
        iCount = 1;
    } else if (n1 == 1) {
        out[0] = f1[0];
        iCount = 1;
    } else if (n0 == 2 && n1 == 2) {
        segmentContact<R>(f0, f1, iCount, out);
    } else if (n0 == 2) {
        clipToFace<R>(f0, 2, f1, iCount, out);
    } else if (n1 == 2) {
        clipToFace<R>(f1, 2, f0, iCount, out);
    } else {
        clipToFace<R>(f0, 4, f1, iCount, out);
    }
}

} // namespace

void computeBoxAxisConfig(const TsgOrientedBox& box, const TsgVector3f& vAxis, TsgBoxAxisConfig& config)
{
    axisConfig<float>(box, vAxis, config);
}
void computeBoxAxisConfig(const TsgOrientedBoxd& box, const TsgVector3d& vAxis, TsgBoxAxisConfigd& config)
{
    axisConfig<double>(box, vAxis, config);
}

TsgVector3f boxVertex(const TsgOrientedBox& box, int iVertex)
{
    return vertexOf(box, iVertex);
}
TsgVector3d boxVertex(const TsgOrientedBoxd& box, int iVertex)
{
    return vertexOf(box, iVertex);
}

bool updateContactTimes(const TsgVector3f& vAxis, const TsgVector3f& vRelVelocity, const TsgBoxAxisConfig& configU,
                        const TsgBoxAxisConfig& configV, int& iSide, TsgBoxAxisConfig& outU,
                        TsgBoxAxisConfig& outV, float& fFirst, float& fLast, float fLimit)
{
    return contactTimes<float>(vAxis, vRelVelocity, configU, configV, iSide, outU, outV, fFirst, fLast, fLimit);
}
bool updateContactTimes(const TsgVector3d& vAxis, const TsgVector3d& vRelVelocity, const TsgBoxAxisConfigd& configU,
                        const TsgBoxAxisConfigd& configV, int& iSide, TsgBoxAxisConfigd& outU,
                        TsgBoxAxisConfigd& outV, double& dFirst, double& dLast, double dLimit)
{
    return contactTimes<double>(vAxis, vRelVelocity, configU, configV, iSide, outU, outV, dFirst, dLast, dLimit);
}

// box0 supplies u and box1 supplies v, matching the sign of the relative velocity; swapping the
// boxes alone would reverse the motion. Pass the same times, side and output configurations for
// each axis.
bool testBoxAxisMotion(const TsgVector3f& vAxis, const TsgOrientedBox& box0, const TsgOrientedBox& box1,
                       const TsgVector3f& vRelVelocity, int& iSide, TsgBoxAxisConfig& outU, TsgBoxAxisConfig& outV,
                       float& fFirst, float& fLast, float fLimit)
{
    TsgBoxAxisConfig u, v;
    computeBoxAxisConfig(box0, vAxis, u);
    computeBoxAxisConfig(box1, vAxis, v);
    return updateContactTimes(vAxis, vRelVelocity, u, v, iSide, outU, outV, fFirst, fLast, fLimit);
}
bool testBoxAxisMotion(const TsgVector3d& vAxis, const TsgOrientedBoxd& box0, const TsgOrientedBoxd& box1,
                       const TsgVector3d& vRelVelocity, int& iSide, TsgBoxAxisConfigd& outU,
                       TsgBoxAxisConfigd& outV, double& dFirst, double& dLast, double dLimit)
{
    TsgBoxAxisConfigd u, v;
    computeBoxAxisConfig(box0, vAxis, u);
    computeBoxAxisConfig(box1, vAxis, v);
    return updateContactTimes(vAxis, vRelVelocity, u, v, iSide, outU, outV, dFirst, dLast, dLimit);
}

// The array needs room for one point more than iCount, since a clip can add one.
void clipPolygonByPlane(TsgVector3f* pPoints, int& iCount, const TsgVector3f& vNormal, float fConstant)
{
    clipByPlane<float>(pPoints, iCount, vNormal, fConstant);
}
void clipPolygonByPlane(TsgVector3d* pPoints, int& iCount, const TsgVector3d& vNormal, double dConstant)
{
    clipByPlane<double>(pPoints, iCount, vNormal, dConstant);
}

void clipSegmentToSlab(const TsgVector3f aSegment[2], const TsgVector3f aReference[2], int& iCount,
                       TsgVector3f aOut[8])
{
    slab<float>(aSegment, aReference, iCount, aOut);
}
void clipSegmentToSlab(const TsgVector3d aSegment[2], const TsgVector3d aReference[2], int& iCount,
                       TsgVector3d aOut[8])
{
    slab<double>(aSegment, aReference, iCount, aOut);
}

void segmentPlaneCrossing(const TsgVector3f aSegment[2], const TsgVector3f& vNormal, const TsgVector3f& vOnPlane,
                          int& iCount, TsgVector3f aOut[8])
{
    planeCrossing<float>(aSegment, vNormal, vOnPlane, iCount, aOut);
}
void segmentPlaneCrossing(const TsgVector3d aSegment[2], const TsgVector3d& vNormal, const TsgVector3d& vOnPlane,
                          int& iCount, TsgVector3d aOut[8])
{
    planeCrossing<double>(aSegment, vNormal, vOnPlane, iCount, aOut);
}

void findSegmentContact(const TsgVector3f aSegment0[2], const TsgVector3f aSegment1[2], int& iCount,
                        TsgVector3f aOut[8])
{
    segmentContact<float>(aSegment0, aSegment1, iCount, aOut);
}
void findSegmentContact(const TsgVector3d aSegment0[2], const TsgVector3d aSegment1[2], int& iCount,
                        TsgVector3d aOut[8])
{
    segmentContact<double>(aSegment0, aSegment1, iCount, aOut);
}

void clipSegmentToFace(const TsgVector3f aSegment[2], const TsgVector3f aFace[4], int& iCount, TsgVector3f aOut[8])
{
    clipToFace<float>(aSegment, 2, aFace, iCount, aOut);
}
void clipSegmentToFace(const TsgVector3d aSegment[2], const TsgVector3d aFace[4], int& iCount, TsgVector3d aOut[8])
{
    clipToFace<double>(aSegment, 2, aFace, iCount, aOut);
}

void clipQuadToFace(const TsgVector3f aQuad[4], const TsgVector3f aFace[4], int& iCount, TsgVector3f aOut[8])
{
    clipToFace<float>(aQuad, 4, aFace, iCount, aOut);
}
void clipQuadToFace(const TsgVector3d aQuad[4], const TsgVector3d aFace[4], int& iCount, TsgVector3d aOut[8])
{
    clipToFace<double>(aQuad, 4, aFace, iCount, aOut);
}

// The count is 0 when clipping leaves nothing. Read only the first iCount entries, as the others
// may hold leftovers from the clipping.
void findBoxContactSet(const TsgOrientedBox& box0, const TsgVector3f& vVelocity0, const TsgOrientedBox& box1,
                       const TsgVector3f& vVelocity1, int iSide, const TsgBoxAxisConfig& config0,
                       const TsgBoxAxisConfig& config1, float fTime, int& iCount, TsgVector3f aOut[8])
{
    contactSet<float>(box0, vVelocity0, box1, vVelocity1, iSide, config0, config1, fTime, iCount, aOut);
}
void findBoxContactSet(const TsgOrientedBoxd& box0, const TsgVector3d& vVelocity0, const TsgOrientedBoxd& box1,
                       const TsgVector3d& vVelocity1, int iSide, const TsgBoxAxisConfigd& config0,
                       const TsgBoxAxisConfigd& config1, double dTime, int& iCount, TsgVector3d aOut[8])
{
    contactSet<double>(box0, vVelocity0, box1, vVelocity1, iSide, config0, config1, dTime, iCount, aOut);
}
