#pragma once

#include "engine/geometry/tsg_bezier_patch.h"

TSG_TYPE_RECORD(TsgBezierTriangle, TsgBezierPatch);

// Triangular patch: n+1 rows of control points, row k holding n+1-k, entry
// j of row k the coefficient b(n-k-j, j, k); s along a row, r across rows,
// s + r <= 1; a triangular grid of (N+1)(N+2)/2 vertices, N = 2^level.
class TsgBezierTriangle : public TsgBezierPatch {
public:
    using TsgBezierPatch::TsgBezierPatch;

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;

    std::int32_t GetKind() const override { return TRIANGLE; }
    std::int32_t GetVertexQuantity(std::int32_t iLevel) const override;
    std::int32_t GetTriangleQuantity(std::int32_t iLevel) const override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    void CountGrid(std::int32_t iLevel, std::int64_t& iVertices, std::int64_t& iTriangles) const override;
    // Writes the grid of a patch of degree n.
    void Tessellate(int n, std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                    const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                    std::int32_t& iTriangleStart);
};

TSG_TYPE_RECORD(TsgBezierTriangle2, TsgBezierTriangle);

class TsgBezierTriangle2 : public TsgBezierTriangle {
public:
    TsgBezierTriangle2();
    // Takes the 6 indices over.
    explicit TsgBezierTriangle2(std::int32_t* aiIndex);

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::int32_t GetLayoutSize() const override { return 6; }
    void tessellatePatch(std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                         const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                         std::int32_t& iTriangleStart) override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_TYPE_RECORD(TsgBezierTriangle3, TsgBezierTriangle);

class TsgBezierTriangle3 : public TsgBezierTriangle {
public:
    TsgBezierTriangle3();
    // Takes the 10 indices over.
    explicit TsgBezierTriangle3(std::int32_t* aiIndex);

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::int32_t GetLayoutSize() const override { return 10; }
    void tessellatePatch(std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                         const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                         std::int32_t& iTriangleStart) override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgBezierTriangle)
TSG_REGISTER_STREAM_CLASS(TsgBezierTriangle2)
TSG_REGISTER_STREAM_CLASS(TsgBezierTriangle3)
