// Seeded passes over controller and effect chains whose links, when the
// pass runs them, act on their own chain and node: take themselves, the
// next or any link off, append, lead on to a new link or to none, detach
// their node or a sibling, drop their node's holds, give it children. At
// each visit the link run is the first one of the chain as it now is that
// the pass has not run; at the end of a pass every link on the chain has
// run, once; after an owner has gone nothing more runs. The links are held
// by their chains alone, so the sanitizer build sees any freed one read.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/scene/tsg_node.h"

namespace {

class VisitController;
class VisitEffect;
}  // namespace
template <>
inline constexpr TsgTypeRecord TsgTypeOf<VisitController>{&TsgTypeOf<TsgController>, "VisitController"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<VisitEffect>{&TsgTypeOf<TsgEffectState>, "VisitEffect"};
namespace {

// What a visit calls back: the link's id and the link.
using Visitor = std::function<void(int, TsgObject*)>;

class VisitController : public TsgController {
public:
    VisitController(int iId, Visitor* pVisitor) : m_iId(iId), m_pVisitor(pVisitor) {}
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<VisitController>; }
    bool Update(float) override
    {
        (*m_pVisitor)(m_iId, this);
        return true;
    }
    int m_iId;

private:
    Visitor* m_pVisitor;
};

class VisitEffect : public TsgEffectState {
public:
    VisitEffect(int iId, Visitor* pVisitor) : m_iId(iId), m_pVisitor(pVisitor) {}
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<VisitEffect>; }
    std::int32_t GetEffectType() const override { return MODEL; }
    bool drawEffect(TsgRenderer*) override
    {
        (*m_pVisitor)(m_iId, this);
        return true;
    }
    int m_iId;

private:
    Visitor* m_pVisitor;
};

struct ControllerKind {
    using Link = VisitController;
    static TsgController* First(TsgNode* p) { return p->GetFirstController(); }
    static bool Attach(TsgNode* p, TsgController* pLink) { return p->AttachController(pLink); }
    static bool Detach(TsgNode* p, TsgController* pLink) { return p->DetachController(pLink); }
    static TsgNode* Owner(TsgController* p) { return static_cast<TsgNode*>(p->GetObject()); }
    static void Pass(TsgNode* p) { TsgRunControllers(p, 0.5f); }
};
struct EffectKind {
    using Link = VisitEffect;
    static TsgEffectState* First(TsgNode* p) { return p->GetFirstEffect(); }
    static bool Attach(TsgNode* p, TsgEffectState* pLink) { return p->AttachEffect(pLink); }
    static bool Detach(TsgNode* p, TsgEffectState* pLink) { return p->DetachEffect(pLink); }
    static TsgNode* Owner(TsgEffectState* p) { return static_cast<TsgNode*>(p->GetTargetObject()); }
    static void Pass(TsgNode* p) { p->DrawEffects(nullptr); }
};

constexpr int OWNERS = 3;

template <class K>
class World {
public:
    using Base = std::remove_pointer_t<decltype(K::First(nullptr))>;

    explicit World(unsigned uSeed) : m_random(uSeed)
    {
        m_visitor = [this](int iId, TsgObject* p) { Visit(iId, static_cast<typename K::Link*>(p)); };
        for (int i = 0; i < OWNERS; ++i) {
            m_apOwners.emplace_back();
            m_aspHolds.emplace_back();
        }
    }

    void Pass()
    {
        const std::size_t u = m_random() % OWNERS;
        if (m_apOwners[u].Get() == nullptr) {
            auto* pOwner = new TsgNode;
            m_aspHolds[u] = pOwner;
            m_apOwners[u] = pOwner;
            m_spRoot->AttachChild(pOwner);
        }
        TsgNode* pOwner = m_apOwners[u].Get();
        for (int i = static_cast<int>(m_random() % 4); i > 0; --i) {
            ASSERT_TRUE(K::Attach(pOwner, Fresh()));
        }
        m_pOwner = pOwner;
        m_aVisited.clear();
        K::Pass(pOwner);
        if (::testing::Test::HasFatalFailure() || m_pOwner.Get() == nullptr) {
            return;
        }
        for (Base* p = K::First(pOwner); p != nullptr; p = p->GetNext()) {
            ASSERT_EQ(m_aVisited.count(IdOf(p)), 1u) << "link " << IdOf(p) << " on the chain after the pass did not run";
        }
    }

    // Visits over every world, so a generator that stopped running shows.
    static inline std::size_t s_uVisits = 0;
    std::vector<TsgPlainPointer<TsgNode>> m_apOwners;
    std::vector<TsgSmartPointer<TsgNode>> m_aspHolds;
    TsgSmartPointer<TsgNode> m_spRoot = new TsgNode;

private:
    static int IdOf(Base* p) { return static_cast<typename K::Link*>(p)->m_iId; }

    typename K::Link* Fresh() { return new typename K::Link(m_iNextId++, &m_visitor); }

    std::vector<Base*> Chain(TsgNode* pOwner) const
    {
        std::vector<Base*> a;
        for (Base* p = K::First(pOwner); p != nullptr; p = p->GetNext()) {
            a.push_back(p);
        }
        return a;
    }

    void Visit(int iId, typename K::Link* pLink)
    {
        TsgNode* pOwner = m_pOwner.Get();
        ASSERT_NE(pOwner, nullptr) << "link " << iId << " ran after its owner had gone";
        ASSERT_EQ(K::Owner(pLink), pOwner) << "link " << iId << " ran off its chain";
        int iExpected = -1;
        for (Base* p : Chain(pOwner)) {
            if (m_aVisited.count(IdOf(p)) == 0) {
                iExpected = IdOf(p);
                break;
            }
        }
        ASSERT_EQ(iId, iExpected) << "the first link not run yet is due";
        m_aVisited.insert(iId);
        ++s_uVisits;
        if (m_random() % 2 == 0) {
            // Up to three calls; the link is kept while they run (the walk
            // must keep it after).
            TsgSmartPointer<typename K::Link> spKeep = pLink;
            for (int i = 1 + static_cast<int>(m_random() % 3); i > 0 && m_pOwner.Get() != nullptr; --i) {
                Act(pOwner, pLink);
            }
        }
    }

    // One call on the visited link's chain or node.
    void Act(TsgNode* pOwner, typename K::Link* pLink)
    {
        const std::vector<Base*> aChain = Chain(pOwner);
        Base* pAny = aChain.empty() ? nullptr : aChain[m_random() % aChain.size()];
        switch (m_random() % 11) {
            case 0:
                K::Detach(pOwner, pLink);
                break;
            case 1:
                K::Detach(pOwner, pLink->GetNext());
                break;
            case 2:
                K::Detach(pOwner, pAny);
                break;
            case 3:
                K::Attach(pOwner, Fresh());
                break;
            case 4:
                pLink->SetNext(Fresh());
                break;
            case 5:
                pLink->SetNext(nullptr);
                break;
            case 6:
                m_spRoot->DetachChild(pOwner);
                break;
            case 7:
                for (auto& sp : m_aspHolds) {
                    if (sp.Get() == pOwner) {
                        sp.Reset();
                    }
                }
                break;
            case 8:
                pOwner->AttachChild(new TsgNode);
                break;
            case 9:
                if (TsgNode* pOther = m_apOwners[m_random() % OWNERS].Get()) {
                    m_spRoot->DetachChild(pOther);
                }
                break;
            case 10:
                for (Base* p : aChain) {
                    K::Detach(pOwner, p);
                }
                break;
        }
    }

    std::mt19937 m_random;
    Visitor m_visitor;
    TsgPlainPointer<TsgNode> m_pOwner;
    std::set<int> m_aVisited;
    int m_iNextId = 0;
};

template <class K>
void runSeeds(const char* sKind)
{
    const int iLive = TsgObject::GetLiveCount();
    World<K>::s_uVisits = 0;
    for (unsigned uSeed = 1; uSeed <= 200 && !::testing::Test::HasFatalFailure(); ++uSeed) {
        {
            World<K> world(uSeed);
            for (int i = 0; i < 40 && !::testing::Test::HasFatalFailure(); ++i) {
                SCOPED_TRACE(std::string(sKind) + " seed " + std::to_string(uSeed) + " pass " + std::to_string(i));
                world.Pass();
            }
        }
        ASSERT_EQ(TsgObject::GetLiveCount(), iLive) << sKind << " seed " << uSeed << ": all released";
    }
    EXPECT_GT(World<K>::s_uVisits, 10000u) << sKind;
}

TEST(TsgChainVisitsRandom, AVisitThatRelinksItsChainOrNodeRunsWhatIsOnTheChainWhenItsTurnComes)
{
    runSeeds<ControllerKind>("controllers");
    runSeeds<EffectKind>("effects");
}

}  // namespace
