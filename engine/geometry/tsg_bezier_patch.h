#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_data_containers.h"

class TsgTriMesh;

TSG_TYPE_RECORD(TsgBezierPatch, TsgObject);

// One patch of a Bezier mesh: the control points it uses, by index into the
// mesh's control net, and the grid it writes into the mesh's output surface.
class TsgBezierPatch : public TsgObject {
public:
    enum Kind : std::int32_t { TRIANGLE = 0, RECTANGLE = 1, CYLINDER = 2 };

    TsgBezierPatch();
    // Takes the index array over.
    TsgBezierPatch(std::int32_t iDegree, std::int32_t iIndexQuantity, std::int32_t* aiIndex);
    ~TsgBezierPatch() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A count that the stream cannot hold, or fewer indices than the
    // class's control layout reads, fails the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    virtual std::int32_t GetKind() const = 0;
    // Writes this patch's vertices and triangles into the output mesh at the
    // running offsets and advances them. The caller has checked the patch
    // with Fits and sized the output mesh for the level.
    virtual void tessellatePatch(std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor,
                                 const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,
                                 std::int32_t& iTriangleStart) = 0;
    virtual std::int32_t GetVertexQuantity(std::int32_t iLevel) const = 0;
    virtual std::int32_t GetTriangleQuantity(std::int32_t iLevel) const = 0;

    // Number of indices the control layout reads; 0 for the abstract levels.
    virtual std::int32_t GetLayoutSize() const { return 0; }
    // Whether the level's counts fit in 32 bits for this patch.
    virtual bool IsLevelValid(std::int32_t iLevel) const;
    // Whether every index the layout reads addresses one of iControlCount points.
    bool Fits(std::int32_t iControlCount) const;

    std::int32_t GetDegree() const { return m_iDegree; }
    std::int32_t GetIndexQuantity() const { return m_iIndexQuantity; }
    const std::int32_t* GetIndices() const { return m_aiIndex.get(); }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    // The 64-bit counts of the grid at a level, for range checks.
    virtual void CountGrid(std::int32_t iLevel, std::int64_t& iVertices, std::int64_t& iTriangles) const = 0;

    std::int32_t m_iDegree = 0;
    std::int32_t m_iIndexQuantity = 0;
    std::unique_ptr<std::int32_t[]> m_aiIndex;
};

// Builds the header-only node of a class level whose only child is its base part.
TsgStringTreePtr TsgBuildPatchLevelTree(TsgObject* pObject, const TsgTypeRecord* pRecord,
                                        TsgStringTreeBuilder pBaseBuilder, const TsgTypeRecord* pBaseRecord);

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgBezierPatch)
