/*
 * Declares a single on/off setting whose streaming, debug tree and parameter registration come
 * from the TsgValueState base by way of Fields().
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgWireframeState, TsgRenderState);

// Polygons drawn as lines when enabled.
class TsgWireframeState : public TsgValueState<TsgWireframeState, TsgRenderState::WIREFRAME> {
public:
    static constexpr int STRING_COUNT = 2;

    TsgWireframeState();

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bValue) { m_bEnabled = bValue; }

    static std::span<const TsgValueField<TsgWireframeState>> Fields();
    static TsgSmartPointer<TsgWireframeState> ms_spDefault;

private:
    bool m_bEnabled = false;
};

TSG_REGISTER_STREAM_CLASS(TsgWireframeState)
