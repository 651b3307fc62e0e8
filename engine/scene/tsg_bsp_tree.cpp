/*
 * Turns a list of triangles into a tree of planes. Each round of Build takes one node and its
 * list, makes the first triangle's plane the node's plane, keeps coplanar triangles in the node
 * and hands the others to a positive and a negative child, cutting those that straddle the plane.
 * Cut triangles go through cornerOf, crossing and appendPiece, so the pieces keep the attribute
 * flags and winding of their source. Whole triangles are moved, not copied, from list to list.
 */
#include "engine/scene/tsg_bsp_tree.h"

#include <cfloat>
#include <cmath>

#include "engine/core/tsg_string_tree.h"

namespace {

// One corner with every attribute, for interpolation along an edge.
struct Corner {
    TsgVector3f m_vPosition;
    TsgVector3f m_vNormal;
    TsgColorRGB m_kColor;
    TsgVector2f m_vTexCoord;
};

Corner cornerOf(const TsgBspTriangle& t, int i)
{
    return {t.m_avPosition[i], t.m_avNormal[i], t.m_akColor[i], t.m_avTexCoord[i]};
}

Corner crossing(const Corner& a, const Corner& b, float t, bool bNormals)
{
    Corner c;
    c.m_vPosition = a.m_vPosition + t * (b.m_vPosition - a.m_vPosition);
    c.m_vNormal = a.m_vNormal + t * (b.m_vNormal - a.m_vNormal);
    // Blending shortens unit normals: halfway between (1,0,0) and (0,1,0) the result is about 0.71
    // long, so it is scaled back. Without normals the blended values carry no meaning and are left
    // as they are.
    if (bNormals) {
        c.m_vNormal.Normalize();
    }
    c.m_kColor = a.m_kColor + t * (b.m_kColor - a.m_kColor);
    c.m_vTexCoord = {a.m_vTexCoord.x + t * (b.m_vTexCoord.x - a.m_vTexCoord.x),
                     a.m_vTexCoord.y + t * (b.m_vTexCoord.y - a.m_vTexCoord.y)};
    return c;
}

// Fan-triangulates a convex piece (3 or 4 corners) in the source's winding.
void appendPiece(const TsgBspTriangle& source, const Corner* aCorners, int iCount, TsgBspTriangleList& aOut)
{
    // Corners 0, 1, 2, 3 give the triangles (0,1,2) and (0,2,3); three corners give one, and fewer
    // than three give none.
    for (int k = 1; k + 1 < iCount; ++k) {
        auto pPiece = std::make_unique<TsgBspTriangle>();
        pPiece->m_bHasNormals = source.m_bHasNormals;
        pPiece->m_bHasColors = source.m_bHasColors;
        pPiece->m_bHasTexCoords = source.m_bHasTexCoords;
        const int aiIndex[3] = {0, k, k + 1};
        for (int i = 0; i < 3; ++i) {
            const Corner& c = aCorners[aiIndex[i]];
            pPiece->m_avPosition[i] = c.m_vPosition;
            pPiece->m_avNormal[i] = c.m_vNormal;
            pPiece->m_akColor[i] = c.m_kColor;
            pPiece->m_avTexCoord[i] = c.m_vTexCoord;
        }
        aOut.push_back(std::move(pPiece));
    }
}

}  // namespace

TsgBspTree::TsgBspTree(TriangleList& aTriangles) { Build(aTriangles); }

const TsgTypeRecord* TsgBspTree::getTypeRecord() const { return &TsgTypeOf<TsgBspTree>; }

std::size_t TsgBspTree::GetHeapSize() const
{
    return TsgBspNode::GetHeapSize() + (sizeof(TsgBspTree) - sizeof(TsgBspNode));
}

TsgStringTreePtr TsgBspTree::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBspTree::ExpandStringTree, this, &TsgTypeOf<TsgBspTree>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgBspTree>.GetName(), GetName()));
    pTree->SetChild(0, TsgBspNode::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgBspTree::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgBspTree>(pObject);
    // The qualified call skips virtual dispatch. When this entry stands as the base part of a
    // derived object's tree, a virtual call would start again at the derived level.
    return pNode == nullptr ? nullptr : pNode->TsgBspTree::BuildStringTree(bFull);
}

void TsgBspTree::AddTriangle(TriangleList& aList, const TsgVector3f avPosition[3], bool bHasNormals,
                             const TsgVector3f* avNormal, bool bHasColors, const TsgColorRGB* akColor,
                             bool bHasTexCoords, const TsgVector2f* avTexCoord)
{
    auto pTriangle = std::make_unique<Triangle>();
    // A flag without its array is dropped, so a stored flag means the three values were really
    // copied.
    pTriangle->m_bHasNormals = bHasNormals && avNormal != nullptr;
    pTriangle->m_bHasColors = bHasColors && akColor != nullptr;
    pTriangle->m_bHasTexCoords = bHasTexCoords && avTexCoord != nullptr;
    for (int i = 0; i < 3; ++i) {
        pTriangle->m_avPosition[i] = avPosition[i];
        if (pTriangle->m_bHasNormals) {
            pTriangle->m_avNormal[i] = avNormal[i];
        }
        if (pTriangle->m_bHasColors) {
            pTriangle->m_akColor[i] = akColor[i];
        }
        if (pTriangle->m_bHasTexCoords) {
            pTriangle->m_avTexCoord[i] = avTexCoord[i];
        }
    }
    aList.push_back(std::move(pTriangle));
}

// Iterative over the sides still to build, so a deep tree cannot exhaust
// the stack.
void TsgBspTree::Build(TriangleList& aTriangles)
{
    struct Pending {
        TsgBspTree* m_pNode;
        TriangleList m_aTriangles;
    };
    std::vector<Pending> aPending;
    aPending.push_back({this, std::move(aTriangles)});
    // A moved-from vector has no promised content, so the clear is what leaves the caller's list
    // surely empty.
    aTriangles.clear();
    while (!aPending.empty()) {
        Pending work = std::move(aPending.back());
        aPending.pop_back();
        // This happens only for the root, as children are queued only with triangles. The node
        // then gets no plane and no triangle list here.
        if (work.m_aTriangles.empty()) {
            continue;
        }
        TsgBspTree* pNode = work.m_pNode;
        // Slot 0 is null from here on, which is why the loop below starts at 1.
        std::unique_ptr<Triangle> pFirst = std::move(work.m_aTriangles.front());
        const TsgVector3f& a = pFirst->m_avPosition[0];
        TsgVector3f vNormal = (pFirst->m_avPosition[1] - a).Cross(pFirst->m_avPosition[2] - a);
        vNormal.Normalize();
        pNode->m_kModelPlane = {vNormal, vNormal.Dot(a)};
        pNode->m_pTriangles = std::make_unique<TriangleList>();
        pNode->m_pTriangles->push_back(std::move(pFirst));

        TriangleList aPositive;
        TriangleList aNegative;
        for (std::size_t t = 1; t < work.m_aTriangles.size(); ++t) {
            std::unique_ptr<Triangle>& pTriangle = work.m_aTriangles[t];
            float afDistance[3];
            bool bAbove = false;
            bool bBelow = false;
            for (int i = 0; i < 3; ++i) {
                float d = pNode->m_kModelPlane.DistanceTo(pTriangle->m_avPosition[i]);
                // Snapping near-zero distances to exactly 0 lets the sign tests below agree on
                // what lies on the plane, so rounding this small does not produce sliver pieces.
                if (std::fabs(d) <= FLT_EPSILON) {
                    d = 0.0f;
                }
                afDistance[i] = d;
                bAbove = bAbove || d > 0.0f;
                bBelow = bBelow || d < 0.0f;
            }
            if (bAbove && !bBelow) {
                aPositive.push_back(std::move(pTriangle));
            } else if (bBelow && !bAbove) {
                aNegative.push_back(std::move(pTriangle));
            } else if (!bAbove && !bBelow) {
                pNode->m_pTriangles->push_back(std::move(pTriangle));
            } else {
                // Walk the edges in winding order; corners on the plane go
                // to both pieces, crossings are cut at t = d1 / (d1 - d2).
                Corner aAbove[4];
                // Four is the most one side can get: with one corner above and two below, the
                // lower side holds 2 corners and 2 crossings, the upper 1 and 2.
                Corner aBelow[4];
                int iAbove = 0;
                int iBelow = 0;
                for (int i = 0; i < 3; ++i) {
                    const int j = (i + 1) % 3;
                    const Corner c = cornerOf(*pTriangle, i);
                    if (afDistance[i] >= 0.0f) {
                        aAbove[iAbove++] = c;
                    }
                    if (afDistance[i] <= 0.0f) {
                        aBelow[iBelow++] = c;
                    }
                    // The signs must be strictly opposite, so an edge ending on the plane adds no
                    // crossing and its corner is not listed twice.
                    if ((afDistance[i] > 0.0f && afDistance[j] < 0.0f) ||
                        (afDistance[i] < 0.0f && afDistance[j] > 0.0f)) {
                        // Distances 3 and -1 give 3 / 4 = 0.75 of the way to the next corner; the
                        // other way round, -1 / -4 = 0.25. The divisor cannot be 0, as the signs
                        // differ.
                        const float fT = afDistance[i] / (afDistance[i] - afDistance[j]);
                        const Corner x = crossing(c, cornerOf(*pTriangle, j), fT, pTriangle->m_bHasNormals);
                        aAbove[iAbove++] = x;
                        aBelow[iBelow++] = x;
                    }
                }
                appendPiece(*pTriangle, aAbove, iAbove, aPositive);
                appendPiece(*pTriangle, aBelow, iBelow, aNegative);
            }
        }
        if (!aPositive.empty()) {
            auto* pChild = new TsgBspTree;
            // Attached before it is queued: the queue holds a plain pointer and does not keep the
            // child itself.
            pNode->AttachPositiveChild(pChild);
            aPending.push_back({pChild, std::move(aPositive)});
        }
        if (!aNegative.empty()) {
            auto* pChild = new TsgBspTree;
            pNode->AttachNegativeChild(pChild);
            aPending.push_back({pChild, std::move(aNegative)});
        }
    }
}
