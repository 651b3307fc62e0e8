/*
 * Holds a single dithering switch, off by default, and exposes it to the TsgValueState base
 * through Fields.
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgDitherState, TsgRenderState);

// Dithering on or off.
class TsgDitherState : public TsgValueState<TsgDitherState, TsgRenderState::DITHER> {
public:
    // One more than the single row of Fields.
    static constexpr int STRING_COUNT = 2;

    TsgDitherState();

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bValue) { m_bEnabled = bValue; }

    static std::span<const TsgValueField<TsgDitherState>> Fields();
    static TsgSmartPointer<TsgDitherState> ms_spDefault;

private:
    bool m_bEnabled = false;
};

TSG_REGISTER_STREAM_CLASS(TsgDitherState)
