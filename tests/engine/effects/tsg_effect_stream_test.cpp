/*
 * Checks the flare stream effect by recording what Emit sends to a sink and comparing it with a
 * formula worked out again here. The effect takes a seed from the shared generator when it is
 * constructed and restarts from that seed at each draw, so a test can replay the same random
 * numbers. Time goes in through UpdateForTime before a draw. Other tests cover the wrapping of
 * places along the stream, the limits on threads and flares, the colour and the saved record.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "effect_test_mesh.h"
#include "effect_test_sink.h"
#include "engine/effects/tsg_effect_stream.h"
#include "engine/math/tsg_random.h"
#include "engine/render/tsg_material_state.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// Gives a test an effect with a known seed, attached to a mesh of one point. The generator must be
// seeded before the effect is constructed, so spEffect is created in the constructor body; a
// default member initializer would run before TsgSrand. The mesh does not depend on the seed and
// already exists when the body attaches to it.
struct Fixture {
    explicit Fixture(std::uint32_t uSeedOfSeed = 0)
    {
        TsgSrand(uSeedOfSeed);
        spEffect = new TsgEffectStream;
        EXPECT_TRUE(spMesh->AttachEffect(spEffect.Get()));
    }
    RecordingSink draw(const float* m = IDENTITY)
    {
        RecordingSink sink;
        EXPECT_TRUE(spEffect->Emit(m, sink));
        return sink;
    }
    TsgSmartPointer<TsgTriMesh> spMesh = makeMesh({{0, 0, 0}});
    TsgSmartPointer<TsgEffectStream> spEffect;
};

TEST(TsgEffectStream, SuccessiveEffectsTakeSuccessiveSeeds)
{
    // Construction draws from the shared generator, so the order of these two lines decides which
    // effect gets which seed.
    TsgSrand(0);
    TsgSmartPointer<TsgEffectStream> spA = new TsgEffectStream;
    TsgSmartPointer<TsgEffectStream> spB = new TsgEffectStream;
    EXPECT_EQ(spA->GetSeed(), 38);
    EXPECT_EQ(spB->GetSeed(), 7719);
}

TEST(TsgEffectStream, OneFlareFromTheFormulaAtTwoTimes)
{
    Fixture f;
    TsgEffectStream& e = *f.spEffect;
    e.m_iThreads = 1;
    e.m_iFlares = 2;
    e.m_fSizeX = 2.0f;
    e.m_fSizeY = 4.0f;
    for (const float fTime : {0.0f, 1.5f}) {
        e.UpdateForTime(fTime);
        const RecordingSink sink = f.draw();
        ASSERT_EQ(sink.m_aPrimitives.size(), 1u);
        EXPECT_EQ(sink.m_aPrimitives[0].m_uMode, static_cast<std::uint32_t>(GL_QUADS));
        ASSERT_EQ(sink.m_aPrimitives[0].m_aVertices.size(), 8u);
        // Seed 38 is what the fixture's effect drew after TsgSrand(0). Each flare then takes three
        // numbers in the order x jitter, y jitter, phase; swapping any two of these calls would
        // break the match for this flare and the next.
        TsgSrand(38);
        for (int a = 0; a < 2; ++a) {
            // Maps 0 to -10 and 32767 to 10, so the jitter covers both sides of the axis.
            const double jx = TsgRand() * 10.0 * 2 / 32767 - 10;
            const double jy = TsgRand() * 10.0 * 2 / 32767 - 10;
            const double ph = TsgRand() * 100.0 / 32767;
            const double x = std::sin(ph + fTime) + jx - 0.4;
            const double y = std::cos(fTime + a * 3.1415927) + jy;
            // The place is cut to whole hundredths and wrapped at 100 units, which is 10000
            // hundredths. With a phase of 80 at time 1.5 it is 80 + 30 = 110, so 11000 wraps to
            // 1000 and z is 10 - 0.3 = 9.7.
            const double z = std::fmod(std::trunc((ph + fTime * 20) * 100), 10000.0) * 0.01 - 0.3;
            const RecordedVertex& v = sink.m_aPrimitives[0].m_aVertices[static_cast<std::size_t>(4 * a)];
            EXPECT_NEAR(v.p.x, x - 1, 1e-3) << a;  // P - Vr - Vu
            EXPECT_NEAR(v.p.y, y - 2, 1e-3) << a;
            EXPECT_NEAR(v.p.z, z, 1e-3) << a;
            EXPECT_EQ(v.s, 0.0f);
            expectNear(v.n, {0, 0, 1});
            EXPECT_EQ(v.c[3], 1.0f);
            // Two corners on from the first is the opposite one, so the differences are the full
            // sizes, 2 and 4.
            const RecordedVertex& w = sink.m_aPrimitives[0].m_aVertices[static_cast<std::size_t>(4 * a + 2)];
            EXPECT_NEAR(w.p.x - v.p.x, 2, 1e-4);
            EXPECT_NEAR(w.p.y - v.p.y, 4, 1e-4);
            EXPECT_EQ(w.s, 1.0f);
            EXPECT_EQ(w.t, 1.0f);
        }
    }
}

TEST(TsgEffectStream, ThePictureRepeatsWhenTimeStandsStill)
{
    Fixture f;
    // With a scale of 0 the two times give the same motion, which leaves the random numbers as the
    // one thing that could differ between the draws.
    f.spEffect->m_fTimeScale = 0.0f;
    f.spEffect->UpdateForTime(1.0f);
    const RecordingSink a = f.draw();
    TsgRand();  // someone else uses the generator in between
    f.spEffect->UpdateForTime(7.0f);
    const RecordingSink b = f.draw();
    ASSERT_EQ(a.m_aPrimitives[0].m_aVertices.size(), 8u * 100u * 4u);
    for (std::size_t i = 0; i < a.m_aPrimitives[0].m_aVertices.size(); ++i) {
        ASSERT_EQ(a.m_aPrimitives[0].m_aVertices[i].p.x, b.m_aPrimitives[0].m_aVertices[i].p.x) << i;
    }
}

TEST(TsgEffectStream, PlacesWrapEuclideanlyInHundredths)
{
    // Results are cut to hundredths, so 99.999 gives 99.99 and not 100. Negative places wrap
    // upwards, as -250 + 300 = 50, and the sign of the length is ignored: 5 over -3 leaves 2.
    const struct {
        float fPlace, fLength, fExpected;
    } CASES[] = {
        {0.0f, 100.0f, 0.0f},    {99.999f, 100.0f, 99.99f}, {100.0f, 100.0f, 0.0f}, {250.5f, 100.0f, 50.5f},
        {-0.5f, 100.0f, 99.5f},  {-250.0f, 100.0f, 50.0f},  {1.0e7f, 100.0f, 0.0f}, {5.0f, -3.0f, 2.0f},
    };
    for (const auto& c : CASES) {
        EXPECT_NEAR(TsgEffectStream::WrapAlong(c.fPlace, c.fLength), c.fExpected, 1e-4) << c.fPlace;
    }
}

TEST(TsgEffectStream, ThreadsAreClampedAndTinyLengthsDrawNothing)
{
    Fixture f;
    f.spEffect->m_iThreads = 40;
    f.spEffect->m_iFlares = 3;
    const RecordingSink all = f.draw();
    EXPECT_EQ(all.m_aPrimitives[0].m_aVertices.size(), 16u * 3u * 4u);
    f.spEffect->m_iThreads = -2;
    const RecordingSink none = f.draw();
    EXPECT_TRUE(none.m_aPrimitives[0].m_aVertices.empty());
    EXPECT_EQ(none.m_iEnds, 1) << "begin and end still issued";
    // These lengths are all below one hundredth, so cutting to hundredths leaves 0 to wrap over.
    // Emit reports false before it begins a primitive, unlike the negative thread count above,
    // which still succeeds with an empty one.
    for (const float fLength : {0.0f, 0.005f, -0.009f}) {
        f.spEffect->m_fLength = fLength;
        RecordingSink sink;
        EXPECT_FALSE(f.spEffect->Emit(IDENTITY, sink)) << fLength;
        EXPECT_TRUE(sink.m_aPrimitives.empty());
    }
    TsgSmartPointer<TsgEffectStream> spLoose = new TsgEffectStream;
    RecordingSink sink;
    EXPECT_FALSE(spLoose->Emit(IDENTITY, sink)) << "no target";
}

// Counts vertices only: a capped draw still sends a quarter of a million.
class VertexCount final : public TsgEffectSink {
public:
    void Begin(std::uint32_t) override {}
    void End() override {}
    void Color(float, float, float, float) override {}
    void Normal(const TsgVector3f&) override {}
    void TexCoord(float, float) override {}
    void Vertex(const TsgVector3f&) override { ++m_iVertices; }
    // Wide enough to hold four vertices for each of 0x7FFFFFFF flares, so a draw without the cap
    // would show as a large count and not as an overflow.
    std::int64_t m_iVertices = 0;
};

// The cap of 16384 is shared out by whole division after the thread count has been clamped. Three
// threads get 5461 flares each, 16383 in all, and 40 threads count as 16 and get 1024 each, not
// 16384 / 40 = 409.
TEST(TsgEffectStream, TheFlaresOfOneDrawAreCappedOverAllThreads)
{
    Fixture f;
    constexpr std::int32_t CAP = TsgEffectStream::MAX_FLARES_PER_DRAW;
    static_assert(CAP == 16384);
    const struct {
        std::int32_t iThreads;
        std::int32_t iFlares;
        std::int64_t iDrawnPerThread;
    } CASES[] = {{2, CAP / 2 - 1, CAP / 2 - 1}, {2, CAP / 2, CAP / 2},   {2, CAP / 2 + 1, CAP / 2},
                 {1, 0x7FFFFFFF, CAP},         {3, 0x7FFFFFFF, CAP / 3}, {16, 0x7FFFFFFF, CAP / 16},
                 {40, 1000000, CAP / 16}};
    for (const auto& c : CASES) {
        f.spEffect->m_iThreads = c.iThreads;
        f.spEffect->m_iFlares = c.iFlares;
        VertexCount sink;
        ASSERT_TRUE(f.spEffect->Emit(IDENTITY, sink));
        EXPECT_EQ(sink.m_iVertices, std::min(c.iThreads, 16) * 4 * c.iDrawnPerThread)
            << c.iThreads << " threads of " << c.iFlares;
        EXPECT_LE(sink.m_iVertices, 4 * CAP);
    }
}

TEST(TsgEffectStream, ColourIsTheFieldTimesTheMaterial)
{
    Fixture f;
    f.spEffect->m_iFlares = 1;
    // The channels multiply one by one: red is 0.5 * 0.5 = 0.25, green 1 * 0.25 = 0.25 and blue 1
    // * 1 = 1. The material's alpha is left alone, so the field's 0.25 comes through.
    f.spEffect->m_kColor = {0.5f, 1.0f, 1.0f};
    f.spEffect->m_fAlpha = 0.25f;
    auto* pMaterial = new TsgMaterialState;
    pMaterial->SetDiffuse({0.5f, 0.25f, 1.0f});
    f.spMesh->SetRenderState(pMaterial);
    const RecordingSink sink = f.draw();
    const RecordedVertex& v = sink.m_aPrimitives[0].m_aVertices[0];
    EXPECT_FLOAT_EQ(v.c[0], 0.25f);
    EXPECT_FLOAT_EQ(v.c[1], 0.25f);
    EXPECT_FLOAT_EQ(v.c[2], 1.0f);
    EXPECT_FLOAT_EQ(v.c[3], 0.25f);
}

TEST(TsgEffectStream, TheFlareAxisIsUnitWhateverTheViewScale)
{
    Fixture f;
    f.spEffect->m_iFlares = 1;
    float m[16];
    std::copy(std::begin(IDENTITY), std::end(IDENTITY), m);
    // Scales the three axes by 3. An axis taken from this matrix without normalizing would come
    // out as (0, 0, 3).
    m[0] = m[5] = m[10] = 3.0f;
    const RecordingSink sink = f.draw(m);
    expectNear(sink.m_aPrimitives[0].m_aVertices[0].n, {0, 0, 1});
}

TEST(TsgEffectStream, RecordTreeAndParameters)
{
    StreamBytes record;
    record.TopLevel().Object("TsgEffectStream", 0x10, "s").U32(0).U32(0);
    // Mostly distinct values, so two fields read in the wrong order show up in the checks below.
    record.I32(7).F32(2).F32(3).F32(4).F32(50).F32(6).I32(5).F32(8).F32(9).F32(10).F32(11).F32(12).F32(13);
    record.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* p = TsgObject::CastTo<TsgEffectStream>(loader.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_iFlares, 7);
    EXPECT_EQ(p->m_fLength, 50.0f);
    EXPECT_EQ(p->m_iThreads, 5);
    EXPECT_EQ(p->m_fTimeShift, 10.0f);
    EXPECT_EQ(p->m_fSpread, 13.0f);
    EXPECT_EQ(p->m_kColor.b, 0.3f);
    EXPECT_EQ(p->m_fAlpha, 0.4f);
    // The 76 is the two leading U32 values plus the effect's seventeen four-byte fields, 8 + 68.
    EXPECT_EQ(p->GetStreamedSize(), 15 + 1 + 21 + 76u);
    EXPECT_EQ(p->GetEffectType(), 2);
    EXPECT_EQ(p->FindField<TsgColorRGB>(10253), &p->m_kColor);
    auto pTree = p->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(1), "flares = 7");
    EXPECT_STREQ(pTree->GetString(10), "time shift = 10.000000");
    EXPECT_NE(roundTrip(p), nullptr);
    TsgStream shortLoader;
    EXPECT_FALSE(shortLoader.LoadFromBuffer(0, record.size() - 1, record.data()));
}

}  // namespace
