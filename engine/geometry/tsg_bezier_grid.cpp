/*
 * Blends control points into grid vertices and writes the triangles that join them. A patch
 * constructs a writer for an output mesh, fills its weight arrays for one vertex, calls Write, and
 * repeats with the same arrays. The Bernstein helpers supply those weights. Triangle indices are
 * written separately and depend only on the grid's size and its first vertex number.
 */
#include "engine/geometry/tsg_bezier_grid.h"

#include "engine/geometry/tsg_tri_mesh.h"

namespace {
// Tangents whose cross product is this short give no direction.
const float g_fZeroTolerance = 1.1920929e-7f;

// A missing and an empty container both become null, so Write needs only a pointer test to know
// whether an attribute is wanted.
TsgVector3f* filled(TsgSmartVector3fDataContainer* p)
{
    return p != nullptr && p->GetCount() > 0 ? p->GetArray().data() : nullptr;
}
TsgColorRGB* filled(TsgSmartColorRGBDataContainer* p)
{
    return p != nullptr && p->GetCount() > 0 ? p->GetArray().data() : nullptr;
}
TsgVector2f* filled(TsgSmartVector2fDataContainer* p)
{
    return p != nullptr && p->GetCount() > 0 ? p->GetArray().data() : nullptr;
}
} // namespace

TsgBezierGridWriter::TsgBezierGridWriter(const std::int32_t* aiIndex, std::int32_t iCount,
                                         const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                                         const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput)
    : m_aiIndex(aiIndex),
      m_iCount(iCount),
      m_aCtrlPos(aCtrlPos),
      m_aCtrlColor(aCtrlColor),
      m_aCtrlTex(aCtrlTex),
      m_aW(static_cast<std::size_t>(iCount)),
      m_aWs(static_cast<std::size_t>(iCount)),
      m_aWr(static_cast<std::size_t>(iCount))
{
    // These are raw pointers into the containers, so the output must not be resized while the
    // writer is in use. Positions are required; Write stores them without a test.
    m_aPos = filled(pOutput->GetVertexContainer());
    m_aNormal = filled(pOutput->GetNormalContainer());
    // Colours and texture coordinates need a source as well as a destination, otherwise they are
    // left alone.
    m_aColor = aCtrlColor != nullptr ? filled(pOutput->GetColorContainer()) : nullptr;
    m_aTex = aCtrlTex != nullptr ? filled(pOutput->GetTextureContainer(0)) : nullptr;
}

void TsgBezierGridWriter::Write(std::int32_t iVertex)
{
    const auto uVertex = static_cast<std::size_t>(iVertex);
    // Sums are kept in double and narrowed once at the end, which keeps rounding from building up
    // over the control points.
    double aP[3] = {0.0, 0.0, 0.0};
    double aF[3] = {0.0, 0.0, 0.0};
    double aB[3] = {0.0, 0.0, 0.0};
    double aC[3] = {0.0, 0.0, 0.0};
    double aT[2] = {0.0, 0.0};
    for (std::int32_t k = 0; k < m_iCount; ++k) {
        const auto uK = static_cast<std::size_t>(k);
        // Weights follow the patch's layout, while the control arrays belong to the whole net; the
        // index array maps one to the other.
        const auto uCtrl = static_cast<std::size_t>(m_aiIndex[uK]);
        const TsgVector3f& p = m_aCtrlPos[uCtrl];
        const double w = m_aW[uK];
        aP[0] += w * p.x;
        aP[1] += w * p.y;
        aP[2] += w * p.z;
        if (m_aNormal != nullptr) {
            aF[0] += m_aWs[uK] * p.x;
            aF[1] += m_aWs[uK] * p.y;
            aF[2] += m_aWs[uK] * p.z;
            aB[0] += m_aWr[uK] * p.x;
            aB[1] += m_aWr[uK] * p.y;
            aB[2] += m_aWr[uK] * p.z;
        }
        if (m_aColor != nullptr) {
            const TsgColorRGB& c = m_aCtrlColor[uCtrl];
            aC[0] += w * c.r;
            aC[1] += w * c.g;
            aC[2] += w * c.b;
        }
        if (m_aTex != nullptr) {
            aT[0] += w * m_aCtrlTex[uCtrl].x;
            aT[1] += w * m_aCtrlTex[uCtrl].y;
        }
    }
    m_aPos[uVertex] = TsgVector3f{static_cast<float>(aP[0]), static_cast<float>(aP[1]), static_cast<float>(aP[2])};
    if (m_aNormal != nullptr) {
        const TsgVector3f vF{static_cast<float>(aF[0]), static_cast<float>(aF[1]), static_cast<float>(aF[2])};
        const TsgVector3f vB{static_cast<float>(aB[0]), static_cast<float>(aB[1]), static_cast<float>(aB[2])};
        // The s tangent crossed with the r tangent. Where columns run along s and rows along r,
        // this is the side from which the triangles (v, v+1, v+W) wind counterclockwise.
        const TsgVector3f vN = vF.Cross(vB);
        const float fLength = vN.Length();
        // Collapsed edges or parallel tangents give a zero normal instead of a division by almost
        // zero.
        m_aNormal[uVertex] = fLength > g_fZeroTolerance ? vN * (1.0f / fLength) : TsgVector3f{0.0f, 0.0f, 0.0f};
    }
    if (m_aColor != nullptr) {
        m_aColor[uVertex] = TsgColorRGB{static_cast<float>(aC[0]), static_cast<float>(aC[1]), static_cast<float>(aC[2])};
    }
    if (m_aTex != nullptr) {
        m_aTex[uVertex] = TsgVector2f{static_cast<float>(aT[0]), static_cast<float>(aT[1])};
    }
}

double TsgBezierGridWriter::Power(double x, int e)
{
    if (e < 0) {
        return 0.0;
    }
    // With e = 0 the loop does not run and 1 remains, which makes Bernstein exact at t = 0 and t =
    // 1.
    double fResult = 1.0;
    for (int i = 0; i < e; ++i) {
        fResult *= x;
    }
    return fResult;
}

double TsgBezierGridWriter::Bernstein(int n, int k, double t)
{
    // BernsteinDerivative relies on this zero when it asks for k - 1 = -1 or for k above n - 1.
    if (k < 0 || k > n) {
        return 0.0;
    }
    // Each step leaves a whole binomial coefficient, so the division is exact: for n = 3 and k = 2
    // the value goes 1, 2, 3.
    double fBinomial = 1.0;
    for (int i = 1; i <= k; ++i) {
        fBinomial = fBinomial * (n - k + i) / i;
    }
    return fBinomial * Power(t, k) * Power(1.0 - t, n - k);
}

double TsgBezierGridWriter::BernsteinDerivative(int n, int k, double t)
{
    // For n = 2, k = 1, t = 0.25 this is 2 * (0.75 - 0.25) = 1, the slope of 2t(1 - t) there.
    return n * (Bernstein(n - 1, k - 1, t) - Bernstein(n - 1, k, t));
}

void TsgWriteQuadGridTriangles(std::int32_t iRows, std::int32_t iColumns, TsgTriMesh* pOutput,
                               std::int32_t iVertexStart, std::int32_t& iTriangleStart)
{
    auto& aIndex = pOutput->GetIndexContainer()->GetArray();
    // Three index entries per triangle, so the triangle number is scaled to an array position.
    std::size_t u = 3 * static_cast<std::size_t>(iTriangleStart);
    const std::int32_t iW = iColumns + 1;
    for (std::int32_t i = 0; i < iRows; ++i) {
        for (std::int32_t j = 0; j < iColumns; ++j) {
            const std::int32_t v = iVertexStart + iW * i + j;
            // With one row, two columns and vertex start 10, iW is 3; the first cell gives 10, 11,
            // 13 and 11, 14, 13, the second 11, 12, 14 and 12, 15, 14.
            for (std::int32_t iCorner : {v, v + 1, v + iW, v + 1, v + iW + 1, v + iW}) {
                aIndex[u++] = iCorner;
            }
        }
    }
    // Only the triangle start advances here; the vertex start came by value and is the caller's to
    // move.
    iTriangleStart += 2 * iRows * iColumns;
}
