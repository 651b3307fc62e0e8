#pragma once

#include <cstdint>
#include <span>

#include "engine/effects/tsg_field_effect.h"
#include "engine/math/tsg_color_rgb.h"

class TsgEffectSink;

TSG_TYPE_RECORD(TsgEffectTexDisplacement, TsgEffectState);

// A relief of coloured boxes over a grid in the target's model space: each
// cell's height comes from the alpha of the matching pixel of the target's
// first texture, its colour from the pixel's colour; a key colour can leave
// cells out. The mesh's own triangles are not drawn.
class TsgEffectTexDisplacement final
    : public TsgFieldEffect<TsgEffectTexDisplacement, TsgEffectState::TEX_DISPLACEMENT> {
public:
    // Cells a draw goes through at most.
    static constexpr std::int64_t MAX_CELLS = 1 << 20;

    // Pixels of 4 bytes (red, green, blue, alpha), row after row; no image
    // when the data is missing or a side is not positive.
    struct Image {
        const std::uint8_t* m_pData = nullptr;
        std::int32_t m_iWidth = 0;
        std::int32_t m_iHeight = 0;
    };

    TsgEffectTexDisplacement();
    ~TsgEffectTexDisplacement() override;

    static std::span<const TsgEffectField<TsgEffectTexDisplacement>> Fields();

    bool drawEffect(TsgRenderer* pRenderer) override;
    // The core of a draw: the boxes of every cell as one quads primitive.
    // False when there are no cells (or more than a draw goes through).
    bool Emit(const Image& image, TsgEffectSink& sink) const;
    // The image of the target's own texture state, unit 0, when it has 4
    // bytes a pixel.
    Image FindImage() const;

    float m_fWidth = 64.0f;
    float m_fHeight = 64.0f;
    std::int32_t m_iCellsX = 64;
    std::int32_t m_iCellsY = 64;
    float m_fHeightOffset = 0.0f;
    float m_fHeightScale = 10.0f;
    TsgColorRGB m_kColorScale{1.0f, 1.0f, 1.0f};
    bool m_bKeyEnabled = false;
    TsgColorRGB m_kKeyColor{1.0f, 0.0f, 1.0f};
    std::int32_t m_iSideMode = 0;

private:
    void EmitBox(TsgEffectSink& sink, float x, float y, float w, float d, float h, const TsgColorRGB& c) const;
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectTexDisplacement)
