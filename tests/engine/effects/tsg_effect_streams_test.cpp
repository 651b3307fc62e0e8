/*
 * Checks what the effect classes share as streamable objects: their sizes agree with what they
 * save, the factory map makes them by name, and a link between an effect and its target mesh
 * survives saving and loading. The last test saves a small scene, lets it go, loads it from the
 * bytes and saves it again, comparing the two buffers and the count of live objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effect_test_mesh.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/core/tsg_stream.h"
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
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/tsg_every_class_check.h"

namespace {

TEST(TsgEffectStreams, EveryClassSavesWhatItsSizeSaysAndLoadsBack)
{
    // The lower bound matches the nine effects listed in the next test, so a registry that came up
    // empty or short could not pass unnoticed.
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
        // The smart pointer holds the new object for the length of one pass, while pEffect is a
        // plain view of it.
        TsgSmartPointer<TsgObject> sp = it->second.m_pDefault();
        auto* pEffect = TsgObject::CastTo<TsgEffectState>(sp.Get());
        ASSERT_NE(pEffect, nullptr) << c.m_sName;
        EXPECT_EQ(pEffect->GetEffectType(), c.m_iType) << c.m_sName;
        EXPECT_STREQ(pEffect->getTypeRecord()->GetName(), c.m_sName);
    }
}

// An effect the root reaches only as a Kiro controller's part, whose target
// is a mesh nothing else reaches: what the save writes for the target, the
// load reads back, so the scene saves the same bytes again.
TEST(TsgEffectStreams, AnEffectsTargetIsReadBackAsItWasWritten)
{
    for (const bool bInTheMeshsChain : {true, false}) {
        SCOPED_TRACE(bInTheMeshsChain ? "the mesh holds the effect" : "the effect only names the mesh");
        // Taken before anything is built, so both later comparisons show whether the scene was
        // released completely.
        const int iLive = TsgObject::GetLiveCount();
        std::vector<std::uint8_t> aFirst;
        {
            TsgSmartPointer<TsgTriMesh> spMesh = makeCube();
            TsgSmartPointer<TsgEffectTexTransformer> spEffect = new TsgEffectTexTransformer;
            if (bInTheMeshsChain) {
                ASSERT_TRUE(spMesh->AttachEffect(spEffect.Get()));
            } else {
                // Sets the link in one direction: the effect knows the mesh, but the mesh's own
                // effect chain stays empty. spMesh keeps the mesh alive until the save is done.
                spEffect->SetTarget(spMesh.Get());
            }
            auto* pRoot = new TsgNode;
            auto* pController = new TsgFloatKiroController;
            pController->GetParts().emplace_back(spEffect.Get());
            pRoot->AttachController(pController);
            TsgStream stream;
            stream.Insert(pRoot);
            ASSERT_TRUE(stream.SaveToBuffer(aFirst));
        }
        // The first scene must be gone by now, so that the load works from the bytes alone. Where
        // the mesh holds the effect and the effect names the mesh, two owning links would keep
        // each other alive and fail here.
        ASSERT_EQ(TsgObject::GetLiveCount(), iLive);
        std::vector<std::uint8_t> aSecond;
        {
            TsgStream stream;
            ASSERT_TRUE(stream.LoadFromBuffer(0, static_cast<std::int32_t>(aFirst.size()), aFirst.data()));
            auto* pController = TsgObject::CastTo<TsgKiroController>(stream.GetObjectAt(0)->GetFirstController());
            ASSERT_NE(pController, nullptr);
            ASSERT_EQ(pController->GetParts().size(), 1u);
            auto* pEffect = TsgObject::CastTo<TsgEffectState>(pController->GetParts()[0].Get());
            ASSERT_NE(pEffect, nullptr);
            auto* pMesh = pEffect->GetTarget<TsgTriMesh>();
            ASSERT_NE(pMesh, nullptr);
            // The chain must come back as it was saved: the effect at its head in the first case,
            // and nothing in the second, where loading the target must not attach the effect as a
            // side effect.
            EXPECT_EQ(pMesh->GetFirstEffect(), bInTheMeshsChain ? pEffect : nullptr);
            ASSERT_TRUE(stream.SaveToBuffer(aSecond));
        }
        // Equal bytes mean that the second save visited the objects in the same order and found
        // the same links, not just that the values survived.
        EXPECT_EQ(aSecond, aFirst);
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
    }
}

}  // namespace
