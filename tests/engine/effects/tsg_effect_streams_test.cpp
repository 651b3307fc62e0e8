#include <gtest/gtest.h>

#include "engine/effects/tsg_effect_billboard.h"
#include "engine/effects/tsg_effect_billboard_with_trail.h"
#include "engine/effects/tsg_effect_metaballs.h"
#include "engine/effects/tsg_effect_spikes.h"
#include "engine/effects/tsg_effect_stream.h"
#include "engine/effects/tsg_effect_tcb_curve_field.h"
#include "engine/effects/tsg_effect_tcb_curve_morph.h"
#include "engine/effects/tsg_effect_tex_displacement.h"
#include "engine/effects/tsg_effect_tex_transformer.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "tests/engine/core/tsg_every_class_check.h"

namespace {

TEST(TsgEffectStreams, EveryClassSavesWhatItsSizeSaysAndLoadsBack)
{
    EXPECT_GE(checkEveryStreamableClass(), 9);
}

TEST(TsgEffectStreams, EveryEffectIsCreatedByNameWithItsTypeCode)
{
    const struct {
        const char* m_sName;
        std::int32_t m_iType;
    } CASES[] = {{"TsgEffectBillboard", 1},          {"TsgEffectStream", 2},        {"TsgEffectMetaballs", 3},
                 {"TsgEffectSpikes", 4},             {"TsgEffectTexDisplacement", 5}, {"TsgEffectBillboardWithTrail", 6},
                 {"TsgEffectTCBCurveField", 7},      {"TsgEffectTCBCurveMorph", 8},  {"TsgEffectTexTransformer", 9}};
    for (const auto& c : CASES) {
        const auto it = streamFactoryMap().find(c.m_sName);
        ASSERT_NE(it, streamFactoryMap().end()) << c.m_sName;
        TsgSmartPointer<TsgObject> sp = it->second.m_pDefault();
        auto* pEffect = TsgObject::CastTo<TsgEffectState>(sp.Get());
        ASSERT_NE(pEffect, nullptr) << c.m_sName;
        EXPECT_EQ(pEffect->GetEffectType(), c.m_iType) << c.m_sName;
        EXPECT_STREQ(pEffect->getTypeRecord()->GetName(), c.m_sName);
    }
}

}  // namespace
