/*
 * Keeps the culling switch, the front winding and the culled side as plain values, and describes
 * them to the TsgValueState base through Fields. The setters store without checking.
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgCullState, TsgRenderState);

// Face culling: which winding is the front and which faces are removed.
class TsgCullState : public TsgValueState<TsgCullState, TsgRenderState::CULL> {
public:
    enum FrontFace : std::int32_t { CCW = 0, CW = 1 };
    enum CullFace : std::int32_t { FRONT = 0, BACK = 1 };
    // One more than the three rows of Fields.
    static constexpr int STRING_COUNT = 4;

    TsgCullState();

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bValue) { m_bEnabled = bValue; }
    std::int32_t GetFrontFace() const { return m_iFrontFace; }
    void SetFrontFace(std::int32_t iValue) { m_iFrontFace = iValue; }
    std::int32_t GetCullFace() const { return m_iCullFace; }
    void SetCullFace(std::int32_t iValue) { m_iCullFace = iValue; }

    static std::span<const TsgValueField<TsgCullState>> Fields();
    static TsgSmartPointer<TsgCullState> ms_spDefault;

private:
    // Unlike blending and dithering, culling starts enabled: a new state treats counter-clockwise
    // faces as front and removes the back ones.
    bool m_bEnabled = true;
    std::int32_t m_iFrontFace = CCW;
    std::int32_t m_iCullFace = BACK;
};

TSG_REGISTER_STREAM_CLASS(TsgCullState)
