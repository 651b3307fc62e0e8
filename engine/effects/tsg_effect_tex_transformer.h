#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/effects/tsg_field_effect.h"

TSG_TYPE_RECORD(TsgEffectTexTransformer, TsgEffectState);

// Draws the target mesh like the Model effect, with a texture matrix built
// from a translation, three rotations and a scale in one of six orders, on
// one texture unit or on all; it can also leave only one unit textured.
// The parameters are animated through their IDs and are not streamed.
class TsgEffectTexTransformer final
    : public TsgFieldEffect<TsgEffectTexTransformer, TsgEffectState::TEX_TRANSFORMER> {
public:
    static constexpr std::int32_t MAX_UNITS = 8;

    TsgEffectTexTransformer();
    ~TsgEffectTexTransformer() override;

    static std::span<const TsgEffectField<TsgEffectTexTransformer>> Fields();

    bool Prepare() override;
    bool drawEffect(TsgRenderer* pRenderer) override;

    // The texture matrix (column-major) of the order and parameters: the
    // steps multiplied on the right of the identity.
    std::array<float, 16> ComputeMatrix() const;
    // Whether unit i gets the matrix, and whether its 2D texturing is
    // switched off for the draw.
    bool TransformsUnit(std::int32_t i) const { return m_iTransformedUnit == 0 || m_iTransformedUnit == i + 1; }
    bool DisablesUnit(std::int32_t i) const { return m_iTexturedUnit != 0 && m_iTexturedUnit != i + 1; }

    // 0 until the first draw (after a prepare, the next) asks its renderer.
    std::int32_t GetUnitCount() const { return m_iUnitCount; }
    // The renderer's fixed-function unit count limited to 1 to 8.
    static std::int32_t QueryUnitCount(const TsgRenderer& renderer);

    std::int32_t m_iOrder = 0;
    std::int32_t m_iTransformedUnit = 0;
    std::int32_t m_iTexturedUnit = 0;
    float m_fTranslateX = 0.0f;
    float m_fTranslateY = 0.0f;
    float m_fTranslateZ = 0.0f;
    float m_fRotateX = 0.0f;
    float m_fRotateY = 0.0f;
    float m_fRotateZ = 0.0f;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fScaleZ = 1.0f;

private:
    std::int32_t m_iUnitCount = 0;
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectTexTransformer)
