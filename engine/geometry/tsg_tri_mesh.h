#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry/tsg_geometry.h"

// Indexed triangles (TRIANGLES or TRIANGLE_STRIP; other primitive types make
// triangle access, picking and normals do nothing) with optional smoothing
// groups from which vertex normals are computed.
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
    // Also checks the loaded arrays against each other; a mesh whose
    // indices or containers do not fit its vertices fails the load.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    TsgObject* CloneShared() override;
    void PrepareAfterLoad() override;
    void Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults) override;
    void Draw(TsgRenderer* pRenderer) override;
    void RecomputeModelNormals() override;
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

    std::int32_t GetPrimitiveType() const { return m_iPrimitiveType; }
    void SetPrimitiveType(std::int32_t iType) { m_iPrimitiveType = iType; }
    std::int32_t GetTriangleQuantity() const { return m_iTriangleQuantity; }
    TsgSmartIntDataContainer* GetIndexContainer() const { return m_spIndices.Get(); }
    TsgSmartIntDataContainer* GetSmoothingGroupContainer() const { return m_spSmoothingGroups.Get(); }
    // Per triangle the vertices its face normal goes to, ended by -1; null
    // for a triangle that has no list.
    class SmoothingLists {
    public:
        std::size_t size() const { return m_aOffsets.empty() ? 0 : m_aOffsets.size() - 1; }
        const std::int32_t* operator[](std::size_t i) const
        {
            return m_aOffsets[i] == m_aOffsets[i + 1] ? nullptr : m_aIndices.data() + m_aOffsets[i];
        }

    private:
        friend class TsgTriMesh;
        void clear()
        {
            m_aOffsets.clear();
            m_aIndices.clear();
        }
        // Triangle i's list is m_aIndices[m_aOffsets[i], m_aOffsets[i + 1]).
        std::vector<std::size_t> m_aOffsets;
        std::vector<std::int32_t> m_aIndices;
    };
    const SmoothingLists& GetSmoothingLists() const { return m_aLists; }

    static const char* GetPrimitiveName(std::int32_t iType);
    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    bool HasTriangles() const { return m_iPrimitiveType == TRIANGLES || m_iPrimitiveType == TRIANGLE_STRIP; }
    // The corner indices as stored, bounds-checked against the index array.
    void GetCorners(std::int32_t iTriangle, std::int32_t& a, std::int32_t& b, std::int32_t& c) const;

    std::int32_t m_iPrimitiveType = TRIANGLES;
    std::int32_t m_iTriangleQuantity = 0;
    TsgSmartPointer<TsgSmartIntDataContainer> m_spIndices;
    TsgSmartPointer<TsgSmartIntDataContainer> m_spSmoothingGroups;
    SmoothingLists m_aLists;
};

// Two-sided ray-triangle test; on a hit t, w0, w1 and w2 are set so that
// origin + t * direction = w0 * p0 + w1 * p1 + w2 * p2.
bool intersectRayTriangle(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, const TsgVector3f& p0,
                          const TsgVector3f& p1, const TsgVector3f& p2, float& fT, float& fW0, float& fW1, float& fW2);

// Installs the buffer-usage step of the stream for every geometry.
bool TsgInstallGeometryPreparer();

TSG_REGISTER_STREAM_CLASS(TsgTriMesh)
