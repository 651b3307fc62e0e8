#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geometry/tsg_bezier_patch.h"
#include "engine/geometry/tsg_geometry.h"
#include "engine/geometry/tsg_tri_mesh.h"

TSG_TYPE_RECORD(TsgBezierMesh, TsgGeometry);

// A surface of Bezier patches. Its own geometry arrays are the control net;
// what is drawn and picked is the output triangle list, rebuilt from the
// net only by SetTessellationLevel (a loaded mesh keeps its stored one).
class TsgBezierMesh : public TsgGeometry {
public:
    class PickRecord : public TsgSpatial::PickRecord {
    public:
        PickRecord(TsgBezierMesh* pMesh, float fRayT, std::int32_t iPatch, std::int32_t iTriangle, float fW0,
                   float fW1, float fW2)
            : TsgSpatial::PickRecord(pMesh, fRayT),
              m_iPatch(iPatch),
              m_iTriangle(iTriangle),
              m_fW0(fW0),
              m_fW1(fW1),
              m_fW2(fW2)
        {
        }
        ~PickRecord() override;

        std::int32_t m_iPatch;
        std::int32_t m_iTriangle;
        float m_fW0;
        float m_fW1;
        float m_fW2;
    };

    TsgBezierMesh();
    // Takes the patch array over (a counted reference per entry) and
    // tessellates at level 0.
    TsgBezierMesh(std::int32_t iControlQuantity, TsgSmartVector3fDataContainer* pCtrlPositions, bool bNormals,
                  TsgSmartColorRGBDataContainer* pCtrlColors, TsgSmartVector2fDataContainer* pCtrlTextures,
                  std::int32_t iPatchQuantity, TsgBezierPatch** apPatch);
    ~TsgBezierMesh() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    // Also checks the patches, the control net and the stored output mesh
    // against each other; a mesh that could not be drawn, picked or
    // tessellated safely fails the load.
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;
    void Pick(const TsgVector3f& vOrigin, const TsgVector3f& vDirection, PickArray& aResults) override;
    void Draw(TsgRenderer* pRenderer) override;
    void RefreshWorldBound() override;
    void UpdateRenderStates(TsgRenderStateStacks& stacks) override;
    bool RecomputeModelNormals() override { return true; }

    // Sums of the patches' counts at the level.
    void CountTessellation(std::int32_t iLevel, std::int32_t& iVertices, std::int32_t& iTriangles) const;
    // Rebuilds the output mesh. Refused (false, nothing changed) when a
    // patch is missing or reads outside the control net, or the level's
    // counts do not fit.
    bool SetTessellationLevel(std::int32_t iLevel);
    // Whether the patches and control net can be tessellated at the level.
    bool CanTessellate(std::int32_t iLevel) const;

    std::int32_t GetTessellationLevel() const { return m_iLevel; }
    std::int32_t GetPatchQuantity() const { return static_cast<std::int32_t>(m_aspPatch.size()); }
    TsgBezierPatch* GetPatch(std::int32_t i) const { return m_aspPatch.at(static_cast<std::size_t>(i)).Get(); }
    TsgTriMesh* GetOutputMesh() const { return m_spOutput.Get(); }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    // Its own placement, which the output mesh takes too.
    void PlaceSelf() override;

private:
    // Whether the stored output mesh has exactly the layout of the level.
    bool OutputMatchesLevel() const;

    std::vector<TsgHeldPointer<TsgBezierPatch>> m_aspPatch;
    TsgHeldPointer<TsgTriMesh> m_spOutput{this};
    std::int32_t m_iLevel = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgBezierMesh)
