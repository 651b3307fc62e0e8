#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/geometry/tsg_geometry.h"

TSG_TYPE_RECORD(TsgPolypoint, TsgGeometry);

// A set of points of which the first ones, the active points, are in use.
// Its index array 0 .. n - 1 is rebuilt, never saved.
class TsgPolypoint : public TsgGeometry {
public:
    TsgPolypoint();
    TsgPolypoint(std::int32_t iVertexQuantity, TsgSmartVector3fDataContainer* pVertices,
                 TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                 TsgSmartVector2fDataContainer* pTex0);
    ~TsgPolypoint() override;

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
    // Points have no normals of their own to derive.
    bool RecomputeModelNormals() override { return true; }

    std::int32_t GetActiveQuantity() const { return m_iActiveQuantity; }
    // Kept within [0, vertex quantity], so a draw or the point controller
    // never reads past the arrays.
    void SetActiveQuantity(std::int32_t iActive);
    // 0 .. vertex quantity - 1; a loaded point set reads them from the start
    // of a sequence its load shares.
    std::span<const std::int32_t> GetIndices() const;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    void BuildIndices();

    std::int32_t m_iActiveQuantity = 0;
    // Shared with the load's other geometries, as long as the largest count
    // among them; never written once built.
    std::shared_ptr<const std::vector<std::int32_t>> m_spIndices;
};

TSG_REGISTER_STREAM_CLASS(TsgPolypoint)
