/*
 * Tests the two TCB curve effects: one draws a field of random curves as line strips, the other
 * draws a single strip blended from two neighbouring curves. Emit does the work in stages,
 * generating curves from the seed and settings, sampling them, then sending the strips to a sink.
 * The curve set counts its generations and samplings, which lets the tests see which stages ran
 * again after a field changed. Curves and samples are read from the set after an Emit, since that
 * is what fills it.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "effect_test_mesh.h"
#include "effect_test_sink.h"
#include "engine/effects/tsg_effect_tcb_curve_field.h"
#include "engine/effects/tsg_effect_tcb_curve_morph.h"
#include "engine/math/tsg_random.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// A null mesh leaves the effect without a target, which is enough for the default mode, where the
// curves come from the seed and the ranges alone.
template <class E>
TsgSmartPointer<E> onMesh(TsgTriMesh* pMesh)
{
    TsgSmartPointer<E> sp = new E;
    if (pMesh != nullptr) {
        EXPECT_TRUE(pMesh->AttachEffect(sp.Get()));
    }
    return sp;
}

// Draws one number and spreads it over a range centred on zero: with w = 10, 0 gives -5 and 32767
// gives 5. Each call advances the shared generator, so the order of the calls matters.
float coordinate(float w) { return static_cast<float>(TsgRand() * static_cast<double>(1.0f / 32767.0f) * w - w * 0.5); }

TEST(TsgEffectTCBCurveField, KeysComeFromTheSeedInZYXOrder)
{
    auto sp = onMesh<TsgEffectTCBCurveField>(nullptr);
    sp->m_iSeed = 5;
    sp->m_iSegmentCount = 3;
    sp->m_iCurveCount = 2;
    sp->m_fRangeY = 10.0f;
    // An unrelated seed, so the match below shows that Emit starts from m_iSeed and not from the
    // state it finds.
    TsgSrand(99);
    RecordingSink sink;
    sp->Emit(sink);
    const TsgTcbCurveSet& set = sp->GetCurveSet();
    ASSERT_EQ(set.GetCurveCount(), 2u);
    // Keys at 0, 1/3, 2/3 and about 1; the curve passes through each.
    EXPECT_EQ(set.GetCurve(0)->GetMinTime(), 0.0f);
    EXPECT_NEAR(set.GetCurve(0)->GetMaxTime(), 1.0f, 1e-6f);
    // Seeded once for both curves: the first uses 4 keys of 3 numbers, and the second carries on
    // from the thirteenth. Three segments need four keys, one more than the segments.
    TsgSrand(5);
    for (int c = 0; c < 2; ++c) {
        float t = 0.0f;
        for (int j = 0; j < 4; ++j) {
            const float z = coordinate(100.0f);
            const float y = coordinate(10.0f);
            const float x = coordinate(100.0f);
            expectNear(set.GetCurve(static_cast<std::size_t>(c))->GetPosition(t), {x, y, z}, 1e-4f);
            t += 1.0f / 3.0f;
        }
    }
    // Strips: 50 samples from 0 to 1, alpha fading to 1 - 49/50.
    ASSERT_EQ(sink.m_aPrimitives.size(), 2u);
    const auto& v = sink.m_aPrimitives[1].m_aVertices;
    EXPECT_EQ(sink.m_aPrimitives[1].m_uMode, static_cast<std::uint32_t>(GL_LINE_STRIP));
    ASSERT_EQ(v.size(), 50u);
    EXPECT_EQ(v[0].c[3], 1.0f);
    EXPECT_NEAR(v[49].c[3], 0.02f, 1e-5f);
    expectNear(v[0].p, set.GetCurve(1)->GetPosition(0.0f));
    // The last sample lands on the end of the range, so the 50 sample times are 1/49 apart, while
    // the alpha above falls in steps of 1/50 and does not reach 0.
    expectNear(v[49].p, set.GetCurve(1)->GetPosition(1.0f));
}

TEST(TsgEffectTCBCurveField, TheSameSeedGivesTheSameCurvesWhateverCameBefore)
{
    // Neither effect has its seed set, so both use the same default. The different generator
    // states before each Emit must then make no difference.
    auto spA = onMesh<TsgEffectTCBCurveField>(nullptr);
    auto spB = onMesh<TsgEffectTCBCurveField>(nullptr);
    RecordingSink a, b;
    TsgSrand(1);
    spA->Emit(a);
    TsgSrand(12345);
    TsgRand();
    spB->Emit(b);
    ASSERT_EQ(a.m_aPrimitives.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        for (std::size_t k = 0; k < 50; ++k) {
            ASSERT_EQ(a.m_aPrimitives[i].m_aVertices[k].p.x, b.m_aPrimitives[i].m_aVertices[k].p.x);
        }
    }
}

TEST(TsgEffectTCBCurveField, ModesPlaceTheEnds)
{
    // The repeated (10, 0, 0) is merged with its neighbour, so five vertices give the four anchors
    // listed below, in order of first appearance.
    auto spMesh = makeMesh({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}});  // 4 anchors
    const TsgVector3f ANCHOR[4] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    {
        auto sp = onMesh<TsgEffectTCBCurveField>(spMesh.Get());
        sp->m_iMode = 1;
        RecordingSink sink;
        sp->Emit(sink);
        for (std::size_t c = 0; c < 10; ++c) {
            expectNear(sp->GetCurveSet().GetCurve(c)->GetPosition(0.0f), {0, 0, 0});
        }
    }
    for (const int iMode : {2, 3}) {
        auto spTarget = makeMesh({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}});
        auto sp = onMesh<TsgEffectTCBCurveField>(spTarget.Get());
        sp->m_iMode = iMode;
        RecordingSink sink;
        sp->Emit(sink);
        ASSERT_EQ(sp->GetCurveSet().GetAnchors().size(), 4u);
        ASSERT_EQ(sp->GetCurveSet().GetCurveCount(), 10u);
        for (std::size_t c = 0; c < 10; ++c) {
            // In mode 2 all the curves share one pair, 10 % 4 = 2, running from (0, 10, 0) to (0,
            // 0, 10). In mode 3 curve c starts at anchor c % 4 and ends at the next, so curve 3
            // goes from anchor 3 back to anchor 0.
            const std::size_t k = iMode == 2 ? 10 % 4 : c % 4;
            const TsgCurve* pCurve = sp->GetCurveSet().GetCurve(c);
            expectNear(pCurve->GetPosition(0.0f), ANCHOR[k], 1e-4f);
            expectNear(pCurve->GetPosition(2.0f), ANCHOR[(k + 1) % 4], 1e-4f);
        }
    }
}

TEST(TsgEffectTCBCurveField, NothingIsMadeFromUnusableCounts)
{
    // Modes 2 and 3 get no mesh, modes 4 and -1 do not exist, and two segments are too few where
    // three are accepted above. The huge count is chosen for its product: 0x55555556 * 3 is 2^32 +
    // 2, which wraps to 2 in 32 bits and would look like a small, valid size.
    const struct {
        int m_iMode, m_iCurves, m_iSegments, m_iSamples;
        bool m_bMesh;
    } CASES[] = {
        {2, 10, 8, 50, false}, {3, 10, 8, 50, false}, {0, 0, 8, 50, true},  {0, 10, 2, 50, true},
        {4, 10, 8, 50, true},  {-1, 10, 8, 50, true}, {0, 0x55555556, 8, 3, true},
        {0, 3, 0x55555556, 50, true}, {0, 10, 8, 0x55555556, true},
    };
    for (const auto& c : CASES) {
        auto spMesh = makeMesh({});
        auto sp = onMesh<TsgEffectTCBCurveField>(c.m_bMesh ? spMesh.Get() : nullptr);
        sp->m_iMode = c.m_iMode;
        sp->m_iCurveCount = c.m_iCurves;
        sp->m_iSegmentCount = c.m_iSegments;
        sp->m_iSampleCount = c.m_iSamples;
        RecordingSink sink;
        sp->Emit(sink);
        EXPECT_EQ(sp->GetCurveSet().GetCurveCount(), 0u) << c.m_iMode << " " << c.m_iCurves;
        EXPECT_TRUE(sink.m_aPrimitives.empty());
    }
    // Negative samples: curves but no sample arrays and no strips.
    auto sp = onMesh<TsgEffectTCBCurveField>(nullptr);
    sp->m_iSampleCount = -7;
    RecordingSink sink;
    sp->Emit(sink);
    EXPECT_EQ(sp->GetCurveSet().GetCurveCount(), 10u);
    EXPECT_TRUE(sp->GetCurveSet().GetSamples(0).empty());
    EXPECT_TRUE(sink.m_aPrimitives.empty());
}

TEST(TsgEffectTCBCurveField, ARangeChangeOnlyResamples)
{
    auto sp = onMesh<TsgEffectTCBCurveField>(nullptr);
    RecordingSink first;
    sp->Emit(first);
    EXPECT_EQ(sp->GetCurveSet().GetGenerations(), 1);
    // The end of the range affects where the curves are sampled, not their shape, so the
    // generation count stays at 1 while the samplings go to 2. An Emit with nothing changed does
    // neither, and a new tension alters the shape and so generates again.
    sp->m_fEnd = 0.5f;
    RecordingSink half;
    sp->Emit(half);
    EXPECT_EQ(sp->GetCurveSet().GetGenerations(), 1);
    EXPECT_EQ(sp->GetCurveSet().GetSamplings(), 2);
    expectNear(half.m_aPrimitives[0].m_aVertices[49].p, sp->GetCurveSet().GetCurve(0)->GetPosition(0.5f));
    RecordingSink same;
    sp->Emit(same);
    EXPECT_EQ(sp->GetCurveSet().GetSamplings(), 2);
    sp->m_fTension = 0.5f;
    sp->Emit(same);
    EXPECT_EQ(sp->GetCurveSet().GetGenerations(), 2);
}

TEST(TsgEffectTCBCurveMorph, BlendsNeighbouringCurves)
{
    auto sp = onMesh<TsgEffectTCBCurveMorph>(nullptr);
    // Draws at one morph value and returns the strip's vertices. EXPECT is used because a fatal
    // ASSERT needs a function returning void; the empty result avoids indexing a primitive that is
    // not there.
    auto line = [&](float fMorph) {
        sp->m_fMorph = fMorph;
        RecordingSink sink;
        sp->Emit(sink);
        EXPECT_EQ(sink.m_aPrimitives.size(), 1u);
        return sink.m_aPrimitives.empty() ? std::vector<RecordedVertex>{} : sink.m_aPrimitives[0].m_aVertices;
    };
    const auto curve0 = line(0.0f);
    ASSERT_EQ(curve0.size(), 50u);
    const TsgTcbCurveSet& set = sp->GetCurveSet();
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(curve0[i].p.x, set.GetSamples(0)[i].x);
    }
    // The whole part picks the curve and the fraction weighs the next one: 2.25 takes 0.75 of
    // curve 2 and 0.25 of curve 3. Past the last of the ten curves the next is curve 0, as 9.5
    // shows.
    const auto mixed = line(2.25f);
    expectNear(mixed[7].p, 0.75f * set.GetSamples(2)[7] + 0.25f * set.GetSamples(3)[7], 1e-3f);
    const auto wrap = line(9.5f);
    expectNear(wrap[7].p, 0.5f * set.GetSamples(9)[7] + 0.5f * set.GetSamples(0)[7], 1e-3f);
    const auto a = line(10.5f);
    const auto b = line(0.5f);
    expectNear(a[3].p, b[3].p);
    const auto negative = line(-0.5f);
    expectNear(negative[3].p, 0.5f * set.GetSamples(9)[3] + 0.5f * set.GetSamples(0)[3], 1e-3f);
    // Values that are not finite, or too large for an integer index, fall back to curve 0
    // unblended.
    for (const float fBad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e30f,
                             -3e30f}) {
        const auto bad = line(fBad);
        EXPECT_EQ(bad[5].p.x, curve0[5].p.x) << fBad;
    }
    EXPECT_EQ(set.GetGenerations(), 1) << "the morph value alone never regenerates";
    EXPECT_EQ(set.GetSamplings(), 1);
}

TEST(TsgEffectTCBCurveMorph, PairChoiceIsEuclidean)
{
    // Rounds down before wrapping over 4 curves, so the blend is never negative: -4.25 goes down
    // to -5, which wraps to 3, and leaves 0.75. Rounding towards zero would give -4 and a blend of
    // -0.25.
    const struct {
        float m_fMorph;
        std::size_t m_uIndex, m_uNext;
        float m_fBlend;
    } CASES[] = {{0.0f, 0, 1, 0.0f}, {3.75f, 3, 0, 0.75f}, {-1.0f, 3, 0, 0.0f}, {-4.25f, 3, 0, 0.75f}, {8.5f, 0, 1, 0.5f}};
    for (const auto& c : CASES) {
        // Starts from values that no case expects, so an output left unwritten would fail.
        std::size_t uIndex = 99, uNext = 99;
        float fBlend = -1;
        TsgEffectTCBCurveMorph::ChoosePair(c.m_fMorph, 4, uIndex, uNext, fBlend);
        EXPECT_EQ(uIndex, c.m_uIndex) << c.m_fMorph;
        EXPECT_EQ(uNext, c.m_uNext) << c.m_fMorph;
        EXPECT_FLOAT_EQ(fBlend, c.m_fBlend) << c.m_fMorph;
    }
}

TEST(TsgEffectTCBCurves, RecordsReadFieldByField)
{
    for (const bool bMorph : {false, true}) {
        const char* sClass = bMorph ? "TsgEffectTCBCurveMorph" : "TsgEffectTCBCurveField";
        StreamBytes record;
        record.TopLevel().Object(sClass, 0x10, "c").U32(0).U32(0);
        record.I32(3).I32(4).I32(5).F32(1).F32(2).F32(3).F32(0.1f).F32(0.2f).F32(0.3f).I32(77).I32(9);
        record.F32(0.25f).F32(0.75f).F32(2.5f);
        // The morph record is the field record with one more float at the end, which is why its
        // size below is 68 against 64: 8 bytes of leading U32 values, then fourteen or fifteen
        // fields of four bytes.
        if (bMorph) {
            record.F32(1.5f);
        }
        TsgStream loader;
        ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
        TsgObject* pObject = loader.GetObjectAt(0);
        const std::size_t uName = std::strlen(sClass);
        EXPECT_EQ(pObject->GetStreamedSize(), uName + 1 + 21 + (bMorph ? 68u : 64u));
        // Generic, so that the same checks run on either class through its own pointer type.
        auto check = [](auto* p) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->m_iMode, 3);
            EXPECT_EQ(p->m_iSegmentCount, 5);
            EXPECT_EQ(p->m_fRangeZ, 3.0f);
            EXPECT_EQ(p->m_fBias, 0.3f);
            EXPECT_EQ(p->m_iSeed, 77);
            EXPECT_EQ(p->m_iSampleCount, 9);
            EXPECT_EQ(p->m_fEnd, 0.75f);
            EXPECT_EQ(p->m_fLineWidth, 2.5f);
            // The type of p depends on the lambda's parameter, so without the word template the <
            // would be read as less-than.
            EXPECT_EQ(p->template FindField<float>(10253), &p->m_fLineWidth);
        };
        if (bMorph) {
            auto* p = TsgObject::CastTo<TsgEffectTCBCurveMorph>(pObject);
            check(p);
            EXPECT_EQ(p->m_fMorph, 1.5f);
            EXPECT_EQ(p->GetEffectType(), 8);
            EXPECT_EQ(p->FindField<float>(10254), &p->m_fMorph);
        } else {
            auto* p = TsgObject::CastTo<TsgEffectTCBCurveField>(pObject);
            check(p);
            EXPECT_EQ(p->GetEffectType(), 7);
        }
        EXPECT_NE(roundTrip(pObject), nullptr);
        TsgStream shortLoader;
        // The missing byte falls in the last float, the line width or the morph value, so each
        // class must notice the end of its own fields.
        EXPECT_FALSE(shortLoader.LoadFromBuffer(0, record.size() - 1, record.data()));
    }
}

}  // namespace
