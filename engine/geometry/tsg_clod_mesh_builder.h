#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "engine/geometry/tsg_clod_collapse_record.h"
#include "engine/geometry/tsg_mesh_topology.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector2f.h"
#include "engine/math/tsg_vector3f.h"

// Greedy edge-collapse simplifier: always collapses the cheapest legal edge
// from a min-heap, then reorders the caller's vertex and index arrays so
// that every level is a prefix of them and delivers the collapse records.
// Construction is the whole computation.
class TsgClodMeshBuilder : public TsgMeshTopology {
public:
    struct HeapRecord {
        TsgEdgeKey m_kEdge;
        std::int32_t m_iHeapPosition = -1;
        float m_fMetric = -1.0f;
    };

    // Sees the builder once the heap is built and after every collapse
    // step, while the topology and the positions are still the input's.
    using StepObserver = std::function<void(const TsgClodMeshBuilder&)>;

    // Normals, colours and texture coordinates may be null; every index
    // must name one of the iVertexQuantity vertices.
    TsgClodMeshBuilder(std::int32_t iTriangleQuantity, std::int32_t iVertexQuantity, TsgVector3f* pPositions,
                       TsgVector3f* pNormals, TsgColorRGB* pColors, TsgVector2f* pTexCoords, std::int32_t* pIndices,
                       std::vector<TsgClodCollapseRecord>& aRecords, const StepObserver& observer = {});
    ~TsgClodMeshBuilder() override;

    void OnVertexAdded(std::int32_t v, bool bCreated, void*& pData) override;
    void OnVertexRemoved(std::int32_t v, bool bDestroyed, void* pData) override;
    void OnEdgeAdded(const TsgEdgeKey& key, bool bCreated, void*& pData) override;
    void OnEdgeRemoved(const TsgEdgeKey& key, bool bDestroyed, void* pData) override;
    void OnTriangleAdded(const TsgTriangleKey& key, bool bCreated, void*& pData) override;
    void OnTriangleRemoved(const TsgTriangleKey& key, bool bDestroyed, void* pData) override;
    // Records the triangle's input corners at the next triangle slot.
    void RemoveTriangle(const TsgTriangleKey& key) override;
    using TsgMeshTopology::RemoveTriangle;

    // Every position from 1 on: the parent's metric is not greater and
    // each record knows its position.
    bool IsHeapValid() const;
    // One line per heap position, "position= <a,b> metric", and an empty
    // line after each complete level.
    bool PrintHeap(const char* sFileName) const;
    // 10 x the edge's length + |NA x NB| of its two triangles' normals;
    // FLT_MAX for an edge without exactly two triangles or a non-finite sum.
    float EdgeMetric(const TsgEdgeKey& key) const;
    std::int32_t GetHeapCount() const { return m_iHeapCount; }

private:
    static std::intptr_t TriangleNumber(void* pData) { return reinterpret_cast<std::intptr_t>(pData); }
    void SetTriangleNumber(const TsgTriangleKey& key, std::intptr_t iNumber);
    // The input corners of triangle t into the next triangle slot, once.
    void RecordTriangle(std::intptr_t t);

    void BuildHeap();
    void HeapAdd(HeapRecord* pRecord, float fMetric);
    void HeapUpdate(std::int32_t iPosition, float fMetric);
    void HeapRemoveTop();
    void MoveUp(std::int32_t iPosition);
    void MoveDown(std::int32_t iPosition);
    void Place(HeapRecord* pRecord, std::int32_t iPosition);

    bool IsInterior(std::int32_t v) const;
    bool WouldDuplicateTriangle(std::int32_t iKept, std::int32_t iRemoved) const;
    // A surviving triangle of the removed vertex would turn over or lose
    // its area.
    bool WouldFoldTriangle(std::int32_t iKept, std::int32_t iRemoved) const;
    void CollapseStep();
    void CollapseEdge(std::int32_t iKept, std::int32_t iRemoved);
    void ReplaceVertexInTriangle(const TsgTriangleKey& key, std::int32_t iKept, std::int32_t iRemoved);
    void TakeVertexSlot(std::int32_t v);
    void FlushTriangles();
    void FillLeftovers();
    void ReorderArrays();
    void BuildRecords(std::vector<TsgClodCollapseRecord>& aRecords);

    struct Collapse {
        std::int32_t m_iKept;
        std::int32_t m_iRemoved;
        std::int32_t m_iVertices;
        std::int32_t m_iTriangles;
    };

    std::int32_t m_iVertexQuantity;
    TsgVector3f* m_pPositions;
    TsgVector3f* m_pNormals;
    TsgColorRGB* m_pColors;
    TsgVector2f* m_pTexCoords;
    std::int32_t m_iTriangleQuantity;
    std::int32_t* m_pIndices;
    std::vector<HeapRecord*> m_apHeap;
    std::int32_t m_iHeapCount = 0;
    bool m_bCollapsing = false;
    std::set<std::int32_t> m_aDeleted;
    std::int32_t m_iNextVertexSlot;
    std::int32_t m_iNextTriangleSlot;
    std::vector<std::int32_t> m_aiVertexOrder;
    std::vector<std::int32_t> m_aiVertexSlot;
    std::vector<std::int32_t> m_aiTriangleOrder;
    std::vector<bool> m_abTriangleRecorded;
    std::vector<Collapse> m_aCollapses;
};
