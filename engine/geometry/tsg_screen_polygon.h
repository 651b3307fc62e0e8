#pragma once

#include <cstdint>

#include "engine/geometry/tsg_tri_mesh.h"

TSG_TYPE_RECORD(TsgScreenPolygon, TsgObject);

// A polygon given by its corners, drawn in screen coordinates over the
// scene: a mesh holding it as a fan of triangles (0, k + 1, k + 2) around
// corner 0, which covers the polygon when it is convex. Not part of the
// hierarchy; renderers draw it through their screen-polygon operation.
class TsgScreenPolygon : public TsgObject {
public:
    TsgScreenPolygon();
    // Fewer than three corners make no polygon: it is left without a mesh.
    TsgScreenPolygon(std::int32_t iCornerQuantity, TsgSmartVector3fDataContainer* pPositions,
                     TsgSmartVector3fDataContainer* pNormals, TsgSmartColorRGBDataContainer* pColors,
                     TsgSmartVector2fDataContainer* pTex0, TsgSmartVector2fDataContainer* pTex1,
                     TsgSmartVector2fDataContainer* pTex2, TsgSmartVector2fDataContainer* pTex3,
                     TsgSmartVector2fDataContainer* pBumpTex);
    ~TsgScreenPolygon() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // The polygon itself, else the mesh's answer.
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;

    // None after default construction or for fewer than three corners.
    TsgTriMesh* GetMesh() const { return m_spMesh.Get(); }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    TsgHeldPointer<TsgTriMesh> m_spMesh{this};
};

// The polygon mesh's shaders and states when a propagation filled its set,
// then the renderer's DrawScreenPolygon.
void TsgDrawScreenPolygonMesh(TsgRenderer* pRenderer, TsgScreenPolygon* pPolygon);

TSG_REGISTER_STREAM_CLASS(TsgScreenPolygon)
