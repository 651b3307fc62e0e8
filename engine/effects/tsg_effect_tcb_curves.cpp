/*
 * Draws a set of curves in two ways: the field emits each curve as its own fading strip, while the
 * morph emits a single strip blended from two neighbouring curves. Both drawEffect methods open a
 * geometry scope with the same line look and pass its sink to Emit. Emit calls Refresh before it
 * reads anything from m_kSet, and draws nothing with fewer than two samples.
 */
#include <cmath>

#include "engine/render/tsg_effect_geometry.h"
#include "engine/effects/tsg_effect_tcb_curve_field.h"
#include "engine/effects/tsg_effect_tcb_curve_morph.h"
#include "engine/render/tsg_render_state.h"

namespace {

// Coloured lines of the width; line state and the material that colour
// tracking writes go back after.
TsgEffectLook linesOf(float fLineWidth)
{
    TsgEffectLook look;
    look.m_bColourMaterial = true;
    look.m_bLineWidth = true;
    look.m_fLineWidth = fLineWidth;
    return look;
}

}  // namespace

TsgEffectTCBCurveField::TsgEffectTCBCurveField() { RegisterFields(); }

TsgEffectTCBCurveField::~TsgEffectTCBCurveField() = default;

std::span<const TsgEffectField<TsgEffectTCBCurveField>> TsgEffectTCBCurveField::Fields()
{
    using S = TsgEffectTCBCurveField;
    static const TsgEffectField<S> FIELDS[] = {TSG_TCB_CURVE_FIELDS(S)};
    return FIELDS;
}

void TsgEffectTCBCurveField::Emit(TsgEffectSink& sink)
{
    // Must come first: the counts, samples and colour below are read from the set it brings up to
    // date.
    Refresh();
    const std::int32_t n = m_kSet.GetSampleCount();
    if (n < 2) {
        return;
    }
    for (std::size_t c = 0; c < m_kSet.GetCurveCount(); ++c) {
        TsgEmitFadingStrip(sink, m_kSet.GetColour(), m_kSet.GetSamples(c).data(), n);
    }
}

bool TsgEffectTCBCurveField::drawEffect(TsgRenderer* pRenderer)
{
    // Without a renderer nothing is drawn, Refresh is not run either, and the result is still
    // true.
    if (pRenderer != nullptr) {
        TsgEffectGeometryScope geometry(*pRenderer, linesOf(m_fLineWidth));
        Emit(geometry.Sink());
    }
    return true;
}

TsgEffectTCBCurveMorph::TsgEffectTCBCurveMorph() { RegisterFields(); }

TsgEffectTCBCurveMorph::~TsgEffectTCBCurveMorph() = default;

std::span<const TsgEffectField<TsgEffectTCBCurveMorph>> TsgEffectTCBCurveMorph::Fields()
{
    using S = TsgEffectTCBCurveMorph;
    // The morph value follows the entries it shares with the field effect.
    static const TsgEffectField<S> FIELDS[] = {TSG_TCB_CURVE_FIELDS(S), {&S::m_fMorph, 10254}};
    return FIELDS;
}

// The curves form a ring. With 5 curves, morph 6.25 gives index 1, next 2 and blend 0.25; morph
// -0.25 has floor -1 and gives index 4, next 0 and blend 0.75. uCurves must not be 0, which Emit
// checks before calling.
void TsgEffectTCBCurveMorph::ChoosePair(float fMorph, std::size_t uCurves, std::size_t& uIndex, std::size_t& uNext,
                                        float& fBlend)
{
    // Beyond 2^24 a float has no fraction and the floor no exact integer.
    if (!std::isfinite(fMorph) || std::fabs(fMorph) >= 16777216.0f) {
        fMorph = 0.0f;
    }
    const float f = std::floor(fMorph);
    // fmod keeps the sign of the floor, so a negative remainder is moved up by one full round
    // below.
    double dIndex = std::fmod(static_cast<double>(f), static_cast<double>(uCurves));
    if (dIndex < 0.0) {
        dIndex += static_cast<double>(uCurves);
    }
    uIndex = static_cast<std::size_t>(dIndex) % uCurves;
    // The last curve blends into the first; a single curve blends with itself.
    uNext = uIndex + 1 < uCurves ? uIndex + 1 : 0;
    // Measured from the floor, so the blend lies in [0, 1) for negative morph values too.
    fBlend = fMorph - f;
}

void TsgEffectTCBCurveMorph::Emit(TsgEffectSink& sink)
{
    Refresh();
    const std::size_t uCurves = m_kSet.GetCurveCount();
    const std::int32_t n = m_kSet.GetSampleCount();
    if (uCurves == 0 || n < 2) {
        return;
    }
    std::size_t uIndex = 0, uNext = 0;
    float fBlend = 0.0f;
    ChoosePair(m_fMorph, uCurves, uIndex, uNext, fBlend);
    // Held by reference, so the set must not be refreshed until the loop ends. Both curves are
    // indexed with the same k and need at least n samples.
    const std::vector<TsgVector3f>& A = m_kSet.GetSamples(uIndex);
    const std::vector<TsgVector3f>& B = m_kSet.GetSamples(uNext);
    const TsgColorRGB& c = m_kSet.GetColour();
    const float fKeep = 1.0f - fBlend;
    sink.Begin(TsgEffectSink::LINE_STRIP);
    float fAlpha = 1.0f;
    // The step is 1/n rather than 1/(n - 1), so the line does not fade out completely: 4 samples
    // get alpha 1, 0.75, 0.5 and 0.25.
    const float fStep = static_cast<float>(1.0 / n);
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        sink.Color(c.r, c.g, c.b, fAlpha);
        // A plain linear blend, sample by sample: at fBlend 0 the vertex is exactly the one of
        // curve A, and it nears B as fBlend approaches 1.
        const float ax = fKeep * A[k].x, bx = fBlend * B[k].x;
        const float ay = fKeep * A[k].y, by = fBlend * B[k].y;
        const float az = fKeep * A[k].z, bz = fBlend * B[k].z;
        sink.Vertex({ax + bx, ay + by, az + bz});
        fAlpha = fAlpha - fStep;
    }
    sink.End();
}

bool TsgEffectTCBCurveMorph::drawEffect(TsgRenderer* pRenderer)
{
    if (pRenderer != nullptr) {
        TsgEffectGeometryScope geometry(*pRenderer, linesOf(m_fLineWidth));
        Emit(geometry.Sink());
    }
    return true;
}
