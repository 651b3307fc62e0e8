// The one bounded walk over singly linked chains: each link once, to the end
// or to where the chain comes round, and no more reads than the links it
// visits call for.

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <set>
#include <vector>

#include "engine/core/tsg_chain_walk.h"

namespace {

struct Link {
    Link* pNext = nullptr;
};

// Reads the next link and counts the reads.
struct CountingNext {
    std::size_t* puReads;
    Link* operator()(Link* p) const
    {
        ++*puReads;
        return p->pNext;
    }
};

// iLead links, then a loop of iLength links (none for 0) closing on the
// first of them.
std::vector<Link> chain(int iLead, int iLength)
{
    std::vector<Link> aLinks(static_cast<std::size_t>(iLead + iLength));
    for (std::size_t i = 0; i + 1 < aLinks.size(); ++i) {
        aLinks[i].pNext = &aLinks[i + 1];
    }
    if (iLength > 0) {
        aLinks.back().pNext = &aLinks[static_cast<std::size_t>(iLead)];
    }
    return aLinks;
}

TEST(TsgChainWalk, VisitsEachLinkOnceToTheEndOrToWhereTheChainComesRound)
{
    const int aShapes[][2] = {{0, 0}, {1, 0}, {7, 0}, {0, 1}, {0, 2}, {1, 1}, {3, 1},
                              {0, 9}, {5, 4}, {4, 5}, {1, 64}, {64, 1}, {33, 31}, {100, 3}};
    std::mt19937 random(73);
    std::vector<std::pair<int, int>> aCases;
    for (const auto& shape : aShapes) {
        aCases.emplace_back(shape[0], shape[1]);
    }
    for (int i = 0; i < 300; ++i) {
        aCases.emplace_back(static_cast<int>(random() % 200), static_cast<int>(random() % 200));
    }
    for (const auto& [iLead, iLength] : aCases) {
        std::vector<Link> aLinks = chain(iLead, iLength);
        Link* pFirst = aLinks.empty() ? nullptr : &aLinks[0];
        std::size_t uReads = 0;
        TsgChainLinks<Link, CountingNext> links(pFirst, CountingNext{&uReads});
        std::vector<Link*> aVisited;
        auto it = links.begin();
        for (; it != links.end(); ++it) {
            aVisited.push_back(*it);
            ASSERT_LE(aVisited.size(), aLinks.size()) << iLead << "+" << iLength;
        }
        ASSERT_EQ(aVisited.size(), aLinks.size()) << iLead << "+" << iLength;
        for (std::size_t i = 0; i < aVisited.size(); ++i) {
            EXPECT_EQ(aVisited[i], &aLinks[i]) << iLead << "+" << iLength << " link " << i;
        }
        EXPECT_EQ(it.CameRound(), iLength > 0);
        EXPECT_EQ(TsgChainLoops(pFirst, CountingNext{&uReads}), iLength > 0);
        // The scout, and on a loop its measure, read a few times the links.
        EXPECT_LE(uReads, 10 * aLinks.size() + 2) << iLead << "+" << iLength;
    }
}

TEST(TsgChainWalk, AWalkStoppedEarlyReadsWhatItVisited)
{
    for (const auto& [iLead, iLength] : {std::pair{100000, 0}, std::pair{0, 100000}, std::pair{50000, 50000}}) {
        std::vector<Link> aLinks = chain(iLead, iLength);
        std::size_t uReads = 0;
        std::size_t uVisited = 0;
        for ([[maybe_unused]] Link* p : TsgChainLinks<Link, CountingNext>(&aLinks[0], CountingNext{&uReads})) {
            if (++uVisited == 10) {
                break;
            }
        }
        EXPECT_LE(uReads, 3 * uVisited) << iLead << "+" << iLength;
    }
}

}  // namespace
