/*
 * Draws a plane-split tree in an order that depends on the eye and finds the leaf that holds a
 * point. The plane is streamed in model space, and PlaceAttached derives the world plane from it;
 * PassOn and GetContainingLeaf both read that world plane, so the node must be placed before
 * either gives a current answer.
 */
#include "engine/scene/tsg_bsp_node.h"

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/scene/tsg_hierarchy_walk.h"

// Three slots for the positive, middle and negative child, with no growth.
TsgBspNode::TsgBspNode() : TsgNode(3, 0) {}

TsgBspNode::~TsgBspNode() = default;

const TsgTypeRecord* TsgBspNode::getTypeRecord() const { return &TsgTypeOf<TsgBspNode>; }

void TsgBspNode::LoadPlane(TsgStream& stream)
{
    // Normal x, y, z, then the constant: SavePlane must keep this order, and GetStreamedSize
    // counts these four floats as 16 bytes.
    m_kModelPlane.m_vNormal.x = stream.ReadF32();
    m_kModelPlane.m_vNormal.y = stream.ReadF32();
    m_kModelPlane.m_vNormal.z = stream.ReadF32();
    m_kModelPlane.m_fConstant = stream.ReadF32();
}

void TsgBspNode::SavePlane(TsgStream& stream) const
{
    stream.WriteF32(m_kModelPlane.m_vNormal.x);
    stream.WriteF32(m_kModelPlane.m_vNormal.y);
    stream.WriteF32(m_kModelPlane.m_vNormal.z);
    stream.WriteF32(m_kModelPlane.m_fConstant);
}

void TsgBspNode::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    // The node's record comes first, in Save as well.
    TsgNode::Load(stream, pLink);
    LoadPlane(stream);
}

void TsgBspNode::Save(TsgStream& stream) const
{
    TsgNode::Save(stream);
    SavePlane(stream);
}

std::size_t TsgBspNode::GetStreamedSize() const { return TsgNode::GetStreamedSize() + 16; }

std::size_t TsgBspNode::GetHeapSize() const
{
    std::size_t uSize = TsgNode::GetHeapSize() + (sizeof(TsgBspNode) - sizeof(TsgNode));
    if (m_pTriangles) {
        // Counts the list object, then a pointer and a triangle for each entry.
        uSize += sizeof(TsgBspTriangleList) + m_pTriangles->size() * (sizeof(void*) + sizeof(TsgBspTriangle));
    }
    return uSize;
}

TsgStringTreePtr TsgBspNode::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBspNode::ExpandStringTree, this, &TsgTypeOf<TsgBspNode>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgBspNode>.GetName(), GetName()));
    pTree->SetChild(0, TsgNode::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgBspNode::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgBspNode>(pObject);
    return pNode == nullptr ? nullptr : pNode->TsgBspNode::BuildStringTree(bFull);
}

void TsgBspNode::PlaceAttached()
{
    m_kWorldPlane.m_vNormal = m_mWorldRotate * m_kModelPlane.m_vNormal;
    // With normal (1, 0, 0), constant 2, scale 3, no rotation and translation (5, 0, 0), the
    // constant becomes 5 + 3 * 2 = 11, just where the model point x = 2 lands.
    m_kWorldPlane.m_fConstant =
        m_kWorldPlane.m_vNormal.Dot(m_vWorldTranslate) + m_fWorldScale * m_kModelPlane.m_fConstant;
}

TsgBspNode* TsgBspNode::GetContainingLeaf(const TsgVector3f& vPoint)
{
    TsgBspNode* pNode = this;
    while (true) {
        TsgSpatial* pPositive = pNode->GetChild(POSITIVE).Get();
        TsgSpatial* pNegative = pNode->GetChild(NEGATIVE).Get();
        // The middle child is not looked at, so a node with only that one still counts as a leaf.
        if (pPositive == nullptr && pNegative == nullptr) {
            return pNode;
        }
        const float fSide = pNode->m_kWorldPlane.DistanceTo(vPoint);
        // A point exactly on the plane goes to the positive side. An empty slot or a child that is
        // not a BSP node ends the search with null.
        TsgBspNode* pNext = TsgObject::CastTo<TsgBspNode>(fSide < 0.0f ? pNegative : pPositive);
        if (pNext == nullptr) {
            return nullptr;
        }
        pNode = pNext;
    }
}

void TsgBspNode::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    if (pass.m_eKind != TsgWalkPass::DRAW) {
        TsgNode::PassOn(pass, list);
        return;
    }
    const TsgCamera* pCamera = pass.m_pCamera;
    // Without a camera there is no near or far side, so no child is drawn.
    if (pCamera == nullptr) {
        return;
    }
    const TsgVector3f& vEye = pCamera->GetLocation();
    const TsgVector3f& vDirection = pCamera->GetDirection();
    const float fSide = m_kWorldPlane.DistanceTo(vEye);
    const float fAlong = m_kWorldPlane.m_vNormal.Dot(vDirection);
    // An eye exactly on the plane has no side of its own, so the view direction decides.
    const bool bPositiveSide = fSide > 0.0f || (fSide == 0.0f && fAlong >= 0.0f);

    // The far side is left out only when the whole view cone points away
    // from the plane: the angle between the view axis and the normal
    // (towards the eye's side) is at most 90 degrees minus the corner
    // angle. Squared cosines on both sides, with the direction normalised:
    // along^2 / |D|^2 >= 1 - cos^2(corner).
    const float fLengthSquared = vDirection.Dot(vDirection);
    const float fThreshold = (1.0f - pCamera->GetCornerCosineSquared()) * fLengthSquared;
    const float fAway = bPositiveSide ? fAlong : -fAlong;
    // With a unit direction and a squared corner cosine of 0.75 the threshold is 0.25: fAway 0.6
    // gives 0.36 and hides the far side, 0.4 gives 0.16 and keeps it. The sign test is needed
    // because squaring would let -0.6, a view towards the plane, pass as well.
    const bool bFarHidden = fLengthSquared > 0.0f && fAway > 0.0f && fAway * fAway >= fThreshold;

    if (!bFarHidden) {
        list.Direct(GetChild(bPositiveSide ? NEGATIVE : POSITIVE).Get());
    }
    // The near child needs no cone test, as the eye itself lies on its side.
    list.Direct(GetChild(bPositiveSide ? POSITIVE : NEGATIVE).Get());
}
