/*
 * Holds one child subtree and the render states that light it through a normal map. The
 * constructor builds those states; for a streamed node, Load queues the link ids and ResolveLinks
 * turns them into pointers, in the order Save wrote them. On a draw walk DrawOwn gives the node to
 * the renderer and PassOn stops the walk. ComputeLightVectors turns the light into one colour per
 * mesh vertex, which feeds the dot3 stage of the normal map. The two Scale methods rewrite the
 * constants of the later stages from the light's own colours.
 */
#include "engine/multipass/tsg_bump_map.h"

#include <cfloat>
#include <cmath>

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/multipass/tsg_multipass_links.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_hierarchy_walk.h"

namespace {

// Sets only the RGB half of the combiner and its first two sources; the alpha settings stay as
// they were.
void setCombine(TsgTexture* pTexture, std::int32_t iFunction, std::int32_t iSource0, std::int32_t iSource1)
{
    pTexture->m_iApplyMode = TsgTexture::COMBINE;
    pTexture->m_iCombineFuncRGB = iFunction;
    pTexture->m_aiCombineSrcRGB[0] = iSource0;
    pTexture->m_aiCombineSrcRGB[1] = iSource1;
    pTexture->m_aiCombineOpRGB[0] = TsgTexture::OP_SRC_COLOR;
    pTexture->m_aiCombineOpRGB[1] = TsgTexture::OP_SRC_COLOR;
}

TsgColorRGB scaled(const TsgColorRGB& k, const TsgVector3f& v) { return {k.r * v.x, k.g * v.y, k.b * v.z}; }

// Whole elements of the container for every vertex.
template <class Container>
bool coversVertices(const Container* pContainer, std::int32_t iQuantity)
{
    return pContainer != nullptr && pContainer->GetArray().size() >= static_cast<std::size_t>(iQuantity);
}

// Cut-off for edge lengths, texture-coordinate differences, their determinant and normal lengths,
// so that nothing is divided by almost zero.
constexpr float TINY = 0.00001f;

}  // namespace

// Leaves the links empty; for a streamed node Load and ResolveLinks fill them in.
TsgBumpMap::TsgBumpMap() : TsgNode(1, 1) {}

TsgBumpMap::TsgBumpMap(TsgSpatial* pChild, TsgTexture* pNormalMap, TsgLight* pLight, bool bModulated)
    : TsgNode(1, 1),
      m_spNormalMap(this, pNormalMap),
      m_spPlainState(this, new TsgTextureState),
      m_spModulatedState(this, new TsgTextureState),
      m_spLight(this, pLight),
      m_spBlending(this, new TsgBlendingState),
      m_bModulated(bModulated)
{
    m_kChild.Take(pChild);
    if (pNormalMap != nullptr) {
        // This changes the caller's texture itself, so anything else that uses the same texture
        // object gets the dot3 setup too.
        setCombine(pNormalMap, TsgTexture::COMBINE_DOT3_RGB, TsgTexture::SRC_TEXTURE, TsgTexture::SRC_PRIMARY_COLOR);
    }
    m_spPlainState->SetTexture(0, pNormalMap);
    m_spModulatedState->SetTexture(0, pNormalMap);
    auto* pDiffuse = new TsgTexture;
    // Units 1 and 2 continue from the dot3 result of unit 0: it is multiplied by the diffuse
    // constant, then the ambient constant is added.
    setCombine(pDiffuse, TsgTexture::COMBINE_MODULATE, TsgTexture::SRC_CONSTANT, TsgTexture::SRC_PREVIOUS);
    auto* pAmbient = new TsgTexture;
    setCombine(pAmbient, TsgTexture::COMBINE_ADD, TsgTexture::SRC_PREVIOUS, TsgTexture::SRC_CONSTANT);
    // The colours are read once here; a later change of the light reaches the stages only through
    // the Scale methods. Without a light the constants keep the texture's defaults.
    if (pLight != nullptr) {
        pDiffuse->m_kBlendColor = pLight->GetDiffuse();
        pAmbient->m_kBlendColor = pLight->GetAmbient();
    }
    m_spModulatedState->SetTexture(1, pDiffuse);
    m_spModulatedState->SetTexture(2, pAmbient);
    m_spBlending->SetEnabled(true);
    // Source times destination colour plus zero: a texture value of 0.5 over a lit pixel of 0.8
    // leaves 0.4.
    m_spBlending->SetSrcFactor(TsgBlendingState::DST_COLOR);
    m_spBlending->SetDstFactor(TsgBlendingState::ZERO);
    m_spBlending->SetSrcAlphaFactor(TsgBlendingState::DST_COLOR);
    m_spBlending->SetDstAlphaFactor(TsgBlendingState::ZERO);
}

// The child is released while the other members and the node base still exist.
TsgBumpMap::~TsgBumpMap() { m_kChild.Release(); }

const TsgTypeRecord* TsgBumpMap::getTypeRecord() const { return &TsgTypeOf<TsgBumpMap>; }

void TsgBumpMap::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::Load(stream, pLink);
    // The reads must mirror Save: one byte for the flag, then six 4-byte links with the child
    // first, which makes the 25 bytes of RECORD_SIZE.
    m_bModulated = stream.ReadU8() != 0;
    TsgLoadHeldSpatial(stream, pLink);
    stream.AddCountedLink<TsgTexture>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    stream.AddCountedLink<TsgTextureState>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    stream.AddCountedLink<TsgTextureState>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    stream.AddCountedLink<TsgLight>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    stream.AddCountedLink<TsgBlendingState>(pLink, stream.ReadU32(), TsgLinkRole::PART);
}

void TsgBumpMap::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::ResolveLinks(stream, pLink);
    // Links come back in the order Load queued them, so the child is fetched first even though it
    // is taken last. Moving a line here would pair a member with the wrong link.
    TsgSpatial* pChild = TsgResolveHeldSpatial(stream, pLink);
    m_spNormalMap = stream.GetCountedFromMapAs<TsgTexture>(pLink);
    m_spPlainState = stream.GetCountedFromMapAs<TsgTextureState>(pLink);
    m_spModulatedState = stream.GetCountedFromMapAs<TsgTextureState>(pLink);
    m_spLight = stream.GetCountedFromMapAs<TsgLight>(pLink);
    m_spBlending = stream.GetCountedFromMapAs<TsgBlendingState>(pLink);
    m_kChild.Take(pChild);
}

bool TsgBumpMap::CollectForSave(TsgStream& stream)
{
    // A false from the base ends the collection, and the linked objects are then not visited from
    // here.
    if (!TsgNode::CollectForSave(stream)) {
        return false;
    }
    TsgCollectLinkedForSave(stream, {m_kChild.Get(), m_spNormalMap.Get(), m_spPlainState.Get(),
                                     m_spModulatedState.Get(), m_spLight.Get(), m_spBlending.Get()});
    return true;
}

void TsgBumpMap::Save(TsgStream& stream) const
{
    TsgNode::Save(stream);
    stream.WriteBool(m_bModulated);
    stream.WriteLink(m_kChild.Get());
    stream.WriteLink(m_spNormalMap.Get());
    stream.WriteLink(m_spPlainState.Get());
    stream.WriteLink(m_spModulatedState.Get());
    stream.WriteLink(m_spLight.Get());
    stream.WriteLink(m_spBlending.Get());
}

TsgStringTreePtr TsgBumpMap::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgBumpMap::ExpandStringTree, this, &TsgTypeOf<TsgBumpMap>);
    }
    return TsgMultipassTree({TsgFormatTypeName(TsgTypeOf<TsgBumpMap>.GetName(), GetName()),
                             TsgFormatBool(m_bModulated, "modulated =")},
                            TsgNode::BuildStringTree(false),
                            {m_kChild.Get(), m_spNormalMap.Get(), m_spPlainState.Get(), m_spModulatedState.Get(),
                             m_spLight.Get(), m_spBlending.Get()});
}

TsgStringTreePtr TsgBumpMap::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgBumpMap>(pObject);
    // The qualified call bypasses virtual dispatch, so a derived class's override cannot replace
    // this level of the tree.
    return pNode == nullptr ? nullptr : pNode->TsgBumpMap::BuildStringTree(bFull);
}

std::size_t TsgBumpMap::GetHeapSize() const
{
    // Counts capacity, not size, because the scratch array keeps its memory after a smaller mesh.
    return TsgNode::GetHeapSize() + (sizeof(TsgBumpMap) - sizeof(TsgNode)) +
           m_aLightVectors.capacity() * sizeof(TsgColorRGB);
}

std::size_t TsgBumpMap::GetStreamedSize() const { return TsgNode::GetStreamedSize() + RECORD_SIZE; }

TsgObject* TsgBumpMap::FindInLinked(const char* sName)
{
    // The child is left out of this list, although the save and string-tree lists include it.
    return TsgFindInLinked(sName,
                         {m_spNormalMap.Get(), m_spPlainState.Get(), m_spModulatedState.Get(), m_spLight.Get(),
                          m_spBlending.Get()});
}

void TsgBumpMap::CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgCollectInLinked(sName,
                     {m_spNormalMap.Get(), m_spPlainState.Get(), m_spModulatedState.Get(), m_spLight.Get(),
                      m_spBlending.Get()},
                     aFound);
}

void TsgBumpMap::DrawOwn(TsgRenderer* pRenderer)
{
    TsgDrawShown([&] { pRenderer->DrawBumpMap(this); }, m_kChild);
}

void TsgBumpMap::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    // DrawOwn already covers drawing, so only the other kinds of pass reach the base.
    if (pass.m_eKind != TsgWalkPass::DRAW) {
        TsgNode::PassOn(pass, list);
    }
}

void TsgBumpMap::RefreshWorldBound()
{
    TsgHeldWorldBound(m_kWorldBound, m_kChild.Get(), nullptr);
}

void TsgBumpMap::ScaleDiffuseColor(const TsgVector3f& vScale, std::int32_t iUnitCount)
{
    if (!m_spModulatedState || !m_spLight) {
        return;
    }
    // Starts from the light's colour, not from the last constant, so repeated calls do not
    // accumulate: diffuse 0.8 scaled by 0.5 is 0.4 every time.
    const TsgColorRGB kColor = scaled(m_spLight->GetDiffuse(), vScale);
    if (TsgTexture* pUnit1 = m_spModulatedState->GetTexture(1)) {
        pUnit1->m_kBlendColor = kColor;
    }
    if (iUnitCount <= 2) {
        if (TsgTexture* pUnit2 = m_spModulatedState->GetTexture(2)) {
            pUnit2->m_kBlendColor = kColor;
        }
    }
}

void TsgBumpMap::ScaleAmbientColor(const TsgVector3f& vScale)
{
    if (!m_spModulatedState || !m_spLight) {
        return;
    }
    // With at most 2 units ScaleDiffuseColor writes this same constant, so the later of the two
    // calls decides it.
    if (TsgTexture* pUnit2 = m_spModulatedState->GetTexture(2)) {
        pUnit2->m_kBlendColor = scaled(m_spLight->GetAmbient(), vScale);
    }
}

// The result points into m_aLightVectors, so the next successful call overwrites it; use it before
// handling another mesh.
const TsgColorRGB* TsgBumpMap::ComputeLightVectors(const TsgTriMesh* pMesh)
{
    if (pMesh == nullptr || !m_spLight) {
        return nullptr;
    }
    const std::int32_t iQuantity = pMesh->GetVertexQuantity();
    const auto* pPositions = pMesh->GetVertexContainer();
    const auto* pNormals = pMesh->GetNormalContainer();
    const auto* pCoords = pMesh->GetTextureContainer(0);
    // The quantity is tested first because zero vertices would pass every size test.
    if (iQuantity <= 0 || !coversVertices(pPositions, iQuantity) || !coversVertices(pNormals, iQuantity) ||
        !coversVertices(pCoords, iQuantity)) {
        return nullptr;
    }

    // The light in the mesh's model space; a direction turns without the
    // translation (it has no position).
    const std::int32_t iKind = m_spLight->GetKind();
    const bool bDirectional = iKind == TsgLight::DIRECTIONAL;
    TsgVector3f vLight;
    if (bDirectional) {
        const TsgVector3f& v = static_cast<const TsgDirectionalLight*>(m_spLight.Get())->GetDirection();
        // The light's direction points away from it, while the dot products below need the vector
        // toward it.
        vLight = TsgVector3f(-v.x, -v.y, -v.z);
    } else if (iKind == TsgLight::POINT || iKind == TsgLight::SPOT) {
        vLight = static_cast<const TsgPointLight*>(m_spLight.Get())->GetLocation();
    } else {
        return nullptr;
    }
    if (!pMesh->HasWorldSpaceVertices()) {
        const float fScale = pMesh->GetWorldScale();
        // Written as a negated comparison so that a NaN scale is rejected along with one near
        // zero.
        if (!(std::fabs(fScale) > FLT_EPSILON)) {
            return nullptr;
        }
        if (!bDirectional) {
            vLight -= pMesh->GetWorldTranslate();
        }
        // Undoes the world transform in reverse: translation, rotation, then scale. With no
        // rotation, a light at (10, 0, 0), a translation of (4, 0, 0) and a scale of 2 give (3, 0,
        // 0).
        vLight = pMesh->GetWorldRotate().TransposeTimes(vLight);
        vLight /= fScale;
    }

    const auto& aP = pPositions->GetArray();
    const auto& aN = pNormals->GetArray();
    const auto& aUV = pCoords->GetArray();
    // Black marks a vertex as not yet computed. No encoded direction is black, since a unit vector
    // cannot have -1 along all three axes.
    m_aLightVectors.assign(static_cast<std::size_t>(iQuantity), TsgColorRGB(0.0f, 0.0f, 0.0f));
    const std::int32_t iTriangles = pMesh->GetTriangleQuantity();
    for (std::int32_t t = 0; t < iTriangles; ++t) {
        std::int32_t aiCorner[3] = {-1, -1, -1};
        try {
            pMesh->GetTriangleIndices(t, aiCorner[0], aiCorner[1], aiCorner[2]);
        } catch (const std::out_of_range&) {
            // The caller gets nothing for the whole mesh, even though earlier triangles have
            // already written to the scratch array.
            return nullptr;
        }
        for (std::int32_t i : aiCorner) {
            if (i < 0 || i >= iQuantity) {
                return nullptr;
            }
        }
        for (int k = 0; k < 3; ++k) {
            const auto c = static_cast<std::size_t>(aiCorner[k]);
            const auto n = static_cast<std::size_t>(aiCorner[(k + 1) % 3]);
            const auto p = static_cast<std::size_t>(aiCorner[(k + 2) % 3]);
            TsgColorRGB& kOut = m_aLightVectors[c];
            // The first triangle to reach a shared vertex decides its colour, UP_COLOR included;
            // later triangles skip it.
            if (kOut.r != 0.0f || kOut.g != 0.0f || kOut.b != 0.0f) {
                continue;
            }
            const TsgVector3f e1 = aP[n] - aP[c];
            const TsgVector3f e2 = aP[p] - aP[c];
            if (e1.Length() < TINY || e2.Length() < TINY) {
                kOut = UP_COLOR;
                continue;
            }
            const float du1 = aUV[n].x - aUV[c].x;
            const float dv1 = aUV[n].y - aUV[c].y;
            TsgVector3f vTangent;
            if (std::fabs(dv1) < TINY) {
                if (std::fabs(du1) < TINY) {
                    kOut = UP_COLOR;
                    continue;
                }
                // The edge has no v difference, so it runs along u alone and its change per unit
                // of u is the tangent.
                vTangent = e1 / du1;
            } else {
                const float du2 = aUV[p].x - aUV[c].x;
                const float dv2 = aUV[p].y - aUV[c].y;
                const float fDet = du2 * dv1 - dv2 * du1;
                if (std::fabs(fDet) < TINY) {
                    kOut = UP_COLOR;
                    continue;
                }
                // Solves e1 = du1 * T + dv1 * B and e2 = du2 * T + dv2 * B for T. With (du1, dv1)
                // = (0, 1) and (du2, dv2) = (1, 0) the determinant is 1 and T is e2, the edge
                // along u.
                vTangent = (dv1 * e2 - dv2 * e1) / fDet;
            }
            // Smoothing-group normals are sums, not unit vectors.
            TsgVector3f vNormal = aN[c];
            if (!(vNormal.Length() > TINY)) {
                kOut = UP_COLOR;
                continue;
            }
            vNormal.Normalize();
            // Removes the part along the normal, so the tangent lies in the surface plane. If
            // almost nothing is left, Normalize makes it zero and red and green come out as 0.5.
            vTangent -= vTangent.Dot(vNormal) * vNormal;
            vTangent.Normalize();
            // The factor -1 turns N x T into T x N: tangent (1, 0, 0) and normal (0, 0, 1) give
            // (0, -1, 0).
            const TsgVector3f vBinormal = vNormal.UnitCross(vTangent) * -1.0f;
            TsgVector3f vToLight = bDirectional ? vLight : vLight - aP[c];
            vToLight.Normalize();
            // Light along the tangent gives (1, 0.5, 0.5); light along the normal gives exactly
            // UP_COLOR.
            kOut = TsgColorRGB((vTangent.Dot(vToLight) + 1.0f) * 0.5f, (vBinormal.Dot(vToLight) + 1.0f) * 0.5f,
                               (vNormal.Dot(vToLight) + 1.0f) * 0.5f);
        }
    }
    // Vertices that no triangle uses are still black here.
    return m_aLightVectors.data();
}
