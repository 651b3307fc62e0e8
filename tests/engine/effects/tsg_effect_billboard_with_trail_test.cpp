/*
 * Checks the billboard variant that shifts its squares by a time-dependent displacement and draws
 * a fading line trail behind them. Displacement and SeedOf are tested as plain functions first;
 * the later tests drive an attached effect through an update, BuildQuads and EmitTrail. EmitTrail
 * finds past positions by running the mesh's parent chain at earlier times and then restoring it,
 * so the tests count controller runs and compare stored times. A recording sink captures the
 * emitted vertices.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "effect_test_mesh.h"
#include "effect_test_sink.h"
#include "engine/core/tsg_controller.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/math/tsg_random.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

// Declared ahead so that the type record can be specialised before getTypeRecord, inside the class
// body, refers to it.
class TsgSlideController;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgSlideController>{&TsgTypeOf<TsgController>, "TsgSlideController"};

// Moves its spatial to x = time and counts its runs.
class TsgSlideController : public TsgController {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgSlideController>; }
    bool Update(float fTime) override
    {
        ++m_iRuns;
        // On a host that is not a TsgSpatial the cast yields null and the run is counted without
        // moving anything, which lets the same class be attached to an effect.
        if (auto* p = TsgObject::CastTo<TsgSpatial>(GetObject())) {
            p->SetLocalTranslate({fTime, 0, 0});
        }
        return true;
    }
    int m_iRuns = 0;
};

namespace {

using Trail = TsgEffectBillboardWithTrail;

TEST(TsgEffectBillboardWithTrail, DisplacementKinds)
{
    const float fPi2 = 1.5707963f;
    expectNear(Trail::Displacement(1, 0.0f, 10.0f), {0, 10, 0});
    // fPi2 is a rounded value, so the cosine is not quite zero and the result needs a tolerance.
    expectNear(Trail::Displacement(1, fPi2, 10.0f), {10, 0, 0}, 1e-4f);
    expectNear(Trail::Displacement(2, fPi2, 2.0f), {2, 0, 0}, 1e-4f);
    expectNear(Trail::Displacement(3, 0.0f, 2.0f), {0, 0, 2});
    expectNear(Trail::Displacement(6, fPi2, 3.0f), {0, 0, 3}, 1e-4f);
    // Kinds with no displacement of their own must give a zero vector, including a negative one.
    expectNear(Trail::Displacement(0, 1.0f, 3.0f), {0, 0, 0});
    expectNear(Trail::Displacement(14, 1.0f, 3.0f), {0, 0, 0});
    expectNear(Trail::Displacement(-1, 1.0f, 3.0f), {0, 0, 0});
    // Random kinds: seeded with the angle's integer part, draws in order.
    TsgSrand(3);
    // Scales a draw to twice the amplitude of 4, centred on zero: a draw of 0 gives -4 and 32767
    // gives 4. Separate statements fix the order of the draws, which function arguments would not.
    const float r1 = (TsgRand() / 32767.0f - 0.5f) * 8.0f;
    const float r2 = (TsgRand() / 32767.0f - 0.5f) * 8.0f;
    const float r3 = (TsgRand() / 32767.0f - 0.5f) * 8.0f;
    // The first draw goes to the last component. Angles 3.9, 3.1 and 3.0 share seed 3, and the
    // calls match r1 again because Displacement reseeds before drawing.
    expectNear(Trail::Displacement(13, 3.9f, 4.0f), {r3, r2, r1}, 1e-4f);
    expectNear(Trail::Displacement(10, 3.1f, 4.0f), {r2, r1, 0}, 1e-4f);
    expectNear(Trail::Displacement(7, 3.0f, 4.0f), {r1, 0, 0}, 1e-4f);
    EXPECT_NE(Trail::Displacement(7, 4.0f, 4.0f).x, r1) << "jumps with the integer part";
}

TEST(TsgEffectBillboardWithTrail, SeedsWrapModulo32Bits)
{
    EXPECT_EQ(Trail::SeedOf(3.7f), 3u);
    // Truncates towards zero to -1, which wraps to 2^32 - 1.
    EXPECT_EQ(Trail::SeedOf(-1.5f), 0xFFFFFFFFu);
    EXPECT_EQ(Trail::SeedOf(4294967296.0f * 3.0f + 0.0f), 0u);
    // 5e9 - 2^32 = 705032704; the negative case below adds 2^32 twice and gives 3589934592.
    EXPECT_EQ(Trail::SeedOf(5e9f), 705032704u);
    EXPECT_EQ(Trail::SeedOf(-5e9f), 3589934592u);
    EXPECT_EQ(Trail::SeedOf(1e20f), 0u) << "a multiple of 2^43";
    // Converting NaN or infinity to an integer is undefined in C++, so the zero result has to come
    // from an explicit case.
    EXPECT_EQ(Trail::SeedOf(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(Trail::SeedOf(std::numeric_limits<float>::infinity()), 0u);
}

TEST(TsgEffectBillboardWithTrail, SourceModesBuildTheAnchors)
{
    auto spMesh = makeMesh({{1, 0, 0}, {1, 0, 0}, {0, 2, 0}});
    TsgSmartPointer<Trail> sp = new Trail;
    ASSERT_TRUE(spMesh->AttachEffect(sp.Get()));
    sp->m_fAmplitude = 10.0f;
    sp->m_iDisplacementKind = 1;
    sp->UpdateForTime(0.0f);
    ASSERT_TRUE(sp->BuildQuads(IDENTITY));
    // Index -1 stands for the origin instead of a mesh vertex.
    EXPECT_EQ(sp->GetAnchors(), (std::vector<std::int32_t>{-1}));
    // One square at the origin plus D = (0, 10, 0), size 5.
    expectNear(sp->GetVertices()[0].p, {-2.5f, 7.5f, 0});
    sp->m_iSourceMode = 1;
    ASSERT_TRUE(sp->BuildQuads(IDENTITY));
    // Vertices 0 and 1 coincide, so the second is dropped and two squares remain.
    EXPECT_EQ(sp->GetAnchors(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(sp->GetVertices().size(), 8u);
    sp->m_iSourceMode = 7;  // keeps the anchors
    ASSERT_TRUE(sp->BuildQuads(IDENTITY));
    EXPECT_EQ(sp->GetAnchors().size(), 2u);
    // The built mode follows the field even when the mode builds no new anchors.
    EXPECT_EQ(sp->GetBuiltMode(), 7);
    EXPECT_EQ(sp->m_iSourceMode, 7) << "drawing never changes the field";
}

TEST(TsgEffectBillboardWithTrail, TrailRunsBackThroughTheChainAndFades)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgNode> spParent = new TsgNode;
    auto spMesh = makeMesh({{0, 0, 0}});
    auto spSibling = makeMesh({{0, 0, 0}});
    spRoot->AttachChild(spParent.Get());
    // The sibling hangs outside the chain from mesh to root, so it shows whether a look back
    // touches more than that chain.
    spRoot->AttachChild(spSibling.Get());
    spParent->AttachChild(spMesh.Get());
    auto* pSlide = new TsgSlideController;
    ASSERT_TRUE(spParent->AttachController(pSlide));
    TsgSmartPointer<Trail> sp = new Trail;
    ASSERT_TRUE(spMesh->AttachEffect(sp.Get()));
    // Five steps over one second put the looks back 0.2 s apart.
    sp->m_iTrailSteps = 5;
    sp->m_fTrailLength = 1.0f;
    // The effect's own controller runs with the frame's update, not with
    // the trail's looks back.
    auto* pOwn = new TsgSlideController;
    ASSERT_TRUE(sp->AttachController(pOwn));
    spRoot->UpdateFromRoot(2.0f);
    const int iOwnRuns = pOwn->m_iRuns;
    EXPECT_EQ(iOwnRuns, 1);
    const float fSiblingTime = spSibling->GetLastUpdateTime();
    const int iRunsBefore = pSlide->m_iRuns;
    EXPECT_EQ(sp->GetTime(), 2.0f);
    ASSERT_TRUE(sp->BuildQuads(IDENTITY));

    RecordingSink sink;
    // The view differs from the one given to BuildQuads, so a normal left over from the squares
    // would show up as (0, 0, 1).
    sp->EmitTrail(QUARTER_TURN, sink);
    ASSERT_EQ(sink.m_aPrimitives.size(), 1u);
    EXPECT_EQ(sink.m_aPrimitives[0].m_uMode, static_cast<std::uint32_t>(GL_LINES));
    const auto& v = sink.m_aPrimitives[0].m_aVertices;
    ASSERT_EQ(v.size(), 10u);
    // Segment i runs from x = 2 - 0.2 i to 2 - 0.2 (i + 1), in world space.
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(v[static_cast<std::size_t>(2 * i)].p.x, 2.0f - 0.2f * i, 1e-5f) << i;
        EXPECT_NEAR(v[static_cast<std::size_t>(2 * i + 1)].p.x, 2.0f - 0.2f * (i + 1), 1e-5f) << i;
        EXPECT_NEAR(v[static_cast<std::size_t>(2 * i)].c[3], 1.0f - 0.2f * i, 1e-6f) << i;
    }
    // Both ends of a segment share one alpha: the last segment starts and ends at 1 - 0.2 * 4 =
    // 0.2, and the trail does not fade to zero.
    EXPECT_FLOAT_EQ(v[9].c[3], 0.2f);
    // The normal comes from the camera view handed in.
    expectNear(v[0].n, {1, 0, 0});
    // Only the chain was re-evaluated, and it is back at the stored time.
    EXPECT_EQ(pSlide->m_iRuns, iRunsBefore + 6);
    EXPECT_EQ(spSibling->GetLastUpdateTime(), fSiblingTime);
    EXPECT_EQ(spMesh->GetLastUpdateTime(), 2.0f);
    EXPECT_FLOAT_EQ(spMesh->GetWorldTranslate().x, 2.0f);
    EXPECT_EQ(sp->GetTime(), 2.0f) << "the effect's own update is left alone";
    EXPECT_EQ(pOwn->m_iRuns, iOwnRuns);
}

TEST(TsgEffectBillboardWithTrail, NoTrailWithoutStepsOrMesh)
{
    auto spMesh = makeMesh({{0, 0, 0}});
    TsgSmartPointer<Trail> sp = new Trail;
    ASSERT_TRUE(spMesh->AttachEffect(sp.Get()));
    for (const int iSteps : {0, -3}) {
        sp->m_iTrailSteps = iSteps;
        RecordingSink sink;
        sp->EmitTrail(IDENTITY, sink);
        EXPECT_TRUE(sink.m_aPrimitives.empty());
    }
    // A huge count must be cut to MAX_TRAIL_STEPS, at two vertices a step, before it sizes
    // anything.
    sp->m_iTrailSteps = 0x7FFFFFFF;
    ASSERT_TRUE(sp->BuildQuads(IDENTITY));
    RecordingSink capped;
    sp->EmitTrail(IDENTITY, capped);
    EXPECT_EQ(capped.m_aPrimitives[0].m_aVertices.size(), 2u * Trail::MAX_TRAIL_STEPS);
    // An effect without a mesh has no chain to look back through, so nothing is emitted and
    // BuildQuads fails.
    TsgSmartPointer<Trail> spLoose = new Trail;
    RecordingSink sink;
    spLoose->EmitTrail(IDENTITY, sink);
    EXPECT_TRUE(sink.m_aPrimitives.empty());
    EXPECT_FALSE(spLoose->BuildQuads(IDENTITY));
}

TEST(TsgEffectBillboardWithTrail, RecordReadsFieldByField)
{
    StreamBytes record;
    record.TopLevel().Object("TsgEffectBillboardWithTrail", 0x10, "t").U32(0).U32(0);
    record.I32(1).F32(2).F32(3).F32(4).F32(0.1f).F32(0.2f).F32(0.3f).F32(5).I32(6).F32(7).I32(13).F32(8).F32(9).F32(10);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* p = TsgObject::CastTo<Trail>(loader.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_iSourceMode, 1);
    EXPECT_EQ(p->m_fAngle, 4.0f);
    EXPECT_EQ(p->m_kColor.g, 0.2f);
    EXPECT_EQ(p->m_fLineWidth, 5.0f);
    EXPECT_EQ(p->m_iTrailSteps, 6);
    EXPECT_EQ(p->m_fTrailLength, 7.0f);
    EXPECT_EQ(p->m_iDisplacementKind, 13);
    EXPECT_EQ(p->m_fAmplitude, 10.0f);
    // 27 and 1 are the lengths of the class name and "t"; 64 covers the two leading integers and
    // 14 four-byte values.
    EXPECT_EQ(p->GetStreamedSize(), 27 + 1 + 21 + 64u);
    EXPECT_EQ(p->GetEffectType(), 6);
    // The colour is found as one field of three floats under a single ID, not under one ID per
    // component.
    EXPECT_EQ(p->FindField<TsgColorRGB>(10244), &p->m_kColor);
    EXPECT_EQ(p->FindField<float>(10251), &p->m_fAmplitude);
    EXPECT_NE(roundTrip(p), nullptr);
    TsgStream shortLoader;
    EXPECT_FALSE(shortLoader.LoadFromBuffer(0, record.size() - 1, record.data()));
}

}  // namespace
