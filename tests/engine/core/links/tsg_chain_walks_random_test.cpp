// Seeded sequences of the calls that link controller and effect chains
// (attach, detach, lead on, cleared owners, composite parts, names, child
// links for the IK joints), with a chain made to come round past the calls
// now and then. After every step each walk over the chains meets each link
// at most once and ends, and the name searches find what a search written
// from their definition finds. Then the release frees everything.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/geometry/tsg_ik_controller.h"
#include "engine/animation/geometry/tsg_ik_joint.h"
#include "engine/animation/tsg_ivector3_kiro_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/scene/ends_in_child.h"
#include "tests/engine/scene/raw_links.h"

namespace {

class WalksTestEffect;
class CountingKiro;
}
template <>
inline constexpr TsgTypeRecord TsgTypeOf<WalksTestEffect>{&TsgTypeOf<TsgEffectState>, "WalksTestEffect"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<CountingKiro>{&TsgTypeOf<TsgKiroController>, "CountingKiro"};
namespace {

// A Kiro controller, so a composite runs it as a part, that counts its runs.
class CountingKiro : public TsgKiroController {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<CountingKiro>; }
    void ComputeTimeRange() override {}
    bool ReservedQuery() override { return false; }
    bool Update(float fTime) override
    {
        m_aTimes.push_back(fTime);
        return false;
    }
    std::vector<float> m_aTimes;
};

class WalksTestEffect : public TsgEffectState {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<WalksTestEffect>; }
    std::int32_t GetEffectType() const override { return MODEL; }
};

constexpr int NODES = 4;
constexpr int COUNTERS = 6;
constexpr int COMPOSITES = 2;
constexpr int EFFECTS = 4;
constexpr int STEPS = 300;
const char* const NAMES[] = {"a", "b", nullptr};

struct Pool {
    std::vector<TsgSmartPointer<TsgNode>> aspNodes;
    std::vector<TsgSmartPointer<CountingKiro>> aspCounters;
    std::vector<TsgSmartPointer<TsgIVector3KiroController>> aspComposites;
    std::vector<TsgSmartPointer<TsgIKController>> aspIK;
    std::vector<TsgSmartPointer<TsgEffectState>> aspEffects;

    std::vector<TsgController*> Controllers() const
    {
        std::vector<TsgController*> a;
        for (const auto& sp : aspCounters) {
            a.push_back(sp.Get());
        }
        for (const auto& sp : aspComposites) {
            a.push_back(sp.Get());
        }
        for (const auto& sp : aspIK) {
            a.push_back(sp.Get());
        }
        return a;
    }
    // Everything that may hold a controller chain.
    std::vector<TsgObject*> Owners() const
    {
        std::vector<TsgObject*> a;
        for (const auto& sp : aspNodes) {
            a.push_back(sp.Get());
        }
        for (const auto& sp : aspEffects) {
            a.push_back(sp.Get());
        }
        for (TsgController* p : Controllers()) {
            a.push_back(p);
        }
        return a;
    }
};

Pool makePool()
{
    Pool pool;
    for (int i = 0; i < NODES; ++i) {
        pool.aspNodes.emplace_back(new TsgNode(1, 1));
    }
    for (int i = 0; i < COUNTERS; ++i) {
        pool.aspCounters.emplace_back(new CountingKiro);
    }
    for (int i = 0; i < COMPOSITES; ++i) {
        pool.aspComposites.emplace_back(new TsgIVector3KiroController);
        pool.aspComposites.back()->SetFlag(1);
    }
    auto* pIK = new TsgIKController;
    for (int i = 0; i < NODES; ++i) {
        EXPECT_TRUE(pIK->AddJoint(new TsgIKJoint(pool.aspNodes[static_cast<std::size_t>(i)].Get())));
    }
    pool.aspIK.emplace_back(pIK);
    for (int i = 0; i < EFFECTS; ++i) {
        pool.aspEffects.emplace_back(new WalksTestEffect);
    }
    return pool;
}

// The searches by their definition: a link, its target's search, its next
// link's; another object's own search; each object once.
void referenceCollect(TsgObject* p, const char* sName, std::set<TsgObject*>& kSeen, std::vector<TsgObject*>& aFound)
{
    if (p == nullptr || !kSeen.insert(p).second) {
        return;
    }
    TsgObject* pTarget = nullptr;
    TsgObject* pNext = nullptr;
    if (auto* pController = TsgObject::CastTo<TsgController>(p)) {
        pTarget = pController->GetObject();
        pNext = pController->GetNext();
    } else if (auto* pEffect = TsgObject::CastTo<TsgEffectState>(p)) {
        pTarget = pEffect->GetTargetObject();
        pNext = pEffect->GetNext();
    } else {
        p->CollectByName(sName, aFound);
        return;
    }
    if (p->GetName() != nullptr && std::string(p->GetName()) == sName) {
        aFound.push_back(p);
    }
    referenceCollect(pTarget, sName, kSeen, aFound);
    referenceCollect(pNext, sName, kSeen, aFound);
}

template <class Link>
Link* pick(const std::vector<Link*>& a, std::mt19937& random)
{
    return a[random() % a.size()];
}

// A link of the chain from pFirst, or none on an empty chain.
template <class Link>
Link* linkOf(Link* pFirst, std::mt19937& random)
{
    std::vector<Link*> a;
    for (Link* p : TsgLinksFrom(pFirst)) {
        a.push_back(p);
    }
    return a.empty() ? nullptr : pick(a, random);
}

template <class Link>
Link* lastOf(Link* pFirst)
{
    Link* pLast = nullptr;
    for (Link* p : TsgLinksFrom(pFirst)) {
        pLast = p;
    }
    return pLast;
}

// One call of the pool's, drawn at random; a raw link that closes a chain
// is kept in pRaw until the checks after the step have run.
void step(Pool& pool, std::mt19937& random, TsgController*& pRawController, TsgEffectState*& pRawEffect)
{
    const std::vector<TsgController*> aControllers = pool.Controllers();
    const std::vector<TsgObject*> aOwners = pool.Owners();
    std::vector<TsgEffectState*> aEffects;
    for (const auto& sp : pool.aspEffects) {
        aEffects.push_back(sp.Get());
    }
    TsgNode* pNode = pool.aspNodes[random() % pool.aspNodes.size()].Get();
    switch (random() % 13) {
        case 0:
        case 1:
            pick(aOwners, random)->AttachController(pick(aControllers, random));
            break;
        case 2: {
            TsgObject* pOwner = pick(aOwners, random);
            pOwner->DetachController(linkOf(pOwner->GetFirstController(), random));
            break;
        }
        case 3:
            pick(aControllers, random)->SetNext(random() % 3 == 0 ? nullptr : pick(aControllers, random));
            break;
        case 4:
            pick(aControllers, random)->SetObject(nullptr);
            break;
        case 5:
        case 6:
            pNode->AttachEffect(pick(aEffects, random));
            break;
        case 7:
            pNode->DetachEffect(linkOf(pNode->GetFirstEffect(), random));
            break;
        case 8:
            pick(aEffects, random)->SetNext(random() % 3 == 0 ? nullptr : pick(aEffects, random));
            break;
        case 9:
            pick(aEffects, random)->SetTarget(nullptr);
            break;
        case 10: {
            auto* pComposite = pool.aspComposites[random() % pool.aspComposites.size()].Get();
            pComposite->GetParts()[random() % 3] = random() % 4 == 0 ? nullptr : pick(aControllers, random);
            break;
        }
        case 11:
            pick(aOwners, random)->SetName(NAMES[random() % 3]);
            break;
        case 12: {
            TsgNode* pOther = pool.aspNodes[random() % pool.aspNodes.size()].Get();
            if (random() % 2 == 0) {
                pNode->AttachChild(pOther);
            } else {
                pNode->DetachChild(pOther);
            }
            break;
        }
    }
    // Now and then a chain's last link leads back into it, past the calls.
    if (random() % 8 == 0) {
        TsgObject* pOwner = pick(aOwners, random);
        if (TsgController* pLast = lastOf(pOwner->GetFirstController())) {
            raw_links::setNext(pLast, linkOf(pOwner->GetFirstController(), random));
            pRawController = pLast;
        }
    } else if (random() % 8 == 0) {
        if (TsgEffectState* pLast = lastOf(pNode->GetFirstEffect())) {
            raw_links::setNext(pLast, linkOf(pNode->GetFirstEffect(), random));
            pRawEffect = pLast;
        }
    }
}

void checkWalks(Pool& pool, float fTime, const std::string& sWhen)
{
    // Each controller is on one chain at most: over every owner's run at
    // one time, it runs once at most.
    std::map<const CountingKiro*, std::size_t> aBefore;
    for (const auto& sp : pool.aspCounters) {
        aBefore[sp.Get()] = sp->m_aTimes.size();
    }
    // The composites run their parts below, not here.
    for (const auto& sp : pool.aspComposites) {
        sp->SetFlag(0);
    }
    for (TsgObject* pOwner : pool.Owners()) {
        TsgRunControllers(pOwner, fTime);
    }
    for (const auto& sp : pool.aspComposites) {
        sp->SetFlag(1);
    }
    for (const auto& sp : pool.aspCounters) {
        ASSERT_LE(sp->m_aTimes.size(), aBefore[sp.Get()] + 1) << sWhen << ": a controller ran twice at one time";
    }
    // A composite runs each part that is no composite once per slot, and
    // never itself or another composite.
    for (const auto& spComposite : pool.aspComposites) {
        std::map<const CountingKiro*, std::size_t> aExpected;
        for (const auto& sp : pool.aspCounters) {
            aExpected[sp.Get()] = sp->m_aTimes.size();
        }
        for (const auto& pPart : spComposite->GetParts()) {
            if (auto* pCounter = TsgObject::CastTo<CountingKiro>(pPart.Get())) {
                ++aExpected[pCounter];
            }
        }
        spComposite->Update(fTime);
        spComposite->ComputeTimeRange();
        for (const auto& sp : pool.aspCounters) {
            ASSERT_EQ(sp->m_aTimes.size(), aExpected[sp.Get()]) << sWhen << ": a composite's parts";
        }
    }
    pool.aspIK[0]->Update(fTime);
    // Names: each link's searches against the definition.
    std::vector<TsgObject*> aLinks;
    for (TsgController* p : pool.Controllers()) {
        aLinks.push_back(p);
    }
    for (const auto& sp : pool.aspEffects) {
        aLinks.push_back(sp.Get());
    }
    for (TsgObject* pLink : aLinks) {
        for (const char* sName : {"a", "b"}) {
            std::set<TsgObject*> kSeen;
            std::vector<TsgObject*> aReference;
            referenceCollect(pLink, sName, kSeen, aReference);
            std::vector<TsgObject*> aFound;
            pLink->CollectByName(sName, aFound);
            ASSERT_EQ(aFound, aReference) << sWhen << ": collect " << sName;
            ASSERT_EQ(pLink->FindByName(sName), aReference.empty() ? nullptr : aReference[0])
                << sWhen << ": find " << sName;
        }
    }
}

TEST(TsgChainWalksRandom, EveryWalkMeetsEachLinkOnceAndEndsAfterEveryCall)
{
    for (unsigned uSeed = 1; uSeed <= 4; ++uSeed) {
        expectEndsInChild("seed " + std::to_string(uSeed), [uSeed] {
            const int iLive = TsgObject::GetLiveCount();
            {
                Pool pool = makePool();
                std::mt19937 random(uSeed);
                for (int i = 0; i < STEPS && !::testing::Test::HasFatalFailure(); ++i) {
                    TsgController* pRawController = nullptr;
                    TsgEffectState* pRawEffect = nullptr;
                    step(pool, random, pRawController, pRawEffect);
                    checkWalks(pool, static_cast<float>(i % 7), "seed " + std::to_string(uSeed) + " step " +
                                                                   std::to_string(i));
                    if (pRawController != nullptr) {
                        raw_links::setNext(pRawController, static_cast<TsgController*>(nullptr));
                    }
                    if (pRawEffect != nullptr) {
                        raw_links::setNext(pRawEffect, static_cast<TsgEffectState*>(nullptr));
                    }
                }
            }
            EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << "seed " << uSeed << ": all released";
        });
    }
}

}  // namespace
