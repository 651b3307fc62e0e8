#pragma once

#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/math/tsg_vector3f.h"

class TsgCamera;
class TsgConvexRegion;
class TsgMatrix3f;
class TsgRenderer;

TSG_TYPE_RECORD(TsgPortal, TsgObject);

// A convex polygon leading from one convex region into another. Drawing
// through it clips the region behind with planes through the eye and each
// edge, pushed onto the camera while that region is drawn.
class TsgPortal : public TsgObject {
public:
    TsgPortal() = default;
    // The vertices are copied; world vertices start equal to them.
    TsgPortal(std::vector<TsgVector3f> avModelVertices, TsgConvexRegion* pAdjacent, bool bOpen);

    const TsgTypeRecord* getTypeRecord() const override;
    // The vertex count is checked against the bytes left.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    // Itself, then the region it leads into.
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    void UpdateWorldVertices(const TsgMatrix3f& mRotate, const TsgVector3f& vTranslate, float fScale);
    // The view through the portal for a draw of the region beyond: the
    // planes through the eye and each edge pushed on the camera, their
    // count handed back; -1, nothing pushed, when closed, culled by the
    // camera's planes or leading nowhere. CloseView pops what OpenView
    // pushed.
    std::int32_t OpenView(TsgCamera* pCamera);
    void CloseView(TsgCamera* pCamera, std::int32_t iPushed);

    std::int32_t GetVertexCount() const { return static_cast<std::int32_t>(m_avModel.size()); }
    const std::vector<TsgVector3f>& GetModelVertices() const { return m_avModel; }
    const std::vector<TsgVector3f>& GetWorldVertices() const { return m_avWorld; }
    TsgConvexRegion* GetAdjacentRegion() const { return m_pAdjacent; }
    void SetAdjacentRegion(TsgConvexRegion* pRegion) { m_pAdjacent = pRegion; }
    bool IsOpen() const { return m_uOpen != 0; }
    void SetOpen(bool bOpen) { m_uOpen = bOpen ? 1 : 0; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    std::vector<TsgVector3f> m_avModel;
    std::vector<TsgVector3f> m_avWorld;
    // Not counted: regions hold portals, not the other way round.
    TsgPlainPointer<TsgConvexRegion> m_pAdjacent;
    std::uint8_t m_uOpen = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgPortal)
