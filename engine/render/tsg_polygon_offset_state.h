/*
 * Holds the depth-offset settings that make up the POLYGON_OFFSET render state: one switch per way
 * of drawing polygons, and a scale and bias shared by all three. Setters store values unchecked,
 * and Fields() describes the private members in a table.
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgPolygonOffsetState, TsgRenderState);

// Depth offset of filled, line and point polygons.
class TsgPolygonOffsetState : public TsgValueState<TsgPolygonOffsetState, TsgRenderState::POLYGON_OFFSET> {
public:
    // Stays one above the last row number in Fields(), here 5 + 1.
    static constexpr int STRING_COUNT = 6;

    TsgPolygonOffsetState();

    bool IsFillEnabled() const { return m_bFillEnabled; }
    void SetFillEnabled(bool bValue) { m_bFillEnabled = bValue; }
    bool IsLineEnabled() const { return m_bLineEnabled; }
    void SetLineEnabled(bool bValue) { m_bLineEnabled = bValue; }
    bool IsPointEnabled() const { return m_bPointEnabled; }
    void SetPointEnabled(bool bValue) { m_bPointEnabled = bValue; }
    float GetScale() const { return m_fScale; }
    void SetScale(float fValue) { m_fScale = fValue; }
    float GetBias() const { return m_fBias; }
    void SetBias(float fValue) { m_fBias = fValue; }

    static std::span<const TsgValueField<TsgPolygonOffsetState>> Fields();
    static TsgSmartPointer<TsgPolygonOffsetState> ms_spDefault;

private:
    bool m_bFillEnabled = false;
    bool m_bLineEnabled = false;
    bool m_bPointEnabled = false;
    // Without effect until a flag is set; in OpenGL's convention negative offsets pull polygons
    // towards the viewer.
    float m_fScale = -1.0f;
    float m_fBias = -2.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgPolygonOffsetState)
