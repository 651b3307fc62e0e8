#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/effects/tsg_effect_support.h"
#include "engine/effects/tsg_field_effect.h"

TSG_TYPE_RECORD(TsgEffectBillboard, TsgEffectState);

// A camera-facing textured square on every distinct vertex position of the
// target mesh, rebuilt from the model-view matrix on every draw.
class TsgEffectBillboard final : public TsgFieldEffect<TsgEffectBillboard, TsgEffectState::BILLBOARD> {
public:
    static constexpr int STRING_COUNT = 4;

    TsgEffectBillboard();
    ~TsgEffectBillboard() override;

    static std::span<const TsgEffectField<TsgEffectBillboard>> Fields();

    bool drawEffect(TsgRenderer* pRenderer) override;
    // The core of a draw without GL: anchors and buffer on the first call
    // with a mesh, then the quads for the column-major model-view matrix.
    // False when there is no buffer to draw.
    bool Build(const float* m);

    const std::vector<std::int32_t>& GetAnchors() const { return m_aAnchors; }
    const std::vector<TsgT2N3V3>& GetVertices() const { return m_aVertices; }
    bool HasBuffer() const { return m_bHasBuffer; }

    float m_fSizeX = 100.0f;
    float m_fSizeY = 100.0f;
    float m_fAngle = 0.0f;

private:
    std::vector<std::int32_t> m_aAnchors;
    std::vector<TsgT2N3V3> m_aVertices;
    bool m_bHasBuffer = false;
};

// Four vertices per anchor, each square centred on the anchor's position plus
// the offset and facing the view of m. An anchor of -1 stands for the model
// origin; one beyond the positions (the mesh shrank) gives an empty square.
void TsgBuildFacingQuads(const float* m, float fSizeX, float fSizeY, float fAngle, const TsgVector3f* pPoints,
                         std::int32_t iPointCount, std::span<const std::int32_t> aAnchors,
                         const TsgVector3f& vOffset, TsgT2N3V3* pOut);

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectBillboard)
