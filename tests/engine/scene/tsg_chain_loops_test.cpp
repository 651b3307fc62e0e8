// The chains of effects and of controllers on a spatial never hold a link
// twice through the calls that link, a link that comes with a chain brings
// it whole, and the walks along a chain end whatever loop its links hold.
// One table for both kinds of chain; every shape is driven through the
// passes and the release in a child process under an alarm.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/tsg_node.h"
#include "ends_in_child.h"
#include "raw_links.h"
#include "scene_test_objects.h"

namespace {

// The two kinds of chain, behind the same few calls.
struct EffectKind {
    using Link = TsgEffectState;
    static constexpr const char* NAME = "effect";
    static Link* Make() { return new TsgSceneTestEffect; }
    static bool Attach(TsgSpatial* pHolder, Link* p) { return pHolder->AttachEffect(p); }
    static bool Detach(TsgSpatial* pHolder, Link* p) { return pHolder->DetachEffect(p); }
    static Link* First(TsgSpatial* pHolder) { return pHolder->GetFirstEffect(); }
    static TsgObject* Owner(Link* p) { return p->GetTargetObject(); }
    static std::string Event(Link* p) { return nameOf(p) + " time 0.500000"; }
};
struct ControllerKind {
    using Link = TsgController;
    static constexpr const char* NAME = "controller";
    static Link* Make() { return new TsgSceneTestController; }
    static bool Attach(TsgSpatial* pHolder, Link* p) { return pHolder->AttachController(p); }
    static bool Detach(TsgSpatial* pHolder, Link* p) { return pHolder->DetachController(p); }
    static Link* First(TsgSpatial* pHolder) { return pHolder->GetFirstController(); }
    static TsgObject* Owner(Link* p) { return p->GetObject(); }
    static std::string Event(Link* p) { return nameOf(p) + " update 0.500000"; }
};

// Two spatials and up to four links, named s1, s2, l1 to l4.
template <class K>
struct Shape {
    using Link = typename K::Link;
    Shape()
    {
        for (int i = 0; i < 2; ++i) {
            aspHolders.emplace_back(makeLeaf(("s" + std::to_string(i + 1)).c_str()));
        }
        for (int i = 0; i < 4; ++i) {
            aspLinks.emplace_back(K::Make());
            aspLinks.back()->SetName(("l" + std::to_string(i + 1)).c_str());
        }
    }
    TsgSpatial* S(int i) const { return aspHolders[static_cast<std::size_t>(i - 1)].Get(); }
    Link* L(int i) const { return aspLinks[static_cast<std::size_t>(i - 1)].Get(); }

    // Each holder's chain (as far as it goes without repeating), each
    // link's owner and next: all that the calls that link may change.
    std::string State() const
    {
        std::string s;
        for (const auto& sp : aspHolders) {
            s += nameOf(sp.Get()) + ":";
            int iLeft = 8;
            for (Link* p = K::First(sp.Get()); p != nullptr && iLeft-- > 0; p = p->GetNext()) {
                s += " " + nameOf(p);
            }
            s += ";";
        }
        for (const auto& sp : aspLinks) {
            s += " " + nameOf(sp.Get()) + "->" + (sp->GetNext() ? nameOf(sp->GetNext()) : "none") + "@" +
                 (K::Owner(sp.Get()) ? nameOf(K::Owner(sp.Get())) : "none");
        }
        return s;
    }

    // Every pass that walks the chains, each link unlinked, the release.
    void RunEveryPass()
    {
        for (const auto& sp : aspHolders) {
            sp->UpdatePreprocessControllers(0.5f);
            sp->UpdateWorldTransform(0.5f);
            sp->UpdatePostprocessControllers(0.5f);
            sp->DrawEffects(nullptr);
            sp->BindToHost(nullptr);
            sp->BuildStringTree(true);
            EXPECT_EQ(sp->FindByName("nowhere"), nullptr);
        }
        for (const auto& sp : aspLinks) {
            EXPECT_EQ(sp->FindByName("nowhere"), nullptr);
            std::vector<TsgObject*> aFound;
            sp->CollectByName("nowhere", aFound);
        }
        for (const auto& spHolder : aspHolders) {
            for (const auto& sp : aspLinks) {
                K::Detach(spHolder.Get(), sp.Get());
            }
        }
        aspHolders.clear();
        aspLinks.clear();
    }

    std::vector<TsgSmartPointer<TsgSpatial>> aspHolders;
    std::vector<TsgSmartPointer<Link>> aspLinks;
};

template <class K>
void expectEveryShapeRefused()
{
    using S = Shape<K>;
    struct Case {
        const char* sName;
        std::function<void(S&)> build;
        // The call refused.
        std::function<bool(S&)> call;
    };
    auto chainOf3 = [](S& s) {
        K::Attach(s.S(1), s.L(1));
        K::Attach(s.S(1), s.L(2));
        K::Attach(s.S(1), s.L(3));
    };
    const Case aCases[] = {
        {"a link led to itself", [](S& s) { K::Attach(s.S(1), s.L(1)); },
         [](S& s) { return s.L(1)->SetNext(s.L(1)); }},
        {"a free link led to itself", [](S&) {}, [](S& s) { return s.L(1)->SetNext(s.L(1)); }},
        {"two links led to each other", [](S& s) {
             K::Attach(s.S(1), s.L(1));
             K::Attach(s.S(1), s.L(2));
         },
         [](S& s) { return s.L(2)->SetNext(s.L(1)); }},
        {"two free links led to each other", [](S& s) { s.L(1)->SetNext(s.L(2)); },
         [](S& s) { return s.L(2)->SetNext(s.L(1)); }},
        {"the tail led into the middle", chainOf3, [](S& s) { return s.L(3)->SetNext(s.L(2)); }},
        {"the middle led back to the head", chainOf3, [](S& s) { return s.L(2)->SetNext(s.L(1)); }},
        {"a link led into another spatial's chain", [](S& s) {
             K::Attach(s.S(1), s.L(1));
             K::Attach(s.S(2), s.L(2));
         },
         [](S& s) { return s.L(2)->SetNext(s.L(1)); }},
        {"a free link led into a spatial's chain", [](S& s) { K::Attach(s.S(1), s.L(1)); },
         [](S& s) { return s.L(2)->SetNext(s.L(1)); }},
        {"a link attached twice", [](S& s) { K::Attach(s.S(1), s.L(1)); },
         [](S& s) { return K::Attach(s.S(1), s.L(1)); }},
        {"the last link attached again", chainOf3, [](S& s) { return K::Attach(s.S(1), s.L(3)); }},
        {"a link attached to a second spatial", [](S& s) { K::Attach(s.S(1), s.L(1)); },
         [](S& s) { return K::Attach(s.S(2), s.L(1)); }},
        {"the middle of a chain attached to a second spatial", chainOf3,
         [](S& s) { return K::Attach(s.S(2), s.L(2)); }},
        {"a free link leading into a chain, attached", [](S& s) {
             K::Attach(s.S(1), s.L(1));
             raw_links::setNext(s.L(2), s.L(1));
         },
         [](S& s) { return K::Attach(s.S(2), s.L(2)); }},
        {"a free link leading into the chain it is attached to", [](S& s) {
             K::Attach(s.S(1), s.L(1));
             raw_links::setNext(s.L(2), s.L(1));
         },
         [](S& s) { return K::Attach(s.S(1), s.L(2)); }},
        {"a free chain that comes round, attached", [](S& s) {
             s.L(1)->SetNext(s.L(2));
             raw_links::setNext(s.L(2), s.L(1));
         },
         [](S& s) { return K::Attach(s.S(1), s.L(1)); }},
        {"a link attached to a chain that comes round", [](S& s) {
             K::Attach(s.S(1), s.L(1));
             K::Attach(s.S(1), s.L(2));
             raw_links::setNext(s.L(2), s.L(1));
         },
         [](S& s) { return K::Attach(s.S(1), s.L(3)); }},
        {"a link led to a chain that comes round", [](S& s) {
             s.L(1)->SetNext(s.L(2));
             raw_links::setNext(s.L(2), s.L(1));
         },
         [](S& s) { return s.L(3)->SetNext(s.L(1)); }},
        {"none attached", [](S&) {}, [](S& s) { return K::Attach(s.S(1), nullptr); }},
    };
    for (const Case& c : aCases) {
        const std::string sWhat = std::string(K::NAME) + ": " + c.sName;
        S shape;
        c.build(shape);
        const std::string sBefore = shape.State();
        EXPECT_FALSE(c.call(shape)) << sWhat;
        EXPECT_EQ(shape.State(), sBefore) << sWhat << ": nothing changed";
        expectEndsInChild(sWhat, [&] { shape.RunEveryPass(); });
        // Loops made past the calls are undone for the release here.
        for (const auto& sp : shape.aspLinks) {
            raw_links::setNext(sp.Get(), static_cast<typename K::Link*>(nullptr));
        }
    }
}

TEST(TsgChainLoops, EveryShapeThatWouldHoldALinkTwiceIsRefused)
{
    expectEveryShapeRefused<EffectKind>();
    expectEveryShapeRefused<ControllerKind>();
}

template <class K>
void expectChainBroughtWhole()
{
    // The first link of a chain kept past its spatial brings the chain to
    // the next spatial, each link taking it; the chain's second link is
    // then on a chain, and refused, and a further link goes after it.
    Shape<K> s;
    ASSERT_TRUE(K::Attach(s.S(1), s.L(1)));
    ASSERT_TRUE(K::Attach(s.S(1), s.L(2)));
    s.aspHolders[0].Reset();
    s.aspLinks[1].Reset();
    ASSERT_EQ(K::Owner(s.L(1)), nullptr);
    ASSERT_NE(s.L(1)->GetNext(), nullptr);
    typename K::Link* pSecond = s.L(1)->GetNext();
    ASSERT_EQ(K::Owner(pSecond), nullptr);
    EXPECT_TRUE(K::Attach(s.S(2), s.L(1))) << K::NAME;
    EXPECT_EQ(K::Owner(s.L(1)), s.S(2)) << K::NAME;
    EXPECT_EQ(K::Owner(pSecond), s.S(2)) << K::NAME;
    EXPECT_FALSE(K::Attach(s.S(2), pSecond)) << K::NAME;
    EXPECT_TRUE(K::Attach(s.S(2), s.L(3))) << K::NAME;
    std::vector<std::string> aChain;
    for (typename K::Link* p = K::First(s.S(2)); p != nullptr && aChain.size() < 8; p = p->GetNext()) {
        aChain.push_back(nameOf(p));
    }
    EXPECT_EQ(aChain, (std::vector<std::string>{"l1", "l2", "l3"})) << K::NAME;
    sceneLog().clear();
    s.S(2)->UpdateWorldTransform(0.5f);
    EXPECT_EQ(sceneLog(), (std::vector<std::string>{"s2 world", K::Event(s.L(1)), K::Event(pSecond),
                                                    K::Event(s.L(3))}))
        << K::NAME;
}

TEST(TsgChainLoops, ALinkThatComesWithAChainBringsItWhole)
{
    expectChainBroughtWhole<EffectKind>();
    expectChainBroughtWhole<ControllerKind>();
}

template <class K>
void expectEachLinkOnceOnALoop()
{
    // A chain whose tail a raw field leads back into its middle: every walk
    // meets each link once, and the chain can still be taken apart.
    Shape<K> s;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(K::Attach(s.S(1), s.L(i)));
    }
    raw_links::setNext(s.L(3), s.L(2));
    expectEndsInChild(std::string(K::NAME) + ": walks along a chain that comes round", [&] {
        sceneLog().clear();
        s.S(1)->UpdateWorldTransform(0.5f);
        EXPECT_EQ(sceneLog(), (std::vector<std::string>{"s1 world", K::Event(s.L(1)), K::Event(s.L(2)),
                                                        K::Event(s.L(3))}));
        TsgStringTreePtr pTree = s.S(1)->BuildStringTree(true);
        EXPECT_EQ(s.S(1)->FindByName("l3"), nullptr);
        EXPECT_EQ(s.L(1)->FindByName("l3"), s.L(3));
        EXPECT_TRUE(K::Detach(s.S(1), s.L(1)));
        EXPECT_EQ(K::First(s.S(1)), s.L(2));
        s.RunEveryPass();
    });
    raw_links::setNext(s.L(3), static_cast<typename K::Link*>(nullptr));
}

TEST(TsgChainLoops, AWalkAlongAChainThatComesRoundMeetsEachLinkOnce)
{
    expectEachLinkOnceOnALoop<EffectKind>();
    expectEachLinkOnceOnALoop<ControllerKind>();
}

template <class K>
void expectAppendAfterARawCut()
{
    // A raw field cuts the chain after its first link: the link left off
    // (kept by the test) still names the spatial, and the next attach goes
    // on the chain as it now is, after the first.
    Shape<K> s;
    ASSERT_TRUE(K::Attach(s.S(1), s.L(1)));
    ASSERT_TRUE(K::Attach(s.S(1), s.L(2)));
    raw_links::setNext(s.L(1), static_cast<typename K::Link*>(nullptr));
    ASSERT_EQ(K::Owner(s.L(2)), s.S(1));
    EXPECT_TRUE(K::Attach(s.S(1), s.L(3))) << K::NAME;
    EXPECT_EQ(s.L(1)->GetNext(), s.L(3)) << K::NAME;
    EXPECT_EQ(s.L(2)->GetNext(), nullptr) << K::NAME;
}

TEST(TsgChainLoops, AnAttachAfterARawCutGoesOnTheChainAsItIs)
{
    expectAppendAfterARawCut<EffectKind>();
    expectAppendAfterARawCut<ControllerKind>();
}

TEST(TsgChainLoops, EffectsDrawOnceEachOnAChainThatComesRound)
{
    Shape<EffectKind> s;
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(s.S(1)->AttachEffect(s.L(i)));
    }
    raw_links::setNext(s.L(2), s.L(1));
    expectEndsInChild("draws along a chain that comes round", [&] {
        sceneLog().clear();
        s.S(1)->DrawEffects(nullptr);
        s.S(1)->BindToHost(nullptr);
        EXPECT_EQ(sceneLog(), (std::vector<std::string>{"l1 drawEffect", "l2 drawEffect", "l1 prepare",
                                                        "l2 prepare"}));
        s.aspHolders.clear();
        EXPECT_EQ(s.L(1)->GetTargetObject(), nullptr);
        EXPECT_EQ(s.L(2)->GetTargetObject(), nullptr);
    });
    raw_links::setNext(s.L(2), static_cast<TsgEffectState*>(nullptr));
}

}  // namespace
