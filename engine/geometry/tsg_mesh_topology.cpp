/*
 * Keeps a triangle mesh as three linked tables: vertices list their edges and triangles, edges
 * list their triangles, and triangles are stored by winding. AddTriangle and RemoveTriangle update
 * the tables together, and each calls hooks with the attached data of the entries it touched. The
 * component functions flood across shared edges through WalkComponent and turn the triangles it
 * returns into new topologies or index lists. The other queries read the tables directly, and a
 * list pointer they hand out is good only while its entry exists.
 */
#include "engine/geometry/tsg_mesh_topology.h"

#include <algorithm>
#include <cstdio>

// Rotates the indices so that the smallest comes first, without changing their cyclic order. The
// three rotations of a triangle thus give one key, while the opposite winding gives another:
// (5,2,9) and (9,5,2) both become (2,9,5), but (5,9,2) becomes (2,5,9).
TsgTriangleKey::TsgTriangleKey(std::int32_t i0, std::int32_t i1, std::int32_t i2)
{
    if (i0 < i1) {
        if (i0 < i2) {
            m_ai[0] = i0, m_ai[1] = i1, m_ai[2] = i2;
        } else {
            m_ai[0] = i2, m_ai[1] = i0, m_ai[2] = i1;
        }
    } else if (i1 < i2) {
        m_ai[0] = i1, m_ai[1] = i2, m_ai[2] = i0;
    } else {
        m_ai[0] = i2, m_ai[1] = i0, m_ai[2] = i1;
    }
}

// Destruction does not go through RemoveTriangle, so no removal hook runs; call RemoveAllTriangles
// first when the hooks have work to do on the attached data.
TsgMeshTopology::~TsgMeshTopology() = default;

// CreateReversed and both component splitters get their result objects here, so the type made here
// is the type they return.
std::unique_ptr<TsgMeshTopology> TsgMeshTopology::CreateEmpty() const { return std::make_unique<TsgMeshTopology>(); }

void TsgMeshTopology::AddTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2)
{
    // A triangle with a repeated index is dropped before any table is touched, so no entry and no
    // hook call results from it.
    if (i0 == i1 || i1 == i2 || i2 == i0) {
        return;
    }
    const TsgTriangleKey key(i0, i1, i2);
    const TsgEdgeKey e01(i0, i1), e12(i1, i2), e20(i2, i0);
    // Adding a triangle that is already stored keeps its entry; the hooks still run, with their
    // new flags false.
    auto [itTriangle, bTriangleNew] = m_aTriangles.try_emplace(key);

    const std::int32_t aiVertex[3] = {i0, i1, i2};
    // Row i holds the two edges that meet at corner i, so each vertex is linked to its own edges
    // and not to the one opposite.
    const TsgEdgeKey aVertexEdges[3][2] = {{e01, e20}, {e01, e12}, {e12, e20}};
    bool abVertexNew[3];
    VertexEntry* apVertex[3];
    for (int i = 0; i < 3; ++i) {
        auto [it, bNew] = m_aVertices.try_emplace(aiVertex[i]);
        abVertexNew[i] = bNew;
        apVertex[i] = &it->second;
        it->second.m_aEdges.Insert(aVertexEdges[i][0]);
        it->second.m_aEdges.Insert(aVertexEdges[i][1]);
        it->second.m_aTriangles.Insert(key);
    }
    const TsgEdgeKey aEdges[3] = {e01, e12, e20};
    bool abEdgeNew[3];
    EdgeEntry* apEdge[3];
    for (int i = 0; i < 3; ++i) {
        auto [it, bNew] = m_aEdges.try_emplace(aEdges[i]);
        abEdgeNew[i] = bNew;
        apEdge[i] = &it->second;
        it->second.m_aTriangles.Insert(key);
    }
    // The hooks wait until all links are stored, so they see the triangle fully connected.
    // Vertices come first, then edges, then the triangle.
    for (int i = 0; i < 3; ++i) {
        OnVertexAdded(aiVertex[i], abVertexNew[i], apVertex[i]->m_pData);
    }
    for (int i = 0; i < 3; ++i) {
        OnEdgeAdded(aEdges[i], abEdgeNew[i], apEdge[i]->m_pData);
    }
    OnTriangleAdded(key, bTriangleNew, itTriangle->second.m_pData);
}

// Unlinks the triangle first, then erases whatever nothing uses any more. With (0,1,2) and (1,3,2)
// stored, removing (0,1,2) erases vertex 0 and edges 0-1 and 2-0, while vertices 1 and 2 and edge
// 1-2 stay for the other triangle.
void TsgMeshTopology::RemoveTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2)
{
    const TsgTriangleKey key(i0, i1, i2);
    // The winding must match too: the reverse of a stored triangle is not found, and the call then
    // does nothing.
    auto itTriangle = m_aTriangles.find(key);
    if (itTriangle == m_aTriangles.end()) {
        return;
    }
    const std::int32_t aiVertex[3] = {i0, i1, i2};
    const TsgEdgeKey aEdges[3] = {{i0, i1}, {i1, i2}, {i2, i0}};
    for (const TsgEdgeKey& e : aEdges) {
        auto it = m_aEdges.find(e);
        if (it != m_aEdges.end()) {
            it->second.m_aTriangles.Remove(key);
        }
    }
    for (std::int32_t v : aiVertex) {
        auto it = m_aVertices.find(v);
        if (it != m_aVertices.end()) {
            it->second.m_aTriangles.Remove(key);
        }
    }
    // Edges left without triangles must leave the lists of their end vertices before the vertex
    // test below; otherwise a vertex would still count a dead edge and never be erased. The edge
    // entries themselves stay until their own hooks have run.
    for (const TsgEdgeKey& e : aEdges) {
        auto it = m_aEdges.find(e);
        if (it != m_aEdges.end() && it->second.m_aTriangles.GetCount() == 0) {
            for (std::int32_t v : {e.m_iA, e.m_iB}) {
                auto itVertex = m_aVertices.find(v);
                if (itVertex != m_aVertices.end()) {
                    itVertex->second.m_aEdges.Remove(e);
                }
            }
        }
    }
    for (std::int32_t v : aiVertex) {
        auto it = m_aVertices.find(v);
        if (it == m_aVertices.end()) {
            continue;
        }
        const bool bDestroyed = it->second.m_aEdges.GetCount() == 0 && it->second.m_aTriangles.GetCount() == 0;
        // The hook runs for surviving vertices too, and before the erase, while the data pointer
        // can still be read from the entry.
        OnVertexRemoved(v, bDestroyed, it->second.m_pData);
        if (bDestroyed) {
            m_aVertices.erase(it);
        }
    }
    for (const TsgEdgeKey& e : aEdges) {
        auto it = m_aEdges.find(e);
        if (it == m_aEdges.end()) {
            continue;
        }
        const bool bDestroyed = it->second.m_aTriangles.GetCount() == 0;
        OnEdgeRemoved(e, bDestroyed, it->second.m_pData);
        if (bDestroyed) {
            m_aEdges.erase(it);
        }
    }
    OnTriangleRemoved(key, true, itTriangle->second.m_pData);
    m_aTriangles.erase(itTriangle);
}

void TsgMeshTopology::RemoveAllTriangles()
{
    while (!m_aTriangles.empty()) {
        // The key is copied because RemoveTriangle erases the entry it came from. Going through
        // that function instead of clearing the tables gives every entry its removal hooks.
        const TsgTriangleKey key = m_aTriangles.begin()->first;
        RemoveTriangle(key.m_ai[0], key.m_ai[1], key.m_ai[2]);
    }
}

// Null means that no stored triangle uses the edge. The result points into the table, so it must
// not be kept across a removal that could erase the edge.
const TsgSmallSet<TsgTriangleKey>* TsgMeshTopology::GetEdgeTriangles(std::int32_t a, std::int32_t b) const
{
    auto it = m_aEdges.find(TsgEdgeKey(a, b));
    return it != m_aEdges.end() ? &it->second.m_aTriangles : nullptr;
}

// A null result does not tell a missing edge from one whose data pointer is null; the vertex and
// triangle versions behave the same way.
void* TsgMeshTopology::GetEdgeData(const TsgEdgeKey& key) const
{
    auto it = m_aEdges.find(key);
    return it != m_aEdges.end() ? it->second.m_pData : nullptr;
}

const TsgSmallSet<TsgEdgeKey>* TsgMeshTopology::GetVertexEdges(std::int32_t v) const
{
    auto it = m_aVertices.find(v);
    return it != m_aVertices.end() ? &it->second.m_aEdges : nullptr;
}

const TsgSmallSet<TsgTriangleKey>* TsgMeshTopology::GetVertexTriangles(std::int32_t v) const
{
    auto it = m_aVertices.find(v);
    return it != m_aVertices.end() ? &it->second.m_aTriangles : nullptr;
}

void* TsgMeshTopology::GetVertexData(std::int32_t v) const
{
    auto it = m_aVertices.find(v);
    return it != m_aVertices.end() ? it->second.m_pData : nullptr;
}

void* TsgMeshTopology::GetTriangleData(const TsgTriangleKey& key) const
{
    auto it = m_aTriangles.find(key);
    return it != m_aTriangles.end() ? it->second.m_pData : nullptr;
}

// Averages are the summed list lengths divided by the table sizes. Two triangles sharing one edge
// have 4 vertices and 5 edges, which gives 10/4 = 2.5 edges per vertex, 6/4 = 1.5 triangles per
// vertex and 6/5 = 1.2 triangles per edge.
TsgMeshTopology::Statistics TsgMeshTopology::GetStatistics() const
{
    Statistics s;
    s.m_iVertices = static_cast<std::int32_t>(m_aVertices.size());
    s.m_iEdges = static_cast<std::int32_t>(m_aEdges.size());
    s.m_iTriangles = static_cast<std::int32_t>(m_aTriangles.size());
    double dEdges = 0.0, dTriangles = 0.0, dEdgeTriangles = 0.0;
    for (const auto& [v, entry] : m_aVertices) {
        s.m_iMaxEdgesPerVertex = std::max(s.m_iMaxEdgesPerVertex, entry.m_aEdges.GetCount());
        s.m_iMaxTrianglesPerVertex = std::max(s.m_iMaxTrianglesPerVertex, entry.m_aTriangles.GetCount());
        dEdges += entry.m_aEdges.GetCount();
        dTriangles += entry.m_aTriangles.GetCount();
    }
    for (const auto& [e, entry] : m_aEdges) {
        s.m_iMaxTrianglesPerEdge = std::max(s.m_iMaxTrianglesPerEdge, entry.m_aTriangles.GetCount());
        dEdgeTriangles += entry.m_aTriangles.GetCount();
    }
    // An empty table would divide by zero, so its averages keep their initial values.
    if (s.m_iVertices > 0) {
        s.m_fAverageEdgesPerVertex = static_cast<float>(dEdges / s.m_iVertices);
        s.m_fAverageTrianglesPerVertex = static_cast<float>(dTriangles / s.m_iVertices);
    }
    if (s.m_iEdges > 0) {
        s.m_fAverageTrianglesPerEdge = static_cast<float>(dEdgeTriangles / s.m_iEdges);
    }
    return s;
}

std::unique_ptr<TsgMeshTopology> TsgMeshTopology::CreateReversed() const
{
    std::unique_ptr<TsgMeshTopology> pReversed = CreateEmpty();
    for (const auto& [key, entry] : m_aTriangles) {
        // Swapping the last two indices turns the winding round, so (2,9,5) becomes (2,5,9).
        // Attached data is not copied; the new topology only gets its own add hooks.
        pReversed->AddTriangle(key.m_ai[0], key.m_ai[2], key.m_ai[1]);
    }
    return pReversed;
}

// True when no edge is a border or shared by more than two triangles, as in a tetrahedron, whose 6
// edges have two triangles each. An empty topology also counts as closed.
bool TsgMeshTopology::IsClosed() const
{
    return std::all_of(m_aEdges.begin(), m_aEdges.end(),
                       [](const auto& e) { return e.second.m_aTriangles.GetCount() == 2; });
}

// Border edges are allowed, so a single triangle passes here but not in IsClosed. Only edges are
// tested; how triangles meet at a lone vertex plays no part.
bool TsgMeshTopology::IsManifold() const
{
    return std::all_of(m_aEdges.begin(), m_aEdges.end(),
                       [](const auto& e) { return e.second.m_aTriangles.GetCount() <= 2; });
}

// The reverse is returned without a lookup, so entry must come from an adjacency list of this
// topology.
TsgTriangleKey TsgMeshTopology::PresentKey(const TsgTriangleKey& entry) const
{
    if (HasTriangle(entry)) {
        return entry;
    }
    return TsgTriangleKey(entry.m_ai[0], entry.m_ai[2], entry.m_ai[1]);
}

// Depth-first flood from start across shared edges, returning the triangles in the order they are
// taken from the stack. aSeen is kept by the caller across calls, so one component is not walked
// twice. With bOrient the topology itself is changed: neighbours are rewound to agree with the
// triangle they were reached from.
std::vector<TsgTriangleKey> TsgMeshTopology::WalkComponent(const TsgTriangleKey& start,
                                                          std::set<TsgTriangleKey>& aSeen, bool bOrient)
{
    std::vector<TsgTriangleKey> aComponent;
    std::vector<TsgTriangleKey> aOpen{start};
    aSeen.insert(start);
    while (!aOpen.empty()) {
        const TsgTriangleKey key = aOpen.back();
        aOpen.pop_back();
        aComponent.push_back(key);
        for (int i = 0; i < 3; ++i) {
            const std::int32_t a = key.m_ai[i];
            const std::int32_t b = key.m_ai[(i + 1) % 3];
            const TsgSmallSet<TsgTriangleKey>* pList = GetEdgeTriangles(a, b);
            if (pList == nullptr) {
                continue;
            }
            // A copy, because the flip below removes and adds triangles and so edits this very
            // list during the loop.
            const std::vector<TsgTriangleKey> aNeighbours = pList->Items();
            for (const TsgTriangleKey& entry : aNeighbours) {
                TsgTriangleKey other = PresentKey(entry);
                if (aSeen.count(other) != 0) {
                    continue;
                }
                if (bOrient && aNeighbours.size() == 2) {
                    // Neighbours agree when they run along their shared edge in opposite
                    // directions. From (0,1,2) over edge 0 to 1, a neighbour (0,1,3) runs the same
                    // way and is replaced by (0,3,1), which runs from 1 to 0.
                    bool bSameWay = false;
                    for (int j = 0; j < 3; ++j) {
                        bSameWay = bSameWay || (other.m_ai[j] == a && other.m_ai[(j + 1) % 3] == b);
                    }
                    if (bSameWay) {
                        // The flip is a real removal and addition with all hooks, so a vertex or
                        // edge used by this triangle alone is destroyed and created anew.
                        RemoveTriangle(other.m_ai[0], other.m_ai[1], other.m_ai[2]);
                        other = TsgTriangleKey(other.m_ai[0], other.m_ai[2], other.m_ai[1]);
                        AddTriangle(other.m_ai[0], other.m_ai[1], other.m_ai[2]);
                    }
                }
                // Marked when pushed, not when popped, so a triangle reachable over several edges
                // enters the stack once. The mark is on the flipped key, the one now stored.
                aSeen.insert(other);
                aOpen.push_back(other);
            }
        }
    }
    return aComponent;
}

// Appends one new topology per edge-connected group and leaves existing elements of aComponents in
// place. Triangles that touch at a vertex only end up in different groups.
void TsgMeshTopology::GetComponents(std::vector<std::unique_ptr<TsgMeshTopology>>& aComponents) const
{
    // The walk does not change the topology without bOrient.
    auto* pThis = const_cast<TsgMeshTopology*>(this);
    std::set<TsgTriangleKey> aSeen;
    for (const auto& [key, entry] : m_aTriangles) {
        if (aSeen.count(key) != 0) {
            continue;
        }
        std::unique_ptr<TsgMeshTopology> pComponent = CreateEmpty();
        for (const TsgTriangleKey& t : pThis->WalkComponent(key, aSeen, false)) {
            pComponent->AddTriangle(t.m_ai[0], t.m_ai[1], t.m_ai[2]);
        }
        aComponents.push_back(std::move(pComponent));
    }
}

// Like GetComponents, but it also rewinds triangles in this topology, with the first triangle of
// each group setting the direction. An edge with more than two triangles makes it return false
// before anything is changed.
bool TsgMeshTopology::GetOrientedComponents(std::vector<std::unique_ptr<TsgMeshTopology>>& aComponents)
{
    if (!IsManifold()) {
        return false;
    }
    std::set<TsgTriangleKey> aSeen;
    while (true) {
        // Searched from the start each round, since a flip erases and inserts triangles and an
        // iterator kept across the walk could be invalid.
        auto it = std::find_if(m_aTriangles.begin(), m_aTriangles.end(),
                               [&](const auto& t) { return aSeen.count(t.first) == 0; });
        if (it == m_aTriangles.end()) {
            return true;
        }
        std::unique_ptr<TsgMeshTopology> pComponent = CreateEmpty();
        for (const TsgTriangleKey& t : WalkComponent(it->first, aSeen, true)) {
            pComponent->AddTriangle(t.m_ai[0], t.m_ai[1], t.m_ai[2]);
        }
        aComponents.push_back(std::move(pComponent));
    }
}

// Component i occupies the indices from aiOffsets[i] up to aiOffsets[i + 1]. Groups of two and one
// triangles give offsets 0, 6, 9. Offsets are appended, so pass an empty vector; an empty topology
// yields the single offset 0.
std::vector<std::int32_t> TsgMeshTopology::GetComponentIndices(std::vector<std::int32_t>& aiOffsets) const
{
    std::vector<std::unique_ptr<TsgMeshTopology>> aComponents;
    GetComponents(aComponents);
    std::vector<std::int32_t> aiIndices;
    aiIndices.reserve(3 * m_aTriangles.size());
    for (const auto& pComponent : aComponents) {
        aiOffsets.push_back(static_cast<std::int32_t>(aiIndices.size()));
        for (const auto& [key, entry] : pComponent->Triangles()) {
            aiIndices.insert(aiIndices.end(), key.m_ai, key.m_ai + 3);
        }
    }
    aiOffsets.push_back(static_cast<std::int32_t>(aiIndices.size()));
    return aiIndices;
}

// Takes one edge-connected group out of the topology and returns its indices, three per triangle.
// Repeated calls peel off group after group until the result is empty.
std::vector<std::int32_t> TsgMeshTopology::ExtractComponent()
{
    std::vector<std::int32_t> aiIndices;
    if (m_aTriangles.empty()) {
        return aiIndices;
    }
    std::set<TsgTriangleKey> aSeen;
    // The walk has finished before the first removal; removing during it would cut the edges it
    // still has to follow.
    for (const TsgTriangleKey& t : WalkComponent(m_aTriangles.begin()->first, aSeen, false)) {
        aiIndices.insert(aiIndices.end(), t.m_ai, t.m_ai + 3);
        RemoveTriangle(t.m_ai[0], t.m_ai[1], t.m_ai[2]);
    }
    return aiIndices;
}

void TsgMeshTopology::CopyVertices(std::set<std::int32_t>& aOut) const
{
    // Earlier contents are discarded here and in the two functions below, unlike in the component
    // functions, which append.
    aOut.clear();
    for (const auto& [v, entry] : m_aVertices) {
        aOut.insert(v);
    }
}

void TsgMeshTopology::CopyEdges(std::set<TsgEdgeKey>& aOut) const
{
    aOut.clear();
    for (const auto& [e, entry] : m_aEdges) {
        aOut.insert(e);
    }
}

void TsgMeshTopology::CopyTriangles(std::set<TsgTriangleKey>& aOut) const
{
    aOut.clear();
    for (const auto& [t, entry] : m_aTriangles) {
        aOut.insert(t);
    }
}

// Writes the three tables as text, replacing an existing file. A null name or a file that cannot
// be opened gives false.
bool TsgMeshTopology::Print(const char* sFileName) const
{
    std::FILE* pFile = sFileName != nullptr ? std::fopen(sFileName, "w") : nullptr;
    if (pFile == nullptr) {
        return false;
    }
    auto triangles = [&](const TsgSmallSet<TsgTriangleKey>& aList) {
        for (const TsgTriangleKey& t : aList.Items()) {
            std::fprintf(pFile, "<%d,%d,%d> ", t.m_ai[0], t.m_ai[1], t.m_ai[2]);
        }
    };
    std::fprintf(pFile, "vertex quantity = %d\n", static_cast<int>(m_aVertices.size()));
    for (const auto& [v, entry] : m_aVertices) {
        std::fprintf(pFile, "v<%d> : e ", v);
        for (const TsgEdgeKey& e : entry.m_aEdges.Items()) {
            std::fprintf(pFile, "<%d,%d> ", e.m_iA, e.m_iB);
        }
        std::fprintf(pFile, ": t ");
        triangles(entry.m_aTriangles);
        std::fprintf(pFile, "\n");
    }
    std::fprintf(pFile, "\nedge quantity = %d\n", static_cast<int>(m_aEdges.size()));
    for (const auto& [e, entry] : m_aEdges) {
        std::fprintf(pFile, "e<%d,%d> : t ", e.m_iA, e.m_iB);
        triangles(entry.m_aTriangles);
        std::fprintf(pFile, "\n");
    }
    std::fprintf(pFile, "\ntriangle quantity = %d\n", static_cast<int>(m_aTriangles.size()));
    for (const auto& [t, entry] : m_aTriangles) {
        std::fprintf(pFile, "t<%d,%d,%d>\n", t.m_ai[0], t.m_ai[1], t.m_ai[2]);
    }
    std::fprintf(pFile, "\n");
    // Closing writes out what is still buffered, so a failure at that point is reported as well.
    return std::fclose(pFile) == 0;
}

// Floods from the first triangle as WalkComponent does, but without changing anything, and
// compares the number reached with the number stored. Two triangles sharing only a vertex reach 1
// of 2 and give false; an empty topology gives true.
bool TsgMeshTopology::IsConnected() const
{
    if (m_aTriangles.empty()) {
        return true;
    }
    std::set<TsgTriangleKey> aSeen;
    std::vector<TsgTriangleKey> aOpen{m_aTriangles.begin()->first};
    aSeen.insert(aOpen.back());
    while (!aOpen.empty()) {
        const TsgTriangleKey key = aOpen.back();
        aOpen.pop_back();
        for (int i = 0; i < 3; ++i) {
            const TsgSmallSet<TsgTriangleKey>* pList = GetEdgeTriangles(key.m_ai[i], key.m_ai[(i + 1) % 3]);
            if (pList == nullptr) {
                continue;
            }
            for (const TsgTriangleKey& other : pList->Items()) {
                // The list holds a triangle or its reverse; find the one present.
                TsgTriangleKey present = other;
                if (!HasTriangle(present)) {
                    present = TsgTriangleKey(other.m_ai[0], other.m_ai[2], other.m_ai[1]);
                }
                // The insert succeeds only on the first visit, which keeps the loop finite.
                if (aSeen.insert(present).second) {
                    aOpen.push_back(present);
                }
            }
        }
    }
    return aSeen.size() == m_aTriangles.size();
}
