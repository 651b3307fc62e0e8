/*
 * Turns a pair of Bezier curves into a ruled grid of triangles. The shared tessellation fills
 * three weight arrays per grid vertex and lets the grid writer blend the control points, while the
 * concrete classes at the end supply only the degree. The cylinder level fixes the subdivision
 * across the curves and the level argument that along them. Both are used as shift counts, so
 * CountGrid's limit has to hold before the 32-bit counts or the tessellation run.
 */
#include "engine/geometry/tsg_bezier_cylinder.h"

#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_bezier_concrete.h"
#include "engine/geometry/tsg_bezier_grid.h"
#include "engine/geometry/tsg_tri_mesh.h"

const TsgTypeRecord* TsgBezierCylinder::getTypeRecord() const
{
    return &TsgTypeOf<TsgBezierCylinder>;
}

void TsgBezierCylinder::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    // The base record comes first and the level after it, the order in which Save writes them.
    TsgBezierPatch::Load(stream, pLink);
    m_iCylinderLevel = stream.ReadI32();
    // Level 0 is the coarsest grid along the curves, so this tests the cylinder level on its own.
    // After a failure the member goes back to 0, a valid shift count.
    if (!IsLevelValid(0)) {
        stream.SetError();
        m_iCylinderLevel = 0;
    }
}

void TsgBezierCylinder::Save(TsgStream& stream) const
{
    TsgBezierPatch::Save(stream);
    stream.WriteI32(m_iCylinderLevel);
}

std::size_t TsgBezierCylinder::GetHeapSize() const
{
    // The 4 bytes are the cylinder level.
    return TsgBezierPatch::GetHeapSize() + 4;
}

std::size_t TsgBezierCylinder::GetStreamedSize() const
{
    return TsgBezierPatch::GetStreamedSize() + 4;
}

void TsgBezierCylinder::CountGrid(std::int32_t iLevel, std::int64_t& iVertices, std::int64_t& iTriangles) const
{
    // The sum is formed in 64 bits so that a huge cylinder level cannot wrap past the test. Minus
    // one in both counts marks a grid that cannot be counted.
    if (m_iCylinderLevel < 0 || iLevel + static_cast<std::int64_t>(m_iCylinderLevel) > 30) {
        iVertices = -1;
        iTriangles = -1;
        return;
    }
    // With iLevel 2 and cylinder level 1, iN is 4 and iM is 2, giving 3 * 5 = 15 vertices and 2 *
    // 2 * 4 = 16 triangles. At the limit of 30 the triangles reach 2^31, which needs the 64-bit
    // result.
    const std::int64_t iN = std::int64_t{1} << iLevel;
    const std::int64_t iM = std::int64_t{1} << m_iCylinderLevel;
    iVertices = (iM + 1) * (iN + 1);
    iTriangles = 2 * iM * iN;
}

std::int32_t TsgBezierCylinder::GetVertexQuantity(std::int32_t iLevel) const
{
    // Plain 32-bit arithmetic, so the level must have been checked beforehand.
    const std::int32_t iN = 1 << iLevel;
    const std::int32_t iM = 1 << m_iCylinderLevel;
    return (iM + 1) * (iN + 1);
}

std::int32_t TsgBezierCylinder::GetTriangleQuantity(std::int32_t iLevel) const
{
    const std::int32_t iN = 1 << iLevel;
    const std::int32_t iM = 1 << m_iCylinderLevel;
    return 2 * iM * iN;
}

void TsgBezierCylinder::Tessellate(int n, std::int32_t iLevel, const TsgVector3f* aCtrlPos,
                                   const TsgColorRGB* aCtrlColor, const TsgVector2f* aCtrlTex,
                                   TsgTriMesh* pOutput, std::int32_t& iVertexStart, std::int32_t& iTriangleStart)
{
    const std::int32_t iN = 1 << iLevel;
    const std::int32_t iM = 1 << m_iCylinderLevel;
    // Needs the vertex start of this patch, so it runs before iVertexStart moves on at the end.
    TsgWriteQuadGridTriangles(iM, iN, pOutput, iVertexStart, iTriangleStart);
    using W = TsgBezierGridWriter;
    // The layout is the n + 1 points of the r = 0 curve followed by the n + 1 points of the r = 1
    // curve.
    TsgBezierGridWriter writer(m_aiIndex.get(), 2 * (n + 1), aCtrlPos, aCtrlColor, aCtrlTex, pOutput);
    for (std::int32_t i = 0; i <= iM; ++i) {
        const double r = static_cast<double>(i) / iM;
        for (std::int32_t j = 0; j <= iN; ++j) {
            const double s = static_cast<double>(j) / iN;
            for (int b = 0; b <= n; ++b) {
                // The point is (1 - r) * C0(s) + r * C1(s). For n = 2 and r = s = 0.5 the
                // Bernstein values are 0.25, 0.5, 0.25, so each curve gets the weights 0.125,
                // 0.25, 0.125.
                writer.Weights()[b] = (1.0 - r) * W::Bernstein(n, b, s);
                writer.Weights()[n + 1 + b] = r * W::Bernstein(n, b, s);
                writer.WeightsS()[b] = (1.0 - r) * W::BernsteinDerivative(n, b, s);
                writer.WeightsS()[n + 1 + b] = r * W::BernsteinDerivative(n, b, s);
                // The derivative in r is C1(s) - C0(s), which does not depend on r.
                writer.WeightsR()[b] = -W::Bernstein(n, b, s);
                writer.WeightsR()[n + 1 + b] = W::Bernstein(n, b, s);
            }
            // Write reads all three arrays, so every entry has to be set for this vertex first.
            writer.Write(iVertexStart + (iN + 1) * i + j);
        }
    }
    // Moved only now, because the loop above numbers its vertices from the old value.
    iVertexStart += (iM + 1) * (iN + 1);
}

TsgStringTreePtr TsgBezierCylinder::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBezierCylinder::ExpandStringTree, this, &TsgTypeOf<TsgBezierCylinder>);
    }
    // Two strings and one child; the child is the base level in its short form.
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgBezierCylinder>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatInt(m_iCylinderLevel, "cyln level ="));
    pTree->SetChild(0, TsgBezierPatch::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgBezierCylinder::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* p = TsgObject::CastTo<TsgBezierCylinder>(pObject);
    return p == nullptr ? nullptr : p->TsgBezierCylinder::BuildStringTree(bFull);
}

// The last argument is 2 * (degree + 1): 6 indices for degree 2 and 8 for degree 3.
TSG_BEZIER_CONCRETE(TsgBezierCylinder2, TsgBezierCylinder, 2, 6)
TSG_BEZIER_CONCRETE(TsgBezierCylinder3, TsgBezierCylinder, 3, 8)
