#pragma once

#include "engine/geometry/tsg_bezier_patch.h"

TSG_TYPE_RECORD(TsgBezierCylinder, TsgBezierPatch);

// Ruled surface between two Bezier curves of degree n (control rows 0 and
// 1), s along the curves and r across them; the grid has 2^level columns
// of cells and 2^(cylinder level) rows.
class TsgBezierCylinder : public TsgBezierPatch {
public:
    using TsgBezierPatch::TsgBezierPatch;

    const TsgTypeRecord* getTypeRecord() const override;
    // The cylinder level follows the index array; a negative one or one
    // whose grid could not be counted in 32 bits fails the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    std::int32_t GetCylinderLevel() const { return m_iCylinderLevel; }
    void SetCylinderLevel(std::int32_t iLevel) { m_iCylinderLevel = iLevel; }

    std::int32_t GetKind() const override { return CYLINDER; }
    std::int32_t GetVertexQuantity(std::int32_t iLevel) const override;
    std::int32_t GetTriangleQuantity(std::int32_t iLevel) const override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    void CountGrid(std::int32_t iLevel, std::int64_t& iVertices, std::int64_t& iTriangles) const override;
    // Writes the grid of a patch of degree n.
    void Tessellate(int n, std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                    const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                    std::int32_t& iTriangleStart);

    std::int32_t m_iCylinderLevel = 0;
};

TSG_TYPE_RECORD(TsgBezierCylinder2, TsgBezierCylinder);

class TsgBezierCylinder2 : public TsgBezierCylinder {
public:
    TsgBezierCylinder2();
    // Takes the 6 indices over.
    explicit TsgBezierCylinder2(std::int32_t* aiIndex);

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::int32_t GetLayoutSize() const override { return 6; }
    void tessellatePatch(std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                         const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                         std::int32_t& iTriangleStart) override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_TYPE_RECORD(TsgBezierCylinder3, TsgBezierCylinder);

class TsgBezierCylinder3 : public TsgBezierCylinder {
public:
    TsgBezierCylinder3();
    // Takes the 8 indices over.
    explicit TsgBezierCylinder3(std::int32_t* aiIndex);

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::int32_t GetLayoutSize() const override { return 8; }
    void tessellatePatch(std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                         const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                         std::int32_t& iTriangleStart) override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgBezierCylinder)
TSG_REGISTER_STREAM_CLASS(TsgBezierCylinder2)
TSG_REGISTER_STREAM_CLASS(TsgBezierCylinder3)
