#include "engine/render/tsg_cgfx_state.h"

#include "engine/core/tsg_string_tree.h"

TsgCgFXState::TsgCgFXState() { m_aiAutomaticSlots.fill(-1); }

TsgCgFXState::~TsgCgFXState() { m_aBinders.clear(); }

const TsgTypeRecord* TsgCgFXState::getTypeRecord() const { return &TsgTypeOf<TsgCgFXState>; }

std::int32_t TsgCgFXState::GetAutomaticSlot(int iSlot) const
{
    return iSlot >= 0 && iSlot < AUTOMATIC_SLOT_COUNT ? m_aiAutomaticSlots[static_cast<std::size_t>(iSlot)] : -1;
}

TsgStringTreePtr TsgCgFXState::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgCgFXState::ExpandStringTree, this, &TsgTypeOf<TsgCgFXState>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgCgFXState>.GetName(), GetName()));
    pTree->SetChild(0, TsgRenderState::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgCgFXState::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pState = TsgObject::CastTo<TsgCgFXState>(pObject);
    return pState == nullptr ? nullptr : pState->TsgCgFXState::BuildStringTree(bFull);
}
