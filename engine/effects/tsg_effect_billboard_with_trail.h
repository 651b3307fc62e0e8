#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/effects/tsg_effect_support.h"
#include "engine/effects/tsg_field_effect.h"
#include "engine/math/tsg_color_rgb.h"

class TsgController;
class TsgEffectSink;

TSG_TYPE_RECORD(TsgEffectBillboardWithTrail, TsgEffectState);

// Camera-facing squares on the target's distinct vertex positions (or one at
// its origin), moved by an animated offset, each with a fading line trail
// through the places it had at earlier times: the target and its ancestors
// are re-evaluated at those times on every draw.
class TsgEffectBillboardWithTrail final
    : public TsgFieldEffect<TsgEffectBillboardWithTrail, TsgEffectState::BILLBOARD_WITH_TRAIL> {
public:
    // Trail steps a draw goes through at most; each re-evaluates the chain.
    static constexpr std::int32_t MAX_TRAIL_STEPS = 1024;

    TsgEffectBillboardWithTrail();
    ~TsgEffectBillboardWithTrail() override;

    static std::span<const TsgEffectField<TsgEffectBillboardWithTrail>> Fields();

    // Nothing while the trail pass re-evaluates the scene.
    bool UpdateForTime(float fTime) override;
    bool drawEffect(TsgRenderer* pRenderer) override;

    // The core of a draw without GL: anchors when the source mode changed,
    // then the squares for the column-major model-view matrix. False when
    // there is no buffer to draw.
    bool BuildQuads(const float* m);
    // The trail lines in world coordinates for the camera view matrix; the
    // target's chain is left evaluated at the stored time again.
    void EmitTrail(const float* view, TsgEffectSink& sink);

    // The offset of the squares for a kind, angle (radians) and amplitude;
    // reseeds the shared generator with the angle's integer part.
    static TsgVector3f Displacement(std::int32_t iKind, float fAngle, float fAmplitude);
    // The seed for an angle: its integer part wrapped modulo 2^32; 0 for a
    // value that is not finite.
    static std::uint32_t SeedOf(float fAngle);

    const std::vector<std::int32_t>& GetAnchors() const { return m_aAnchors; }
    const std::vector<TsgT2N3V3>& GetVertices() const { return m_aVertices; }
    std::int32_t GetBuiltMode() const { return m_iBuiltMode; }
    float GetTime() const { return m_fTime; }

    std::int32_t m_iSourceMode = 0;
    float m_fSizeX = 5.0f;
    float m_fSizeY = 5.0f;
    float m_fAngle = 0.0f;
    TsgColorRGB m_kColor{1.0f, 1.0f, 1.0f};
    float m_fLineWidth = 1.0f;
    std::int32_t m_iTrailSteps = 5;
    float m_fTrailLength = 1.0f;
    std::int32_t m_iDisplacementKind = 0;
    float m_fPhase = 0.0f;
    float m_fFrequency = 1.0f;
    float m_fAmplitude = 10.0f;

private:
    // The target's placement at the time, after its ancestors' (not their
    // other children).
    void EvaluateChain(float fTime);
    void RunTrailControllers(float fTime);

    std::int32_t m_iBuiltMode = -1;
    std::vector<std::int32_t> m_aAnchors;
    std::vector<TsgT2N3V3> m_aVertices;
    bool m_bHasBuffer = false;
    float m_fTime = 0.0f;
    TsgController* m_apTrailControllers[3] = {nullptr, nullptr, nullptr};
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectBillboardWithTrail)
