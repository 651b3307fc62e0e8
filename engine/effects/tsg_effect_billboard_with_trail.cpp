/*
 * Draws the billboards and their trails from one shared list of anchors. drawEffect has BuildQuads
 * refresh the anchors and fill the square vertices, has EmitTrail step the target back through
 * earlier times to send the line segments, and then draws the squares. Both passes get their
 * offset from Displacement at an angle derived from m_fTime, so UpdateForTime has to store the
 * frame's time first. EmitTrail temporarily changes the scene placement and the animated fields,
 * and puts both back at the stored time before it returns.
 */
#include "engine/effects/tsg_effect_billboard_with_trail.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/animation/tsg_kiro_controller.h"
#include "engine/core/tsg_controller.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/math/tsg_random.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_renderer.h"
#include "engine/scene/tsg_hierarchy_walk.h"
#include "engine/scene/tsg_node.h"

namespace {

// The field ids of phase, frequency and amplitude; they have to stay equal to those in Fields(),
// because EmitTrail looks the controllers up by them.
constexpr std::uint32_t TRAIL_IDS[3] = {10249, 10250, 10251};

}  // namespace

TsgEffectBillboardWithTrail::TsgEffectBillboardWithTrail() { RegisterFields(); }

TsgEffectBillboardWithTrail::~TsgEffectBillboardWithTrail() = default;

std::span<const TsgEffectField<TsgEffectBillboardWithTrail>> TsgEffectBillboardWithTrail::Fields()
{
    using S = TsgEffectBillboardWithTrail;
    static const TsgEffectField<S> FIELDS[] = {
        {&S::m_iSourceMode, 10240},  {&S::m_fSizeX, 10241},      {&S::m_fSizeY, 10242},
        {&S::m_fAngle, 10243},       {&S::m_kColor, 10244},      {&S::m_fLineWidth, 10245},
        {&S::m_iTrailSteps, 10246},  {&S::m_fTrailLength, 10247}, {&S::m_iDisplacementKind, 10248},
        {&S::m_fPhase, 10249},       {&S::m_fFrequency, 10250},  {&S::m_fAmplitude, 10251},
    };
    return FIELDS;
}

bool TsgEffectBillboardWithTrail::UpdateForTime(float fTime)
{
    TsgUpdateControllers(this, fTime);
    m_fTime = fTime;
    return true;
}

std::uint32_t TsgEffectBillboardWithTrail::SeedOf(float fAngle)
{
    // Truncation goes toward zero, so 2.1 and 2.9 both seed with 2: a random offset holds for a
    // whole unit of angle and then jumps.
    const double d = std::trunc(static_cast<double>(fAngle));
    if (!std::isfinite(d)) {
        return 0;
    }
    // Converting an out-of-range double to an unsigned integer is undefined, hence the wrap first.
    // fmod keeps the sign of its dividend, so negatives are shifted up: -3.7 becomes -3, then
    // 4294967293.
    double dWrapped = std::fmod(d, 4294967296.0);
    if (dWrapped < 0.0) {
        dWrapped += 4294967296.0;
    }
    return static_cast<std::uint32_t>(dWrapped);
}

TsgVector3f TsgEffectBillboardWithTrail::Displacement(std::int32_t iKind, float fAngle, float fAmplitude)
{
    // Seeding on each call makes the random kinds repeatable for a given angle, which lets the
    // trail recompute where a square was. The shared generator is reseeded for the kinds that draw
    // nothing, too.
    TsgSrand(SeedOf(fAngle));
    auto draw = [fAmplitude] {
        // With amplitude 10, a raw value of 0 gives -10 and 32767 gives +10.
        return static_cast<float>((static_cast<float>(TsgRand()) * (1.0f / 32767.0f) - 0.5f) * fAmplitude * 2.0f);
    };
    const double a = fAngle;
    const auto s = static_cast<float>(fAmplitude * std::sin(a));
    const auto c = static_cast<float>(fAmplitude * std::cos(a));
    switch (iKind) {
    // Kinds 1 to 3 circle in a coordinate plane, 4 to 6 swing along one axis, and 7 to 13 jump
    // randomly on one, two or three axes.
    case 1: return {s, c, 0.0f};
    case 2: return {s, 0.0f, c};
    case 3: return {0.0f, s, c};
    case 4: return {s, 0.0f, 0.0f};
    case 5: return {0.0f, s, 0.0f};
    case 6: return {0.0f, 0.0f, s};
    case 7: return {draw(), 0.0f, 0.0f};
    case 8: return {0.0f, draw(), 0.0f};
    case 9: return {0.0f, 0.0f, draw()};
    case 10: {
        const float r1 = draw();
        return {draw(), r1, 0.0f};
    }
    case 11: {
        const float r1 = draw();
        return {draw(), 0.0f, r1};
    }
    case 12: {
        const float r1 = draw();
        return {0.0f, draw(), r1};
    }
    case 13: {
        // The locals fix the draw order: the first number goes to z, the second to y, the third to
        // x. Reordering them would change the pattern for the same seed.
        const float r1 = draw();
        const float r2 = draw();
        return {draw(), r2, r1};
    }
    default: return {};
    }
}

bool TsgEffectBillboardWithTrail::BuildQuads(const float* m)
{
    TsgTriMesh* pMesh = TsgEffectMeshTarget(*this);
    if (pMesh == nullptr) {
        return m_bHasBuffer;
    }
    // The built mode starts at -1, so the first call with mode 0 or 1 fills the anchors. Any other
    // mode keeps the anchors already there.
    if (m_iSourceMode != m_iBuiltMode) {
        if (m_iSourceMode == 0) {
            m_aAnchors.assign(1, -1);  // the model origin
        } else if (m_iSourceMode == 1) {
            TsgCollectAnchors(*pMesh, m_aAnchors);
        }
        // Sized together with the anchors, because the quad builder writes four vertices per
        // anchor through a bare pointer.
        m_aVertices.assign(4 * m_aAnchors.size(), TsgT2N3V3{});
        m_bHasBuffer = true;
        m_iBuiltMode = m_iSourceMode;
    }
    const TsgVector3f D = Displacement(m_iDisplacementKind, m_fTime * m_fFrequency + m_fPhase, m_fAmplitude);
    std::int32_t iCount = 0;
    const TsgVector3f* pPoints = TsgMeshPositions(*pMesh, iCount);
    TsgBuildFacingQuads(m, m_fSizeX, m_fSizeY, m_fAngle, pPoints, iCount, m_aAnchors, D, m_aVertices.data());
    return m_bHasBuffer;
}

// Needs a mesh target; EmitTrail checks for one before its first call.
void TsgEffectBillboardWithTrail::EvaluateChain(float fTime)
{
    // The path's placement alone: the states' and effects' time updates (this
    // effect's among them) stay at the frame's time.
    auto* pMesh = TsgEffectMeshTarget(*this);
    TsgHierarchyWalk::PlacePathAt(pMesh, fTime);
    pMesh->RefreshWorldBound();
}

void TsgEffectBillboardWithTrail::RunTrailControllers(float fTime)
{
    for (TsgController* pController : m_apTrailControllers) {
        if (pController != nullptr) {
            pController->Update(fTime);
        }
    }
}

void TsgEffectBillboardWithTrail::EmitTrail(const float* view, TsgEffectSink& sink)
{
    TsgTriMesh* pMesh = TsgEffectMeshTarget(*this);
    if (m_iTrailSteps < 1 || pMesh == nullptr) {
        return;
    }
    // The step length below uses the capped count, so a trail asked for with more steps still
    // covers its full time span.
    const std::int32_t iSteps = std::min(m_iTrailSteps, MAX_TRAIL_STEPS);
    TsgVector3f R, U, N;
    TsgCameraBasis(view, 0.0f, true, R, U, N);
    const float fStored = m_fTime;
    float t = fStored;
    // Taken before the loop moves the chain, so the first segment starts at the present placement.
    TsgMatrix4f mPrev = pMesh->GetOffsetWorldMatrix();
    float fPrevAngle = t * m_fFrequency + m_fPhase;
    const float fAmplitude = m_fAmplitude;
    // At time 10 with length 1 and 5 steps, the loop visits 9.8, 9.6, 9.4, 9.2 and 9.0.
    const float dt = m_fTrailLength / static_cast<float>(iSteps);
    // The effect's own controllers of phase, frequency and amplitude, so
    // the offsets follow their animation back in time.
    for (int k = 0; k < 3; ++k) {
        m_apTrailControllers[k] = TsgFindKiroController(this, TRAIL_IDS[k]);
    }
    sink.Begin(TsgEffectSink::LINES);
    sink.Normal(N);
    for (std::int32_t i = 0; i < iSteps; ++i) {
        t = t - dt;
        EvaluateChain(t);
        const TsgMatrix4f mCur = pMesh->GetOffsetWorldMatrix();
        // Has to run before the angle is computed, since it can change the phase and frequency
        // read there.
        RunTrailControllers(t);
        const float a = t * m_fFrequency + m_fPhase;
        const TsgVector3f vPrev = Displacement(m_iDisplacementKind, fPrevAngle, fAmplitude);
        const TsgVector3f vCur = Displacement(m_iDisplacementKind, a, fAmplitude);
        // Five steps give alpha 1, 0.8, 0.6, 0.4 and 0.2.
        sink.Color(m_kColor.r, m_kColor.g, m_kColor.b,
                   1.0f - static_cast<float>(i) / static_cast<float>(iSteps));
        std::int32_t iCount = 0;
        const TsgVector3f* pPoints = TsgMeshPositions(*pMesh, iCount);
        for (const std::int32_t iAnchor : m_aAnchors) {
            if (iAnchor >= iCount) {
                continue;  // the mesh shrank since the anchors were taken
            }
            const TsgVector3f P = iAnchor < 0 ? TsgVector3f{} : pPoints[iAnchor];
            // LINES takes independent pairs, so each step sends the previous end point again. Each
            // end uses the matrix and offset of its own time.
            sink.Vertex(mPrev.TransformPoint(P + vPrev));
            sink.Vertex(mCur.TransformPoint(P + vCur));
        }
        fPrevAngle = a;
        mPrev = mCur;
    }
    sink.End();
    // Later draws of this frame read the chain's world data: back to now.
    EvaluateChain(fStored);
    RunTrailControllers(fStored);
}

bool TsgEffectBillboardWithTrail::drawEffect(TsgRenderer* pRenderer)
{
    if (pRenderer == nullptr) {
        return true;
    }
    float m[16];
    pRenderer->GetModelViewMatrix(m);
    // Comes before the trail, which walks the anchors filled here.
    const bool bBuffer = BuildQuads(m);
    if (m_iTrailSteps >= 1 && TsgEffectMeshTarget(*this) != nullptr) {
        TsgEffectLook look;
        look.m_bColourMaterial = true;
        look.m_bUntextured = true;
        look.m_bLineWidth = true;
        look.m_fLineWidth = m_fLineWidth;
        look.m_bInView = true;
        TsgEffectGeometryScope geometry(*pRenderer, look);
        EmitTrail(geometry.View(), geometry.Sink());
    }
    if (bBuffer) {
        pRenderer->DrawInterleavedQuads(m_aVertices.data(), static_cast<std::int32_t>(m_aVertices.size()));
    }
    return true;
}
