#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/tsg_cgfx_binder.h"
#include "engine/render/tsg_render_state.h"

class FileHandleC;

// Puts a CgFX effect of the player document on the geometries below it.
// For now the state carries its data and its default instance: no binders,
// no automatic slots bound, no effect file. Its record is the TsgObject
// record; the object flag byte says whether the state is active.
class TsgCgFXState : public TsgRenderState {
public:
    // Engine-computed semantics, in slot order.
    static constexpr int AUTOMATIC_SLOT_COUNT = 21;

    TsgCgFXState();
    ~TsgCgFXState() override;

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::int32_t GetStateType() const override { return CGFX; }

    // Parameter index bound to an automatic slot, -1 for none or a slot
    // outside the list.
    std::int32_t GetAutomaticSlot(int iSlot) const;
    std::size_t GetBinderCount() const { return m_aBinders.size(); }
    FileHandleC* GetEffectFile() const { return m_pEffectFile; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
    static TsgSmartPointer<TsgCgFXState> ms_spDefault;

private:
    std::vector<std::unique_ptr<TsgCgFXBinder>> m_aBinders;
    std::array<std::int32_t, AUTOMATIC_SLOT_COUNT> m_aiAutomaticSlots;
    FileHandleC* m_pEffectFile = nullptr;
};

TSG_REGISTER_STREAM_CLASS(TsgCgFXState)
