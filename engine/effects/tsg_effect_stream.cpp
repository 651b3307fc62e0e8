/*
 * Draws a stream of camera-facing flare quads along parallel threads. UpdateForTime stores the
 * time, and drawEffect then fetches the model-view matrix, opens a geometry scope and passes its
 * sink to Emit. Emit derives every flare afresh from the stored time, the effect's seed and the
 * fields, so no per-flare state survives between draws. WrapAlong keeps a flare within its
 * thread's length.
 */
#include "engine/effects/tsg_effect_stream.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/tsg_kiro_controller.h"
#include "engine/core/tsg_controller.h"
#include "engine/effects/tsg_effect_support.h"
#include "engine/math/tsg_random.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_spatial.h"

namespace {

// X and z offsets of each thread in hundredths of the radius. With m_fRadius 10 the first thread
// stands at (-0.4, -0.3). The 16 rows match MAX_THREADS, which Emit clamps to before indexing.
constexpr int THREAD_LAYOUT[16][2] = {{-4, -3},  {18, 0},   {-22, -6}, {-2, -18}, {1, 8},    {-11, 17},
                                      {10, 29},  {24, -18}, {-31, 8},  {-15, -23}, {-9, 34}, {30, -6},
                                      {-29, -21}, {27, 20}, {-24, 18}, {2, -31}};
// The ids of the last five entries in Fields(); Emit looks up one controller for each, so the two
// lists must stay in step.
constexpr std::uint32_t FLARE_IDS[5] = {10250, 10251, 10252, 10253, 10254};

}  // namespace

// The seed is drawn once here and kept, which lets each draw replay the same random offsets.
TsgEffectStream::TsgEffectStream() : m_iSeed(TsgRand()) { RegisterFields(); }

TsgEffectStream::~TsgEffectStream() = default;

std::span<const TsgEffectField<TsgEffectStream>> TsgEffectStream::Fields()
{
    using S = TsgEffectStream;
    static const TsgEffectField<S> FIELDS[] = {
        {&S::m_iFlares, 10240, true, 1, "flares ="},         {&S::m_fSpeed, 10241, true, 2, "speed ="},
        {&S::m_fSizeX, 10242, true, 3, "size x ="},          {&S::m_fSizeY, 10243, true, 4, "size y ="},
        {&S::m_fLength, 10244, true, 5, "length ="},         {&S::m_fRadius, 10245, true, 6, "radius ="},
        {&S::m_iThreads, 10246, true, 7, "threads ="},       {&S::m_fAngle, 10247, true, 8, "angle ="},
        {&S::m_fTimeScale, 10248, true, 9, "time scale ="},  {&S::m_fTimeShift, 10249, true, 10, "time shift ="},
        {&S::m_fWidthScale, 10250},                          {&S::m_fHeightScale, 10251},
        {&S::m_fSpread, 10252},                              {&S::m_kColor, 10253},
        {&S::m_fAlpha, 10254},
    };
    return FIELDS;
}

bool TsgEffectStream::UpdateForTime(float fTime)
{
    TsgUpdateControllers(this, fTime);
    m_fTime = fTime;
    return true;
}

// Works in whole hundredths and drops anything finer. Place 250.5 on length 100 becomes 25050 mod
// 10000 = 5050, giving 50.5; place -30 leaves -3000, is raised to 7000 and gives 70. The sign of
// the length is ignored.
float TsgEffectStream::WrapAlong(float fPlace, float fLength)
{
    // In double: a float remainder of large hundredths loses the wrap.
    const double dModulus = std::fabs(std::trunc(static_cast<double>(fLength) * 100.0));
    // A length that truncates to no hundredths would make fmod return NaN.
    if (dModulus == 0.0) {
        return 0.0f;
    }
    double d = std::fmod(std::trunc(static_cast<double>(fPlace) * 100.0), dModulus);
    if (d < 0.0) {
        d += dModulus;  // a place before the start wraps from the end
    }
    return static_cast<float>(d * 0.01);
}

bool TsgEffectStream::Emit(const float* m, TsgEffectSink& sink)
{
    // Below a hundredth the wrap has no room: drawn like length 0.
    if (!(std::fabs(m_fLength) >= 0.01f)) {
        return false;
    }
    TsgSpatial* pTarget = GetTarget();
    if (pTarget == nullptr) {
        return false;
    }
    TsgVector3f R, U, N;
    // The quads are built from the view's own right and up axes, so they face the camera whatever
    // the model's rotation; m_fAngle turns them within that plane.
    TsgCameraBasis(m, m_fAngle, true, R, U, N);
    const TsgVector3f Vr = R * (m_fSizeX * 0.5f);
    const TsgVector3f Vu = U * (m_fSizeY * 0.5f);
    // Looked up once per draw, since the inner loop uses them for every flare; an entry may be
    // null.
    TsgController* apControllers[5];
    for (int i = 0; i < 5; ++i) {
        apControllers[i] = TsgFindKiroController(this, FLARE_IDS[i]);
    }
    TsgColorRGB C{1.0f, 1.0f, 1.0f};
    // The result can be ignored: without a material C stays white and leaves m_kColor unchanged.
    TsgMaterialDiffuse(pTarget, C);

    sink.Begin(TsgEffectSink::QUADS);
    // Restarting the generator gives a flare the same jx, jy and ph in each draw, so only time
    // moves it. The number and order of the TsgRand calls below are part of that.
    TsgSrand(static_cast<std::uint32_t>(m_iSeed));
    const std::int32_t iThreads = std::min(m_iThreads, MAX_THREADS);
    // The flare budget is shared among the threads: 16 threads get at most 1024 flares each, 8 get
    // 2048. The inner max avoids a division by zero when there are no threads.
    const std::int32_t iFlares = std::min(m_iFlares, MAX_FLARES_PER_DRAW / std::max(iThreads, 1));
    const float o = m_fRadius * 0.01f;
    const float fScale = 1.0f / 32767.0f;
    for (std::int32_t b = 0; b < iThreads; ++b) {
        const float tx = static_cast<float>(THREAD_LAYOUT[b][0]) * o;
        const float tz = static_cast<float>(THREAD_LAYOUT[b][1]) * o;
        for (std::int32_t a = 0; a < iFlares; ++a) {
            // A random value of 0 maps to -m_fRadius and 32767 to +m_fRadius.
            const float jx = static_cast<float>(TsgRand()) * m_fRadius * 2.0f * fScale - m_fRadius;
            const float jy = static_cast<float>(TsgRand()) * m_fRadius * 2.0f * fScale - m_fRadius;
            const float ph = static_cast<float>(TsgRand()) * m_fLength * fScale;
            const float T = m_fTimeScale * m_fTime + m_fTimeShift;
            const float x = static_cast<float>(std::sin(static_cast<double>(ph + T))) + jx;
            // Successive flares are half a turn apart here, so neighbours swing to opposite sides
            // in y.
            const float y = static_cast<float>(std::cos(static_cast<double>(T + static_cast<float>(a) * 3.1415927f))) + jy;
            // With ph 50, T 3, speed 20 and length 100 the place is 110, which wraps to 10 and
            // makes f 0.1.
            const float z = WrapAlong(ph + T * m_fSpeed, m_fLength);
            // WrapAlong never returns a negative place, so a negative length gives a quotient of 0
            // or less and f stays 0.
            const float f = std::clamp(z / m_fLength, 0.0f, 1.0f);
            for (TsgController* pController : apControllers) {
                if (pController != nullptr) {
                    // Maps f onto the controller's own time range: 0 to 2 with f 0.25 samples at
                    // 0.5. This has to come before the spread, scales, colour and alpha are read
                    // below.
                    pController->Update(pController->GetMinTime() +
                                        (pController->GetMaxTime() - pController->GetMinTime()) * f);
                }
            }
            // The spread scales the swing and jitter but not the thread's own offset, so threads
            // keep their distance.
            const TsgVector3f P{x * m_fSpread + tx, y * m_fSpread, z + tz};
            const TsgVector3f W = Vr * m_fWidthScale;
            const TsgVector3f H = Vu * m_fHeightScale;
            sink.Normal(N);
            sink.Color(C.r * m_kColor.r, C.g * m_kColor.g, C.b * m_kColor.b, m_fAlpha);
            sink.TexCoord(0.0f, 0.0f);
            // The corners run counter-clockwise about N when both sizes and scales are positive.
            sink.Vertex(P - W - H);
            sink.TexCoord(1.0f, 0.0f);
            sink.Vertex(P + W - H);
            sink.TexCoord(1.0f, 1.0f);
            sink.Vertex(P + W + H);
            sink.TexCoord(0.0f, 1.0f);
            sink.Vertex(P - W + H);
        }
    }
    sink.End();
    return true;
}

bool TsgEffectStream::drawEffect(TsgRenderer* pRenderer)
{
    // Repeats Emit's early exits so that no geometry scope is opened for nothing. The negated
    // comparison also turns away a NaN length.
    if (!(std::fabs(m_fLength) >= 0.01f) || GetTarget() == nullptr || pRenderer == nullptr) {
        return false;
    }
    float m[16];
    pRenderer->GetModelViewMatrix(m);
    TsgEffectLook look;
    look.m_bColourMaterial = true;
    TsgEffectGeometryScope geometry(*pRenderer, look);
    return Emit(m, geometry.Sink());
}
