/*
 * Evaluates tensor-product Bezier patches on a regular grid and writes them into an output mesh
 * shared with other patches. Tessellate writes the triangle indices first, then fills three weight
 * arrays for each grid point and lets a TsgBezierGridWriter write the vertex. The macro at the end
 * is used for degrees 2 and 3.
 */
#include "engine/geometry/tsg_bezier_rectangle.h"

#include "engine/geometry/tsg_bezier_concrete.h"
#include "engine/geometry/tsg_bezier_grid.h"
#include "engine/geometry/tsg_tri_mesh.h"

const TsgTypeRecord* TsgBezierRectangle::getTypeRecord() const
{
    return &TsgTypeOf<TsgBezierRectangle>;
}

void TsgBezierRectangle::CountGrid(std::int32_t iLevel, std::int64_t& iVertices, std::int64_t& iTriangles) const
{
    // A 64-bit shift, since IsLevelValid passes levels up to 30, where the triangle count is 2^61.
    const std::int64_t iN = std::int64_t{1} << iLevel;
    iVertices = (iN + 1) * (iN + 1);
    iTriangles = 2 * iN * iN;
}

std::int32_t TsgBezierRectangle::GetVertexQuantity(std::int32_t iLevel) const
{
    // The 32-bit form is for levels that IsLevelValid accepts. Level 2 gives N = 4 and 25
    // vertices.
    const std::int32_t iN = 1 << iLevel;
    return (iN + 1) * (iN + 1);
}

std::int32_t TsgBezierRectangle::GetTriangleQuantity(std::int32_t iLevel) const
{
    const std::int32_t iN = 1 << iLevel;
    return 2 * iN * iN;
}

void TsgBezierRectangle::Tessellate(int n, std::int32_t iLevel, const TsgVector3f* aCtrlPos,
                                    const TsgColorRGB* aCtrlColor, const TsgVector2f* aCtrlTex,
                                    TsgTriMesh* pOutput, std::int32_t& iVertexStart, std::int32_t& iTriangleStart)
{
    const std::int32_t iN = 1 << iLevel;
    // Must run while iVertexStart still names this patch's first vertex, because the triangles are
    // numbered from it.
    TsgWriteQuadGridTriangles(iN, iN, pOutput, iVertexStart, iTriangleStart);
    TsgBezierGridWriter writer(m_aiIndex.get(), (n + 1) * (n + 1), aCtrlPos, aCtrlColor, aCtrlTex, pOutput);
    for (std::int32_t i = 0; i <= iN; ++i) {
        // N is a power of two, so the quotient is exact and the last row lands on 1.0.
        const double r = static_cast<double>(i) / iN;
        for (std::int32_t j = 0; j <= iN; ++j) {
            const double s = static_cast<double>(j) / iN;
            for (int a = 0; a <= n; ++a) {
                for (int b = 0; b <= n; ++b) {
                    // Row-major, as in the control net: for degree 2, a = 1 and b = 2 give entry
                    // 5. The s weights differentiate the factor in b, the r weights the factor in
                    // a.
                    const int k = (n + 1) * a + b;
                    writer.Weights()[k] = TsgBezierGridWriter::Bernstein(n, a, r) * TsgBezierGridWriter::Bernstein(n, b, s);
                    writer.WeightsS()[k] =
                        TsgBezierGridWriter::Bernstein(n, a, r) * TsgBezierGridWriter::BernsteinDerivative(n, b, s);
                    writer.WeightsR()[k] =
                        TsgBezierGridWriter::BernsteinDerivative(n, a, r) * TsgBezierGridWriter::Bernstein(n, b, s);
                }
            }
            // Rows hold N + 1 vertices, so with N = 2 the point i = 1, j = 2 is vertex 5 of the
            // patch.
            writer.Write(iVertexStart + (iN + 1) * i + j);
        }
    }
    iVertexStart += (iN + 1) * (iN + 1);
}

TsgStringTreePtr TsgBezierRectangle::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBezierRectangle::ExpandStringTree, this,
                                               &TsgTypeOf<TsgBezierRectangle>);
    }
    return TsgBuildPatchLevelTree(this, &TsgTypeOf<TsgBezierRectangle>, &TsgBezierPatch::ExpandStringTree,
                                  &TsgTypeOf<TsgBezierPatch>);
}

TsgStringTreePtr TsgBezierRectangle::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* p = TsgObject::CastTo<TsgBezierRectangle>(pObject);
    return p == nullptr ? nullptr : p->TsgBezierRectangle::BuildStringTree(bFull);
}

TSG_BEZIER_CONCRETE(TsgBezierRectangle2, TsgBezierRectangle, 2, 9)
TSG_BEZIER_CONCRETE(TsgBezierRectangle3, TsgBezierRectangle, 3, 16)
