/*
 * Holds one child subtree together with a texture state for the gloss texture and the blending
 * that goes with it. The constructor builds both states; for a streamed node, Load reads the unit
 * and queues the links, and ResolveLinks then attaches the objects in that same order. Drawing is
 * left to the renderer through DrawOwn, while PassOn lets the other passes continue through the
 * node base.
 */
#include "engine/multipass/tsg_gloss_map.h"

#include "engine/core/tsg_stream.h"
#include "engine/multipass/tsg_multipass_links.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_hierarchy_walk.h"

namespace {

bool isUnit(std::int32_t iUnit) { return iUnit >= 0 && iUnit < TsgRenderer::MAX_TEXTURE_UNITS; }

}  // namespace

TsgGlossMap::TsgGlossMap() : TsgNode(1, 1) {}

TsgGlossMap::TsgGlossMap(TsgSpatial* pChild, TsgTexture* pGloss, std::int32_t iUnit)
    : TsgNode(1, 1),
      m_spTextureState(this, new TsgTextureState),
      m_spBlending(this, new TsgBlendingState),
      m_iUnit(isUnit(iUnit) ? iUnit : 0)
{
    m_kChild.Take(pChild);
    // Uses the member, not the argument, because an out-of-range unit has already been replaced by
    // 0 there.
    m_spTextureState->SetTexture(m_iUnit, pGloss);
    m_spBlending->SetEnabled(true);
    // Adds the source to the destination scaled by source alpha: source 0.2 with alpha 0.4 over
    // 0.5 gives 0.2 + 0.5 * 0.4 = 0.4.
    m_spBlending->SetSrcFactor(TsgBlendingState::ONE);
    m_spBlending->SetDstFactor(TsgBlendingState::SRC_ALPHA);
    m_spBlending->SetSrcAlphaFactor(TsgBlendingState::ONE);
    m_spBlending->SetDstAlphaFactor(TsgBlendingState::SRC_ALPHA);
}

TsgGlossMap::~TsgGlossMap() { m_kChild.Release(); }

const TsgTypeRecord* TsgGlossMap::getTypeRecord() const { return &TsgTypeOf<TsgGlossMap>; }

void TsgGlossMap::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::Load(stream, pLink);
    m_iUnit = stream.ReadI32();
    // A bad unit marks the stream as failed, but the reads go on with unit 0, so m_iUnit stays a
    // valid index.
    if (!isUnit(m_iUnit)) {
        m_iUnit = 0;
        stream.SetError();
    }
    TsgLoadHeldSpatial(stream, pLink);
    stream.AddCountedLink<TsgTextureState>(pLink, stream.ReadU32(), TsgLinkRole::PART);
    stream.AddCountedLink<TsgBlendingState>(pLink, stream.ReadU32(), TsgLinkRole::PART);
}

void TsgGlossMap::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgNode::ResolveLinks(stream, pLink);
    // The child's link was queued first, so it must be fetched before the two states.
    TsgSpatial* pChild = TsgResolveHeldSpatial(stream, pLink);
    m_spTextureState = stream.GetCountedFromMapAs<TsgTextureState>(pLink);
    m_spBlending = stream.GetCountedFromMapAs<TsgBlendingState>(pLink);
    m_kChild.Take(pChild);
}

bool TsgGlossMap::CollectForSave(TsgStream& stream)
{
    if (!TsgNode::CollectForSave(stream)) {
        return false;
    }
    TsgCollectLinkedForSave(stream, {m_kChild.Get(), m_spTextureState.Get(), m_spBlending.Get()});
    return true;
}

void TsgGlossMap::Save(TsgStream& stream) const
{
    TsgNode::Save(stream);
    stream.WriteI32(m_iUnit);
    stream.WriteLink(m_kChild.Get());
    stream.WriteLink(m_spTextureState.Get());
    stream.WriteLink(m_spBlending.Get());
}

TsgStringTreePtr TsgGlossMap::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgGlossMap::ExpandStringTree, this, &TsgTypeOf<TsgGlossMap>);
    }
    return TsgMultipassTree({TsgFormatTypeName(TsgTypeOf<TsgGlossMap>.GetName(), GetName()),
                             TsgFormatInt(m_iUnit, "texture unit =")},
                            TsgNode::BuildStringTree(false),
                            {m_kChild.Get(), m_spTextureState.Get(), m_spBlending.Get()});
}

TsgStringTreePtr TsgGlossMap::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pNode = TsgObject::CastTo<TsgGlossMap>(pObject);
    // The qualified call builds this class's level even when the object is of a derived class.
    return pNode == nullptr ? nullptr : pNode->TsgGlossMap::BuildStringTree(bFull);
}

std::size_t TsgGlossMap::GetHeapSize() const
{
    return TsgNode::GetHeapSize() + (sizeof(TsgGlossMap) - sizeof(TsgNode));
}

std::size_t TsgGlossMap::GetStreamedSize() const { return TsgNode::GetStreamedSize() + RECORD_SIZE; }

TsgObject* TsgGlossMap::FindInLinked(const char* sName)
{
    // Searches only the two states; the child is not in the list.
    return TsgFindInLinked(sName, {m_spTextureState.Get(), m_spBlending.Get()});
}

void TsgGlossMap::CollectInLinked(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgCollectInLinked(sName, {m_spTextureState.Get(), m_spBlending.Get()}, aFound);
}

void TsgGlossMap::DrawOwn(TsgRenderer* pRenderer)
{
    TsgDrawShown([&] { pRenderer->DrawGlossMap(this); }, m_kChild);
}

void TsgGlossMap::PassOn(const TsgWalkPass& pass, TsgWalkList& list)
{
    // A draw ends here because DrawOwn hands the node to the renderer.
    if (pass.m_eKind != TsgWalkPass::DRAW) {
        TsgNode::PassOn(pass, list);
    }
}

void TsgGlossMap::RefreshWorldBound()
{
    TsgHeldWorldBound(m_kWorldBound, m_kChild.Get(), nullptr);
}
