#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

// A small set kept in a plain array that grows by a fixed step; inserting a
// present item does nothing, removing shifts the following items down.
template <class T>
class TsgSmallSet {
public:
    TsgSmallSet(std::int32_t iCapacity, std::int32_t iGrowth) : m_iGrowth(iGrowth > 0 ? iGrowth : 1)
    {
        m_aItems.reserve(static_cast<std::size_t>(iCapacity > 0 ? iCapacity : 0));
    }
    bool Insert(const T& item)
    {
        for (const T& present : m_aItems) {
            if (present.SameEntry(item)) {
                return false;
            }
        }
        if (m_aItems.size() == m_aItems.capacity()) {
            m_aItems.reserve(m_aItems.capacity() + static_cast<std::size_t>(m_iGrowth));
        }
        m_aItems.push_back(item);
        return true;
    }
    bool Remove(const T& item)
    {
        for (std::size_t i = 0; i < m_aItems.size(); ++i) {
            if (m_aItems[i].SameEntry(item)) {
                m_aItems.erase(m_aItems.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        return false;
    }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_aItems.size()); }
    std::int32_t GetCapacity() const { return static_cast<std::int32_t>(m_aItems.capacity()); }
    const T& operator[](std::int32_t i) const { return m_aItems[static_cast<std::size_t>(i)]; }
    const std::vector<T>& Items() const { return m_aItems; }

private:
    std::int32_t m_iGrowth;
    std::vector<T> m_aItems;
};

// An edge by its two vertex indices, smaller first.
struct TsgEdgeKey {
    TsgEdgeKey() = default;
    TsgEdgeKey(std::int32_t a, std::int32_t b) : m_iA(a < b ? a : b), m_iB(a < b ? b : a) {}
    bool SameEntry(const TsgEdgeKey& o) const { return m_iA == o.m_iA && m_iB == o.m_iB; }
    // Map order: the larger index, then the smaller.
    bool operator<(const TsgEdgeKey& o) const { return m_iB != o.m_iB ? m_iB < o.m_iB : m_iA < o.m_iA; }
    bool operator==(const TsgEdgeKey& o) const { return SameEntry(o); }

    std::int32_t m_iA = -1;
    std::int32_t m_iB = -1;
};

// A triangle rotated so that its smallest index comes first, orientation
// kept: a triangle and its reverse are different keys.
struct TsgTriangleKey {
    TsgTriangleKey() = default;
    TsgTriangleKey(std::int32_t i0, std::int32_t i1, std::int32_t i2);
    // In adjacency lists a triangle and its reverse are one entry.
    bool SameEntry(const TsgTriangleKey& o) const
    {
        return m_ai[0] == o.m_ai[0] &&
               ((m_ai[1] == o.m_ai[1] && m_ai[2] == o.m_ai[2]) || (m_ai[1] == o.m_ai[2] && m_ai[2] == o.m_ai[1]));
    }
    // Map order: the third, then the second, then the first index.
    bool operator<(const TsgTriangleKey& o) const
    {
        if (m_ai[2] != o.m_ai[2]) {
            return m_ai[2] < o.m_ai[2];
        }
        if (m_ai[1] != o.m_ai[1]) {
            return m_ai[1] < o.m_ai[1];
        }
        return m_ai[0] < o.m_ai[0];
    }
    bool operator==(const TsgTriangleKey& o) const
    {
        return m_ai[0] == o.m_ai[0] && m_ai[1] == o.m_ai[1] && m_ai[2] == o.m_ai[2];
    }

    std::int32_t m_ai[3] = {-1, -1, -1};
};

// Adjacency of an indexed triangle mesh: the edges and triangles at each
// vertex and the triangles at each edge, with hooks that run whenever an
// entry is created or destroyed. Each entry carries an opaque data word
// that a derived class owns.
class TsgMeshTopology {
public:
    struct VertexEntry {
        void* m_pData = nullptr;
        TsgSmallSet<TsgEdgeKey> m_aEdges{8, 8};
        TsgSmallSet<TsgTriangleKey> m_aTriangles{8, 8};
    };
    struct EdgeEntry {
        void* m_pData = nullptr;
        TsgSmallSet<TsgTriangleKey> m_aTriangles{2, 2};
    };
    struct TriangleEntry {
        void* m_pData = nullptr;
    };
    struct Statistics {
        std::int32_t m_iVertices = 0;
        std::int32_t m_iEdges = 0;
        std::int32_t m_iTriangles = 0;
        std::int32_t m_iMaxEdgesPerVertex = 0;
        float m_fAverageEdgesPerVertex = 0.0f;
        std::int32_t m_iMaxTrianglesPerVertex = 0;
        float m_fAverageTrianglesPerVertex = 0.0f;
        std::int32_t m_iMaxTrianglesPerEdge = 0;
        float m_fAverageTrianglesPerEdge = 0.0f;
    };

    TsgMeshTopology() = default;
    virtual ~TsgMeshTopology();
    TsgMeshTopology(const TsgMeshTopology&) = delete;
    TsgMeshTopology& operator=(const TsgMeshTopology&) = delete;

    virtual std::unique_ptr<TsgMeshTopology> CreateEmpty() const;
    virtual void OnVertexAdded(std::int32_t, bool, void*&) {}
    virtual void OnVertexRemoved(std::int32_t, bool, void*) {}
    virtual void OnEdgeAdded(const TsgEdgeKey&, bool, void*&) {}
    virtual void OnEdgeRemoved(const TsgEdgeKey&, bool, void*) {}
    virtual void OnTriangleAdded(const TsgTriangleKey&, bool, void*&) {}
    virtual void OnTriangleRemoved(const TsgTriangleKey&, bool, void*) {}
    virtual void AddTriangle(const TsgTriangleKey& key) { AddTriangle(key.m_ai[0], key.m_ai[1], key.m_ai[2]); }
    // A triangle repeating a vertex is not entered.
    virtual void AddTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2);
    virtual void RemoveTriangle(const TsgTriangleKey& key) { RemoveTriangle(key.m_ai[0], key.m_ai[1], key.m_ai[2]); }
    virtual void RemoveTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2);
    virtual void RemoveAllTriangles();

    const TsgSmallSet<TsgTriangleKey>* GetEdgeTriangles(std::int32_t a, std::int32_t b) const;
    void* GetEdgeData(const TsgEdgeKey& key) const;
    const TsgSmallSet<TsgEdgeKey>* GetVertexEdges(std::int32_t v) const;
    const TsgSmallSet<TsgTriangleKey>* GetVertexTriangles(std::int32_t v) const;
    void* GetVertexData(std::int32_t v) const;
    void* GetTriangleData(const TsgTriangleKey& key) const;
    bool HasVertex(std::int32_t v) const { return m_aVertices.count(v) != 0; }
    bool HasTriangle(const TsgTriangleKey& key) const { return m_aTriangles.count(key) != 0; }

    Statistics GetStatistics() const;
    std::unique_ptr<TsgMeshTopology> CreateReversed() const;
    bool IsClosed() const;
    bool IsManifold() const;
    bool IsConnected() const;
    // One new topology per connected component (across shared edges),
    // starting from the first triangle in map order.
    void GetComponents(std::vector<std::unique_ptr<TsgMeshTopology>>& aComponents) const;
    // As GetComponents, turning each neighbour that runs a shared edge the
    // same way as the triangle it was reached from; false, with nothing
    // appended, when an edge has more than two triangles.
    bool GetOrientedComponents(std::vector<std::unique_ptr<TsgMeshTopology>>& aComponents);
    // The components' triangles one after another, each in key order; the
    // offsets get each component's start, then the total.
    std::vector<std::int32_t> GetComponentIndices(std::vector<std::int32_t>& aiOffsets) const;
    // The component of the first triangle, removed from the topology.
    std::vector<std::int32_t> ExtractComponent();
    void CopyVertices(std::set<std::int32_t>& aOut) const;
    void CopyEdges(std::set<TsgEdgeKey>& aOut) const;
    void CopyTriangles(std::set<TsgTriangleKey>& aOut) const;
    // Text dump: vertices with their edges and triangles, edges with their
    // triangles, triangles. False when the file cannot be written.
    bool Print(const char* sFileName) const;

    const std::map<std::int32_t, VertexEntry>& Vertices() const { return m_aVertices; }
    const std::map<TsgEdgeKey, EdgeEntry>& Edges() const { return m_aEdges; }
    const std::map<TsgTriangleKey, TriangleEntry>& Triangles() const { return m_aTriangles; }

protected:
    // The triangle a list entry stands for: the key, or its reverse.
    TsgTriangleKey PresentKey(const TsgTriangleKey& entry) const;
    // The component of the triangle, in walk order; with bOrient each
    // neighbour running a shared edge the same way is turned first.
    std::vector<TsgTriangleKey> WalkComponent(const TsgTriangleKey& start, std::set<TsgTriangleKey>& aSeen,
                                              bool bOrient);

    std::map<std::int32_t, VertexEntry> m_aVertices;
    std::map<TsgEdgeKey, EdgeEntry> m_aEdges;
    std::map<TsgTriangleKey, TriangleEntry> m_aTriangles;
};
