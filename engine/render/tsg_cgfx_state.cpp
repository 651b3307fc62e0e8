#include "engine/render/tsg_cgfx_state.h"

TsgCgFXState::TsgCgFXState() { m_aiAutomaticSlots.fill(-1); }

TsgCgFXState::~TsgCgFXState() { m_aBinders.clear(); }

const TsgTypeRecord* TsgCgFXState::getTypeRecord() const { return &TsgTypeOf<TsgCgFXState>; }

std::int32_t TsgCgFXState::GetAutomaticSlot(int iSlot) const
{
    return iSlot >= 0 && iSlot < AUTOMATIC_SLOT_COUNT ? m_aiAutomaticSlots[static_cast<std::size_t>(iSlot)] : -1;
}
