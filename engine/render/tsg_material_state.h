/*
 * Holds the colours, shininess and opacity that make up the MATERIAL render state. Setters store
 * what they are given, without clamping, and Fields() describes the private members in a table.
 * TsgRenderer::GetShaderConstantValue reads the colours and the shininess back, but not the alpha.
 */
#pragma once

#include <cstdint>
#include <span>

#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_value_state.h"

TSG_TYPE_RECORD(TsgMaterialState, TsgRenderState);

// Material colours, shininess (a fraction of the largest exponent) and
// opacity.
class TsgMaterialState : public TsgValueState<TsgMaterialState, TsgRenderState::MATERIAL> {
public:
    // Stays one above the last row number in Fields(), here 6 + 1.
    static constexpr int STRING_COUNT = 7;

    TsgMaterialState();

    const TsgColorRGB& GetEmissive() const { return m_kEmissive; }
    void SetEmissive(const TsgColorRGB& kValue) { m_kEmissive = kValue; }
    const TsgColorRGB& GetAmbient() const { return m_kAmbient; }
    void SetAmbient(const TsgColorRGB& kValue) { m_kAmbient = kValue; }
    const TsgColorRGB& GetDiffuse() const { return m_kDiffuse; }
    void SetDiffuse(const TsgColorRGB& kValue) { m_kDiffuse = kValue; }
    const TsgColorRGB& GetSpecular() const { return m_kSpecular; }
    void SetSpecular(const TsgColorRGB& kValue) { m_kSpecular = kValue; }
    float GetShininess() const { return m_fShininess; }
    void SetShininess(float fValue) { m_fShininess = fValue; }
    float GetAlpha() const { return m_fAlpha; }
    void SetAlpha(float fValue) { m_fAlpha = fValue; }

    static std::span<const TsgValueField<TsgMaterialState>> Fields();
    static TsgSmartPointer<TsgMaterialState> ms_spDefault;

private:
    TsgColorRGB m_kEmissive;
    // This and the diffuse default equal OpenGL's initial material colours.
    TsgColorRGB m_kAmbient{0.2f, 0.2f, 0.2f};
    TsgColorRGB m_kDiffuse{0.8f, 0.8f, 0.8f};
    TsgColorRGB m_kSpecular;
    // A fraction, so 1.0 stands for the largest exponent.
    float m_fShininess = 1.0f;
    float m_fAlpha = 1.0f;
};

TSG_REGISTER_STREAM_CLASS(TsgMaterialState)
