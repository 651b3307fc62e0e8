/*
 * Holds a caster and a receiver mesh hidden from ordinary drawing, together with a light, and
 * picks at draw time between the renderer's stencil pass and plain drawing. The receiver's plane
 * is found at construction or read from a stream. Both meshes are shown only around the node's own
 * draw, while the light is merely held, as it has no flag to hide. Streaming relies on the same
 * order of links in Load, ResolveLinks and Save.
 */
#include "engine/multipass/tsg_planar_shadow.h"

#include "engine/core/tsg_stream.h"
#include "engine/multipass/tsg_multipass_links.h"
#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/multipass/tsg_mesh_plane.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_hierarchy_walk.h"

TsgPlanarShadow::TsgPlanarShadow() : TsgNode(1, 1) {}

// The stencil counter belongs to this class alone, so its values run separately from those of
// other node classes. The default constructor takes none.
TsgPlanarShadow::TsgPlanarShadow(TsgSpatial* pCaster, TsgTriMesh* pReceiver, TsgLight* pLight)
    : TsgNode(1, 1), m_spLight(this, pLight), m_iStencilValue(ms_iNextStencilValue++)
{
    m_kCaster.Take(pCaster);
    m_kReceiver.Take(pReceiver);
    // A null receiver or one without triangles leaves a zero normal here, which TsgWorldPlane
    // later answers with false.
    TsgFirstTrianglePlane(pReceiver, m_vNormal, m_vPoint);
}

TsgPlanarShadow::~TsgPlanarShadow()
{
    m_kCaster.Release();
    m_kReceiver.Release();
    m_spLight = nullptr;
}

const TsgTypeRecord* TsgPlanarShadow::getTypeRecord() const { return &TsgTypeOf<TsgPlanarShadow>; }

void TsgPlanarShadow::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::Load(stream, pLink);
    m_vNormal = TsgReadVector3f(stream);
    m_vPoint = TsgReadVector3f(stream);
    m_iStencilValue = stream.ReadI32();
    // Caster, receiver and light follow in this order, as Save writes them. Their 12 bytes with
    // two 12-byte vectors and the 4-byte stencil value make the 40 of RECORD_SIZE.
    TsgLoadHeldSpatial(stream, pLink);
    stream.AddCountedLink<TsgTriMesh>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    stream.AddCountedLink<TsgLight>(pLink, stream.ReadU32(), TsgLinkRole::PART);
}

void TsgPlanarShadow::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::ResolveLinks(stream, pLink);
    TsgSpatial* pCaster = TsgResolveHeldSpatial(stream, pLink);
    m_kCaster.Take(pCaster);
    // Each fetch takes the next noted link, so receiver must come before light; swapped, each
    // would be asked for as the other's type.
    m_kReceiver.Take(stream.GetCountedFromMapAs<TsgTriMesh>(pLink));
    m_spLight = stream.GetCountedFromMapAs<TsgLight>(pLink);
}

bool TsgPlanarShadow::CollectForSave(TsgStream& stream)
{
    if (!TsgNode::CollectForSave(stream)) {
        return false;
    }
    TsgCollectLinkedForSave(stream, {m_kCaster.Get(), m_kReceiver.Get(), m_spLight.Get()});
    return true;
}

void TsgPlanarShadow::Save(TsgStream& stream) const
{
    TsgNode::Save(stream);
    TsgWriteVector3f(stream, m_vNormal);
    TsgWriteVector3f(stream, m_vPoint);
    stream.WriteI32(m_iStencilValue);
    stream.WriteLink(m_kCaster.Get());
    stream.WriteLink(m_kReceiver.Get());
    stream.WriteLink(m_spLight.Get());
}

TsgStringTreePtr TsgPlanarShadow::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgPlanarShadow::ExpandStringTree, this, &TsgTypeOf<TsgPlanarShadow>);
    }
    // The array's length is deduced as 4 by the template overload, so a line can be added without
    // a count to update. With caster and receiver but no light the tree has 3 children, the node
    // part first.
    return TsgMultipassTree({TsgFormatTypeName(TsgTypeOf<TsgPlanarShadow>.GetName(), GetName()),
                             TsgFormatVector3f(m_vNormal, "normal ="),
                             TsgFormatVector3f(m_vPoint, "point on plane ="),
                             TsgFormatInt(m_iStencilValue, "stencil value =")},
                            TsgNode::BuildStringTree(false),
                            {m_kCaster.Get(), m_kReceiver.Get(), m_spLight.Get()});
}

TsgStringTreePtr TsgPlanarShadow::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgPlanarShadow>(pObject);
    return pNode == nullptr ? nullptr : pNode->TsgPlanarShadow::BuildStringTree(bFull);
}

std::size_t TsgPlanarShadow::GetHeapSize() const
{
    return TsgNode::GetHeapSize() + (sizeof(TsgPlanarShadow) - sizeof(TsgNode));
}

std::size_t TsgPlanarShadow::GetStreamedSize() const { return TsgNode::GetStreamedSize() + RECORD_SIZE; }

TsgObject* TsgPlanarShadow::FindInLinked(const char* sName)
{
    return TsgFindInLinked(sName, {m_kReceiver.Get(), m_spLight.Get()});
}

void TsgPlanarShadow::CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgCollectInLinked(sName, {m_kReceiver.Get(), m_spLight.Get()}, aFound);
}

void TsgPlanarShadow::DrawOwn(TsgRenderer* pRenderer)
{
    TsgDrawShown(
        [&] {
            // Three cases: without a caster only the receiver is drawn; with a caster and a light
            // that isn't ambient the stencil pass runs; otherwise both are drawn without a shadow.
            if (!m_kCaster) {
                DrawIfVisible(pRenderer, m_kReceiver.Get());
            } else if (m_spLight && m_spLight->GetKind() != TsgLight::AMBIENT) {
                // The condition tests the light for null first, so GetKind is asked only of a
                // light that is there.
                pRenderer->drawStencilPass(this);
            } else {
                // No light to cast from (ambient or none): both drawn plainly.
                DrawIfVisible(pRenderer, m_kCaster.Get());
                DrawIfVisible(pRenderer, m_kReceiver.Get());
            }
        },
        m_kCaster, m_kReceiver);
}

void TsgPlanarShadow::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    // A draw walk ends at this node because DrawOwn has done the drawing; other kinds of walk go
    // on as in a plain node.
    if (pass.m_eKind != TsgWalkPass::DRAW) {
        TsgNode::PassOn(pass, list);
    }
}

void TsgPlanarShadow::RefreshWorldBound()
{
    // Without a caster the bound is the receiver's alone, and with neither the earlier bound
    // stays.
    TsgHeldWorldBound(m_kWorldBound, m_kCaster.Get(), m_kReceiver.Get());
}
