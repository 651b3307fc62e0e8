/*
 * Turns a triangle list into a progressive mesh, all within the constructor. The triangles enter
 * the topology, a min-heap ranks their edges, and collapses run until the cheapest edge left costs
 * FLT_MAX; the topology's add and remove callbacks keep heap and edges in step. Meanwhile the
 * caller's arrays stay untouched, and vertices and triangles that vanish are only given slots,
 * counted down from the end. Leftovers then fill the free slots, the arrays are permuted, and the
 * collapses are replayed on the new indices to note the positions they change. Permuting needs
 * every slot filled, and the replay needs the new numbering, so this order is fixed.
 */
#include "engine/geometry/tsg_clod_mesh_builder.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

TsgClodMeshBuilder::TsgClodMeshBuilder(std::int32_t iTriangleQuantity, std::int32_t iVertexQuantity,
                                       TsgVector3f* pPositions, TsgVector3f* pNormals, TsgColorRGB* pColors,
                                       TsgVector2f* pTexCoords, std::int32_t* pIndices,
                                       std::vector<TsgClodCollapseRecord>& aRecords,
                                       const StepObserver& observer)
    : m_iVertexQuantity(iVertexQuantity > 0 ? iVertexQuantity : 0),
      m_pPositions(pPositions),
      m_pNormals(pNormals),
      m_pColors(pColors),
      m_pTexCoords(pTexCoords),
      m_iTriangleQuantity(iTriangleQuantity > 0 ? iTriangleQuantity : 0),
      m_pIndices(pIndices),
      m_iNextVertexSlot(m_iVertexQuantity - 1),
      m_iNextTriangleSlot(m_iTriangleQuantity - 1),
      m_aiVertexOrder(static_cast<std::size_t>(m_iVertexQuantity), -1),
      m_aiVertexSlot(static_cast<std::size_t>(m_iVertexQuantity), -1),
      m_aiTriangleOrder(3 * static_cast<std::size_t>(m_iTriangleQuantity), -1),
      m_abTriangleRecorded(static_cast<std::size_t>(m_iTriangleQuantity), false)
{
    // m_bCollapsing is still false here, so the callbacks give each new edge a record but no heap
    // place. BuildHeap ranks them together afterwards, when the triangles of every edge are
    // complete.
    for (std::int32_t t = 0; t < m_iTriangleQuantity; ++t) {
        const std::int32_t* p = m_pIndices + 3 * t;
        AddTriangle(p[0], p[1], p[2]);
        const TsgTriangleKey key(p[0], p[1], p[2]);
        // A repeated triangle keeps the first one's number.
        if (HasTriangle(key) && TriangleNumber(GetTriangleData(key)) < 0) {
            SetTriangleNumber(key, t);
        }
    }
    BuildHeap();
    m_bCollapsing = true;
    if (observer) {
        observer(*this);
    }
    // FLT_MAX at the top of a min-heap means that no edge is left to try. The loop ends because a
    // step either parks one edge at FLT_MAX or takes a vertex out of the topology for good, and
    // only a collapse can lower a parked edge's metric again.
    while (m_iHeapCount > 0 && m_apHeap[0]->m_fMetric != FLT_MAX) {
        CollapseStep();
        if (observer) {
            observer(*this);
        }
    }
    FillLeftovers();
    m_bCollapsing = false;
    ReorderArrays();
    BuildRecords(aRecords);
}

// OnEdgeRemoved deletes the heap records, and it has to be reached from here: once the base
// destructor runs, calls no longer go to this class's overrides and the records would leak.
TsgClodMeshBuilder::~TsgClodMeshBuilder() { RemoveAllTriangles(); }

void TsgClodMeshBuilder::SetTriangleNumber(const TsgTriangleKey& key, std::intptr_t iNumber)
{
    // The number is stored in the pointer value itself, so nothing is allocated for it and m_pData
    // must not be dereferenced or deleted. A key the topology does not hold is ignored.
    auto it = m_aTriangles.find(key);
    if (it != m_aTriangles.end()) {
        it->second.m_pData = reinterpret_cast<void*>(iNumber);
    }
}

void TsgClodMeshBuilder::OnVertexAdded(std::int32_t v, bool bCreated, void*&)
{
    // Swapping a corner takes one triangle out and puts another in, so a neighbouring vertex can
    // vanish for a moment and come back. Erasing it here leaves in m_aDeleted just the vertices
    // that are gone when the collapse is done.
    if (bCreated && m_bCollapsing) {
        m_aDeleted.erase(v);
    }
}

void TsgClodMeshBuilder::OnVertexRemoved(std::int32_t v, bool bDestroyed, void*)
{
    if (bDestroyed && m_bCollapsing) {
        m_aDeleted.insert(v);
    }
}

void TsgClodMeshBuilder::OnEdgeAdded(const TsgEdgeKey& key, bool bCreated, void*& pData)
{
    // The edge's data pointer owns the record until OnEdgeRemoved deletes it. During collapses the
    // record joins the heap at once; before that it keeps position -1 until BuildHeap places it.
    if (bCreated) {
        auto* pRecord = new HeapRecord;
        pData = pRecord;
        if (m_bCollapsing) {
            pRecord->m_kEdge = key;
            HeapAdd(pRecord, EdgeMetric(key));
        }
        return;
    }
    // A known edge has gained a triangle, which changes its metric: its count may have reached
    // two, or gone past it.
    auto* pRecord = static_cast<HeapRecord*>(pData);
    if (m_bCollapsing && pRecord != nullptr && pRecord->m_iHeapPosition >= 0) {
        HeapUpdate(pRecord->m_iHeapPosition, EdgeMetric(key));
    }
}

void TsgClodMeshBuilder::OnEdgeRemoved(const TsgEdgeKey&, bool bDestroyed, void* pData)
{
    if (!bDestroyed) {
        return;
    }
    auto* pRecord = static_cast<HeapRecord*>(pData);
    // -FLT_MAX lies below every metric EdgeMetric can return, so the record climbs to the top from
    // wherever it is and is taken off there. Deleting it while it still had a position would leave
    // a dangling pointer in the heap.
    if (pRecord != nullptr && pRecord->m_iHeapPosition >= 0) {
        HeapUpdate(pRecord->m_iHeapPosition, -FLT_MAX);
        HeapRemoveTop();
    }
    delete pRecord;
}

void TsgClodMeshBuilder::OnTriangleAdded(const TsgTriangleKey&, bool bCreated, void*& pData)
{
    // -1 stands for a triangle without an input number; RecordTriangle passes over it until
    // SetTriangleNumber has stored a real one.
    if (bCreated) {
        pData = reinterpret_cast<void*>(std::intptr_t{-1});
    }
}

void TsgClodMeshBuilder::OnTriangleRemoved(const TsgTriangleKey&, bool, void*) {}

void TsgClodMeshBuilder::RecordTriangle(std::intptr_t t)
{
    // Slots are handed out from the back, so the triangles of the first collapse end up last in
    // the array and drop out first. The corners come from m_pIndices, which still holds the input,
    // and not from the key, whose corners earlier collapses may have replaced.
    if (t < 0 || t >= m_iTriangleQuantity || m_iNextTriangleSlot < 0 ||
        m_abTriangleRecorded[static_cast<std::size_t>(t)]) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        m_aiTriangleOrder[3 * static_cast<std::size_t>(m_iNextTriangleSlot) + static_cast<std::size_t>(i)] =
            m_pIndices[3 * t + i];
    }
    m_abTriangleRecorded[static_cast<std::size_t>(t)] = true;
    --m_iNextTriangleSlot;
}

void TsgClodMeshBuilder::RemoveTriangle(const TsgTriangleKey& key)
{
    // The number has to be read before the base class drops the triangle together with its data.
    // ReplaceVertexInTriangle calls the base version directly, because there the triangle lives on
    // and must not use up a slot.
    if (HasTriangle(key)) {
        RecordTriangle(TriangleNumber(GetTriangleData(key)));
    }
    TsgMeshTopology::RemoveTriangle(key.m_ai[0], key.m_ai[1], key.m_ai[2]);
}

// --- Heap.

void TsgClodMeshBuilder::Place(HeapRecord* pRecord, std::int32_t iPosition)
{
    // Slot and record are written together. The callbacks find an edge's heap entry through
    // m_iHeapPosition, so a stale position would make HeapUpdate move some other edge's record.
    m_apHeap[static_cast<std::size_t>(iPosition)] = pRecord;
    pRecord->m_iHeapPosition = iPosition;
}

void TsgClodMeshBuilder::MoveUp(std::int32_t iPosition)
{
    // The record is held aside while larger parents slide down, then placed once. From position 5
    // the path is 2, then 0. An equal parent stops the climb.
    HeapRecord* pRecord = m_apHeap[static_cast<std::size_t>(iPosition)];
    while (iPosition > 0) {
        const std::int32_t iParent = (iPosition - 1) / 2;
        HeapRecord* pParent = m_apHeap[static_cast<std::size_t>(iParent)];
        if (!(pParent->m_fMetric > pRecord->m_fMetric)) {
            break;
        }
        Place(pParent, iPosition);
        iPosition = iParent;
    }
    Place(pRecord, iPosition);
}

void TsgClodMeshBuilder::MoveDown(std::int32_t iPosition)
{
    HeapRecord* pRecord = m_apHeap[static_cast<std::size_t>(iPosition)];
    while (true) {
        const std::int32_t iLeft = 2 * iPosition + 1;
        if (iLeft >= m_iHeapCount) {
            break;
        }
        // The smaller child moves up, the left one on a tie; lifting the larger would put it above
        // its smaller sibling and break the heap order.
        std::int32_t iChild = iLeft;
        const std::int32_t iRight = iLeft + 1;
        if (iRight < m_iHeapCount &&
            m_apHeap[static_cast<std::size_t>(iLeft)]->m_fMetric > m_apHeap[static_cast<std::size_t>(iRight)]->m_fMetric) {
            iChild = iRight;
        }
        HeapRecord* pChild = m_apHeap[static_cast<std::size_t>(iChild)];
        if (!(pChild->m_fMetric < pRecord->m_fMetric)) {
            break;
        }
        Place(pChild, iPosition);
        iPosition = iChild;
    }
    Place(pRecord, iPosition);
}

void TsgClodMeshBuilder::HeapAdd(HeapRecord* pRecord, float fMetric)
{
    const std::int32_t iPosition = m_iHeapCount++;
    // The array grows only when the count outruns it. After removals it is longer than
    // m_iHeapCount, and entries beyond the count are leftovers that must not be read.
    if (m_apHeap.size() < static_cast<std::size_t>(m_iHeapCount)) {
        m_apHeap.resize(static_cast<std::size_t>(m_iHeapCount));
    }
    pRecord->m_fMetric = fMetric;
    Place(pRecord, iPosition);
    MoveUp(iPosition);
}

void TsgClodMeshBuilder::HeapUpdate(std::int32_t iPosition, float fMetric)
{
    HeapRecord* pRecord = m_apHeap[static_cast<std::size_t>(iPosition)];
    // A larger metric can only violate the order towards the children, a smaller one only towards
    // the parent, so one direction is enough. The new metric is stored before the move because the
    // move compares by it.
    if (fMetric > pRecord->m_fMetric) {
        pRecord->m_fMetric = fMetric;
        MoveDown(iPosition);
    } else if (fMetric < pRecord->m_fMetric) {
        pRecord->m_fMetric = fMetric;
        MoveUp(iPosition);
    }
}

void TsgClodMeshBuilder::HeapRemoveTop()
{
    if (m_iHeapCount == 0) {
        return;
    }
    // The last record fills the gap at the top and sinks to its place. The removed record is not
    // deleted here, since its edge still owns it; position -1 tells the callbacks that it has left
    // the heap.
    HeapRecord* pTop = m_apHeap[0];
    HeapRecord* pLast = m_apHeap[static_cast<std::size_t>(m_iHeapCount - 1)];
    --m_iHeapCount;
    if (m_iHeapCount > 0) {
        Place(pLast, 0);
        MoveDown(0);
    }
    pTop->m_iHeapPosition = -1;
}

void TsgClodMeshBuilder::BuildHeap()
{
    m_iHeapCount = static_cast<std::int32_t>(m_aEdges.size());
    m_apHeap.assign(2 * m_aEdges.size(), nullptr);
    std::int32_t iRank = 0;
    for (auto& [key, entry] : m_aEdges) {
        auto* pRecord = static_cast<HeapRecord*>(entry.m_pData);
        pRecord->m_kEdge = key;
        pRecord->m_fMetric = EdgeMetric(key);
        Place(pRecord, iRank++);
    }
    // Heapifies from the last parent down to the root, so both subtrees are in order before their
    // parent sinks. The test on the count is needed for an empty mesh: (0 - 1) / 2 truncates to 0,
    // and MoveDown(0) would read a slot that does not exist.
    for (std::int32_t i = (m_iHeapCount - 1) / 2; i >= 0 && m_iHeapCount > 0; --i) {
        MoveDown(i);
    }
}

bool TsgClodMeshBuilder::IsHeapValid() const
{
    for (std::int32_t i = 0; i < m_iHeapCount; ++i) {
        const HeapRecord* pRecord = m_apHeap[static_cast<std::size_t>(i)];
        if (pRecord->m_iHeapPosition != i) {
            return false;
        }
        if (i >= 1) {
            const std::int32_t p = (i - 1) / 2;
            if (m_apHeap[static_cast<std::size_t>(p)]->m_fMetric > pRecord->m_fMetric) {
                return false;
            }
        }
    }
    return true;
}

bool TsgClodMeshBuilder::PrintHeap(const char* sFileName) const
{
    std::FILE* pFile = sFileName != nullptr ? std::fopen(sFileName, "w") : nullptr;
    if (pFile == nullptr) {
        return false;
    }
    for (std::int32_t i = 0; i < m_iHeapCount; ++i) {
        const HeapRecord* pRecord = m_apHeap[static_cast<std::size_t>(i)];
        std::fprintf(pFile, "%d= <%d,%d> %g\n", pRecord->m_iHeapPosition, pRecord->m_kEdge.m_iA,
                     pRecord->m_kEdge.m_iB, static_cast<double>(pRecord->m_fMetric));
        // After each complete level: positions 0, 2, 6, 14, ...
        if (((i + 2) & (i + 1)) == 0) {
            std::fprintf(pFile, "\n");
        }
    }
    // Closing flushes what is still buffered, so a write that fails only then also yields false.
    return std::fclose(pFile) == 0;
}

float TsgClodMeshBuilder::EdgeMetric(const TsgEdgeKey& key) const
{
    const TsgSmallSet<TsgTriangleKey>* pList = GetEdgeTriangles(key.m_iA, key.m_iB);
    if (pList == nullptr || pList->GetCount() != 2) {
        return FLT_MAX;
    }
    TsgVector3f aN[2];
    for (int i = 0; i < 2; ++i) {
        const TsgTriangleKey& t = (*pList)[i];
        const TsgVector3f& p0 = m_pPositions[t.m_ai[0]];
        // The normals are left unnormalised, so their cross product grows with the triangles'
        // areas as well as with the bend between them. For an edge of length 1 between two
        // triangles with normals of length 1, a flat pair costs 10 and a right angle 10 + 1 = 11.
        aN[i] = (m_pPositions[t.m_ai[1]] - p0).Cross(m_pPositions[t.m_ai[2]] - p0);
    }
    const float fMetric =
        10.0f * (m_pPositions[key.m_iB] - m_pPositions[key.m_iA]).Length() + aN[0].Cross(aN[1]).Length();
    // A NaN would compare neither way in the heap: it could not be parked,
    // nor raised to the top to be removed. Non-finite orders as the largest.
    return std::isfinite(fMetric) ? fMetric : FLT_MAX;
}

// --- Collapses.

bool TsgClodMeshBuilder::IsInterior(std::int32_t v) const
{
    // One edge without exactly two triangles puts the vertex on a border or a non-manifold spot,
    // and such a vertex is never removed, which keeps the outline of an open mesh in place.
    const TsgSmallSet<TsgEdgeKey>* pEdges = GetVertexEdges(v);
    if (pEdges == nullptr) {
        return false;
    }
    for (const TsgEdgeKey& e : pEdges->Items()) {
        const TsgSmallSet<TsgTriangleKey>* pList = GetEdgeTriangles(e.m_iA, e.m_iB);
        if (pList == nullptr || pList->GetCount() != 2) {
            return false;
        }
    }
    return true;
}

bool TsgClodMeshBuilder::WouldDuplicateTriangle(std::int32_t iKept, std::int32_t iRemoved) const
{
    const TsgSmallSet<TsgTriangleKey>* pList = GetVertexTriangles(iRemoved);
    if (pList == nullptr) {
        return false;
    }
    for (const TsgTriangleKey& t : pList->Items()) {
        // Triangles holding both vertices disappear with the edge and cannot collide with
        // anything.
        if (t.m_ai[0] == iKept || t.m_ai[1] == iKept || t.m_ai[2] == iKept) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            if (t.m_ai[c] != iRemoved) {
                continue;
            }
            // p and q follow the removed corner in winding order, so (iKept, p, q) is the triangle
            // the collapse would create. The reversed one is asked for too, since the two would
            // cover the same area back to back.
            const std::int32_t p = t.m_ai[(c + 1) % 3];
            const std::int32_t q = t.m_ai[(c + 2) % 3];
            if (HasTriangle(TsgTriangleKey(iKept, p, q)) || HasTriangle(TsgTriangleKey(iKept, q, p))) {
                return true;
            }
        }
    }
    return false;
}

bool TsgClodMeshBuilder::WouldFoldTriangle(std::int32_t iKept, std::int32_t iRemoved) const
{
    const TsgSmallSet<TsgTriangleKey>* pList = GetVertexTriangles(iRemoved);
    if (pList == nullptr) {
        return false;
    }
    for (const TsgTriangleKey& t : pList->Items()) {
        if (t.m_ai[0] == iKept || t.m_ai[1] == iKept || t.m_ai[2] == iKept) {
            continue;  // goes with the edge
        }
        TsgVector3f av[3];
        for (int c = 0; c < 3; ++c) {
            av[c] = m_pPositions[t.m_ai[c]];
        }
        const TsgVector3f vBefore = (av[1] - av[0]).Cross(av[2] - av[0]);
        for (int c = 0; c < 3; ++c) {
            if (t.m_ai[c] == iRemoved) {
                av[c] = m_pPositions[iKept];
            }
        }
        const TsgVector3f vAfter = (av[1] - av[0]).Cross(av[2] - av[0]);
        const float fAfter = vAfter.Dot(vAfter);
        // A dot product of zero or less means the normal turns by 90 degrees or more: (0,0,2)
        // before and (0,0,-1) after give -2. The second test compares squared lengths, so it
        // catches a normal shrunk to FLT_EPSILON of its former length. A triangle that had no area
        // to begin with gives 0 and blocks the collapse as well.
        if (vBefore.Dot(vAfter) <= 0.0f || fAfter <= FLT_EPSILON * FLT_EPSILON * vBefore.Dot(vBefore)) {
            return true;
        }
    }
    return false;
}

void TsgClodMeshBuilder::CollapseStep()
{
    // Copied, because the collapse destroys this edge and its record with it. Both directions are
    // tried, as one end may be removable when the other lies on a border.
    const TsgEdgeKey edge = m_apHeap[0]->m_kEdge;
    const std::pair<std::int32_t, std::int32_t> aTries[2] = {{edge.m_iB, edge.m_iA}, {edge.m_iA, edge.m_iB}};
    for (const auto& [iKept, iRemoved] : aTries) {
        if (IsInterior(iRemoved) && !WouldDuplicateTriangle(iKept, iRemoved) && !WouldFoldTriangle(iKept, iRemoved)) {
            HeapRemoveTop();
            CollapseEdge(iKept, iRemoved);
            return;
        }
    }
    // Neither direction is legal now, so the edge is parked at the bottom. It stays in the heap,
    // and a later collapse beside it recomputes its metric and brings it back for another try.
    HeapUpdate(0, FLT_MAX);
}

void TsgClodMeshBuilder::ReplaceVertexInTriangle(const TsgTriangleKey& key, std::int32_t iKept, std::int32_t iRemoved)
{
    // The number belongs to the data that goes with the old triangle, so it is saved first and put
    // on the replacement, which OnTriangleAdded has started at -1. Through it the triangle still
    // finds its input corners after several replacements.
    const std::intptr_t t = TriangleNumber(GetTriangleData(key));
    TsgMeshTopology::RemoveTriangle(key.m_ai[0], key.m_ai[1], key.m_ai[2]);
    TsgTriangleKey replaced = key;
    for (std::int32_t& i : replaced.m_ai) {
        if (i == iRemoved) {
            i = iKept;
            break;
        }
    }
    AddTriangle(replaced);
    SetTriangleNumber(TsgTriangleKey(replaced.m_ai[0], replaced.m_ai[1], replaced.m_ai[2]), t);
}

void TsgClodMeshBuilder::CollapseEdge(std::int32_t iKept, std::int32_t iRemoved)
{
    m_aDeleted.clear();
    const TsgSmallSet<TsgTriangleKey>* pEdge = GetEdgeTriangles(iKept, iRemoved);
    // The lists are copied because removing triangles changes the very sets being walked.
    // IsInterior has let the removed vertex through, so this edge has two triangles and iD is 2.
    const std::vector<TsgTriangleKey> aEdgeTriangles = pEdge != nullptr ? pEdge->Items() : std::vector<TsgTriangleKey>{};
    const std::int32_t iD = static_cast<std::int32_t>(aEdgeTriangles.size());
    for (const TsgTriangleKey& key : aEdgeTriangles) {
        RemoveTriangle(key);
    }
    if (const TsgSmallSet<TsgTriangleKey>* pList = GetVertexTriangles(iRemoved)) {
        const std::vector<TsgTriangleKey> aTriangles = pList->Items();
        for (const TsgTriangleKey& key : aTriangles) {
            ReplaceVertexInTriangle(key, iKept, iRemoved);
        }
    }
    // Metrics set by the callbacks during the swaps saw a half-changed neighbourhood. Now that it
    // is complete, each edge of the triangles around the kept vertex is ranked again, the outer
    // ones included, since their triangles have new normals. The set keeps an edge shared by two
    // triangles from being done twice.
    if (const TsgSmallSet<TsgTriangleKey>* pList = GetVertexTriangles(iKept)) {
        std::set<TsgEdgeKey> aEdges;
        for (const TsgTriangleKey& t : pList->Items()) {
            aEdges.insert({t.m_ai[0], t.m_ai[1]});
            aEdges.insert({t.m_ai[1], t.m_ai[2]});
            aEdges.insert({t.m_ai[2], t.m_ai[0]});
        }
        for (const TsgEdgeKey& e : aEdges) {
            auto* pRecord = static_cast<HeapRecord*>(GetEdgeData(e));
            if (pRecord != nullptr && pRecord->m_iHeapPosition >= 0) {
                HeapUpdate(pRecord->m_iHeapPosition, EdgeMetric(e));
            }
        }
    }
    for (std::int32_t v : m_aDeleted) {
        TakeVertexSlot(v);
    }
    // Both vertex numbers are still the input's; ReorderArrays translates them.
    m_aCollapses.push_back({iKept, iRemoved, static_cast<std::int32_t>(m_aDeleted.size()), iD});
}

void TsgClodMeshBuilder::TakeVertexSlot(std::int32_t v)
{
    // A vertex gets one slot and keeps it. The two arrays are inverses: with 5 vertices and vertex
    // 2 the first to go, m_aiVertexOrder[4] is 2 and m_aiVertexSlot[2] is 4.
    if (v < 0 || v >= m_iVertexQuantity || m_iNextVertexSlot < 0 ||
        m_aiVertexSlot[static_cast<std::size_t>(v)] >= 0) {
        return;
    }
    m_aiVertexOrder[static_cast<std::size_t>(m_iNextVertexSlot)] = v;
    m_aiVertexSlot[static_cast<std::size_t>(v)] = m_iNextVertexSlot;
    --m_iNextVertexSlot;
}

void TsgClodMeshBuilder::FlushTriangles()
{
    for (const auto& [key, entry] : m_aTriangles) {
        RecordTriangle(TriangleNumber(entry.m_pData));
    }
}

// What the collapses leave: the remaining mesh's vertices in map order and
// its triangles, then vertices no triangle used and triangles the topology
// never held (repeated ones), so that every slot is filled.
void TsgClodMeshBuilder::FillLeftovers()
{
    // Slots run downwards, so what is taken last lands at the front: unused vertices and repeated
    // triangles get the lowest slots and belong to every level.
    for (const auto& [v, entry] : m_aVertices) {
        TakeVertexSlot(v);
    }
    FlushTriangles();
    for (std::int32_t v = 0; v < m_iVertexQuantity; ++v) {
        TakeVertexSlot(v);
    }
    for (std::int32_t t = 0; t < m_iTriangleQuantity && m_iNextTriangleSlot >= 0; ++t) {
        RecordTriangle(t);
    }
}

namespace {

// new[i] = old[order[i]], through a copy: in place, order (2, 1, 0) over
// (10, 20, 30) would read the already written 30.
template <class T>
void gather(T* pArray, const std::vector<std::int32_t>& aiOrder)
{
    if (pArray == nullptr) {
        return;
    }
    // The array must hold at least aiOrder.size() elements, and no entry of the order may still be
    // -1.
    const std::vector<T> aOld(pArray, pArray + aiOrder.size());
    for (std::size_t i = 0; i < aiOrder.size(); ++i) {
        pArray[i] = aOld[static_cast<std::size_t>(aiOrder[i])];
    }
}

}  // namespace

void TsgClodMeshBuilder::ReorderArrays()
{
    gather(m_pPositions, m_aiVertexOrder);
    gather(m_pNormals, m_aiVertexOrder);
    gather(m_pColors, m_aiVertexOrder);
    gather(m_pTexCoords, m_aiVertexOrder);
    for (std::size_t i = 0; i < m_aiTriangleOrder.size(); ++i) {
        // m_aiTriangleOrder holds old vertex numbers in the new triangle order, so each is mapped
        // to its vertex's new slot. No copy of the indices is needed, as the source is a separate
        // array.
        m_pIndices[i] = m_aiVertexSlot[static_cast<std::size_t>(m_aiTriangleOrder[i])];
    }
    for (Collapse& c : m_aCollapses) {
        c.m_iKept = m_aiVertexSlot[static_cast<std::size_t>(c.m_iKept)];
        c.m_iRemoved = m_aiVertexSlot[static_cast<std::size_t>(c.m_iRemoved)];
    }
}

void TsgClodMeshBuilder::BuildRecords(std::vector<TsgClodCollapseRecord>& aRecords)
{
    aRecords.assign(m_aCollapses.size() + 1, TsgClodCollapseRecord{});
    aRecords[0].m_iVertexQuantity = m_iVertexQuantity;
    aRecords[0].m_iTriangleQuantity = m_iTriangleQuantity;
    std::int32_t v = m_iVertexQuantity;
    std::int32_t t = m_iTriangleQuantity;
    for (std::size_t k = 0; k < m_aCollapses.size(); ++k) {
        const Collapse& c = m_aCollapses[k];
        // The quantities are what remains after the collapse. A flat 3 x 3 grid has 9 vertices and
        // 8 triangles; removing its centre takes one vertex and two triangles, so record 1 says 8
        // and 6.
        v -= c.m_iVertices;
        t -= c.m_iTriangles;
        TsgClodCollapseRecord& record = aRecords[k + 1];
        record.m_iKept = c.m_iKept;
        record.m_iRemoved = c.m_iRemoved;
        record.m_iVertexQuantity = v;
        record.m_iTriangleQuantity = t;
        // Plays the collapse on the index array. Only the first 3 * t positions are searched,
        // because the triangles behind them are no longer drawn at this level.
        for (std::int32_t p = 0; p < 3 * t; ++p) {
            if (m_pIndices[p] == c.m_iRemoved) {
                m_pIndices[p] = c.m_iKept;
                record.m_aiPositions.push_back(p);
            }
        }
    }
    // Undoes the replay so the caller gets the full mesh back. It must run backwards: if a
    // position went from 5 to 3 and then to 1, undoing the last step first gives 3, then 5, while
    // the forward order would end at 3. With no collapses k starts at 0 and the loop is skipped.
    for (std::size_t k = aRecords.size() - 1; k >= 1; --k) {
        for (std::int32_t p : aRecords[k].m_aiPositions) {
            m_pIndices[p] = aRecords[k].m_iRemoved;
        }
    }
}
