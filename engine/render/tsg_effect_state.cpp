#include "engine/render/tsg_effect_state.h"

#include <cstring>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_render_state.h"

namespace {

class SearchGuard {
public:
    explicit SearchGuard(bool& bFlag) : m_bFlag(bFlag) { m_bFlag = true; }
    ~SearchGuard() { m_bFlag = false; }
    SearchGuard(const SearchGuard&) = delete;
    SearchGuard& operator=(const SearchGuard&) = delete;

private:
    bool& m_bFlag;
};

}  // namespace

TsgEffectState::~TsgEffectState() { m_spNext.Reset(); }

const TsgTypeRecord* TsgEffectState::getTypeRecord() const { return &TsgTypeOf<TsgEffectState>; }

void TsgEffectState::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    pLink->AddId(stream.ReadU32());  // target
    pLink->AddId(stream.ReadU32());  // next effect
}

void TsgEffectState::ResolveLinks(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::ResolveLinks(stream, pLink);
    m_pTarget = stream.GetFromMapOfType(pLink->GetNextId(), &TsgTypeOf<TsgSpatial>);
    TsgEffectState* pNext = stream.GetFromMapAs<TsgEffectState>(pLink->GetNextId());
    // A next link back into this effect's own chain would keep the chain
    // alive through itself forever.
    for (TsgEffectState* p = pNext; p != nullptr; p = p->GetNext()) {
        if (p == this) {
            pNext = nullptr;
            break;
        }
    }
    m_spNext = pNext;
}

bool TsgEffectState::CollectForSave(TsgStream& stream)
{
    if (!TsgObject::CollectForSave(stream)) {
        return false;
    }
    if (m_pTarget != nullptr) {
        m_pTarget->CollectForSave(stream);
    }
    if (m_spNext) {
        m_spNext->CollectForSave(stream);
    }
    return true;
}

void TsgEffectState::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    stream.WriteLink(m_pTarget);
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

TsgObject* TsgEffectState::FindByName(const char* sName)
{
    if (TsgObject* pFound = TsgObject::FindByName(sName)) {
        return pFound;
    }
    if (m_bSearching) {
        return nullptr;
    }
    SearchGuard guard(m_bSearching);
    if (m_pTarget != nullptr) {
        if (TsgObject* pFound = m_pTarget->FindByName(sName)) {
            return pFound;
        }
    }
    return m_spNext ? m_spNext->FindByName(sName) : nullptr;
}

void TsgEffectState::CollectByName(const char* sName, std::vector<TsgObject*>& aFound)
{
    if (m_bSearching) {
        return;
    }
    SearchGuard guard(m_bSearching);
    TsgObject::CollectByName(sName, aFound);
    if (m_pTarget != nullptr) {
        m_pTarget->CollectByName(sName, aFound);
    }
    if (m_spNext) {
        m_spNext->CollectByName(sName, aFound);
    }
}

bool TsgEffectState::UpdateForTime(float fTime)
{
    TsgUpdateControllers(this, fTime);
    return true;
}
