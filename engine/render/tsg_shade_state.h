/*
 * Holds one shading mode, smooth unless changed, as the SHADE kind of render state; Fields exposes
 * the private member to the shared value-state code.
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgShadeState, TsgRenderState);

// Flat or smooth shading.
class TsgShadeState : public TsgValueState<TsgShadeState, TsgRenderState::SHADE> {
public:
    // The values match positions in the name list, so change both together.
    enum Mode : std::int32_t { FLAT = 0, SMOOTH = 1 };
    static constexpr int STRING_COUNT = 2;

    TsgShadeState();

    std::int32_t GetMode() const { return m_iMode; }
    void SetMode(std::int32_t iValue) { m_iMode = iValue; }

    static std::span<const TsgValueField<TsgShadeState>> Fields();
    static TsgSmartPointer<TsgShadeState> ms_spDefault;

private:
    std::int32_t m_iMode = SMOOTH;
};

TSG_REGISTER_STREAM_CLASS(TsgShadeState)
