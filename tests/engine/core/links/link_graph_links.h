/*
 * Turns one object into a flat list of its outgoing links by trying it against one engine class
 * after another. The tests are independent, so an object adds the links of each listed class it
 * can be cast to: a mesh goes through both the geometry and the mesh branch. Small helpers build
 * the entries and drop null slots. reachOf follows the result from object to object, plain links
 * included, and comparedWithSource asks it about graph and loaded scene alike, so a link left out
 * here goes unchecked on both sides.
 */
#pragma once
// Every link an engine object holds, as its stream record stores it:
// counted or plain, sole or not, and the role its Load gives it. A link the
// record does not store (an empty container) is not one.

#include <cstdint>
#include <vector>

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_ik_goal.h"
#include "engine/animation/geometry/tsg_ik_joint.h"
#include "engine/animation/geometry/tsg_morph_kiro_controller.h"
#include "engine/animation/geometry/tsg_skin_controller.h"
#include "engine/animation/tsg_kiro_controller.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/geometry/tsg_bezier_mesh.h"
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/tsg_effect_state.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_camera_node.h"
#include "engine/scene/tsg_camera_target_node.h"
#include "engine/scene/tsg_convex_region.h"
#include "engine/scene/tsg_light_node.h"
#include "engine/scene/tsg_light_target_node.h"
#include "engine/scene/tsg_node.h"
#include "engine/scene/tsg_portal.h"

namespace link_graph {

// linksOf fills this by position, and three bools stand side by side, so swapping two of them
// changes the meaning without a compile error. The pointer owns nothing: an entry is good only
// while something else keeps its object alive.
struct Link {
    TsgObject* m_pTo;
    bool m_bCounted;
    // Belongs to the link, not to its target: shapeBroken allows one kept sole link into an object
    // and any number of others besides. A child held by a node and by a gloss map has one sole
    // holder, not two.
    bool m_bSole;
    // An effect's stored target: a load makes the spatial whose chain holds
    // the effect its target, whatever was stored.
    bool m_bTarget = false;
    // What the holder is without a counted one.
    TsgLinkRole m_eRole = TsgLinkRole::PART;
};

// Every link the object holds now, in no promised order; none left out.
inline std::vector<Link> linksOf(TsgObject* p)
{
    // The same target in two slots must stay two entries, since comparedWithSource counts equal
    // edges. If the graph holds an edge twice and the load kept it once, the first is marked kept
    // (0 < 1) and the second refused (1 < 1 fails).
    std::vector<Link> aLinks;
    constexpr TsgLinkRole ONWARD = TsgLinkRole::ONWARD;
    constexpr TsgLinkRole PART = TsgLinkRole::PART;
    // The role link_plan_rule treats apart: a loop excuses refusing a data link only if it runs
    // through kept data links alone. No data link below is sole, which comparedWithSource relies
    // on when it takes a released holder to have kept its data.
    constexpr TsgLinkRole DATA = TsgLinkRole::DATA;
    // The role is a filler here, as the rule reads it only for counted links.
    auto plain = [&](TsgObject* pTo, bool bTarget = false) {
        if (pTo != nullptr) {
            aLinks.push_back({pTo, false, false, bTarget, PART});
        }
    };
    auto counted = [&](TsgObject* pTo, TsgLinkRole eRole, bool bSole = false) {
        if (pTo != nullptr) {
            aLinks.push_back({pTo, true, bSole, false, eRole});
        }
    };
    // Empty containers are not stored.
    auto container = [&](TsgSmartDataContainer* pTo) {
        // Listing an unfilled container would put an object in the graph's reach that no load
        // brings back, and a good load would fail the comparison.
        if (TsgGeometry::IsFilled(pTo)) {
            counted(pTo, DATA);
        }
    };
    // Only the head of the list is this object's link. With controllers A, B and C the links are
    // object to A, A to B and B to C, the later ones coming from the controllers' own turns.
    counted(p->GetFirstController(), PART, true);
    if (auto* pController = TsgObject::CastTo<TsgController>(p)) {
        plain(pController->GetObject());
        counted(pController->GetNext(), ONWARD, true);
    }
    if (auto* pKiro = TsgObject::CastTo<TsgKiroController>(p)) {
        for (const auto& pPart : pKiro->GetParts()) {
            plain(pPart.Get());
        }
    }
    if (auto* pMorph = TsgObject::CastTo<TsgMorphKiroController>(p)) {
        for (const auto& spTarget : pMorph->GetMorphTargets()) {
            counted(spTarget.Get(), ONWARD);
        }
    }
    if (auto* pIK = TsgObject::CastTo<TsgIKController>(p)) {
        for (const auto& spJoint : pIK->GetJoints()) {
            counted(spJoint.Get(), ONWARD);
        }
        for (const auto& spGoal : pIK->GetGoals()) {
            counted(spGoal.Get(), ONWARD);
        }
    }
    if (auto* pSkin = TsgObject::CastTo<TsgSkinController>(p)) {
        for (std::int32_t i = 0; i < pSkin->GetBoneQuantity(); ++i) {
            // Plain links hold nothing but still count as reach, so a bone no counted link leads
            // to must be in the loaded scene too.
            plain(pSkin->GetBone(i));
        }
    }
    if (auto* pJoint = TsgObject::CastTo<TsgIKJoint>(p)) {
        plain(pJoint->GetObject());
    }
    if (auto* pGoal = TsgObject::CastTo<TsgIKGoal>(p)) {
        plain(pGoal->GetTarget());
        plain(pGoal->GetEffector());
    }
    if (auto* pEffect = TsgObject::CastTo<TsgEffectState>(p)) {
        // The flag becomes m_bFallback in the numbered graph, so an object reached only through a
        // stored target is not reported as lost by the last check there.
        plain(pEffect->GetTargetObject(), true);
        counted(pEffect->GetNext(), ONWARD, true);
    }
    if (auto* pSpatial = TsgObject::CastTo<TsgSpatial>(p)) {
        counted(pSpatial->GetFirstEffect(), PART, true);
        for (TsgRenderState* pState : pSpatial->GetRenderStates()) {
            counted(pState, PART);
        }
    }
    if (auto* pNode = TsgObject::CastTo<TsgNode>(p)) {
        for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
            // Sole, so of two nodes listing the same child only one may keep it; the other's
            // refusal is then accepted. Empty child slots drop out as null.
            counted(pNode->GetChild(i).Get(), PART, true);
        }
    }
    if (auto* pCameraNode = TsgObject::CastTo<TsgCameraNode>(p)) {
        counted(pCameraNode->GetCamera(), PART);
    }
    if (auto* pCameraTarget = TsgObject::CastTo<TsgCameraTargetNode>(p)) {
        counted(pCameraTarget->GetCamera(), PART);
    }
    if (auto* pLightNode = TsgObject::CastTo<TsgLightNode>(p)) {
        counted(pLightNode->GetLight(), PART);
    }
    if (auto* pLightTarget = TsgObject::CastTo<TsgLightTargetNode>(p)) {
        counted(pLightTarget->GetLight(), PART);
    }
    if (auto* pRegion = TsgObject::CastTo<TsgConvexRegion>(p)) {
        for (std::int32_t i = 0; i < pRegion->GetPortalCount(); ++i) {
            counted(pRegion->GetPortal(i), PART);
        }
    }
    if (auto* pPortal = TsgObject::CastTo<TsgPortal>(p)) {
        // Plain, because regions can lead to each other: region A, its portal, region B, its
        // portal and A again would be a loop of counted links.
        plain(pPortal->GetAdjacentRegion());
    }
    if (auto* pGloss = TsgObject::CastTo<TsgGlossMap>(p)) {
        counted(pGloss->GetChild(), PART);
        counted(pGloss->GetTextureState(), PART);
        counted(pGloss->GetBlendingState(), PART);
    }
    if (auto* pBump = TsgObject::CastTo<TsgBumpMap>(p)) {
        counted(pBump->GetChild(), PART);
        counted(pBump->GetNormalMap(), PART);
        counted(pBump->GetPlainState(), PART);
        counted(pBump->GetModulatedState(), PART);
        counted(pBump->GetLight(), PART);
        counted(pBump->GetBlendingState(), PART);
    }
    if (auto* pShadow = TsgObject::CastTo<TsgPlanarShadow>(p)) {
        counted(pShadow->GetCaster(), PART);
        counted(pShadow->GetReceiver(), PART);
        counted(pShadow->GetLight(), PART);
    }
    if (auto* pReflection = TsgObject::CastTo<TsgPlanarReflection>(p)) {
        counted(pReflection->GetSubtree(), PART);
        counted(pReflection->GetMirror(), PART);
    }
    if (auto* pGeometry = TsgObject::CastTo<TsgGeometry>(p)) {
        container(pGeometry->GetVertexContainer());
        // A mesh with smoothing groups rebuilds its normals after a load.
        auto* pMesh = TsgObject::CastTo<TsgTriMesh>(p);
        // The null test comes first because a geometry need not be a mesh; such a geometry lists
        // its normals whenever they are filled.
        if (pMesh == nullptr || !TsgGeometry::IsFilled(pMesh->GetSmoothingGroupContainer())) {
            container(pGeometry->GetNormalContainer());
        }
        container(pGeometry->GetColorContainer());
        for (int i = 0; i < 4; ++i) {
            container(pGeometry->GetTextureContainer(i));
        }
        container(pGeometry->GetBumpTextureContainer());
        counted(pGeometry->GetVertexShader(), DATA);
        counted(pGeometry->GetVertexShaderConstants(), DATA);
        counted(pGeometry->GetPixelShader(), DATA);
        counted(pGeometry->GetPixelShaderConstants(), DATA);
    }
    if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(p)) {
        container(pMesh->GetIndexContainer());
        container(pMesh->GetSmoothingGroupContainer());
    }
    if (auto* pBezier = TsgObject::CastTo<TsgBezierMesh>(p)) {
        for (std::int32_t i = 0; i < pBezier->GetPatchQuantity(); ++i) {
            counted(pBezier->GetPatch(i), DATA);
        }
        counted(pBezier->GetOutputMesh(), DATA);
    }
    if (auto* pPolygon = TsgObject::CastTo<TsgScreenPolygon>(p)) {
        counted(pPolygon->GetMesh(), DATA);
    }
    // The two shader kinds' records do not name the shader class as base.
    TsgShader* pShader = TsgObject::CastTo<TsgVertexShader>(p);
    // A cast to TsgShader itself would miss both kinds, so each is tried by name and the pointer
    // stays null for other objects.
    if (pShader == nullptr) {
        pShader = TsgObject::CastTo<TsgPixelShader>(p);
    }
    if (pShader != nullptr) {
        counted(pShader->GetConstants().Get(), DATA);
    }
    if (auto* pConstants = TsgObject::CastTo<TsgShaderConstants>(p)) {
        for (std::size_t i = 0; i < pConstants->GetCount(); ++i) {
            counted(pConstants->GetConstant(i).Get(), DATA);
        }
    }
    if (auto* pLights = TsgObject::CastTo<TsgLightState>(p)) {
        for (std::int32_t i = 0; i < TsgLightState::MAX_LIGHTS; ++i) {
            // Not sole, so several light states may share one light; unused slots are null and
            // give no link.
            counted(pLights->GetLightObject(i), PART);
        }
    }
    if (auto* pTextures = TsgObject::CastTo<TsgTextureState>(p)) {
        for (std::int32_t i = 0; i < TsgTextureState::MAX_UNITS; ++i) {
            counted(pTextures->GetTexture(i), PART);
        }
    }
    if (auto* pTexture = TsgObject::CastTo<TsgTexture>(p)) {
        counted(pTexture->GetImage(), DATA);
    }
    return aLinks;
}

}  // namespace link_graph
