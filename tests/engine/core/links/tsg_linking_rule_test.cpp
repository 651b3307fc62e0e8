// Random graphs built through the linking calls alone, in random order
// (second slots, detaches, cleared owners and targets, the multi-pass
// nodes' holds, IK lists, morph targets among them): after every call no
// counted link closes a loop and no sole target has two holders, and the
// graph's objects, let go with every link the calls left, free everything.
// Links are read through link_graph::linksOf, not the engine's own lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/core/links/link_graph.h"

namespace {

// A counted loop among the objects' links, or a sole target held twice:
// what is wrong, or "".
std::string brokenRule(const std::vector<TsgSmartPointer<TsgObject>>& aspMade)
{
    std::map<TsgObject*, std::vector<TsgObject*>> aCounted;
    std::map<TsgObject*, int> aSoleHolds;
    std::vector<TsgObject*> aPending;
    for (const auto& sp : aspMade) {
        aPending.push_back(sp.Get());
    }
    // Everything the made objects reach, with its counted links.
    while (!aPending.empty()) {
        TsgObject* p = aPending.back();
        aPending.pop_back();
        if (aCounted.count(p) != 0) {
            continue;
        }
        auto& aTo = aCounted[p];
        for (const link_graph::Link& link : link_graph::linksOf(p)) {
            if (link.m_bCounted) {
                aTo.push_back(link.m_pTo);
                if (link.m_bSole) {
                    ++aSoleHolds[link.m_pTo];
                }
            }
            aPending.push_back(link.m_pTo);
        }
    }
    for (const auto& [p, iHolds] : aSoleHolds) {
        // Children are sole to the calls as to a load: one slot each.
        if (iHolds > 1) {
            return std::string(p->getTypeRecord()->GetName()) + " held by " + std::to_string(iHolds) +
                   " sole links";
        }
    }
    // Colours of an iterative depth-first search: a grey target is a loop.
    std::map<TsgObject*, int> aColour;
    for (const auto& [pStart, aIgnored] : aCounted) {
        if (aColour[pStart] != 0) {
            continue;
        }
        std::vector<std::pair<TsgObject*, std::size_t>> aStack{{pStart, 0}};
        aColour[pStart] = 1;
        while (!aStack.empty()) {
            auto& [p, uNext] = aStack.back();
            const auto& aTo = aCounted[p];
            if (uNext == aTo.size()) {
                aColour[p] = 2;
                aStack.pop_back();
                continue;
            }
            TsgObject* pTo = aTo[uNext++];
            if (aColour[pTo] == 1) {
                return std::string("a counted loop through ") + pTo->getTypeRecord()->GetName();
            }
            if (aColour[pTo] == 0) {
                aColour[pTo] = 1;
                aStack.push_back({pTo, 0});
            }
        }
    }
    return "";
}

TEST(TsgLinkingRule, NoCallClosesALoopOrGivesASoleTargetASecondHolder)
{
    for (std::uint32_t uSeed = 1; uSeed <= 600; ++uSeed) {
        const int iLive = TsgObject::GetLiveCount();
        {
            std::mt19937 random(uSeed);
            link_graph::Draw draw([&] { return static_cast<std::uint8_t>(random()); });
            link_graph::Graph graph;
            graph.SetUnlinking(true);
            std::string sBroken;
            int iStep = 0;
            graph.Build(draw, [&] {
                ++iStep;
                if (sBroken.empty()) {
                    sBroken = brokenRule(graph.GetMade());
                    if (!sBroken.empty()) {
                        sBroken += " after step " + std::to_string(iStep);
                    }
                }
            });
            ASSERT_EQ(sBroken, "") << "seed " << uSeed;
            // Every object under one name: a collection from any object
            // lists none twice, and starts with the object itself.
            for (const auto& sp : graph.GetMade()) {
                sp->SetName("n");
            }
            for (const auto& sp : graph.GetMade()) {
                std::vector<TsgObject*> aFound;
                sp->CollectByName("n", aFound);
                const std::set<TsgObject*> aOnce(aFound.begin(), aFound.end());
                std::string sListed;
                for (TsgObject* p : aFound) {
                    sListed += std::string(p->getTypeRecord()->GetName()) + " ";
                }
                ASSERT_EQ(aOnce.size(), aFound.size()) << "seed " << uSeed << ": listed twice from "
                                                       << sp->getTypeRecord()->GetName() << ": " << sListed;
                ASSERT_FALSE(aFound.empty()) << "seed " << uSeed;
                ASSERT_EQ(aFound.front(), sp.Get()) << "seed " << uSeed;
                ASSERT_EQ(sp->FindByName("n"), sp.Get()) << "seed " << uSeed;
            }
            graph.ReleaseObjects();
        }
        ASSERT_EQ(TsgObject::GetLiveCount(), iLive) << "seed " << uSeed << ": left alive once the objects went";
    }
}

}  // namespace
