/*
 * Holds the blending settings as plain values that the field table in Fields exposes to the
 * TsgValueState base. The setters only store what they are given; nothing here talks to a graphics
 * API. Equations and factors are kept as 32-bit integers, with the enums supplying the named
 * values.
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgBlendingState, TsgRenderState);

// Colour blending with separate colour and alpha factors, the blend
// equation and the constant blend colour.
class TsgBlendingState : public TsgValueState<TsgBlendingState, TsgRenderState::BLENDING> {
public:
    // The values index the equation names in the source file, so they must stay dense and start at
    // 0.
    enum Equation : std::int32_t { ADD = 0, SUBTRACT = 1, REVERSE_SUBTRACT = 2, MIN = 3, MAX = 4 };
    // Source and destination share this numbering. SRC_ALPHA_SATURATE has to stay last, because
    // the destination names are cut to the first 14 entries, 0 to 13.
    enum Factor : std::int32_t {
        ZERO = 0,
        ONE = 1,
        SRC_COLOR = 2,
        ONE_MINUS_SRC_COLOR = 3,
        DST_COLOR = 4,
        ONE_MINUS_DST_COLOR = 5,
        SRC_ALPHA = 6,
        ONE_MINUS_SRC_ALPHA = 7,
        DST_ALPHA = 8,
        ONE_MINUS_DST_ALPHA = 9,
        CONSTANT_COLOR = 10,
        ONE_MINUS_CONSTANT_COLOR = 11,
        CONSTANT_ALPHA = 12,
        ONE_MINUS_CONSTANT_ALPHA = 13,
        SRC_ALPHA_SATURATE = 14
    };
    // One more than the eight rows of Fields, whose third numbers run from 1 to 8.
    static constexpr int STRING_COUNT = 9;

    TsgBlendingState();

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bValue) { m_bEnabled = bValue; }
    std::int32_t GetEquation() const { return m_iEquation; }
    // Stores the number unchecked, as the factor setters do; a caller keeps it within the enum.
    void SetEquation(std::int32_t iValue) { m_iEquation = iValue; }
    std::int32_t GetSrcFactor() const { return m_iSrcFactor; }
    void SetSrcFactor(std::int32_t iValue) { m_iSrcFactor = iValue; }
    std::int32_t GetDstFactor() const { return m_iDstFactor; }
    void SetDstFactor(std::int32_t iValue) { m_iDstFactor = iValue; }
    std::int32_t GetSrcAlphaFactor() const { return m_iSrcAlphaFactor; }
    void SetSrcAlphaFactor(std::int32_t iValue) { m_iSrcAlphaFactor = iValue; }
    std::int32_t GetDstAlphaFactor() const { return m_iDstAlphaFactor; }
    void SetDstAlphaFactor(std::int32_t iValue) { m_iDstAlphaFactor = iValue; }
    const TsgColorRGB& GetConstantColor() const { return m_kConstantColor; }
    void SetConstantColor(const TsgColorRGB& kValue) { m_kConstantColor = kValue; }
    float GetConstantAlpha() const { return m_fConstantAlpha; }
    void SetConstantAlpha(float fValue) { m_fConstantAlpha = fValue; }

    static std::span<const TsgValueField<TsgBlendingState>> Fields();
    static TsgSmartPointer<TsgBlendingState> ms_spDefault;

private:
    bool m_bEnabled = false;
    std::int32_t m_iEquation = ADD;
    // With ADD, the factors ONE and ZERO give source * 1 + destination * 0, so enabling blending
    // without further settings still just replaces the destination.
    std::int32_t m_iSrcFactor = ONE;
    std::int32_t m_iDstFactor = ZERO;
    std::int32_t m_iSrcAlphaFactor = ONE;
    std::int32_t m_iDstAlphaFactor = ZERO;
    TsgColorRGB m_kConstantColor;
    float m_fConstantAlpha = 0.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgBlendingState)
