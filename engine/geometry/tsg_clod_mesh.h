#pragma once

#include <vector>

#include "engine/geometry/tsg_clod_collapse_record.h"
#include "engine/geometry/tsg_tri_mesh.h"

TSG_TYPE_RECORD(TsgClodMesh, TsgTriMesh);

// A triangle mesh that coarsens and refines step by step by replaying a
// sequence of edge collapses. Record 0 is the full mesh, record k the k-th
// collapse; level k uses the first vertices and triangles of the arrays.
// Every draw first walks the current record to the target one; only the
// index array and the two quantities change.
class TsgClodMesh : public TsgTriMesh {
public:
    using CollapseRecord = TsgClodCollapseRecord;

    TsgClodMesh() = default;
    // Without records (an empty list) they are computed, and the arrays of
    // the given containers are reordered in place; containers that do not
    // fit the quantities leave the mesh without records.
    TsgClodMesh(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                TsgSmartVector2fDataContainer* pTex0, std::int32_t iTriangleQuantity,
                TsgSmartIntDataContainer* pIndices, std::vector<CollapseRecord> aRecords = {});
    ~TsgClodMesh() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // Counts are checked against the bytes left.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    // Also checks the records against the containers: current and target
    // in range, positions inside the index array, vertices inside the
    // vertex array.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    void Draw(TsgRenderer* pRenderer) override;
    // The index array changes with the level, so its buffer is refilled.
    void SetBufferUsage() override;

    virtual std::int32_t GetTargetRecord() const { return m_iTargetRecord; }

    void SelectRecord();
    // Set for a test or a host that chooses the level; clamped to the records.
    void SetTargetRecord(std::int32_t iRecord);
    std::int32_t GetCurrentRecord() const { return m_iCurrentRecord; }
    std::int32_t GetRecordQuantity() const { return static_cast<std::int32_t>(m_aRecords.size()); }
    const std::vector<CollapseRecord>& GetRecords() const { return m_aRecords; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // What the records say of themselves, checked as they are read: the
    // current and target records within them, no count or index below 0.
    bool RecordsAreWhole() const;
    bool RecordsFitContainers() const;
    void ApplyLevel(const CollapseRecord& record);

    std::int32_t m_iCurrentRecord = 0;
    std::int32_t m_iTargetRecord = 0;
    std::vector<CollapseRecord> m_aRecords;
};

TSG_REGISTER_STREAM_CLASS(TsgClodMesh)
