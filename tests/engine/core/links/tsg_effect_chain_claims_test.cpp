// Which holder keeps an effect two chains run on into, and which target each
// effect of a chain no spatial holds ends with: loaded from every order of
// the records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/core/tsg_stream.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/scene/raw_links.h"
#include "tests/engine/core/tsg_record_orders.h"

namespace {

template <class T>
T* named(T* pObject, const char* sName)
{
    pObject->SetName(sName);
    return pObject;
}

TsgObject* loadedNamed(const TsgLoadedScene& scene, const char* sName)
{
    for (const TsgSceneHold& hold : scene) {
        if (hold.Get()->GetName() != nullptr && std::strcmp(hold.Get()->GetName(), sName) == 0) {
            return hold.Get();
        }
    }
    return nullptr;
}

const char* nameOf(const TsgObject* p) { return p == nullptr ? "none" : p->GetName(); }

// Spatial s1 holds effects c -> a, s2 holds b, and a and b both run on into
// e. s2 is met only through plain links of s1's: a controller's part, or
// c's stored target, which the load gives up for s1. Either way s1's chain
// is followed first and keeps e.
TEST(TsgEffectChainClaims, AChainKeepsASharedEffectBeforeWhatItsPlainLinksMeet)
{
    for (const bool bThroughPart : {true, false}) {
        SCOPED_TRACE(bThroughPart ? "s2 a part of s1's controller" : "s2 c's stored target only");
        std::vector<std::uint8_t> aKept;
        {
            TsgSmartPointer<TsgNode> spS1 = named(new TsgNode, "s1");
            TsgSmartPointer<TsgNode> spS2 = named(new TsgNode, "s2");
            auto* pC = named(new TsgEffectModel, "c");
            auto* pA = named(new TsgEffectModel, "a");
            auto* pB = named(new TsgEffectModel, "b");
            auto* pE = named(new TsgEffectModel, "e");
            spS1->AttachEffect(pC);
            spS1->AttachEffect(pA);
            spS2->AttachEffect(pB);
            // Past SetNext, which refuses a link into another's chain: a
            // stream can still hold one.
            raw_links::setNext(pA, pE);
            raw_links::setNext(pB, pE);
            pC->SetTarget(spS2.Get());
            if (bThroughPart) {
                auto* pController = new TsgFloatKiroController;
                pController->GetParts().emplace_back(spS2.Get());
                spS1->AttachController(pController);
            }
            ASSERT_FALSE(record_orders::loadInEveryOrder(spS1.Get(), "two chains running on into one effect").empty());
            TsgStream save;
            save.Insert(spS1.Get());
            ASSERT_TRUE(save.SaveToBuffer(aKept));
            raw_links::setNext(pA, nullptr);
            raw_links::setNext(pB, nullptr);
        }
        TsgStream stream;
        ASSERT_TRUE(record_orders::load(stream, aKept));
        const TsgLoadedScene scene = stream.TakeLoaded();
        auto* pS1 = TsgObject::CastTo<TsgSpatial>(loadedNamed(scene, "s1"));
        auto* pS2 = TsgObject::CastTo<TsgSpatial>(loadedNamed(scene, "s2"));
        ASSERT_NE(pS1, nullptr);
        ASSERT_NE(pS2, nullptr);
        TsgEffectState* pC = pS1->GetFirstEffect();
        ASSERT_NE(pC, nullptr);
        TsgEffectState* pA = pC->GetNext();
        ASSERT_NE(pA, nullptr);
        TsgEffectState* pB = pS2->GetFirstEffect();
        ASSERT_NE(pB, nullptr);
        EXPECT_STREQ(nameOf(pA->GetNext()), "e");
        EXPECT_STREQ(nameOf(pB->GetNext()), "none");
        EXPECT_EQ(pC->GetTargetObject(), pS1);
    }
}

// Effects a -> b that no spatial holds, a storing s1 and b s2: the link
// pass hands a holder's target along a chain before an effect takes its
// stored one, so b keeps s2 whichever record resolves first.
TEST(TsgEffectChainClaims, AChainNoSpatialHoldsKeepsEachEffectsStoredTarget)
{
    std::vector<std::uint8_t> aKept;
    {
        TsgSmartPointer<TsgNode> spS1 = named(new TsgNode, "s1");
        TsgSmartPointer<TsgNode> spS2 = named(new TsgNode, "s2");
        TsgSmartPointer<TsgEffectModel> spA = named(new TsgEffectModel, "a");
        auto* pB = named(new TsgEffectModel, "b");
        spA->SetNext(pB);
        spA->SetTarget(spS1.Get());
        pB->SetTarget(spS2.Get());
        aKept = record_orders::loadInEveryOrder(spA.Get(), "a chain no spatial holds");
    }
    ASSERT_FALSE(aKept.empty());
    TsgStream stream;
    ASSERT_TRUE(record_orders::load(stream, aKept));
    auto* pA = TsgObject::CastTo<TsgEffectState>(stream.GetObjectAt(0));
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pA->GetNext(), nullptr);
    EXPECT_STREQ(nameOf(pA->GetTargetObject()), "s1");
    EXPECT_STREQ(nameOf(pA->GetNext()->GetTargetObject()), "s2");
}

}  // namespace
