#pragma once

#include <cstdint>

#include "engine/geometry/tsg_geometry.h"

TSG_TYPE_RECORD(TsgPolyline, TsgGeometry);

// A chain of connected vertices, open or closed into a loop, with normals
// that point away from each bend. Its index array 0 .. n - 1 is rebuilt,
// never saved.
class TsgPolyline : public TsgGeometry {
public:
    TsgPolyline();
    TsgPolyline(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                TsgSmartVector2fDataContainer* pTex0, bool bClosed);
    ~TsgPolyline() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A quantity that no stream could hold, or positions and containers
    // shorter than it, fail the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    void Draw(TsgRenderer* pRenderer) override;
    // False, nothing written, when the positions or normals hold fewer
    // entries than the vertex quantity; a line of fewer than two vertices,
    // or without positions or normals, has nothing to recompute (true).
    // Nothing is thrown. An open line of two vertices has no bend: its
    // normals are zero.
    bool RecomputeModelNormals() override;

    void SetData(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                 TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                 TsgSmartVector2fDataContainer* pTex0, bool bClosed);
    // Start and end of segment i; the last segment of a closed line ends at
    // vertex 0. Positions outside the array throw std::out_of_range.
    void GetSegment(std::int32_t iSegment, TsgVector3f& vStart, TsgVector3f& vEnd) const;

    bool IsClosed() const { return m_bClosed; }
    std::int32_t GetActiveQuantity() const { return m_iActiveQuantity; }
    // Kept within [0, vertex quantity], so a draw never reads past the arrays.
    void SetActiveQuantity(std::int32_t iActive);
    // A loaded line may share it with others of its load: read only, and
    // longer than the line, whose indices are its first vertex-quantity
    // entries. Its data and SetData give the line a new one.
    const TsgSmartIntDataContainer* GetIndexContainer() const { return m_spIndices.Get(); }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    void BuildIndices();

    bool m_bClosed = false;
    TsgHeldPointer<TsgSmartIntDataContainer> m_spIndices{this};
    std::int32_t m_iActiveQuantity = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgPolyline)
