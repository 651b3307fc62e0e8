/*
 * Declares the vertex colour settings as three plain fields with accessors, leaving streaming and
 * the debug tree to the TsgValueState base, which reaches the fields through the table from
 * Fields().
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgVertexColorState, TsgRenderState);

// Whether per-vertex colours replace a material colour, which one, and on
// which faces.
class TsgVertexColorState : public TsgValueState<TsgVertexColorState, TsgRenderState::VERTEX_COLOR> {
public:
    // These numbers are streamed as they stand, so renumbering would change the meaning of saved
    // records.
    enum Mode : std::int32_t { EMISSION = 0, AMBIENT = 1, DIFFUSE = 2, SPECULAR = 3, AMBIENT_AND_DIFFUSE = 4 };
    enum Face : std::int32_t { FRONT = 0, BACK = 1, FRONT_AND_BACK = 2 };
    static constexpr int STRING_COUNT = 4;

    TsgVertexColorState();

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bValue) { m_bEnabled = bValue; }
    std::int32_t GetMode() const { return m_iMode; }
    // Stored unchecked; a value outside the enumeration is still saved but gets no text in the
    // debug tree.
    void SetMode(std::int32_t iValue) { m_iMode = iValue; }
    std::int32_t GetFace() const { return m_iFace; }
    void SetFace(std::int32_t iValue) { m_iFace = iValue; }

    static std::span<const TsgValueField<TsgVertexColorState>> Fields();
    static TsgSmartPointer<TsgVertexColorState> ms_spDefault;

private:
    bool m_bEnabled = false;
    std::int32_t m_iMode = AMBIENT_AND_DIFFUSE;
    std::int32_t m_iFace = FRONT_AND_BACK;
};

TSG_REGISTER_STREAM_CLASS(TsgVertexColorState)
