// Random sequences of the calls that link and unlink children, effects and
// controllers over a small pool of objects, from fixed seeds. After every
// call no chain holds a link twice, every link of a chain is its holder's
// and no parent chain comes round; at the end every pass over every object
// and the release end (in a child process under an alarm).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/tsg_node.h"
#include "child_graph.h"
#include "ends_in_child.h"
#include "scene_test_objects.h"
#include "tests/engine/render/fake_renderer.h"

namespace {

// These sizes also serve as the step limits of the chain checks below, so a larger pool needs no
// other change there.
constexpr int NODES = 5;
constexpr int LEAVES = 2;
constexpr int LINKS = 5;
constexpr int STEPS = 1500;

// Holds every object for the whole run, so a call that unlinks one cannot free it and the plain
// pointers drawn from the pool stay valid.
struct Pool {
    // bStreamed: every spatial a named node placed apart from the others,
    // for the graphs that go through a save and a load.
    explicit Pool(bool bStreamed = false)
    {
        // Nodes must come first: randomCall casts any of the first NODES spatials to a node.
        for (int i = 0; i < NODES; ++i) {
            aspSpatials.emplace_back(new TsgNode(1, 1));
        }
        for (int i = 0; i < LEAVES; ++i) {
            aspSpatials.emplace_back(bStreamed ? static_cast<TsgSpatial*>(new TsgNode(1, 1)) : makeLeaf("leaf"));
        }
        for (std::size_t i = 0; bStreamed && i < aspSpatials.size(); ++i) {
            aspSpatials[i]->SetName(("s" + std::to_string(i)).c_str());
            // Gives each spatial its own position, for example (3, 4, 0) for index 2, so that one
            // put in the wrong place after a load can be told from the right one.
            aspSpatials[i]->SetLocalTranslate({static_cast<float>(i + 1), static_cast<float>(i * i), 0});
        }
        for (int i = 0; i < LINKS; ++i) {
            aspEffects.emplace_back(new TsgSceneTestEffect);
            aspControllers.emplace_back(new TsgSceneTestController);
        }
    }
    std::vector<TsgSmartPointer<TsgSpatial>> aspSpatials;
    std::vector<TsgSmartPointer<TsgEffectState>> aspEffects;
    std::vector<TsgSmartPointer<TsgController>> aspControllers;
};

// A chain from p, within the pool's size: false when it does not end
// there, or a link of it is not the holder's.
template <class Link, class OwnerOf>
bool chainIsWhole(Link* p, const TsgObject* pHolder, OwnerOf ownerOf)
{
    // A chain of all 5 links reaches its null end on the sixth look, so one that is still going
    // after that must hold some link twice.
    for (int i = 0; i <= LINKS; ++i, p = p->GetNext()) {
        if (p == nullptr) {
            return true;
        }
        if (ownerOf(p) != pHolder) {
            return false;
        }
    }
    return false;
}

void expectWhole(const Pool& pool, const std::string& sWhat)
{
    for (const auto& sp : pool.aspSpatials) {
        TsgSpatial* pUp = sp.Get();
        int iSteps = 0;
        // The longest honest path is a leaf below all 5 nodes, which takes 6 steps to reach null.
        // A pointer left over after 6 steps means a loop.
        while (pUp != nullptr && iSteps++ <= NODES) {
            pUp = pUp->GetParent();
        }
        ASSERT_EQ(pUp, nullptr) << sWhat << ": a parent chain comes round";
        ASSERT_TRUE(chainIsWhole(sp->GetFirstEffect(), sp.Get(), [](TsgEffectState* p) { return p->GetTargetObject(); }))
            << sWhat << ": an effect chain";
        ASSERT_TRUE(chainIsWhole(sp->GetFirstController(), sp.Get(), [](TsgController* p) { return p->GetObject(); }))
            << sWhat << ": a controller chain";
    }
    // A free link's chain ends (it may lead into a spatial's: a link does
    // not know what leads to it).
    auto ends = [](auto* p) {
        // Ownership is not asked about here, only that null comes within LINKS + 1 steps.
        for (int i = 0; i <= LINKS && p != nullptr; ++i) {
            p = p->GetNext();
        }
        return p == nullptr;
    };
    for (const auto& sp : pool.aspEffects) {
        ASSERT_TRUE(ends(sp.Get())) << sWhat << ": an effect chain comes round";
    }
    for (const auto& sp : pool.aspControllers) {
        ASSERT_TRUE(ends(sp.Get())) << sWhat << ": a controller chain comes round";
    }
}

// Makes one random call and puts its name in sCall for the failure message. With bChildrenOnly it
// keeps to the four calls that change children, leaving effects and controllers unlinked.
void randomCall(Pool& pool, std::mt19937& random, std::string& sCall, bool bChildrenOnly = false)
{
    // The 9 stands for the default branch of the switch, DetachChildAt.
    static constexpr unsigned CHILD_CALLS[] = {0, 1, 2, 9};
    auto pick = [&](int iCount) { return static_cast<std::size_t>(random() % static_cast<unsigned>(iCount)); };
    // Drawn separately from the node, so it can be that same node or one of its ancestors:
    // attempts to close a loop are part of the test.
    TsgSpatial* pSpatial = pool.aspSpatials[pick(NODES + LEAVES)].Get();
    auto* pNode = static_cast<TsgNode*>(pool.aspSpatials[pick(NODES)].Get());
    TsgEffectState* pEffect = pool.aspEffects[pick(LINKS)].Get();
    // About one draw in four is null, so SetNext also cuts chains. The other draws can name the
    // effect itself or one that already leads to it.
    TsgEffectState* pOtherEffect = random() % 4 == 0 ? nullptr : pool.aspEffects[pick(LINKS)].Get();
    TsgController* pController = pool.aspControllers[pick(LINKS)].Get();
    TsgController* pOtherController = random() % 4 == 0 ? nullptr : pool.aspControllers[pick(LINKS)].Get();
    switch (bChildrenOnly ? CHILD_CALLS[random() % 4] : random() % 10) {
    case 0:
        sCall = "AttachChild";
        pNode->AttachChild(pSpatial);
        break;
    case 1:
        sCall = "SetChild";
        // Slots 0 to 3 are tried on nodes that start with one slot, so this both replaces children
        // and grows the node.
        pNode->SetChild(static_cast<std::int32_t>(pick(4)), random() % 4 == 0 ? nullptr : pSpatial);
        break;
    case 2:
        sCall = "DetachChild";
        pNode->DetachChild(pSpatial);
        break;
    case 3:
        sCall = "AttachEffect";
        pSpatial->AttachEffect(pEffect);
        break;
    case 4:
        sCall = "DetachEffect";
        pSpatial->DetachEffect(pEffect);
        break;
    case 5:
        sCall = "effect SetNext";
        pEffect->SetNext(pOtherEffect);
        break;
    case 6:
        sCall = "AttachController";
        pSpatial->AttachController(pController);
        break;
    case 7:
        sCall = "DetachController";
        pSpatial->DetachController(pController);
        break;
    case 8:
        sCall = "controller SetNext";
        pController->SetNext(pOtherController);
        break;
    default:
        sCall = "DetachChildAt";
        pNode->DetachChildAt(static_cast<std::int32_t>(pick(4)));
        break;
    }
}

TEST(TsgRandomLinks, NoChainHoldsALinkTwiceAndEveryPassEnds)
{
    for (unsigned uSeed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        std::mt19937 random(uSeed);
        Pool pool;
        std::string sCall;
        for (int iStep = 0; iStep < STEPS; ++iStep) {
            randomCall(pool, random, sCall);
            const std::string sWhat = "seed " + std::to_string(uSeed) + ", step " + std::to_string(iStep) + ", " + sCall;
            expectWhole(pool, sWhat);
            // A failed ASSERT returns only from expectWhole, so the test has to stop itself here;
            // otherwise it would go on to run passes over a broken graph.
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
        // The passes could run forever on a bad graph, so they run in a child process that can be
        // ended. What the body does to the pool happens in that process, and this one still has
        // its links afterwards.
        expectEndsInChild("seed " + std::to_string(uSeed) + ": the passes and the release", [&] {
            TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
            FakeRenderer renderer;
            renderer.m_pCamera = spCamera.Get();
            // Starts from every spatial and not just the roots, so each subtree is also walked on
            // its own.
            for (const auto& sp : pool.aspSpatials) {
                sp->UpdatePreprocessControllers(0.5f);
                sp->UpdateFromRoot(0.5f);
                sp->UpdatePostprocessControllers(0.5f);
                TsgSpatial::PropagateRenderState(nullptr, sp.Get());
                TsgSpatial::DrawIfVisible(&renderer, sp.Get());
                sp->DrawEffects(nullptr);
                TsgSpatial::PickArray aPicks;
                sp->Pick({0, 0, -10}, {0, 0, 1}, aPicks);
                sp->FindByName("nowhere");
            }
            // Assigning a new pool drops the holds on all the old objects at once, so their
            // release also has to end in time.
            pool = Pool();
        });
        // Children that lead back through a second parent are let go here.
        for (const auto& sp : pool.aspSpatials) {
            if (auto* pNode = TsgObject::CastTo<TsgNode>(sp.Get())) {
                for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
                    // Emptying a slot does not move the others, so counting up reaches every
                    // child.
                    pNode->DetachChildAt(i);
                }
            }
        }
    }
}

// Each spatial sits in one slot at most, of the node it names; one in no
// slot names none.
void expectOneSlotEach(const Pool& pool, const std::string& sWhat)
{
    // Built from the slots alone, then compared with the parent links, so the two records of the
    // same relation check each other.
    std::map<const TsgSpatial*, const TsgNode*> aListedBy;
    for (const auto& sp : pool.aspSpatials) {
        auto* pNode = TsgObject::CastTo<TsgNode>(sp.Get());
        for (std::int32_t i = 0; pNode != nullptr && i < pNode->GetQuantity(); ++i) {
            if (TsgSpatial* pChild = pNode->GetChild(i).Get()) {
                // emplace reports false when the child is already a key, which catches a second
                // slot in the same node as well as in another one.
                ASSERT_TRUE(aListedBy.emplace(pChild, pNode).second) << sWhat << ": a child in two slots";
            }
        }
    }
    for (const auto& sp : pool.aspSpatials) {
        const auto it = aListedBy.find(sp.Get());
        // Works both ways: a listed child must name the node that lists it, and an unlisted one
        // must name no parent, so a stale link shows too.
        ASSERT_EQ(sp->GetParent(), it == aListedBy.end() ? nullptr : it->second) << sWhat << ": " << sp->GetName();
    }
}

TEST(TsgRandomLinks, EveryChildGraphTheCallsBuildComesBackFromASave)
{
    constexpr int SAVE_EVERY = 25;
    for (unsigned uSeed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        std::mt19937 random(uSeed);
        // A streamed pool makes its leaves named nodes as well, so here all 7 spatials can hold
        // children.
        Pool pool(true);
        std::string sCall;
        for (int iStep = 0; iStep < STEPS; ++iStep) {
            randomCall(pool, random, sCall, true);
            const std::string sWhat = "seed " + std::to_string(uSeed) + ", step " + std::to_string(iStep) + ", " + sCall;
            expectOneSlotEach(pool, sWhat);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
            // Lets through steps 24, 49 and so on up to 1499, which makes 60 saves for each seed.
            if (iStep % SAVE_EVERY != SAVE_EVERY - 1) {
                continue;
            }
            // Spatials without a parent are enough to reach the whole pool, as long as no parent
            // chain forms a loop.
            std::vector<TsgSpatial*> apRoots;
            for (const auto& sp : pool.aspSpatials) {
                if (sp->GetParent() == nullptr) {
                    sp->UpdateWorldTransform(0.0f);
                    apRoots.push_back(sp.Get());
                }
            }
            const std::vector<TsgSmartPointer<TsgSpatial>> aspLoaded = saveAndLoad(apRoots);
            ASSERT_EQ(aspLoaded.size(), apRoots.size()) << sWhat;
            // Plain pointers for the comparison; aspLoaded keeps the loaded graph alive until it
            // is done.
            std::vector<TsgSpatial*> apLoaded;
            for (const auto& sp : aspLoaded) {
                // The loaded roots get the same update at time 0 as the saved ones, so both sides
                // are compared in the same state.
                sp->UpdateWorldTransform(0.0f);
                apLoaded.push_back(sp.Get());
            }
            // Both lists are described from their roots in order, so a lost, extra or moved child
            // makes the two differ.
            ASSERT_EQ(describeChildren(apLoaded), describeChildren(apRoots)) << sWhat;
        }
    }
}

}  // namespace
