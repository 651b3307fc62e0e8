#include "engine/render/tsg_effect_state.h"

#include <cstring>

#include "engine/core/tsg_chain_search.h"
#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_spatial_record.h"

TsgEffectState::~TsgEffectState() { m_spNext.Reset(); }

const TsgTypeRecord* TsgEffectState::getTypeRecord() const { return &TsgTypeOf<TsgEffectState>; }

void TsgEffectState::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    // The target: a chain's spatial takes its place.
    pLink->AddId(stream.ReadU32(), TsgStreamLink::FALLBACK);
    stream.AddCountedLink<TsgEffectState>(pLink, stream.ReadU32(), TsgLinkRole::ONWARD, true);  // next effect
}

void TsgEffectState::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    // The spatial whose chain holds the effect is its target, whatever the
    // record says (set as the chain is linked, whichever resolves first); the
    // stored target stands only for an effect no chain holds. It is read as a
    // link either way, so the scene keeps what a save wrote for it.
    TsgObject* pStored = stream.GetFromMapOfType(pLink->GetNextId(), &TsgTypeOf<TsgSpatial>);
    // One holder per effect and no loops: a next link back into this
    // effect's own chain would keep the chain alive through itself forever.
    m_spNext = stream.GetCountedFromMapAs<TsgEffectState>(pLink);
    // Before the stored target is taken, so only a holder's is handed on.
    ShareTargetAlongChain();
    if (m_pTarget == nullptr) {
        m_pTarget = pStored;
    }
}

void TsgEffectState::ShareTargetAlongChain()
{
    // Chains are free of loops: the link pass drops a link that closes one.
    // Only a holder's target is handed on (a stored one is taken after): an
    // effect without one has none of a holder's behind it (the chain it just
    // took had no holder), so a chain linked back to front is not walked
    // once per link.
    if (m_pTarget == nullptr) {
        return;
    }
    for (TsgEffectState* p : TsgLinksFrom(m_spNext.Get())) {
        if (p != this) {
            p->SetTarget(m_pTarget);
        }
    }
}

bool TsgEffectState::SetNext(TsgEffectState* pNext) { return TsgEffectChain::SetNext(this, pNext); }

bool TsgEffectState::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    if (m_pTarget != nullptr) {
        stream.Collect(m_pTarget.Get());
    }
    if (m_spNext) {
        stream.Collect(m_spNext.Get());
    }
    return true;
}

void TsgEffectState::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteLink(m_pTarget.Get());
    stream.WriteLink(m_spNext.Get());
}

std::size_t TsgEffectState::GetStreamedSize() const { return TsgObject::GetStreamedSize() + 8; }

std::size_t TsgEffectState::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgEffectState) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgEffectState::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgEffectState::ExpandStringTree, this, &TsgTypeOf<TsgEffectState>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgEffectState>.GetName(), GetName()));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgEffectState::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pEffect = TsgObject::CastTo<TsgEffectState>(pObject);
    return pEffect == nullptr ? nullptr : pEffect->TsgEffectState::BuildStringTree(bFull);
}

bool TsgEffectState::ReadChainLink(TsgChainLinkParts& parts) const
{
    parts = {GetTargetObject(), GetNext()};
    return true;
}

TsgObject* TsgEffectState::FindByName(const char* sName) { return TsgChainFindByName(this, sName); }

void TsgEffectState::CollectNamed(const char* sName, std::vector<TsgObject*>& aFound)
{
    TsgChainCollectByName(this, sName, aFound);
}

TsgEffectState::TsgEffectState() = default;

bool TsgEffectState::UpdateForTime(float fTime)
{
    TsgUpdateControllers(this, fTime);
    return true;
}
