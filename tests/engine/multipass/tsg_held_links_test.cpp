// The link pass's loop check over spatials that multi-pass nodes hold: a
// loop through a held link is refused wherever it closes, and the check
// stays linear in the shapes that used to make it walk the scene per link.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/scene/tsg_node.h"
#include "gloss_map_record_bytes.h"

namespace {

// What a spatial links: a node's children, a gloss map's held spatial.
std::vector<TsgSpatial*> linksOf(TsgSpatial* p)
{
    std::vector<TsgSpatial*> aLinks;
    if (auto* pNode = TsgObject::CastTo<TsgNode>(p)) {
        for (std::int32_t i = 0; i < pNode->GetQuantity(); ++i) {
            if (TsgSpatial* pChild = pNode->GetChild(i).Get()) {
                aLinks.push_back(pChild);
            }
        }
    }
    if (auto* pGloss = TsgObject::CastTo<TsgGlossMap>(p)) {
        if (pGloss->GetChild() != nullptr) {
            aLinks.push_back(pGloss->GetChild());
        }
    }
    return aLinks;
}

// Links reached from the roots, each once; iLoops counts the links back to
// a spatial on the walk's own path.
struct Reached {
    int m_iLinks = 0;
    int m_iLoops = 0;
};
Reached walkLinks(const std::vector<TsgSpatial*>& apRoots)
{
    Reached reached;
    std::unordered_set<TsgSpatial*> aOnPath;
    std::unordered_set<TsgSpatial*> aDone;
    struct Frame {
        TsgSpatial* m_p;
        std::vector<TsgSpatial*> m_aLinks;
        std::size_t m_uNext;
    };
    std::vector<Frame> aPath;
    auto enter = [&](TsgSpatial* p) {
        aOnPath.insert(p);
        aPath.push_back({p, linksOf(p), 0});
    };
    for (TsgSpatial* pRoot : apRoots) {
        if (aDone.count(pRoot) == 0) {
            enter(pRoot);
        }
        while (!aPath.empty()) {
            Frame& frame = aPath.back();
            if (frame.m_uNext == frame.m_aLinks.size()) {
                aOnPath.erase(frame.m_p);
                aDone.insert(frame.m_p);
                aPath.pop_back();
                continue;
            }
            TsgSpatial* pNext = frame.m_aLinks[frame.m_uNext++];
            ++reached.m_iLinks;
            if (aOnPath.count(pNext) != 0) {
                ++reached.m_iLoops;
            } else if (aDone.count(pNext) == 0) {
                enter(pNext);
            }
        }
    }
    return reached;
}

TEST(TsgHeldLinks, ALoopThroughHeldLinksIsRefusedWhereverItCloses)
{
    // A node with a gloss map below it that holds the node: the path down
    // runs through plain nodes and a second gloss map's held node, so going
    // up from the map through parents alone never meets the node. Stored
    // root first the map's link closes the loop, stored deepest first a
    // child link does; every record is top level, so that what is refused
    // is all that goes.
    struct Case {
        const char* m_sWhat;
        bool m_bDeepestFirst;
    };
    for (const Case& c : {Case{"root first", false}, Case{"deepest first", true}}) {
        // Root 1 -> 2 -> 3 -> 4 -> gloss 5 => 6 -> gloss 7 => 1.
        auto at = [&](std::uint32_t u) { return c.m_bDeepestFirst ? 8 - u : u; };
        StreamBytes bytes;
        for (std::uint32_t u = 1; u <= 4; ++u) {
            nodeFields(bytes.TopLevel(), "TsgNode", at(u), 1, {at(u + 1)});
        }
        glossMap(bytes.TopLevel(), at(5), at(6));
        nodeFields(bytes.TopLevel(), "TsgNode", at(6), 1, {at(7)});
        glossMap(bytes.TopLevel(), at(7), at(1));
        const int iLive = TsgObject::GetLiveCount();
        {
            TsgStream stream;
            ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data())) << c.m_sWhat;
            ASSERT_EQ(stream.GetObjectCount(), 7) << c.m_sWhat;
            std::vector<TsgSpatial*> apRoots;
            for (int i = 0; i < stream.GetObjectCount(); ++i) {
                apRoots.push_back(TsgObject::CastTo<TsgSpatial>(stream.GetObjectAt(i)));
            }
            const Reached reached = walkLinks(apRoots);
            EXPECT_EQ(reached.m_iLoops, 0) << c.m_sWhat;
            EXPECT_EQ(reached.m_iLinks, 6) << c.m_sWhat << ": one link of seven is refused";
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.m_sWhat << ": nothing kept alive by a loop";
    }
}

TEST(TsgHeldLinks, MapsAtAChainsFootHoldingOneDeepNodeLoadInTime)
{
    // Every map's link reaches both along the chain above it and below the
    // node it holds: checked link by link, billions of steps (tens of
    // minutes); with one walk over the whole load, seconds.
    constexpr int N = 40000;
    constexpr int MAPS = 40000;
    const StreamBytes bytes = glossMapsAtChainFoot(N, MAPS, true);
    const auto tStart = std::chrono::steady_clock::now();
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(120));
    stream.RegisterTopLevel();
    EXPECT_EQ(stream.GetRegistration().size(), static_cast<std::size_t>(2 * N + 1 + MAPS)) << "every link kept";
    stream.ClearRegistration();
}

TEST(TsgHeldLinks, LoopsAlongAHeldChainStoredDeepestFirstLoadInTime)
{
    // Nodes p1 .. pn, each with gloss map gk in its last slot; gk holds
    // p(k+1), and every p(k+1) would take pk as its first child, closing a
    // loop through gk. The maps are stored first and the nodes deepest
    // first, so each loop is met at its child link. Then n maps c holding
    // pn, each the child of a node x in p1's slots: had the loops been
    // linked, every x's link would be checked by walks along the whole
    // chain, billions of steps (tens of minutes).
    constexpr std::uint32_t N = 60000;
    auto g = [](std::uint32_t k) { return k; };
    auto p = [](std::uint32_t k) { return N + k; };
    auto c = [](std::uint32_t j) { return 2 * N + j; };
    auto x = [](std::uint32_t j) { return 3 * N + j; };
    StreamBytes bytes;
    for (std::uint32_t k = 1; k <= N; ++k) {
        glossMap(bytes, g(k), k < N ? p(k + 1) : 0);
    }
    for (std::uint32_t k = 1; k <= N; ++k) {
        std::vector<std::uint32_t> aSlots;
        if (k > 1) {
            aSlots.push_back(p(k - 1));
        } else {
            for (std::uint32_t j = 1; j <= N; ++j) {
                aSlots.push_back(x(j));
            }
        }
        aSlots.push_back(g(k));
        nodeFields(k == N ? bytes.TopLevel() : bytes, "TsgNode", p(k), 1, aSlots);
    }
    for (std::uint32_t j = 1; j <= N; ++j) {
        glossMap(bytes, c(j), p(N));
    }
    for (std::uint32_t j = 1; j <= N; ++j) {
        nodeFields(bytes, "TsgNode", x(j), 1, {c(j)});
    }
    const auto tStart = std::chrono::steady_clock::now();
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(120));
    auto* pTop = TsgObject::CastTo<TsgNode>(stream.GetObjectAt(0));
    ASSERT_NE(pTop, nullptr);
    EXPECT_EQ(walkLinks({pTop}).m_iLoops, 0);
}

}  // namespace
