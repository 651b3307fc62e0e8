/*
 * Checks how effects chained by their next links are saved, loaded, searched, updated and
 * released. A spatial holds the head and each effect holds the next one, while the pointer back to
 * the target is not counted. Some tests build a chain in memory; others write records by hand with
 * StreamBytes to get links a normal chain would not have, such as loops, shared effects or wrong
 * types. Reference counts and the live object count then show who owns what after loading.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_factory.h"
#include "engine/render/tsg_effect_state.h"
#include "render_test_objects.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// A spatial with a chain of three effects, each targeting it.
struct Chain {
    Chain()
    {
        spSpatial->SetName("t");
        for (int i = 0; i < 3; ++i) {
            auto* p = new TsgTestEffect;
            p->SetName(std::string(1, static_cast<char>('a' + i)).c_str());
            p->SetTarget(spSpatial.Get());
            // These are plain pointers. What keeps the effects alive is the spatial's link to the
            // head and the next links set below.
            aEffects.push_back(p);
        }
        spSpatial->m_spEffects = aEffects[0];
        aEffects[0]->SetNext(aEffects[1]);
        aEffects[1]->SetNext(aEffects[2]);
    }
    TsgSmartPointer<TsgTestSpatial> spSpatial = new TsgTestSpatial;
    std::vector<TsgEffectState*> aEffects;
};

std::vector<TsgEffectState*> chainOf(TsgEffectState* pHead)
{
    std::vector<TsgEffectState*> aChain;
    // The limit of 16 makes a chain that loops fail its size check instead of hanging the test.
    for (TsgEffectState* p = pHead; p != nullptr && aChain.size() < 16; p = p->GetNext()) {
        aChain.push_back(p);
    }
    return aChain;
}

TEST(TsgEffectState, ChainRoundTripRestoresOrderTargetsAndCounts)
{
    std::vector<std::uint8_t> aBytes;
    {
        Chain chain;
        // Three effects point at the spatial, yet the smart pointer is its one counted holder.
        // Counted targets would form a cycle with the chain and neither side would be released.
        EXPECT_EQ(chain.spSpatial->GetReferenceCount(), 1) << "targets are not counted";
        TsgStream stream;
        stream.Insert(chain.spSpatial.Get());
        stream.Insert(chain.aEffects[1]);  // reached twice, written once
        ASSERT_TRUE(stream.SaveToBuffer(aBytes));
        // The closing 8 stands for the two link words of an effect, target and next.
        EXPECT_EQ(chain.aEffects[0]->GetStreamedSize(), 13 + 1 + 21 + 8u);
        // One spatial, three effects and two top-level markers. Inserting effect b by itself adds
        // a marker but no second record.
        EXPECT_EQ(aBytes.size(), chain.spSpatial->GetStreamedSize() + 3 * chain.aEffects[0]->GetStreamedSize() +
                                     2 * TsgStream::TOP_LEVEL_MARKER_SIZE);
    }
    // Taken after the saved chain and its stream have gone out of scope, so everything above this
    // number comes from the load.
    const int iLive = TsgObject::GetLiveCount();
    {
        TsgStream loader;
        ASSERT_TRUE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()));
        auto* pSpatial = TsgObject::CastTo<TsgTestSpatial>(loader.GetObjectAt(0));
        ASSERT_NE(pSpatial, nullptr);
        const std::vector<TsgEffectState*> aChain = chainOf(pSpatial->m_spEffects.Get());
        ASSERT_EQ(aChain.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(aChain[i]->GetName()[0], 'a' + i);
            EXPECT_EQ(aChain[i]->GetTarget<TsgTestSpatial>(), pSpatial);
            EXPECT_EQ(aChain[i]->GetTargetObject(), pSpatial);
        }
        EXPECT_EQ(loader.GetObjectAt(1), aChain[1]);
        // Each also held by the loaded scene, until it is let go.
        EXPECT_EQ(aChain[0]->GetReferenceCount(), 2);
        // The three holders are effect a's next link, the top-level list and the loaded scene.
        EXPECT_EQ(aChain[1]->GetReferenceCount(), 3);
        EXPECT_EQ(pSpatial->GetReferenceCount(), 2);
        // Gives up the loaded scene's share, so each count checked below is one lower than before.
        loader.TakeLoaded();
        EXPECT_EQ(aChain[0]->GetReferenceCount(), 1);
        EXPECT_EQ(aChain[1]->GetReferenceCount(), 2);  // its holder and the top-level list
        EXPECT_EQ(pSpatial->GetReferenceCount(), 1);
        // One spatial and three effects.
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 4);

        // Effect b has to leave the top-level list first. If the list still held it, b and,
        // through its next link, c would survive the release of the head and the count would be
        // iLive + 3.
        loader.Remove(aChain[1]);
        pSpatial->m_spEffects.Reset();  // releasing the head releases the chain
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive + 1);
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive);
}

TEST(TsgEffectState, LinksToMissingOrForeignObjectsResolveToNone)
{
    StreamBytes record;
    // Target not in the stream; next a light.
    record.TopLevel().Object("TsgTestEffect", 0x10, "e1").U32(0x77).U32(0x30);
    // Target a light (not a spatial); no next.
    record.TopLevel().Object("TsgTestEffect", 0x20, "e2").U32(0x30).U32(0);
    // Top level, so that the stream holds the light nothing else takes.
    record.TopLevel().Object("TsgTestLight", 0x30, "lamp");
    TsgStream loader;
    // The two words after an effect's name are its target and its next link. Links that lead
    // nowhere or to the wrong type are dropped without failing the load.
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    ASSERT_EQ(loader.GetObjectCount(), 3);
    for (int i = 0; i < 2; ++i) {
        auto* pEffect = TsgObject::CastTo<TsgEffectState>(loader.GetObjectAt(i));
        ASSERT_NE(pEffect, nullptr);
        // Id 0x77 belongs to no record, and 0x30 is a light, which fits neither the target nor the
        // next link.
        EXPECT_EQ(pEffect->GetTargetObject(), nullptr) << i;
        EXPECT_EQ(pEffect->GetNext(), nullptr) << i;
    }
}

// An effect stored with a target other than the spatial that holds it: its
// target is its holder, for every effect of the chain, whichever record the
// link pass meets first, so no target outlives what it points at.
TEST(TsgEffectState, TheHolderIsTheTarget)
{
    struct Case {
        std::uint32_t uHolder, uFirst, uSecond, uStranger;
    };
    // Holder before its effects, after them, and between them.
    for (const Case& c : {Case{0x10, 0x20, 0x30, 0x40}, Case{0x50, 0x20, 0x30, 0x40}, Case{0x25, 0x20, 0x30, 0x40}}) {
        // The records are written in the same order each time and just the ids differ: holder 0x10
        // sorts before 0x20 and 0x30, 0x50 after them and 0x25 between. That varies the position
        // of the holder for a pass that goes by id.
        SCOPED_TRACE(c.uHolder);
        StreamBytes record;
        record.TopLevel().Object("TsgTestSpatial", c.uHolder, "holder").U32(c.uFirst);
        // Both effects name the stranger, which is a real spatial in the same stream. The link is
        // therefore valid by type and has to be overruled by the holder.
        record.Object("TsgTestEffect", c.uFirst, "a").U32(c.uStranger).U32(c.uSecond);
        record.Object("TsgTestEffect", c.uSecond, "b").U32(c.uStranger).U32(0);
        record.TopLevel().Object("TsgTestSpatial", c.uStranger, "stranger").U32(0);
        TsgStream loader;
        ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
        auto* pHolder = TsgObject::CastTo<TsgTestSpatial>(loader.GetObjectAt(0));
        ASSERT_NE(pHolder, nullptr);
        const std::vector<TsgEffectState*> aChain = chainOf(pHolder->m_spEffects.Get());
        ASSERT_EQ(aChain.size(), 2u);
        EXPECT_EQ(aChain[0]->GetTargetObject(), pHolder);
        EXPECT_EQ(aChain[1]->GetTargetObject(), pHolder);
    }
}

// An effect has one holder: of the links naming it as a chain's head or
// next, only the first the load's walk from the top-level objects meets and
// of the type that field takes, so every effect of a chain targets the
// chain's spatial.
TEST(TsgEffectState, AnEffectGoesToOneFittingHolder)
{
    struct Case {
        const char* sWhat;
        StreamBytes bytes;
        // Per top-level object, the names of its chain's effects.
        std::vector<std::string> aChains;
    };
    std::vector<Case> aCases;
    {
        // Effects a and b both name e. The walk reaches a first, through s1, so a keeps e and the
        // first chain reads "ae"; b is left without a next effect.
        Case c{"two chains naming one next effect", {}, {"ae", "b"}};
        c.bytes.TopLevel().Object("TsgTestSpatial", 0x10, "s1").U32(0x20);
        c.bytes.TopLevel().Object("TsgTestSpatial", 0x30, "s2").U32(0x40);
        c.bytes.Object("TsgTestEffect", 0x20, "a").U32(0).U32(0x50);
        c.bytes.Object("TsgTestEffect", 0x40, "b").U32(0).U32(0x50);
        c.bytes.Object("TsgTestEffect", 0x50, "e").U32(0).U32(0);
        aCases.push_back(std::move(c));
    }
    {
        // The lamp is met first, but its controller field does not take an effect. This misfit
        // must not use up the one holder e may have, so the spatial still gets it.
        Case c{"a light naming the effect as its first controller, ahead of the spatial", {}, {"", "e"}};
        c.bytes.TopLevel().Object("TsgTestLight", 0x10, "lamp", 7, 0x30);
        c.bytes.TopLevel().Object("TsgTestSpatial", 0x20, "s").U32(0x30);
        c.bytes.Object("TsgTestEffect", 0x30, "e").U32(0).U32(0);
        aCases.push_back(std::move(c));
    }
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        TsgStream loader;
        ASSERT_TRUE(loader.LoadFromBuffer(0, c.bytes.size(), c.bytes.data()));
        ASSERT_EQ(static_cast<std::size_t>(loader.GetObjectCount()), c.aChains.size());
        for (int i = 0; i < loader.GetObjectCount(); ++i) {
            TsgObject* pTop = loader.GetObjectAt(i);
            EXPECT_EQ(pTop->GetFirstController(), nullptr);
            // Null for the lamp. chainOf then returns an empty list, the loop does not run and the
            // empty string matches the expected one.
            auto* pSpatial = TsgObject::CastTo<TsgTestSpatial>(pTop);
            std::string sChain;
            for (TsgEffectState* p : chainOf(pSpatial != nullptr ? pSpatial->m_spEffects.Get() : nullptr)) {
                sChain += p->GetName();
                EXPECT_EQ(p->GetTargetObject(), pSpatial) << p->GetName();
            }
            EXPECT_EQ(sChain, c.aChains[static_cast<std::size_t>(i)]) << i;
        }
    }
}

TEST(TsgEffectState, ANextLinkThatClosesALoopIsDropped)
{
    const int iLive = TsgObject::GetLiveCount();
    {
        StreamBytes record;
        record.TopLevel().Object("TsgTestEffect", 0x10, "a").U32(0).U32(0x20);
        record.Object("TsgTestEffect", 0x20, "b").U32(0).U32(0x30);
        // The link from c back to a is the one to be dropped, since a already leads to c through
        // b.
        record.Object("TsgTestEffect", 0x30, "c").U32(0).U32(0x10);
        TsgStream loader;
        ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
        auto* pHead = TsgObject::CastTo<TsgEffectState>(loader.GetObjectAt(0));
        ASSERT_NE(pHead, nullptr);
        const std::vector<TsgEffectState*> aChain = chainOf(pHead);
        // A loop left in place would run to the limit in chainOf and give 16.
        EXPECT_EQ(aChain.size(), 3u) << "the chain ends";
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "nothing kept alive by a loop";
}

TEST(TsgEffectState, NameSearchesCoverTheTargetAndLaterEffectsOnly)
{
    Chain chain;
    TsgEffectState* pB = chain.aEffects[1];
    EXPECT_EQ(pB->FindByName("b"), pB);
    EXPECT_EQ(pB->FindByName("t"), chain.spSpatial.Get());
    EXPECT_EQ(pB->FindByName("c"), chain.aEffects[2]);
    // The search does not go backwards, and it does not reach a through the target either,
    // although a is the head of that spatial's chain.
    EXPECT_EQ(pB->FindByName("a"), nullptr);
    EXPECT_EQ(pB->FindByName("nobody"), nullptr);

    for (TsgEffectState* p : chain.aEffects) {
        p->SetName("x");
    }
    std::vector<TsgObject*> aFound;
    pB->CollectByName("x", aFound);
    // Effect a is also named "x" by now and is left out. The order is the effect itself, then the
    // later ones.
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{chain.aEffects[1], chain.aEffects[2]}));

    // Without a target the search goes straight on down the chain.
    chain.aEffects[1]->SetTarget(nullptr);
    chain.aEffects[1]->SetName("b");
    EXPECT_EQ(chain.aEffects[1]->FindByName("t"), chain.spSpatial.Get()) << "found through c's target";
    chain.aEffects[2]->SetTarget(nullptr);
    // The spatial still exists and still holds the chain, but no effect from b onwards points at
    // it any more.
    EXPECT_EQ(chain.aEffects[1]->FindByName("t"), nullptr);
}

TEST(TsgEffectState, TimeUpdateRunsEveryControllerInChainOrder)
{
    // Declared before the effect so that the log outlives the controllers writing to it.
    std::vector<std::pair<const TsgTestController*, float>> aLog;
    TsgSmartPointer<TsgTestEffect> spEffect = new TsgTestEffect;
    auto* pFirst = new TsgTestController(&aLog);
    auto* pSecond = new TsgTestController(&aLog);
    // The two controllers differ in mode, to show that the time update does not leave one out
    // because of it.
    pFirst->SetMode(TsgController::PREPROCESS);
    ASSERT_TRUE(spEffect->AttachController(pFirst));
    ASSERT_TRUE(spEffect->AttachController(pSecond));
    EXPECT_TRUE(spEffect->UpdateForTime(1.25f));
    const std::vector<std::pair<const TsgTestController*, float>> aExpected = {{pFirst, 1.25f}, {pSecond, 1.25f}};
    EXPECT_EQ(aLog, aExpected);
    // The test class overrides neither call, so these are the results of the base class, which
    // accepts a null argument for drawing.
    EXPECT_TRUE(spEffect->Prepare());
    EXPECT_TRUE(spEffect->drawEffect(nullptr));
}

TEST(TsgEffectState, DebugTreeAndFactory)
{
    TsgSmartPointer<TsgTestEffect> spEffect = new TsgTestEffect;
    spEffect->SetName("fx");
    TsgStringTreePtr pTree = spEffect->BuildStringTree(true);
    ASSERT_EQ(pTree->GetStringCount(), 1);
    // The heading names the class that builds the tree, not the object's own type, because
    // TsgTestEffect does not override it.
    EXPECT_STREQ(pTree->GetString(0), "TsgEffectState <fx>");
    ASSERT_EQ(pTree->GetChildCount(), 1);
    EXPECT_EQ(pTree->GetChild(0)->GetBuilder(), &TsgObject::ExpandStringTree);
    TsgStringTreePtr pShort = spEffect->BuildStringTree(false);
    // Without expansion the tree just remembers its builder and is filled in later.
    EXPECT_TRUE(pShort->IsLazy());
    EXPECT_EQ(pShort->GetBuilder(), &TsgEffectState::ExpandStringTree);

    const TsgStreamFactoryEntry* pEntry = findStreamFactory("TsgEffectState");
    ASSERT_NE(pEntry, nullptr);
    // The base class is registered, but both of its functions return null, so a stream cannot
    // create a plain TsgEffectState through this entry.
    EXPECT_EQ(pEntry->m_pDefault(), nullptr);
    TsgStream stream;
    EXPECT_EQ(pEntry->m_pLoad(stream), nullptr);
}

}  // namespace
