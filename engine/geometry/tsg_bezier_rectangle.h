/*
 * Declares the rectangular patch as an abstract base, which sizes and evaluates the grid for a
 * given degree, and two leaf classes that fix the degree at 2 or 3. Each leaf overrides
 * tessellatePatch and GetLayoutSize. The layout size has to equal (n+1) * (n+1), the number of
 * control points Tessellate weights, because Load and Fits check the index array against it.
 */
#pragma once

#include "engine/geometry/tsg_bezier_patch.h"

TSG_TYPE_RECORD(TsgBezierRectangle, TsgBezierPatch);

// Tensor-product patch over the unit square: a row-major (n+1) x (n+1)
// control net, s along a row and r across rows, an (N+1)^2 grid, N = 2^level.
class TsgBezierRectangle : public TsgBezierPatch {
public:
    using TsgBezierPatch::TsgBezierPatch;

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;

    // Shared by both degrees; GetDegree or the type record tells them apart.
    std::int32_t GetKind() const override { return RECTANGLE; }
    // Computed in 32 bits, so ask IsLevelValid about the level first.
    std::int32_t GetVertexQuantity(std::int32_t iLevel) const override;
    std::int32_t GetTriangleQuantity(std::int32_t iLevel) const override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    // Feeds IsLevelValid, so its formulas must agree with the two quantity methods; otherwise a
    // level would be judged by counts the grid does not have.
    void CountGrid(std::int32_t iLevel, std::int64_t& iVertices, std::int64_t& iTriangles) const override;
    // Writes the grid of a patch of degree n.
    void Tessellate(int n, std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                    const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                    std::int32_t& iTriangleStart);
};

TSG_TYPE_RECORD(TsgBezierRectangle2, TsgBezierRectangle);

// Biquadratic patch with a 3 x 3 net; index 4 is the middle control point.
class TsgBezierRectangle2 : public TsgBezierRectangle {
public:
    TsgBezierRectangle2();
    // Takes the 9 indices over.
    explicit TsgBezierRectangle2(std::int32_t* aiIndex);

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    // (2 + 1) squared. An array with fewer indices fails both Load and Fits.
    std::int32_t GetLayoutSize() const override { return 9; }
    void tessellatePatch(std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                         const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                         std::int32_t& iTriangleStart) override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_TYPE_RECORD(TsgBezierRectangle3, TsgBezierRectangle);

// Bicubic patch with a 4 x 4 net; entries 0, 3, 12 and 15 are the corners, which the surface
// passes through.
class TsgBezierRectangle3 : public TsgBezierRectangle {
public:
    TsgBezierRectangle3();
    // Takes the 16 indices over.
    explicit TsgBezierRectangle3(std::int32_t* aiIndex);

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    // (3 + 1) squared, the count Tessellate uses for n = 3.
    std::int32_t GetLayoutSize() const override { return 16; }
    void tessellatePatch(std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                         const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                         std::int32_t& iTriangleStart) override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgBezierRectangle)
TSG_REGISTER_STREAM_CLASS(TsgBezierRectangle2)
TSG_REGISTER_STREAM_CLASS(TsgBezierRectangle3)
