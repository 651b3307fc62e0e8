#pragma once

#include <span>

#include "engine/effects/tsg_tcb_curve_effect.h"

class TsgEffectSink;

TSG_TYPE_RECORD(TsgEffectTCBCurveMorph, TsgEffectState);

// The curve set of the curve field, drawn as one line that blends between
// two neighbouring curves chosen by the morph value.
class TsgEffectTCBCurveMorph final
    : public TsgTcbCurveEffect<TsgEffectTCBCurveMorph, TsgEffectState::TCB_CURVE_MORPH> {
public:
    TsgEffectTCBCurveMorph();
    ~TsgEffectTCBCurveMorph() override;

    static std::span<const TsgEffectField<TsgEffectTCBCurveMorph>> Fields();

    bool drawEffect(TsgRenderer* pRenderer) override;
    void Emit(TsgEffectSink& sink);

    // The curve the morph value picks among iCurves (never negative) and
    // the blend towards the next one; a non-finite or huge value counts as 0.
    static void ChoosePair(float fMorph, std::size_t uCurves, std::size_t& uIndex, std::size_t& uNext, float& fBlend);

    float m_fMorph = 0.0f;
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectTCBCurveMorph)
