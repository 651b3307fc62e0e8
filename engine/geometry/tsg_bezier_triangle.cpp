/*
 * Evaluates triangular Bezier patches on a triangular grid and appends them to a shared output
 * mesh. Rows get shorter as r grows, so rowStart turns a row number into a vertex offset for both
 * the index pass and the vertex pass. The indices are written first, from the unadvanced
 * iVertexStart, and each running offset moves on once its pass is done.
 */
#include "engine/geometry/tsg_bezier_triangle.h"

#include "engine/geometry/tsg_bezier_concrete.h"
#include "engine/geometry/tsg_bezier_grid.h"
#include "engine/geometry/tsg_tri_mesh.h"

const TsgTypeRecord* TsgBezierTriangle::getTypeRecord() const
{
    return &TsgTypeOf<TsgBezierTriangle>;
}

void TsgBezierTriangle::CountGrid(std::int32_t iLevel, std::int64_t& iVertices, std::int64_t& iTriangles) const
{
    const std::int64_t iN = std::int64_t{1} << iLevel;
    // One of two consecutive factors is even, so the halving is exact. Level 1 has N = 2, giving 6
    // vertices and 4 triangles.
    iVertices = (iN + 1) * (iN + 2) / 2;
    iTriangles = iN * iN;
}

std::int32_t TsgBezierTriangle::GetVertexQuantity(std::int32_t iLevel) const
{
    const std::int32_t iN = 1 << iLevel;
    return (iN + 1) * (iN + 2) / 2;
}

std::int32_t TsgBezierTriangle::GetTriangleQuantity(std::int32_t iLevel) const
{
    const std::int32_t iN = 1 << iLevel;
    return iN * iN;
}

namespace {
// Offset of row i, the sum of the rows before it, where row i holds N + 1 - i vertices. For N = 4
// the rows start at 0, 5, 9, 12 and 14.
std::int32_t rowStart(std::int32_t i, std::int32_t iN)
{
    return i * (iN + 1) - i * (i - 1) / 2;
}
} // namespace

void TsgBezierTriangle::Tessellate(int n, std::int32_t iLevel, const TsgVector3f* aCtrlPos,
                                   const TsgColorRGB* aCtrlColor, const TsgVector2f* aCtrlTex,
                                   TsgTriMesh* pOutput, std::int32_t& iVertexStart, std::int32_t& iTriangleStart)
{
    const std::int32_t iN = 1 << iLevel;
    auto& aIndex = pOutput->GetIndexContainer()->GetArray();
    // Three index entries per triangle, continuing after the patches already written.
    std::size_t u = 3 * static_cast<std::size_t>(iTriangleStart);
    for (std::int32_t i = 0; i < iN; ++i) {
        const std::int32_t iR = iVertexStart + rowStart(i, iN);
        const std::int32_t iRn = iVertexStart + rowStart(i + 1, iN);
        for (std::int32_t j = 0; j <= iN - 1 - i; ++j) {
            for (std::int32_t iCorner : {iR + j, iR + j + 1, iRn + j}) {
                aIndex[u++] = iCorner;
            }
            // The inverted triangle between two upright ones, wound the same way; the last cell of
            // a row has none. For N = 2, row 0 gives 2 + 1 and row 1 gives 1, which makes the N *
            // N = 4 added below.
            if (j < iN - 1 - i) {
                for (std::int32_t iCorner : {iR + j + 1, iRn + j + 1, iRn + j}) {
                    aIndex[u++] = iCorner;
                }
            }
        }
    }
    iTriangleStart += iN * iN;

    using W = TsgBezierGridWriter;
    // Holds 0! to 3!, so n must not exceed 3.
    double aFactorial[4] = {1.0, 1.0, 2.0, 6.0};
    TsgBezierGridWriter writer(m_aiIndex.get(), (n + 1) * (n + 2) / 2, aCtrlPos, aCtrlColor, aCtrlTex, pOutput);
    for (std::int32_t i = 0; i <= iN; ++i) {
        for (std::int32_t j = 0; j <= iN - i; ++j) {
            const double s = static_cast<double>(j) / iN;
            const double r = static_cast<double>(i) / iN;
            // From integers, so the hypotenuse has u exactly 0.
            const double w = static_cast<double>(iN - i - j) / iN;
            int k = 0;
            for (int c = 0; c <= n; ++c) {
                // k follows the control layout, row c and entry b. For degree 2 the exponents (a,
                // b, c) run 200, 110, 020, 101, 011, 002.
                for (int b = 0; b <= n - c; ++b, ++k) {
                    const int a = n - b - c;
                    const double f = aFactorial[n] / (aFactorial[a] * aFactorial[b] * aFactorial[c]);
                    writer.Weights()[k] = f * W::Power(w, a) * W::Power(s, b) * W::Power(r, c);
                    // The minus term is there because w = 1 - s - r falls as s grows. With b = 0
                    // the exponent is -1, and the factor b removes that term.
                    writer.WeightsS()[k] =
                        f * W::Power(r, c) * (b * W::Power(s, b - 1) * W::Power(w, a) - a * W::Power(w, a - 1) * W::Power(s, b));
                    writer.WeightsR()[k] =
                        f * W::Power(s, b) * (c * W::Power(r, c - 1) * W::Power(w, a) - a * W::Power(w, a - 1) * W::Power(r, c));
                }
            }
            writer.Write(iVertexStart + rowStart(i, iN) + j);
        }
    }
    iVertexStart += (iN + 1) * (iN + 2) / 2;
}

TsgStringTreePtr TsgBezierTriangle::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBezierTriangle::ExpandStringTree, this,
                                               &TsgTypeOf<TsgBezierTriangle>);
    }
    return TsgBuildPatchLevelTree(this, &TsgTypeOf<TsgBezierTriangle>, &TsgBezierPatch::ExpandStringTree,
                                  &TsgTypeOf<TsgBezierPatch>);
}

TsgStringTreePtr TsgBezierTriangle::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* p = TsgObject::CastTo<TsgBezierTriangle>(pObject);
    return p == nullptr ? nullptr : p->TsgBezierTriangle::BuildStringTree(bFull);
}

TSG_BEZIER_CONCRETE(TsgBezierTriangle2, TsgBezierTriangle, 2, 6)
TSG_BEZIER_CONCRETE(TsgBezierTriangle3, TsgBezierTriangle, 3, 10)
