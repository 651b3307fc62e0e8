/*
 * Chooses where a draw of the region system starts. PassOn takes the camera's location, optionally
 * moved to the near plane, looks for the leaf that contains it, and lists either that region or
 * the outside scene, never both. From a region the walk then spreads through its portals. Other
 * passes visit the children as in a plain node.
 */
#include "engine/scene/tsg_convex_region_manager.h"

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_hierarchy_walk.h"

const TsgTypeRecord* TsgConvexRegionManager::getTypeRecord() const { return &TsgTypeOf<TsgConvexRegionManager>; }

void TsgConvexRegionManager::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgBspNode::Load(stream, pLink);
    // Any non-zero byte becomes 1, so a later Save writes 0 or 1.
    m_uEyeOnNearPlane = stream.ReadU8() != 0 ? 1 : 0;
}

void TsgConvexRegionManager::Save(TsgStream& stream) const
{
    TsgBspNode::Save(stream);
    stream.WriteU8(m_uEyeOnNearPlane);
}

std::size_t TsgConvexRegionManager::GetStreamedSize() const { return TsgNode::GetStreamedSize() + 17; }

std::size_t TsgConvexRegionManager::GetHeapSize() const
{
    return TsgBspNode::GetHeapSize() + (sizeof(TsgConvexRegionManager) - sizeof(TsgBspNode));
}

TsgStringTreePtr TsgConvexRegionManager::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgConvexRegionManager::ExpandStringTree, this,
                                               &TsgTypeOf<TsgConvexRegionManager>);
    }
    auto pTree = std::make_unique<TsgStringTree>(2, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgConvexRegionManager>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatBool(IsEyeOnNearPlane(), "eye on near plane ="));
    pTree->SetChild(0, TsgBspNode::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgConvexRegionManager::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pManager = TsgObject::CastTo<TsgConvexRegionManager>(pObject);
    return pManager == nullptr ? nullptr : pManager->TsgConvexRegionManager::BuildStringTree(bFull);
}

TsgConvexRegion* TsgConvexRegionManager::GetContainingRegion(const TsgVector3f& vPoint)
{
    // The cast gives null when the leaf is not a region, and PassOn then turns to the outside
    // scene.
    return TsgObject::CastTo<TsgConvexRegion>(GetContainingLeaf(vPoint));
}

void TsgConvexRegionManager::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    if (pass.m_eKind != TsgWalkPass::DRAW) {
        TsgNode::PassOn(pass, list);
        return;
    }
    const TsgCamera* pCamera = pass.m_pCamera;
    if (pCamera == nullptr) {
        return;
    }
    TsgVector3f vEye = pCamera->GetLocation();
    if (IsEyeOnNearPlane()) {
        // With the eye at (5,0,0), direction (0,0,1) and near 2, the point looked up is (5,0,2).
        vEye += pCamera->GetNear() * pCamera->GetDirection();
    }
    if (TsgConvexRegion* pRegion = GetContainingRegion(vEye)) {
        // Jump, since the region may lie several levels down and need not name this node as its
        // parent.
        list.Jump(pRegion);
    } else {
        list.Direct(GetOutsideScene().Get());
    }
}
