#pragma once

#include <span>

#include "engine/effects/tsg_tcb_curve_effect.h"

class TsgEffectSink;

TSG_TYPE_RECORD(TsgEffectTCBCurveField, TsgEffectState);

// A bundle of random TCB curves in the target's model space, each drawn as
// a line strip fading from its start.
class TsgEffectTCBCurveField final
    : public TsgTcbCurveEffect<TsgEffectTCBCurveField, TsgEffectState::TCB_CURVE_FIELD> {
public:
    TsgEffectTCBCurveField();
    ~TsgEffectTCBCurveField() override;

    static std::span<const TsgEffectField<TsgEffectTCBCurveField>> Fields();

    bool drawEffect(TsgRenderer* pRenderer) override;
    // The core of a draw: curves brought up to date, then one strip each.
    void Emit(TsgEffectSink& sink);
};

TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(TsgEffectTCBCurveField)
