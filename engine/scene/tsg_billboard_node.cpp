/*
 * Turns a node about its own y axis towards the camera at draw time. DrawOwn hands the renderer's
 * camera to FaceCamera, which works out the turn and places the subtree again; PlaceSelf applies
 * the stored turn to both the world rotation and the world matrix. Between draws the turn stays in
 * m_mTurn, so an ordinary update places the node with the last one.
 */
#include "engine/scene/tsg_billboard_node.h"

#include <cmath>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/scene/tsg_hierarchy_walk.h"

const TsgTypeRecord* TsgBillboardNode::getTypeRecord() const { return &TsgTypeOf<TsgBillboardNode>; }

std::size_t TsgBillboardNode::GetHeapSize() const
{
    // Adds only the bytes this class has beyond TsgNode, whose own part the base call counts.
    return TsgNode::GetHeapSize() + (sizeof(TsgBillboardNode) - sizeof(TsgNode));
}

TsgStringTreePtr TsgBillboardNode::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBillboardNode::ExpandStringTree, this,
                                               &TsgTypeOf<TsgBillboardNode>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgBillboardNode>.GetName(), GetName()));
    pTree->SetChild(0, TsgNode::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgBillboardNode::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgBillboardNode>(pObject);
    return pNode == nullptr ? nullptr : pNode->TsgBillboardNode::BuildStringTree(bFull);
}

void TsgBillboardNode::UpdateOwn(float fTime)
{
    m_fStoredTime = fTime;
    TsgNode::UpdateOwn(fTime);
}

void TsgBillboardNode::DrawOwn(TsgRenderer* pRenderer)
{
    if (TsgCamera* pCamera = pRenderer->GetCamera()) {
        FaceCamera(pCamera);
    }
}

void TsgBillboardNode::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    // Other kinds of pass go on as for any node; only a placement begun above stops here.
    if (pass.m_eKind != TsgWalkPass::PLACE || pass.m_pRoot == this) {
        TsgNode::PassOn(pass, list);
    }
}

void TsgBillboardNode::FaceCamera(const TsgCamera* pCamera)
{
    if (pCamera == nullptr) {
        return;
    }
    // The camera in model space, from the frame without the turn.
    ComputeWorldTriple();
    // Undoes translation, rotation and scale in turn, the reverse of how a model point reaches the
    // world.
    const TsgVector3f p =
        m_mWorldRotate.TransposeTimes(pCamera->GetLocation() - m_vWorldTranslate) / m_fWorldScale;
    const float fLengthSquared = p.x * p.x + p.z * p.z;
    if (fLengthSquared >= FLT_EPSILON) {
        const float fLength = std::sqrt(fLengthSquared);
        // A camera at p = (3, 5, 4) gives length 5, c = 0.8 and s = 0.6, which turns +z to (0.6,
        // 0, 0.8). The height 5 plays no part, so the node never tilts.
        const float c = p.z / fLength;
        const float s = p.x / fLength;
        m_mTurn = {c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c};
    }
    // The qualified call is needed: this class's own PlaceInWorld would place the node without its
    // subtree.
    TsgNode::PlaceInWorld();
}

void TsgBillboardNode::PlaceInWorld() { PlaceSelf(); }

void TsgBillboardNode::PlaceSelf()
{
    // Starts again from the unturned rotation; multiplying onto the last result would pile up the
    // turns.
    ComputeWorldTriple();
    m_mWorldRotate = m_mWorldRotate * m_mTurn;
    // The children compose with the world matrix, so the turn goes in there
    // too, after the local rotation.
    TsgMatrix4f mLocal = TsgMatrix4f::Identity();
    mLocal(0, 3) = m_vLocalTranslate.x;
    mLocal(1, 3) = m_vLocalTranslate.y;
    mLocal(2, 3) = m_vLocalTranslate.z;
    TsgMatrix4f mRotate;
    mRotate.FromMatrix3(m_qLocalRotate.ToRotationMatrix() * m_mTurn);
    mLocal = mLocal * mRotate;
    mLocal.ScaleAlongAxes(m_qLocalScaleRotate, m_vLocalScale);
    m_mWorld = GetParent() != nullptr ? GetParent()->GetWorldMatrix() * mLocal : mLocal;
    UpdateOffsetMatrix();
    m_uDerivedValid = 0;
}
