#pragma once

#include "engine/scene/tsg_bsp_node.h"

TSG_TYPE_RECORD(TsgBspTree, TsgBspNode);

// A BSP node that builds itself, and the subtree on each side, from a list
// of triangles: the first triangle's plane splits the rest.
class TsgBspTree : public TsgBspNode {
public:
    using Triangle = TsgBspTriangle;
    using TriangleList = TsgBspTriangleList;

    TsgBspTree() = default;
    // Takes the records of the list; the list is left empty.
    explicit TsgBspTree(TriangleList& aTriangles);

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;

    // A copy of what is given, appended to the list; the optional parts are
    // read only with their flag.
    static void AddTriangle(TriangleList& aList, const TsgVector3f avPosition[3], bool bHasNormals,
                            const TsgVector3f* avNormal, bool bHasColors, const TsgColorRGB* akColor,
                            bool bHasTexCoords, const TsgVector2f* avTexCoord);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    void Build(TriangleList& aTriangles);
};

TSG_REGISTER_STREAM_CLASS(TsgBspTree)
