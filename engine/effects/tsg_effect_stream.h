#pragma once

#include <cstdint>
#include <span>

#include "engine/effects/tsg_field_effect.h"
#include "engine/math/tsg_color_rgb.h"

class TsgEffectSink;

TSG_TYPE_RECORD(TsgEffectStream, TsgEffectState);

// Camera-facing flares flowing along up to 16 parallel threads; each flare's
// size, spread, colour and alpha come from the effect's own controllers,
// sampled at the flare's place along its thread. The random offsets are
// reseeded with the effect's own seed on every draw.
class TsgEffectStream final : public TsgFieldEffect<TsgEffectStream, TsgEffectState::STREAM> {
public:
    static constexpr int STRING_COUNT = 11;
    static constexpr std::int32_t MAX_THREADS = 16;
    // Flares a draw goes through at most, over all its threads: each thread
    // draws its share, so that however many a record asks for, a draw stays
    // a small part of a frame.
    static constexpr std::int32_t MAX_FLARES_PER_DRAW = 16384;

    TsgEffectStream();
    ~TsgEffectStream() override;

    static std::span<const TsgEffectField<TsgEffectStream>> Fields();

    bool UpdateForTime(float fTime) override;
    bool drawEffect(TsgRenderer* pRenderer) override;
    // The core of a draw: the flares for the column-major model-view matrix
    // as one quads primitive. False when nothing is drawn (no length, or the
    // target is not a spatial).
    bool Emit(const float* m, TsgEffectSink& sink);

    // Where a flare is along its thread: the place wrapped into [0, length)
    // in hundredths.
    static float WrapAlong(float fPlace, float fLength);

    std::int32_t GetSeed() const { return m_iSeed; }
    float GetTime() const { return m_fTime; }

    std::int32_t m_iFlares = 100;
    float m_fSpeed = 20.0f;
    float m_fSizeX = 5.0f;
    float m_fSizeY = 5.0f;
    float m_fLength = 100.0f;
    float m_fRadius = 10.0f;
    std::int32_t m_iThreads = 8;
    float m_fAngle = 0.0f;
    float m_fTimeScale = 1.0f;
    float m_fTimeShift = 0.0f;
    float m_fWidthScale = 1.0f;
    float m_fHeightScale = 1.0f;
    float m_fSpread = 1.0f;
    TsgColorRGB m_kColor{1.0f, 1.0f, 1.0f};
    float m_fAlpha = 1.0f;

private:
    float m_fTime = 0.0f;
    std::int32_t m_iSeed;
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectStream)
