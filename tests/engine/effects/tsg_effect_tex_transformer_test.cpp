/*
 * Checks the texture matrix that ComputeMatrix builds from the translate, rotate and scale fields,
 * mostly by sending a point through it with apply(). It then covers which texture units the effect
 * transforms or disables, and the stream record. The matrix needs no graphics context, so the
 * tests run without one.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/effects/tsg_effect_tex_transformer.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// (s, t, 0, 1) through the column-major matrix.
std::array<float, 2> apply(const std::array<float, 16>& m, float s, float t)
{
    return {m[0] * s + m[4] * t + m[12], m[1] * s + m[5] * t + m[13]};
}

TEST(TsgEffectTexTransformer, OrdersComposeOnTheRight)
{
    // As products, orders 0 to 5 are TRS, RTS, TSR, RST, STR and SRT. Any other value leaves the
    // identity, so the point stays at (1, 0).
    const struct {
        int m_iOrder;
        float m_fS, m_fT;  // where (1, 0) goes
    } CASES[] = {
        // translate (1, 0, 0), rotate z 90, scale (2, 3, 1); the last step
        // listed meets the point first.
        {0, 1, 2},  // scaled (2, 0), turned (0, 2), moved
        {1, 0, 3},  // scaled (2, 0), moved (3, 0), turned
        {2, 1, 3},  // turned (0, 1), scaled (0, 3), moved
        {3, 0, 4},  // moved (2, 0), scaled (4, 0), turned
        {4, 2, 3},  // turned (0, 1), moved (1, 1), scaled
        {5, 0, 6},  // moved (2, 0), turned (0, 2), scaled
        {6, 1, 0},   // none
        {-1, 1, 0},
    };
    for (const auto& c : CASES) {
        TsgSmartPointer<TsgEffectTexTransformer> sp = new TsgEffectTexTransformer;
        sp->m_iOrder = c.m_iOrder;
        sp->m_fTranslateX = 1.0f;
        sp->m_fRotateZ = 90.0f;
        sp->m_fScaleX = 2.0f;
        sp->m_fScaleY = 3.0f;
        const auto st = apply(sp->ComputeMatrix(), 1.0f, 0.0f);
        // A tolerance is needed because the cosine of 90 degrees does not come out as exactly 0 in
        // floating point.
        EXPECT_NEAR(st[0], c.m_fS, 1e-5f) << c.m_iOrder;
        EXPECT_NEAR(st[1], c.m_fT, 1e-5f) << c.m_iOrder;
    }
}

TEST(TsgEffectTexTransformer, TranslationShiftsTheCoordinates)
{
    TsgSmartPointer<TsgEffectTexTransformer> sp = new TsgEffectTexTransformer;
    sp->m_fTranslateX = 0.5f;
    const auto st = apply(sp->ComputeMatrix(), 0.25f, 0.75f);
    // 0.25 + 0.5 = 0.75: the offset is added to s, and t passes through unchanged.
    EXPECT_FLOAT_EQ(st[0], 0.75f);
    EXPECT_FLOAT_EQ(st[1], 0.75f);
}

TEST(TsgEffectTexTransformer, RotationsRunXThenYThenZ)
{
    // x 90 then y 90: (0, 0, 1) -> y: (1, 0, 0) -> x leaves it.
    TsgSmartPointer<TsgEffectTexTransformer> sp = new TsgEffectTexTransformer;
    sp->m_fRotateX = 90.0f;
    sp->m_fRotateY = 90.0f;
    const auto m = sp->ComputeMatrix();
    // Elements 8 to 10 are the third column, the image of (0, 0, 1). The opposite product would
    // turn about x first and end at (0, -1, 0), so m[9] tells the two apart.
    EXPECT_NEAR(m[8], 1.0f, 1e-6f);
    EXPECT_NEAR(m[9], 0.0f, 1e-6f);
    EXPECT_NEAR(m[10], 0.0f, 1e-6f);
}

TEST(TsgEffectTexTransformer, UnitSelection)
{
    TsgSmartPointer<TsgEffectTexTransformer> sp = new TsgEffectTexTransformer;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(sp->TransformsUnit(i));
        EXPECT_FALSE(sp->DisablesUnit(i));
    }
    // The fields count units from 1 while the methods take an index from 0, so 2 selects index 1.
    // The defaults above select all four units and disable none.
    sp->m_iTransformedUnit = 2;
    sp->m_iTexturedUnit = 2;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sp->TransformsUnit(i), i == 1) << i;
        EXPECT_EQ(sp->DisablesUnit(i), i != 1) << i;
    }
    EXPECT_EQ(sp->GetUnitCount(), 0) << "asked of the context at the first draw";
}

TEST(TsgEffectTexTransformer, RecordIsTheEffectStatesOnlyAndFieldsHaveIds)
{
    StreamBytes record;
    // No transform values follow the two zero words, so the loaded object keeps its constructor
    // defaults, such as a z scale of 1.
    record.TopLevel().Object("TsgEffectTexTransformer", 0x10, "t").U32(0).U32(0);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* p = TsgObject::CastTo<TsgEffectTexTransformer>(loader.GetObjectAt(0));
    ASSERT_NE(p, nullptr);
    // 23 and 1 are the lengths of the class name and of "t"; no field bytes are added.
    EXPECT_EQ(p->GetStreamedSize(), 23 + 1 + 21 + 8u);
    EXPECT_EQ(p->m_fScaleZ, 1.0f);
    EXPECT_EQ(p->GetEffectType(), 9);
    EXPECT_EQ(p->FindField<std::int32_t>(10240), &p->m_iOrder);
    EXPECT_EQ(p->FindField<float>(10251), &p->m_fScaleZ);
    auto pTree = p->BuildStringTree(true);
    EXPECT_STREQ(pTree->GetString(0), "TsgEffectTexTransformer <t>");
    EXPECT_NE(roundTrip(p), nullptr);
}

}  // namespace
