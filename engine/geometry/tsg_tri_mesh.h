#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry/tsg_geometry.h"

TSG_TYPE_RECORD(TsgTriMesh, TsgGeometry);

// Indexed triangles (TRIANGLES or TRIANGLE_STRIP; other primitive types make
// triangle access, picking and normals do nothing) with optional smoothing
// groups from which vertex normals are computed.
//
// A mesh whose arrays do not fit one another (an array shorter than the
// vertex quantity, an index naming no vertex, fewer indices or groups than
// the triangles need) loads and stays in its scene as it is: every reader
// takes only what the arrays hold. Counts past every array they size are
// clamped to them in the link pass (tsg_stream.h).
//
// Which triangles are drawn and picked is decided in one place,
// GetDrawnTriangles: those whose three corners are in the index array and
// name one of the drawn vertices (GetDrawnVertexCount). The draw leaves out
// an array shorter than the drawn vertices; bounds and normals skip or
// refuse what they cannot read.
class TsgTriMesh : public TsgGeometry {
public:
    enum PrimitiveType : std::int32_t {
        POINTS = 0, LINES, LINE_LOOP, LINE_STRIP, TRIANGLES, TRIANGLE_STRIP, TRIANGLE_FAN, QUADS, QUAD_STRIP, POLYGON
    };

    class PickRecord : public TsgGeometry::PickRecord {
    public:
        PickRecord(TsgTriMesh* pMesh, float fRayT, std::int32_t iTriangle, float fW0, float fW1, float fW2)
            : TsgGeometry::PickRecord(pMesh, fRayT), m_iTriangle(iTriangle), m_fW0(fW0), m_fW1(fW1), m_fW2(fW2)
        {
        }
        ~PickRecord() override;

        std::int32_t m_iTriangle;
        float m_fW0;
        float m_fW1;
        float m_fW2;
    };

    TsgTriMesh();
    TsgTriMesh(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
               TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
               TsgSmartVector2fDataContainer* pTex0, std::int32_t iTriangleQuantity, TsgSmartIntDataContainer* pIndices,
               TsgSmartVector2fDataContainer* pTex1, TsgSmartVector2fDataContainer* pTex2,
               TsgSmartVector2fDataContainer* pTex3, TsgSmartVector2fDataContainer* pBumpTex,
               TsgObject* pVertexShader, TsgObject* pPixelShader, TsgSmartIntDataContainer* pSmoothingGroups);
    ~TsgTriMesh() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    TsgObject* CloneShared() override;
    void PrepareAfterLoad() override;
    // The ray in model space, or as it is when the vertices are already in
    // world space.
    void Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults) override;
    void Draw(TsgRenderer* pRenderer) override;
    bool RecomputeModelNormals() override;
    void SetBufferUsage() override;

    virtual void BuildSmoothingLists();
    virtual void FreeSmoothingLists();

    void SetData(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                 TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                 TsgSmartVector2fDataContainer* pTex0, std::int32_t iTriangleQuantity,
                 TsgSmartIntDataContainer* pIndices, TsgSmartVector2fDataContainer* pTex1,
                 TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                 TsgSmartVector2fDataContainer* pBumpTex, TsgSmartIntDataContainer* pSmoothingGroups);
    void Resize(std::int32_t iVertexQuantity, std::int32_t iTriangleQuantity);

    // Out-of-range indices throw std::out_of_range; other primitive types
    // leave the outputs untouched.
    void GetTriangle(std::int32_t iTriangle, TsgVector3f& v0, TsgVector3f& v1, TsgVector3f& v2) const;
    void GetTriangleIndices(std::int32_t iTriangle, std::int32_t& i0, std::int32_t& i1, std::int32_t& i2) const;
    // True when the indices, smoothing groups and containers fit the counts.
    bool IsConsistent() const;
    // The indices a draw hands on: 3 per triangle, or 2 more than the
    // triangles of a strip; 0 for the other primitive types.
    std::int64_t GetDrawnIndexCount() const;
    // The vertices a draw and a pick take: the vertex quantity, or fewer
    // when the positions hold fewer; 0 without positions.
    std::int32_t GetDrawnVertexCount() const;

    // The triangles a draw and a pick take. Each call reads the drawn
    // indices once (the array can be written through any reference to it);
    // the kept triangles are worked out again only when what decides them
    // changed (the indices, the drawn vertices, the triangle quantity, the
    // primitive type), and a mesh that claims triangles and has none left
    // says so once in the debug output each time that happens.
    class DrawnTriangles {
    public:
        // Every triangle the quantity claims: the index array is drawn as it
        // stands, GetDrawnIndexCount of it.
        bool IsWhole() const { return m_bWhole; }
        std::size_t GetCount() const { return m_uCount; }
        // Unless whole: the kept triangles' corners, three each as separate
        // triangles (a strip's odd ones turned, so they face as in the
        // strip), and their numbers in the mesh.
        const std::vector<std::int32_t>& GetIndices() const { return m_aIndices; }
        const std::vector<std::int32_t>& GetTriangles() const { return m_aTriangles; }

    private:
        friend class TsgTriMesh;
        const TsgSmartIntDataContainer* m_pIndices = nullptr;
        std::int32_t m_iVertices = -1;
        std::int32_t m_iTriangles = -1;
        std::int32_t m_iType = -1;
        bool m_bWhole = false;
        std::size_t m_uCount = 0;
        std::vector<std::int32_t> m_aIndices;
        std::vector<std::int32_t> m_aTriangles;
        // Unless whole: the indices they were worked out from.
        std::vector<std::int32_t> m_aSeen;
    };
    const DrawnTriangles& GetDrawnTriangles() const;

    std::int32_t GetPrimitiveType() const { return m_iPrimitiveType; }
    void SetPrimitiveType(std::int32_t iType) { m_iPrimitiveType = iType; }
    std::int32_t GetTriangleQuantity() const { return m_iTriangleQuantity; }
    TsgSmartIntDataContainer* GetIndexContainer() const { return m_spIndices.Get(); }
    TsgSmartIntDataContainer* GetSmoothingGroupContainer() const { return m_spSmoothingGroups.Get(); }
    // Per triangle the vertices its face normal goes to. A triangle in a
    // non-zero group holds, per corner, the key of (corner position, group),
    // whose vertices form one shared run; a triangle in group 0 holds its
    // corners. Nothing is copied per triangle.
    class SmoothingLists {
    public:
        // One triangle's list; equal to nullptr for a triangle that has none.
        class List {
        public:
            bool operator==(std::nullptr_t) const { return m_pSlots == nullptr; }
            // Calls f(vertex) for each vertex of the list, corner by corner,
            // each key's vertices ascending.
            template <class F>
            void ForEach(F&& f) const
            {
                m_pLists->MakeRuns();
                for (int i = 0; i < 3; ++i) {
                    const std::int32_t iSlot = m_pSlots[i];
                    if (iSlot >= 0) {
                        f(iSlot);
                        continue;
                    }
                    const std::int32_t iKey = KeyOfSlot(iSlot);
                    if (iKey >= 0) {
                        const std::uint32_t* pStart = m_pLists->m_aRunStart.data() + iKey;
                        for (std::uint32_t u = pStart[0]; u != pStart[1]; ++u) {
                            f(m_pLists->m_aRuns[u]);
                        }
                    }
                }
            }

        private:
            friend class SmoothingLists;
            List(const SmoothingLists* pLists, const std::int32_t* pSlots) : m_pLists(pLists), m_pSlots(pSlots) {}
            const SmoothingLists* m_pLists;
            const std::int32_t* m_pSlots;
        };

        std::size_t size() const { return m_aSlots.size() / 3; }
        List operator[](std::size_t i) const
        {
            const std::int32_t* pSlots = m_aSlots.data() + 3 * i;
            return List(this, pSlots[0] == NONE ? nullptr : pSlots);
        }

    private:
        friend class TsgTriMesh;
        // A slot >= 0 is a vertex; below that it is -2 - key, -1 being no
        // key (a NaN position). NONE in the first slot: no list.
        static constexpr std::int32_t NONE = INT32_MIN;
        static std::int32_t SlotOfKey(std::int32_t iKey) { return -2 - iKey; }
        static std::int32_t KeyOfSlot(std::int32_t iSlot) { return -2 - iSlot; }
        void clear()
        {
            m_aSlots.clear();
            m_aRunStart.clear();
            m_aRuns.clear();
            m_bRuns = false;
            m_aSumKey.clear();
            m_uOwnSums = 0;
            m_aMixedStart.clear();
            m_aMixed.clear();
            m_aKeySum.clear();
            m_uKeys = 0;
        }
        // The normals never enumerate a key's vertices, so the runs are made
        // when a list is first walked.
        void MakeRuns() const;
        // Three slots per triangle.
        std::vector<std::int32_t> m_aSlots;
        // Key k's vertices are m_aRuns[m_aRunStart[k], m_aRunStart[k + 1]),
        // ascending; valid when m_bRuns.
        mutable std::vector<std::uint32_t> m_aRunStart;
        mutable std::vector<std::int32_t> m_aRuns;
        mutable bool m_bRuns = false;
        // Per vertex the key whose sum is its normal, or -1 when it sums on
        // its own (group 0, NaN position, or mixed).
        std::vector<std::int32_t> m_aSumKey;
        // How many entries of m_aSumKey are -1.
        std::size_t m_uOwnSums = 0;
        // A mixed vertex is keyed but also a corner of a group-0 triangle: it
        // takes its key's contributions and its own in triangle order. Per
        // key, m_aMixed[m_aMixedStart[k], m_aMixedStart[k + 1]); empty when
        // the mesh has none.
        std::vector<std::uint32_t> m_aMixedStart;
        std::vector<std::int32_t> m_aMixed;
        // How many keys the lists hold.
        std::size_t m_uKeys = 0;
        // Per key, the sum of its faces' normals; sized and zeroed by each
        // recomputation, kept to spare an allocation on every one.
        std::vector<TsgVector3f> m_aKeySum;
    };
    const SmoothingLists& GetSmoothingLists() const { return m_aLists; }

    static const char* GetPrimitiveName(std::int32_t iType);
    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    bool HasTriangles() const { return m_iPrimitiveType == TRIANGLES || m_iPrimitiveType == TRIANGLE_STRIP; }
    // The corner indices as stored, bounds-checked against the index array.
    void GetCorners(std::int32_t iTriangle, std::int32_t& a, std::int32_t& b, std::int32_t& c) const;
    // How many triangles have all their corners in the index array (those
    // GetCorners does not throw for).
    std::size_t CornerFit() const;
    // The normals from the faces; corners or lists that do not fit the
    // arrays throw std::out_of_range.
    void SumFaceNormals();

    std::int32_t m_iPrimitiveType = TRIANGLES;
    std::int32_t m_iTriangleQuantity = 0;
    TsgHeldPointer<TsgSmartIntDataContainer> m_spIndices{this};
    TsgHeldPointer<TsgSmartIntDataContainer> m_spSmoothingGroups{this};
    SmoothingLists m_aLists;
    mutable DrawnTriangles m_kDrawn;
};

// Two-sided ray-triangle test; on a hit t, w0, w1 and w2 are set so that
// origin + t * direction = w0 * p0 + w1 * p1 + w2 * p2.
bool intersectRayTriangle(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, const TsgVector3f& p0,
                          const TsgVector3f& p1, const TsgVector3f& p2, float& fT, float& fW0, float& fW1, float& fW2);

TSG_REGISTER_STREAM_CLASS(TsgTriMesh)
