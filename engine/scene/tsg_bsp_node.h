#pragma once

#include <memory>
#include <vector>

#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_plane.h"
#include "engine/math/tsg_vector2f.h"
#include "engine/scene/tsg_node.h"

// Construction input of a BSP tree: three positions and, for all three
// corners or none, normals, colours and texture coordinates.
struct TsgBspTriangle {
    TsgVector3f m_avPosition[3];
    bool m_bHasNormals = false;
    TsgVector3f m_avNormal[3];
    bool m_bHasColors = false;
    TsgColorRGB m_akColor[3];
    bool m_bHasTexCoords = false;
    TsgVector2f m_avTexCoord[3];
};
using TsgBspTriangleList = std::vector<std::unique_ptr<TsgBspTriangle>>;

TSG_TYPE_RECORD(TsgBspNode, TsgNode);

// Splits space by a plane and draws its positive child (slot 0) and
// negative child (slot 2) far side first as seen from the camera. The
// middle child (slot 1) is never drawn here.
class TsgBspNode : public TsgNode {
public:
    static constexpr std::int32_t POSITIVE = 0;
    static constexpr std::int32_t MIDDLE = 1;
    static constexpr std::int32_t NEGATIVE = 2;

    TsgBspNode();
    ~TsgBspNode() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // A draw goes on to the far child, unless the view cone points away
    // from it, then the near one, past their flags.
    void PassOn(const TsgWalkPass& pass, TsgWalkList& list) override;

    TsgSmartPointer<TsgSpatial> GetPositiveChild() const { return GetChild(POSITIVE); }
    TsgSmartPointer<TsgSpatial> GetNegativeChild() const { return GetChild(NEGATIVE); }
    TsgSmartPointer<TsgSpatial> AttachPositiveChild(TsgSpatial* pChild) { return SetChild(POSITIVE, pChild); }
    TsgSmartPointer<TsgSpatial> AttachNegativeChild(TsgSpatial* pChild) { return SetChild(NEGATIVE, pChild); }
    TsgSmartPointer<TsgSpatial> DetachPositiveChild() { return DetachChildAt(POSITIVE); }
    TsgSmartPointer<TsgSpatial> DetachNegativeChild() { return DetachChildAt(NEGATIVE); }
    // The leaf of the world point: none when the side it lies on has no
    // BSP node below.
    TsgBspNode* GetContainingLeaf(const TsgVector3f& vPoint);

    const TsgPlane& GetModelPlane() const { return m_kModelPlane; }
    void SetModelPlane(const TsgPlane& kPlane) { m_kModelPlane = kPlane; }
    const TsgPlane& GetWorldPlane() const { return m_kWorldPlane; }
    // The triangles lying in the plane of a built tree's node; none else.
    const TsgBspTriangleList* GetTriangles() const { return m_pTriangles.get(); }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    // The plane in world space, once the node is placed.
    void PlaceAttached() override;
    void LoadPlane(TsgStream& stream);
    void SavePlane(TsgStream& stream) const;

    TsgPlane m_kModelPlane;
    TsgPlane m_kWorldPlane;
    std::unique_ptr<TsgBspTriangleList> m_pTriangles;
};

TSG_REGISTER_STREAM_CLASS(TsgBspNode)
