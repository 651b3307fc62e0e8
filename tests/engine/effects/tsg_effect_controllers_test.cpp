// Effects that run their own Kiro controllers: the stream per flare, the
// trail per step, the metaballs at their own time.
#include <gtest/gtest.h>

#include <cmath>

#include "effect_test_mesh.h"
#include "effect_test_sink.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_vector2_kiro_controller.h"
#include "engine/animation/tsg_vector3_kiro_controller.h"
#include "engine/effects/tsg_effect_billboard.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/effects/tsg_effect_stream.h"
#include "engine/effects/tsg_effect_tex_transformer.h"
#include "player/sdk/float_parameter.h"
#include "player/sdk/vector2_parameter.h"
#include "player/sdk/vector3_parameter.h"
#include "tests/engine/animation/tsg_kiro_fixture.h"

namespace {

// A linear track from a at 0 s to b at 1 s for the effect's field, run over
// the times 0 to 1.
TsgFloatKiroController* track(KiroHost& host, TsgEffectState* pEffect, std::uint32_t uParam, float a, float b)
{
    // Creates and attaches the controller first, because the provider entry is looked up by the
    // controller's ID together with the parameter ID. A mismatch in either would leave the field
    // without a track.
    auto* pController = new TsgFloatKiroController;
    pController->SetParamId(uParam);
    pController->SetFlag(1);
    pController->SetType(TsgKiroController::KEY_LINEAR);
    pController->SetMinTime(0.0f);
    pController->SetMaxTime(1.0f);
    EXPECT_TRUE(pEffect->AttachController(pController));
    FloatParameterC* pParam = host.provider.Add(pController->GetId(), static_cast<std::int32_t>(uParam),
                                                FloatParameterC::create(nullptr, "p", 0.0f, 0, 0, true, 0, 0, 0.01f));
    // Key times count 4096 to the second, so the second key falls at 1 s, and a track from 0 to 10
    // reads 5 at 0.5 s.
    setKeys(pParam, {{0, {a}}, {4096, {b}}});
    return pController;
}

// A vector track at the ID of a field's first float writes the floats that
// follow it under the next IDs, and nothing past the last of them.
TEST(TsgEffectControllers, VectorTracksWriteRunsOfFloatFields)
{
    // Declared before the effects, so it is destroyed after them.
    KiroHost host;
    TsgSmartPointer<TsgEffectBillboard> spBillboard = new TsgEffectBillboard;
    TsgSmartPointer<TsgEffectTexTransformer> spTransformer = new TsgEffectTexTransformer;
    const Vec2fC size(3.0f, 5.0f);
    const Vec3fC shift(0.25f, -0.5f, 2.0f);
    const struct {
        TsgEffectState* pEffect;
        std::uint32_t uParam;
        bool bVector3;
        // Lists the addresses a track is expected to write, in component order. An empty list
        // means that the track must write nothing at all.
        std::vector<float*> aWritten;
    } cases[] = {
        {spBillboard.Get(), 10240, false, {&spBillboard->m_fSizeX, &spBillboard->m_fSizeY}},
        {spTransformer.Get(), 10243, false, {&spTransformer->m_fTranslateX, &spTransformer->m_fTranslateY}},
        {spTransformer.Get(), 10243, true,
         {&spTransformer->m_fTranslateX, &spTransformer->m_fTranslateY, &spTransformer->m_fTranslateZ}},
        // The angle ends the billboard's run: no pair fits there.
        {spBillboard.Get(), 10242, false, {}},
        // The transformer's units are integers: no float run starts there.
        {spTransformer.Get(), 10241, false, {}},
    };
    for (const auto& c : cases) {
        // The cases share both effects, so the fields are reset each time. The 7 and 9 are markers
        // in the fields just past the runs and would reveal a write that goes too far.
        spBillboard->m_fSizeX = spBillboard->m_fSizeY = 1.0f;
        spBillboard->m_fAngle = 7.0f;
        spTransformer->m_iTransformedUnit = 0;
        spTransformer->m_fTranslateX = spTransformer->m_fTranslateY = spTransformer->m_fTranslateZ = 0.0f;
        spTransformer->m_fRotateX = 9.0f;
        TsgSmartPointer<TsgKiroController> spController;
        if (c.bVector3) {
            auto* p = new TsgVector3KiroController;
            host.provider.Add(p->GetId(), static_cast<std::int32_t>(c.uParam),
                              Vector3ParameterC::create(nullptr, "v", &shift, 0, 0, true, &shift, &shift, 0.1f));
            spController = p;
        } else {
            auto* p = new TsgVector2KiroController;
            host.provider.Add(p->GetId(), static_cast<std::int32_t>(c.uParam),
                              Vector2ParameterC::create(nullptr, "v", &size, 0, 0, true, &size, &size, 0.1f));
            spController = p;
        }
        spController->SetParamId(c.uParam);
        spController->SetFlag(1);
        // The target is set by hand and Update is called directly, so the controller under test is
        // the one that writes, with no effect update in between.
        spController->SetObject(c.pEffect);
        spController->Update(0.5f);
        // The third value is compared in the three-component case alone, since the pair cases list
        // at most two addresses.
        const float afWanted[3] = {c.bVector3 ? shift.x : size.x, c.bVector3 ? shift.y : size.y, shift.z};
        for (std::size_t k = 0; k < c.aWritten.size(); ++k) {
            EXPECT_EQ(*c.aWritten[k], afWanted[k]) << c.uParam << " component " << k;
        }
        EXPECT_EQ(spBillboard->m_fAngle, 7.0f) << "past the run";
        EXPECT_EQ(spTransformer->m_fRotateX, 9.0f) << "past the vector";
        EXPECT_EQ(spTransformer->m_iTransformedUnit, 0);
        // A run that does not fit must be refused as a whole. Writing the first component and then
        // stopping would already change these fields.
        if (c.aWritten.empty()) {
            EXPECT_EQ(spBillboard->m_fSizeX, 1.0f);
            EXPECT_EQ(spTransformer->m_fTranslateX, 0.0f);
        }
    }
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
    // The track covers 0 to 1, which the stream reads as the position along a thread rather than
    // as the frame's time.
    track(host, sp.Get(), 10250, 0.0f, 1.0f);  // width scale from 0 at the start to 1 at the end
    sp->UpdateForTime(0.3f);
    RecordingSink sink;
    ASSERT_TRUE(sp->Emit(IDENTITY, sink));
    const auto& v = sink.m_aPrimitives[0].m_aVertices;
    // Two threads of 20 flares with four vertices a square give 160.
    ASSERT_EQ(v.size(), 2u * 20u * 4u);
    for (std::size_t q = 0; q < v.size(); q += 4) {
        // Thread 0 starts at z = -0.3, thread 1 at z = 0.
        const float z = v[q].p.z - (q < 80 ? -0.3f : 0.0f);
        // The first two vertices of a square are its lower corners, so their distance in x is the
        // drawn width.
        const float fWidth = v[q + 1].p.x - v[q].p.x;
        // The scale is the share of the 100-unit thread already covered: a flare 50 units along
        // has scale 0.5 and, with size 2, width 1.
        EXPECT_NEAR(fWidth, 2.0f * z / 100.0f, 1e-3f) << q / 4;
    }
    // The last flare lies short of the thread's end, so its sampled scale stays below 1.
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
    // Updating the mesh also runs the controllers of its attached effect, which is how the phase
    // reaches 1 here.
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
        // At i = 0, t = 0.8 and the angle is 1.6. Had the phase stayed at the frame's value of 1,
        // the angle would be 1.8, so the check fails unless the track is sampled again for the
        // step.
        EXPECT_NEAR(v[static_cast<std::size_t>(2 * i + 1)].p.x, std::sin(2.0f * t), 2e-3f) << i;
    }
    // The trail starts at the frame's own time, where the angle is 1 + phase 1 = 2.
    EXPECT_NEAR(v[0].p.x, std::sin(2.0f), 2e-3f);
    // Sampling earlier times writes into the live field, so EmitTrail has to put the frame's value
    // back before it returns.
    EXPECT_FLOAT_EQ(sp->m_fPhase, 1.0f) << "the phase is the frame's again";
}

}  // namespace

namespace {

TEST(TsgEffectControllers, MetaballControllersRunAtTheShiftedScaledTime)
{
    KiroHost host;
    TsgSmartPointer<TsgEffectMetaballs> sp = new TsgEffectMetaballs;
    // Small maxima keep the grid that UpdateForTime builds to a few cubes.
    sp->m_iMaximumX = sp->m_iMaximumY = sp->m_iMaximumZ = 4;
    sp->m_fTimeShift = 0.5f;
    sp->m_fTimeScale = 0.5f;
    track(host, sp.Get(), 10254, 0.0f, 10.0f);  // ball 0's radius
    sp->UpdateForTime(0.5f);
    // The shift is added before scaling. Scaling first would give 0.5 x 0.5 + 0.5 = 0.75 s and a
    // radius of 7.5, so the expected 5 tells the two orders apart.
    EXPECT_FLOAT_EQ(sp->GetBall(0).m_fRadius, 5.0f);  // (0.5 + 0.5) x 0.5 s
    // The same update that runs the controllers also leaves a usable grid behind.
    EXPECT_TRUE(sp->IsGridValid());
}

}  // namespace
