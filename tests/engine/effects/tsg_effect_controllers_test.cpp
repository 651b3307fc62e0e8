// Effects that run their own Kiro controllers: the stream per flare, the
// trail per step, the metaballs at their own time.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_test_mesh.h"
#include "effect_test_sink.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/effects/tsg_effect_stream.h"
#include "player/sdk/float_parameter.h"
#include "tests/engine/animation/tsg_kiro_fixture.h"

namespace {

// A linear track from a at 0 s to b at 1 s for the effect's field, run over
// the times 0 to 1.
TsgFloatKiroController* track(KiroHost& host, TsgEffectState* pEffect, std::uint32_t uParam, float a, float b)
{
    auto* pController = new TsgFloatKiroController;
    pController->SetParamId(uParam);
    pController->SetFlag(1);
    pController->SetType(TsgKiroController::KEY_LINEAR);
    pController->SetMinTime(0.0f);
    pController->SetMaxTime(1.0f);
    EXPECT_TRUE(pEffect->AttachController(pController));
    FloatParameterC* pParam = host.provider.Add(pController->GetId(), static_cast<std::int32_t>(uParam),
                                                FloatParameterC::create(nullptr, "p", 0.0f, 0, 0, true, 0, 0, 0.01f));
    setKeys(pParam, {{0, {a}}, {4096, {b}}});
    return pController;
}

TEST(TsgEffectControllers, StreamFlaresSampleTheirTracksAlongTheThread)
{
    KiroHost host;
    auto spMesh = makeMesh({{0, 0, 0}});
    TsgSmartPointer<TsgEffectStream> sp = new TsgEffectStream;
    ASSERT_TRUE(spMesh->AttachEffect(sp.Get()));
    sp->m_iThreads = 2;
    sp->m_iFlares = 20;
    sp->m_fSizeX = 2.0f;
    track(host, sp.Get(), 10250, 0.0f, 1.0f);  // width scale from 0 at the start to 1 at the end
    sp->UpdateForTime(0.3f);
    RecordingSink sink;
    ASSERT_TRUE(sp->Emit(IDENTITY, sink));
    const auto& v = sink.m_aPrimitives[0].m_aVertices;
    ASSERT_EQ(v.size(), 2u * 20u * 4u);
    for (std::size_t q = 0; q < v.size(); q += 4) {
        // Thread 0 starts at z = -0.3, thread 1 at z = 0.
        const float z = v[q].p.z - (q < 80 ? -0.3f : 0.0f);
        const float fWidth = v[q + 1].p.x - v[q].p.x;
        EXPECT_NEAR(fWidth, 2.0f * z / 100.0f, 1e-3f) << q / 4;
    }
    EXPECT_LT(sp->m_fWidthScale, 1.0f) << "the field keeps the last flare's value";
}

TEST(TsgEffectControllers, TrailDisplacementFollowsThePhaseHistory)
{
    KiroHost host;
    auto spMesh = makeMesh({{0, 0, 0}});
    TsgSmartPointer<TsgEffectBillboardWithTrail> sp = new TsgEffectBillboardWithTrail;
    ASSERT_TRUE(spMesh->AttachEffect(sp.Get()));
    sp->m_iDisplacementKind = 4;  // (amp sin a, 0, 0)
    sp->m_fAmplitude = 1.0f;
    sp->m_fFrequency = 1.0f;
    sp->m_iTrailSteps = 4;
    sp->m_fTrailLength = 0.8f;
    track(host, sp.Get(), 10249, 0.0f, 1.0f);  // phase = time
    spMesh->UpdateWorldTransform(1.0f);
    EXPECT_FLOAT_EQ(sp->m_fPhase, 1.0f);
    ASSERT_TRUE(sp->BuildQuads(IDENTITY));
    RecordingSink sink;
    sp->EmitTrail(IDENTITY, sink);
    const auto& v = sink.m_aPrimitives[0].m_aVertices;
    ASSERT_EQ(v.size(), 8u);
    // Step i ends at t = 1 - 0.2 (i + 1), where a = t + phase(t) = 2 t.
    for (int i = 0; i < 4; ++i) {
        const float t = 1.0f - 0.2f * static_cast<float>(i + 1);
        EXPECT_NEAR(v[static_cast<std::size_t>(2 * i + 1)].p.x, std::sin(2.0f * t), 2e-3f) << i;
    }
    EXPECT_NEAR(v[0].p.x, std::sin(2.0f), 2e-3f);
    EXPECT_FLOAT_EQ(sp->m_fPhase, 1.0f) << "the phase is the frame's again";
}

}  // namespace

namespace {

TEST(TsgEffectControllers, MetaballControllersRunAtTheShiftedScaledTime)
{
    KiroHost host;
    TsgSmartPointer<TsgEffectMetaballs> sp = new TsgEffectMetaballs;
    sp->m_iMaximumX = sp->m_iMaximumY = sp->m_iMaximumZ = 4;
    sp->m_fTimeShift = 0.5f;
    sp->m_fTimeScale = 0.5f;
    track(host, sp.Get(), 10254, 0.0f, 10.0f);  // ball 0's radius
    sp->UpdateForTime(0.5f);
    EXPECT_FLOAT_EQ(sp->GetBall(0).m_fRadius, 5.0f);  // (0.5 + 0.5) x 0.5 s
    EXPECT_TRUE(sp->IsGridValid());
}

}  // namespace
