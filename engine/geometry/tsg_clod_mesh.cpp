/*
 * Triangle mesh that changes its detail by replaying edge collapses, forwards or backwards, on its
 * own index array. Draw calls SelectRecord, which walks m_iCurrentRecord to the target one record
 * at a time, patches the indices and sets the vertex and triangle counts, and then the base class
 * draws. The walk is incremental, so the index array must always be in the state that
 * m_iCurrentRecord names. Loading checks the records by themselves first, and against the
 * containers once links are resolved.
 */
#include "engine/geometry/tsg_clod_mesh.h"

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_clod_mesh_builder.h"
#include "engine/geometry/tsg_owned_container.h"

namespace {

// Gives null for an empty container as well as a missing one, so the builder sees a single form of
// absence.
template <class Container>
auto* rawArray(Container* pContainer)
{
    return pContainer != nullptr && !pContainer->GetArray().empty() ? pContainer->GetArray().data() : nullptr;
}

// Present attribute arrays must hold every vertex to be reordered.
template <class Container>
bool fits(const Container* pContainer, std::int32_t iVertices)
{
    return pContainer == nullptr || pContainer->GetArray().empty() || pContainer->GetCount() >= iVertices;
}

}  // namespace

// Keeps the records it is given; only when there are none does it have the builder derive them
// from the mesh's arrays.
TsgClodMesh::TsgClodMesh(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                         TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                         TsgSmartVector2fDataContainer* pTex0, std::int32_t iTriangleQuantity,
                         TsgSmartIntDataContainer* pIndices, std::vector<CollapseRecord> aRecords)
    : TsgTriMesh(iVertexQuantity, pVertices, pNormals, pColors, pTex0, iTriangleQuantity, pIndices,
                 new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer,
                 new TsgSmartVector2fDataContainer, new TsgSmartVector2fDataContainer, nullptr, nullptr,
                 new TsgSmartIntDataContainer)
{
    if (!aRecords.empty()) {
        m_aRecords = std::move(aRecords);
    } else if (iVertexQuantity > 0 && iTriangleQuantity > 0 && IsConsistent() && rawArray(pVertices) != nullptr &&
               pVertices->GetCount() >= iVertexQuantity && rawArray(pIndices) != nullptr && fits(pNormals, iVertexQuantity) &&
               fits(pColors, iVertexQuantity) && fits(pTex0, iVertexQuantity)) {
        // The constructor call does the work and fills m_aRecords through the reference.
        TsgClodMeshBuilder builder(iTriangleQuantity, iVertexQuantity, rawArray(pVertices), rawArray(pNormals),
                                   rawArray(pColors), rawArray(pTex0), rawArray(pIndices), m_aRecords);
    }
    RefreshModelBound();
}

TsgClodMesh::~TsgClodMesh() = default;

const TsgTypeRecord* TsgClodMesh::getTypeRecord() const { return &TsgTypeOf<TsgClodMesh>; }

void TsgClodMesh::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgTriMesh::Load(stream, pLink);
    // The read order mirrors Save: both record positions, the count, then the records.
    m_iCurrentRecord = stream.ReadI32();
    m_iTargetRecord = stream.ReadI32();
    // Each record takes at least 20 bytes.
    const std::int32_t iCount = stream.ReadCount(20);
    m_aRecords.assign(static_cast<std::size_t>(iCount), CollapseRecord{});
    for (CollapseRecord& record : m_aRecords) {
        record.m_iKept = stream.ReadI32();
        record.m_iRemoved = stream.ReadI32();
        record.m_iVertexQuantity = stream.ReadI32();
        record.m_iTriangleQuantity = stream.ReadI32();
        const std::int32_t iPositions = stream.ReadI32();
        if (iPositions > 0) {
            // Tested before the resize, so a corrupt count cannot ask for a huge allocation.
            if (static_cast<std::int64_t>(iPositions) * 4 > stream.GetBytesLeft()) {
                stream.SetError();
                return;
            }
            record.m_aiPositions.resize(static_cast<std::size_t>(iPositions));
            for (std::int32_t& p : record.m_aiPositions) {
                p = stream.ReadI32();
            }
        }
    }
    // A failed load hands out what it read before the failing record, never
    // that record: checks that need no links run here, not in the link pass.
    if (!RecordsAreWhole()) {
        stream.SetError();
    }
}

// Checks what can be judged from the records alone: both positions name a record, and no count or
// index position is negative. Upper limits wait for RecordsFitContainers.
bool TsgClodMesh::RecordsAreWhole() const
{
    const std::int32_t iRecords = GetRecordQuantity();
    // Without records 0 is the only valid position, and SetTargetRecord stores 0 in that case too.
    if (iRecords == 0) {
        return m_iCurrentRecord == 0 && m_iTargetRecord == 0;
    }
    if (m_iCurrentRecord < 0 || m_iCurrentRecord >= iRecords || m_iTargetRecord < 0 || m_iTargetRecord >= iRecords) {
        return false;
    }
    for (const CollapseRecord& record : m_aRecords) {
        if (record.m_iVertexQuantity < 0 || record.m_iTriangleQuantity < 0) {
            return false;
        }
        // A record without positions may keep the default vertices of -1. Record 0 can be such a
        // record: SelectRecord uses its counts but never its positions.
        if (!record.m_aiPositions.empty() && (record.m_iKept < 0 || record.m_iRemoved < 0)) {
            return false;
        }
        for (std::int32_t p : record.m_aiPositions) {
            if (p < 0) {
                return false;
            }
        }
    }
    return true;
}

void TsgClodMesh::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    // The base call comes first because the check reads the index and vertex containers through
    // their links.
    TsgTriMesh::ResolveLinks(stream, pLink);
    if (!RecordsFitContainers()) {
        stream.SetError();
    }
}

bool TsgClodMesh::RecordsFitContainers() const
{
    if (!RecordsAreWhole()) {
        return false;
    }
    // Held in 64 bits for the comparison below: 1000000000 triangles need 3000000000 indices, more
    // than 32 signed bits hold.
    const std::int64_t iIndices = m_spIndices ? m_spIndices->GetCount() : 0;
    const std::int64_t iVertices = m_spVertices ? m_spVertices->GetCount() : 0;
    for (const CollapseRecord& record : m_aRecords) {
        if (record.m_iVertexQuantity < 0 || record.m_iVertexQuantity > iVertices || record.m_iTriangleQuantity < 0 ||
            3 * static_cast<std::int64_t>(record.m_iTriangleQuantity) > iIndices) {
            return false;
        }
        if (record.m_aiPositions.empty()) {
            continue;
        }
        // The two vertices are written into the index array.
        if (record.m_iKept < 0 || record.m_iKept >= iVertices || record.m_iRemoved < 0 ||
            record.m_iRemoved >= iVertices) {
            return false;
        }
        for (std::int32_t p : record.m_aiPositions) {
            // Positions address the index array, while the kept and removed vertices above are
            // limited by the vertex count.
            if (p < 0 || p >= iIndices) {
                return false;
            }
        }
    }
    return true;
}

void TsgClodMesh::Save(TsgStream& stream) const
{
    // The indices are saved as they stand, at the current level, so the current record has to be
    // saved with them for a later walk to start correctly.
    TsgTriMesh::Save(stream);
    stream.WriteI32(m_iCurrentRecord);
    stream.WriteI32(m_iTargetRecord);
    stream.WriteI32(GetRecordQuantity());
    for (const CollapseRecord& record : m_aRecords) {
        stream.WriteI32(record.m_iKept);
        stream.WriteI32(record.m_iRemoved);
        stream.WriteI32(record.m_iVertexQuantity);
        stream.WriteI32(record.m_iTriangleQuantity);
        stream.WriteI32(static_cast<std::int32_t>(record.m_aiPositions.size()));
        for (std::int32_t p : record.m_aiPositions) {
            stream.WriteI32(p);
        }
    }
}

std::size_t TsgClodMesh::GetStreamedSize() const
{
    // 12 bytes for the two positions and the record count; each record adds five 32-bit fields and
    // its positions.
    std::size_t uSize = TsgTriMesh::GetStreamedSize() + 12;
    for (const CollapseRecord& record : m_aRecords) {
        uSize += 20 + 4 * record.m_aiPositions.size();
    }
    return uSize;
}

std::size_t TsgClodMesh::GetHeapSize() const
{
    // Adds only the size difference, so the base part of the object is not counted twice.
    std::size_t uSize = TsgTriMesh::GetHeapSize() + (sizeof(TsgClodMesh) - sizeof(TsgTriMesh));
    for (const CollapseRecord& record : m_aRecords) {
        uSize += 24 + 4 * record.m_aiPositions.size();
    }
    return uSize;
}

TsgStringTreePtr TsgClodMesh::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgClodMesh::ExpandStringTree, this, &TsgTypeOf<TsgClodMesh>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgClodMesh>.GetName(), GetName()));
    pTree->SetChild(0, TsgTriMesh::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgClodMesh::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pMesh = TsgObject::CastTo<TsgClodMesh>(pObject);
    return pMesh == nullptr ? nullptr : pMesh->TsgClodMesh::BuildStringTree(bFull);
}

void TsgClodMesh::SetTargetRecord(std::int32_t iRecord)
{
    const std::int32_t iLast = GetRecordQuantity() - 1;
    // Clamps to the existing records: with 5 of them, -3 becomes 0 and 9 becomes 4. The indices do
    // not change until the next SelectRecord.
    m_iTargetRecord = iRecord < 0 || iLast < 0 ? 0 : (iRecord > iLast ? iLast : iRecord);
}

// Limits how much of the arrays is in use without shrinking them, so a finer level can be
// restored.
void TsgClodMesh::ApplyLevel(const CollapseRecord& record)
{
    m_iVertexQuantity = record.m_iVertexQuantity;
    m_iTriangleQuantity = record.m_iTriangleQuantity;
}

void TsgClodMesh::SelectRecord()
{
    const std::int32_t iRecords = GetRecordQuantity();
    std::int32_t iTarget = GetTargetRecord();
    if (iRecords == 0 || !m_spIndices) {
        return;
    }
    // Clamped here as well, since both loops index m_aRecords on the way to this value.
    iTarget = iTarget < 0 ? 0 : (iTarget >= iRecords ? iRecords - 1 : iTarget);
    // Leaves before the call below, so an unchanged level never touches the index container.
    if (m_iCurrentRecord == iTarget) {
        return;
    }
    // The walk rewrites the indices: not under another geometry drawing them.
    TsgOwnBeforeRewrite(m_spIndices);
    // Taken after the call above, which may put another container behind m_spIndices.
    std::vector<std::int32_t>& aiIndices = m_spIndices->GetArray();
    const std::size_t uIndices = aiIndices.size();
    while (m_iCurrentRecord < iTarget) {
        // Record i describes the step from i - 1 to i, hence the increment before the read: going
        // from 2 to 4 applies records 3 and 4.
        const CollapseRecord& record = m_aRecords[static_cast<std::size_t>(++m_iCurrentRecord)];
        for (std::int32_t p : record.m_aiPositions) {
            if (p >= 0 && static_cast<std::size_t>(p) < uIndices) {
                aiIndices[static_cast<std::size_t>(p)] = record.m_iKept;
            }
        }
        ApplyLevel(record);
    }
    while (m_iCurrentRecord > iTarget) {
        // Undoes the current record before stepping down, and takes the counts from the finer
        // record: going from 4 to 2 undoes 4, then 3, and ends with the counts of 2. The reverse
        // order matters when records share a position: if 3 turned vertex 7 into 5 and 4 turned 5
        // into 2, undoing restores 5, then 7.
        const CollapseRecord& record = m_aRecords[static_cast<std::size_t>(m_iCurrentRecord)];
        for (std::int32_t p : record.m_aiPositions) {
            if (p >= 0 && static_cast<std::size_t>(p) < uIndices) {
                aiIndices[static_cast<std::size_t>(p)] = record.m_iRemoved;
            }
        }
        --m_iCurrentRecord;
        ApplyLevel(m_aRecords[static_cast<std::size_t>(m_iCurrentRecord)]);
    }
}

void TsgClodMesh::Draw(TsgRenderer* pRenderer)
{
    // Must precede the base draw, so that the counts and indices it uses belong to the same level.
    SelectRecord();
    TsgTriMesh::Draw(pRenderer);
}

void TsgClodMesh::SetBufferUsage()
{
    TsgTriMesh::SetBufferUsage();
    // Runs after the base call so that this setting is the one that stays. The index buffer is
    // dynamic because SelectRecord rewrites it whenever the level changes.
    if (IsFilled(m_spIndices.Get())) {
        m_spIndices->SetBufferType(TsgSmartDataContainer::BUFFER_DYNAMIC);
    }
}
