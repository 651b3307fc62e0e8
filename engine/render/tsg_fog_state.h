/*
 * Holds the values of distance fog, with accessors that store and return them unchanged. The class
 * builds on the TsgValueState template, and the static table returned by Fields names its private
 * members, so a new member needs a row there to be part of that table.
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgFogState, TsgRenderState);

// Distance fog: linear range, density of the exponential modes, colour,
// density function and whether it is computed per vertex or per pixel.
class TsgFogState : public TsgValueState<TsgFogState, TsgRenderState::FOG> {
public:
    // Fields pairs these values with name lists in the same order, so a new value needs a name at
    // its own position.
    enum DensityFunction : std::int32_t { LINEAR = 0, EXP = 1, EXPSQR = 2 };
    enum ApplyFunction : std::int32_t { VERTEX = 0, PIXEL = 1 };
    static constexpr int STRING_COUNT = 8;

    TsgFogState();

    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bValue) { m_bEnabled = bValue; }
    float GetStart() const { return m_fStart; }
    void SetStart(float fValue) { m_fStart = fValue; }
    float GetEnd() const { return m_fEnd; }
    void SetEnd(float fValue) { m_fEnd = fValue; }
    float GetDensity() const { return m_fDensity; }
    void SetDensity(float fValue) { m_fDensity = fValue; }
    const TsgColorRGB& GetColor() const { return m_kColor; }
    void SetColor(const TsgColorRGB& kValue) { m_kColor = kValue; }
    std::int32_t GetDensityFunction() const { return m_iDensityFunction; }
    // Takes any integer; nothing here checks it against DensityFunction.
    void SetDensityFunction(std::int32_t iValue) { m_iDensityFunction = iValue; }
    std::int32_t GetApplyFunction() const { return m_iApplyFunction; }
    void SetApplyFunction(std::int32_t iValue) { m_iApplyFunction = iValue; }

    static std::span<const TsgValueField<TsgFogState>> Fields();
    static TsgSmartPointer<TsgFogState> ms_spDefault;

private:
    bool m_bEnabled = false;
    float m_fStart = 0.0f;
    // With the start at 0, the default linear range is one unit long.
    float m_fEnd = 1.0f;
    float m_fDensity = 1.0f;
    TsgColorRGB m_kColor;
    std::int32_t m_iDensityFunction = LINEAR;
    std::int32_t m_iApplyFunction = VERTEX;
};

TSG_REGISTER_STREAM_CLASS(TsgFogState)
