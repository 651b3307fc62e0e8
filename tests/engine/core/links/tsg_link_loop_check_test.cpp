// The loop check against an independent search over shapes whose found
// sets pass through the sizes where it stops keeping them in place (wide
// and deep around 16, random DAGs), and its cost as the links it reads:
// at most twice the links above the holder or below the target, whichever
// are fewer, plus one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/core/tsg_link_check.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/scene/raw_links.h"

namespace {

// Nodes and the child links the test made among them, kept by the test.
class Shape {
public:
    int Add()
    {
        m_aspNodes.push_back(new TsgNode);
        m_aaiChildren.emplace_back();
        m_aaiParents.emplace_back();
        return static_cast<int>(m_aspNodes.size()) - 1;
    }
    // The engine's answer; the link is kept when it is taken. A child has
    // one slot, so a child listed already takes its further slots past the
    // calls, once the loop check lets them: the check reads every held link.
    bool Attach(int iParent, int iChild)
    {
        TsgNode* pParent = m_aspNodes[Index(iParent)].Get();
        TsgNode* pChild = m_aspNodes[Index(iChild)].Get();
        if (pChild->GetParent() == nullptr) {
            if (pParent->AttachChild(pChild) < 0) {
                return false;
            }
        } else if (TsgWouldCloseLoop(pParent, pChild)) {
            return false;
        } else {
            raw_links::addChild(pParent, pChild);
        }
        m_aaiChildren[Index(iParent)].push_back(iChild);
        m_aaiParents[Index(iChild)].push_back(iParent);
        return true;
    }
    // Attaches and fails the test when the engine refuses.
    void Link(int iParent, int iChild) { ASSERT_TRUE(Attach(iParent, iChild)) << iParent << " -> " << iChild; }
    TsgNode* Get(int i) const { return m_aspNodes[Index(i)].Get(); }
    int Size() const { return static_cast<int>(m_aspNodes.size()); }

    // Whether iFrom reaches iTo through the links (itself included).
    bool Reaches(int iFrom, int iTo) const
    {
        bool bFound = false;
        Visit(iFrom, m_aaiChildren, [&](int i) { bFound = bFound || i == iTo; });
        return bFound;
    }
    // Links into what reaches i (i included), and out of what i reaches.
    std::size_t LinksAbove(int i) const { return Count(i, m_aaiParents); }
    std::size_t LinksBelow(int i) const { return Count(i, m_aaiChildren); }

private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
    template <class Seen>
    void Visit(int iStart, const std::vector<std::vector<int>>& aaiNext, Seen seen) const
    {
        std::vector<char> abSeen(m_aspNodes.size(), 0);
        std::vector<int> aiPending{iStart};
        abSeen[Index(iStart)] = 1;
        while (!aiPending.empty()) {
            const int i = aiPending.back();
            aiPending.pop_back();
            seen(i);
            for (int iNext : aaiNext[Index(i)]) {
                if (abSeen[Index(iNext)] == 0) {
                    abSeen[Index(iNext)] = 1;
                    aiPending.push_back(iNext);
                }
            }
        }
    }
    std::size_t Count(int iStart, const std::vector<std::vector<int>>& aaiNext) const
    {
        std::size_t uLinks = 0;
        Visit(iStart, aaiNext, [&](int i) { uLinks += aaiNext[Index(i)].size(); });
        return uLinks;
    }

    std::vector<TsgSmartPointer<TsgNode>> m_aspNodes;
    std::vector<std::vector<int>> m_aaiChildren;
    std::vector<std::vector<int>> m_aaiParents;
};

// The check's answer and cost for iHolder holding iTarget, held to the
// independent search and the bound; "" or what is wrong.
std::string checked(const Shape& shape, int iHolder, int iTarget)
{
    std::size_t uRead = 0;
    const bool bLoop = TsgWouldCloseLoop(shape.Get(iHolder), shape.Get(iTarget), &uRead);
    const std::size_t uShorter = std::min(shape.LinksAbove(iHolder), shape.LinksBelow(iTarget));
    const std::size_t uBound = 2 * uShorter + 1;
    const std::string sPair = std::to_string(iHolder) + " holding " + std::to_string(iTarget);
    if (bLoop != shape.Reaches(iTarget, iHolder)) {
        return sPair + (bLoop ? ": a loop where there is none" : ": a loop let through");
    }
    // Without a loop the shorter side is read to its end.
    if (!bLoop && uRead < uShorter) {
        return sPair + ": read " + std::to_string(uRead) + " links, fewer than the shorter side's " +
               std::to_string(uShorter);
    }
    if (uRead > uBound) {
        return sPair + ": read " + std::to_string(uRead) + " links, bound " + std::to_string(uBound);
    }
    return "";
}

// T with iWide leaves and a chain of iDeep nodes down to H (T holds H at
// 0); iAbove more parents of H, and the leaves before or after the chain,
// so that each side's found set crosses 16 at every turn.
struct WideDeep {
    int m_iWide;
    int m_iDeep;
    int m_iAbove;
    bool m_bLeavesFirst;
};

Shape wideDeep(const WideDeep& c, int& iTop, int& iBottom)
{
    Shape shape;
    iTop = shape.Add();
    const auto leaves = [&] {
        for (int i = 0; i < c.m_iWide; ++i) {
            shape.Link(iTop, shape.Add());
        }
    };
    if (c.m_bLeavesFirst) {
        leaves();
    }
    iBottom = iTop;
    for (int i = 0; i <= c.m_iDeep; ++i) {
        const int iNext = shape.Add();
        shape.Link(iBottom, iNext);
        iBottom = iNext;
    }
    if (!c.m_bLeavesFirst) {
        leaves();
    }
    for (int i = 0; i < c.m_iAbove; ++i) {
        const int iParent = shape.Add();
        shape.Link(iParent, iBottom);
    }
    return shape;
}

TEST(TsgLinkLoopCheck, WideAndDeepLoopsAroundSixteenAreRefused)
{
    int iCases = 0;
    for (int iWide = 0; iWide <= 40; ++iWide) {
        for (int iDeep = 0; iDeep <= 40; ++iDeep) {
            for (const int iAbove : {0, 15, 16, 17}) {
                for (const bool bLeavesFirst : {false, true}) {
                    const WideDeep c{iWide, iDeep, iAbove, bLeavesFirst};
                    int iTop = 0;
                    int iBottom = 0;
                    Shape shape = wideDeep(c, iTop, iBottom);
                    const std::string sCase = "wide " + std::to_string(iWide) + ", deep " + std::to_string(iDeep) +
                                              ", above " + std::to_string(iAbove) +
                                              (bLeavesFirst ? ", leaves first" : ", chain first");
                    ASSERT_EQ(checked(shape, iBottom, iTop), "") << sCase;
                    ASSERT_FALSE(shape.Attach(iBottom, iTop)) << sCase;
                    // The other way round is no loop: a second path down.
                    ASSERT_EQ(checked(shape, iTop, iBottom), "") << sCase;
                    ++iCases;
                }
            }
        }
    }
    EXPECT_EQ(iCases, 41 * 41 * 8);
}

// Random DAGs, wide or deep, some children in two slots: every attach the
// engine is asked for matches the search, and costs within the bound.
TEST(TsgLinkLoopCheck, RandomDagsAnswerAsTheSearchWithinTheBound)
{
    int iLoops = 0;
    int iTaken = 0;
    for (std::uint32_t uSeed = 1; uSeed <= 300; ++uSeed) {
        std::mt19937 random(uSeed);
        const auto below = [&](int iBound) { return static_cast<int>(random() % static_cast<std::uint32_t>(iBound)); };
        Shape shape;
        const int iNodes = 2 + below(90);
        // 0: deep (parents just above), 1: wide (parents near the top), 2: any.
        const int iKind = below(3);
        const int iMostParents = 1 + below(3);
        shape.Add();
        for (int j = 1; j < iNodes; ++j) {
            shape.Add();
            const int iParents = 1 + below(iMostParents);
            for (int k = 0; k < iParents; ++k) {
                const int iParent = iKind == 0   ? std::max(0, j - 1 - below(3))
                                    : iKind == 1 ? below(std::min(j, 3))
                                                 : below(j);
                shape.Link(iParent, j);
                if (below(8) == 0) {
                    shape.Link(iParent, j);
                }
            }
        }
        for (int iAsk = 0; iAsk < 60; ++iAsk) {
            const int iHolder = below(iNodes);
            const int iTarget = below(iNodes);
            ASSERT_EQ(checked(shape, iHolder, iTarget), "") << "seed " << uSeed;
            const bool bLoop = shape.Reaches(iTarget, iHolder);
            ASSERT_EQ(shape.Attach(iHolder, iTarget), !bLoop) << "seed " << uSeed;
            iLoops += bLoop ? 1 : 0;
            iTaken += bLoop ? 0 : 1;
        }
    }
    // Both answers come up often.
    EXPECT_GT(iLoops, 3000);
    EXPECT_GT(iTaken, 3000);
}

// A ladder of iRungs pairs below iTop (each of a pair holds both of the
// next), with its bottom node: 2^iRungs paths, 4 links a rung.
int ladderDown(Shape& shape, int iTop, int iRungs)
{
    int aiPair[2] = {iTop, iTop};
    for (int r = 0; r < iRungs; ++r) {
        const int aiNext[2] = {shape.Add(), shape.Add()};
        // The top is one node, not a pair.
        for (int f = 0; f < (r == 0 ? 1 : 2); ++f) {
            for (int iTo : aiNext) {
                shape.Link(aiPair[f], iTo);
            }
        }
        aiPair[0] = aiNext[0];
        aiPair[1] = aiNext[1];
    }
    const int iBottom = shape.Add();
    shape.Link(aiPair[0], iBottom);
    shape.Link(aiPair[1], iBottom);
    return iBottom;
}

// A chain of iLength nodes below iTop; its last node.
int chainDown(Shape& shape, int iTop, int iLength)
{
    int iLast = iTop;
    for (int i = 0; i < iLength; ++i) {
        const int iNext = shape.Add();
        shape.Link(iLast, iNext);
        iLast = iNext;
    }
    return iLast;
}

// Each side's reach found once: diamonds read once, the short side ends
// the search whichever it is. Holder and target apart or in a loop.
TEST(TsgLinkLoopCheck, CostIsBoundByTheShorterSide)
{
    struct Case {
        const char* m_sName;
        int m_iRungsAbove;   // a ladder above the holder
        int m_iChainAbove;   // or a chain
        int m_iRungsBelow;   // a ladder below the target
        int m_iChainBelow;   // or a chain
        int m_iFanBelow;     // leaves of the target
        std::size_t m_uMostRead;
    };
    const Case aCases[] = {
        {"diamonds below, long chain above", 0, 2000, 16, 0, 0, 2 * 4 * 16 + 1},
        {"diamonds above, long chain below", 16, 0, 0, 2000, 0, 2 * 4 * 16 + 1},
        {"one holder above, wide below", 0, 1, 0, 0, 3000, 3},
        {"one holder above, deep below", 0, 1, 0, 3000, 0, 3},
        {"deep above, one leaf below", 0, 3000, 0, 0, 1, 3},
        {"diamonds above, one leaf below", 18, 0, 0, 0, 1, 3},
        {"one holder above, diamonds below", 0, 1, 18, 0, 0, 3},
    };
    for (const Case& c : aCases) {
        for (const bool bLoop : {false, true}) {
            Shape shape;
            const int iRoot = shape.Add();
            const int iHolder = c.m_iRungsAbove > 0 ? ladderDown(shape, iRoot, c.m_iRungsAbove)
                                                    : chainDown(shape, iRoot, c.m_iChainAbove);
            const int iTarget = bLoop ? iRoot : shape.Add();
            // In a loop the target's links below are the holder's above
            // and more: the target gets its own below as well.
            if (c.m_iRungsBelow > 0) {
                ladderDown(shape, iTarget, c.m_iRungsBelow);
            } else {
                chainDown(shape, iTarget, c.m_iChainBelow);
            }
            for (int i = 0; i < c.m_iFanBelow; ++i) {
                shape.Link(iTarget, shape.Add());
            }
            const std::string sCase = std::string(c.m_sName) + (bLoop ? ", a loop" : ", apart");
            ASSERT_EQ(checked(shape, iHolder, iTarget), "") << sCase;
            if (!bLoop) {
                std::size_t uRead = 0;
                TsgWouldCloseLoop(shape.Get(iHolder), shape.Get(iTarget), &uRead);
                EXPECT_LE(uRead, c.m_uMostRead) << sCase;
            }
        }
    }
}

}  // namespace
