#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry/tsg_tri_mesh.h"

class TsgCamera;

TSG_TYPE_RECORD(TsgTerrainPage, TsgTriMesh);

// A square grid of N x N 16-bit height samples (N = 2^p + 1, at most 129)
// whose triangles are regenerated, when marked dirty, from a quadtree of
// blocks and a per-sample enabled flag: right triangles are bisected
// wherever the midpoint sample is enabled. Which blocks are visible and
// which samples are enabled is decided by a camera pass, UpdateLod; until
// one has run the page draws nothing. z is the height axis.
class TsgTerrainPage : public TsgTriMesh {
public:
    static constexpr std::uint16_t NO_VERTEX = 0xFFFF;
    static constexpr std::int32_t MAX_SIZE = 129;
    enum StateBits : std::uint8_t { DIAGONAL = 1, PROCESSED = 2, VISIBLE = 4, TESTED = 8 };

    struct LodVertex {
        // Enabling propagates to both; either may live on a linked page.
        LodVertex* m_pDependent[2] = {nullptr, nullptr};
        std::uint8_t m_uEnabled = 0;

        static void Enable(LodVertex* pVertex);
        static void Disable(LodVertex* pVertex);
    };

    struct LodBlock {
        std::uint8_t m_uColumn = 0;
        std::uint8_t m_uRow = 0;
        std::uint8_t m_uStride = 0;
        std::uint8_t m_uState = 0;
        // Squared vertical errors: top, right, bottom, left midpoints, centre.
        float m_afError[5] = {};
        float m_fMaxError = 0.0f;
        float m_fLow = 0.0f;
        float m_fHigh = 0.0f;
        float m_afBoxMin[3] = {};
        float m_afBoxMax[3] = {};

        // The box placed by the page's world triple, then met with the
        // camera's frustum.
        void TestFrustum(const TsgTerrainPage& page, const TsgCamera& camera);
        void IntervalFromEye(const TsgVector3f& vEye, float fTolerance);
        void IntervalAlongView(const TsgVector3f& vDirection, float fCornerX, float fCornerY, const TsgVector3f& vEye,
                               float fTolerance, float fSpacing);
        void RefineVertices(TsgTerrainPage& page, const TsgVector3f& vEye, const TsgVector3f& vDirection,
                            float fTolerance, bool bAlongView);
        void DisableVertices(TsgTerrainPage& page);
    };

    TsgTerrainPage() = default;
    // The heights (N x N, row by row) are taken over. A size that is not
    // 2^p + 1 within 3 to 129, or heights of another length, leave an empty
    // page of size 0.
    TsgTerrainPage(std::int32_t iSize, std::vector<std::uint16_t> aHeights, float fOriginX, float fOriginY,
                   float fMinElevation, float fMaxElevation, float fSpacing);
    ~TsgTerrainPage() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A size that is not 0 or 2^p + 1 up to 129 fails the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    // Also checks that the containers hold a full-detail triangulation.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    void Draw(TsgRenderer* pRenderer) override;
    // Rebuilds rewrite the vertex, texture and index arrays.
    void SetBufferUsage() override;

    void Initialize();
    void BuildTriangles();
    // FLT_MAX outside the grid (and for NaN).
    float SampleHeight(float fX, float fY) const;

    std::uint16_t QueuePeek(std::int32_t iPlaces) const;
    std::uint16_t QueuePop();
    void QueuePush(std::uint16_t uBlock);

    void ResetQueue();
    // Eye and view direction in the page's model space.
    void UpdateLod(TsgRenderer* pRenderer, const TsgVector3f& vEye, const TsgVector3f& vDirection, bool bAlongView);
    bool IsVisible(const TsgCamera& camera);
    // One pass of the renderer's camera over pages that are drawn together
    // (linked ones among them): every queue is reset first, then each page
    // runs its pass with the camera's location and direction brought into
    // its model space through its world triple. A width above 0 is the
    // pixel width the frame draws into, and the tolerance follows it every
    // pass; else the renderer's width is taken once.
    static void UpdateLodFromCamera(const std::vector<TsgTerrainPage*>& apPages, TsgRenderer* pRenderer,
                                    float fWidth, bool bAlongView);
    // From the renderer's camera and width.
    void DeriveWorldTolerance(TsgRenderer* pRenderer, float fPixelTolerance);
    void DeriveWorldTolerance(const TsgCamera& camera, float fWidth, float fPixelTolerance);

    void LinkBelow(TsgTerrainPage& other);
    void LinkRight(TsgTerrainPage& other);
    void UnlinkBelow(TsgTerrainPage& other);
    void UnlinkRight(TsgTerrainPage& other);

    std::int32_t GetSize() const { return m_uSize; }
    const std::vector<std::uint16_t>& GetHeights() const { return m_auHeights; }
    float GetOriginX() const { return m_fOriginX; }
    float GetOriginY() const { return m_fOriginY; }
    float GetMinElevation() const { return m_fMinElevation; }
    float GetMaxElevation() const { return m_fMaxElevation; }
    float GetSpacing() const { return m_fSpacing; }
    float GetPixelTolerance() const { return m_fPixelTolerance; }
    float GetWorldTolerance() const { return m_fWorldTolerance; }
    bool IsDirty() const { return m_uDirty != 0; }
    std::int32_t GetBlockQuantity() const { return m_uBlockQuantity; }
    std::int32_t GetQueueCapacity() const { return m_uQueueCapacity; }
    std::int32_t GetQueuedCount() const { return m_uQueuedCount; }
    std::int32_t GetUnprocessedCount() const { return m_uUnprocessed; }
    LodBlock& GetBlock(std::int32_t i) { return m_aBlocks[static_cast<std::size_t>(i)]; }
    LodVertex& GetVertexRecord(std::int32_t c, std::int32_t r) { return m_aVertices[Index(c, r)]; }

    // Whether N is 0 (an empty page) or 2^p + 1 within 3 to 129.
    static bool IsValidSize(std::int32_t iSize);
    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    std::size_t Index(std::int32_t c, std::int32_t r) const
    {
        return static_cast<std::size_t>(c) + static_cast<std::size_t>(m_uSize) * static_cast<std::size_t>(r);
    }
    float HeightAt(std::size_t i) const { return m_fMinElevation + static_cast<float>(m_auHeights[i]) * m_fHeightScale; }
    std::size_t KeySample(const LodBlock& block, int k) const
    {
        return Index(block.m_uColumn + (k % 3) * block.m_uStride, block.m_uRow + (k / 3) * block.m_uStride);
    }
    void SetupBlock(std::int32_t b, std::int32_t x, std::int32_t y, std::int32_t s, bool bDiagonal);
    void ComputeErrors(std::int32_t b);
    void TessellateBlock(const LodBlock& block);
    void Bisect(std::int32_t iApex, std::int32_t iLeft, std::int32_t iRight);
    std::uint16_t EmitVertex(std::int32_t iSample);
    void RefineBlocks(const TsgCamera& camera, const TsgVector3f& vEye, const TsgVector3f& vDirection,
                      bool bAlongView);
    void RefineVertices(const TsgVector3f& vEye, const TsgVector3f& vDirection, bool bAlongView);
    void BlockInterval(LodBlock& block, const TsgVector3f& vEye, const TsgVector3f& vDirection, bool bAlongView);

    std::uint16_t m_uSize = 0;
    std::uint16_t m_uSizeMinusOne = 0;
    std::vector<std::uint16_t> m_auHeights;
    float m_fOriginX = 0.0f;
    float m_fOriginY = 0.0f;
    float m_fMinElevation = 0.0f;
    float m_fMaxElevation = 0.0f;
    float m_fSpacing = 0.0f;
    float m_fInverseSpacing = 0.0f;
    float m_fTextureStep = 0.0f;
    float m_fHeightScale = 0.0f;
    float m_fPixelTolerance = 0.0f;
    float m_fWorldTolerance = 0.0f;
    std::uint8_t m_uDirty = 0;
    std::vector<std::uint16_t> m_auVertexMap;
    std::int32_t m_iEmittedIndices = 0;
    std::vector<LodVertex> m_aVertices;
    std::uint16_t m_uBlockQuantity = 0;
    std::vector<LodBlock> m_aBlocks;
    std::uint16_t m_uQueueCapacity = 0;
    std::vector<std::uint16_t> m_auQueue;
    std::uint16_t m_uFront = 0;
    std::uint16_t m_uRear = 0;
    std::uint16_t m_uUnprocessed = 0;
    std::uint16_t m_uQueuedCount = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgTerrainPage)
