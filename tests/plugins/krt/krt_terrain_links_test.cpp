#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

#include "engine/geometry/tsg_terrain_page.h"
#include "engine/scene/tsg_node.h"
#include "plugins/krt/krt_terrain_links.h"

namespace {

using Link = KrtTerrainLinksC::LinkS;

// Comparing every pair of pages and linking each pair found next to each
// other, as the links were first made.
std::vector<Link> every_pair(const std::vector<TsgTerrainPage*>& pages)
{
    const auto same_place = [](const TsgTerrainPage& a, const TsgTerrainPage& b) {
        const TsgQuaternionf& p = a.GetLocalRotate();
        const TsgQuaternionf& q = b.GetLocalRotate();
        const TsgVector3f& s = a.GetLocalScale();
        const TsgVector3f& t = b.GetLocalScale();
        const TsgVector3f& u = a.GetLocalTranslate();
        const TsgVector3f& v = b.GetLocalTranslate();
        return a.GetParent() == b.GetParent() && a.GetSize() == b.GetSize() && a.GetSpacing() == b.GetSpacing() &&
               p.w == q.w && p.x == q.x && p.y == q.y && p.z == q.z && s.x == t.x && s.y == t.y && s.z == t.z &&
               u.x == v.x && u.y == v.y && u.z == v.z;
    };
    const auto next_to = [](const TsgTerrainPage& a, const TsgTerrainPage& b, float dx, float dy) {
        const float width = static_cast<float>(a.GetSize() - 1) * a.GetSpacing();
        const float slack = 1e-3f * a.GetSpacing();
        return std::fabs(a.GetOriginX() + dx * width - b.GetOriginX()) <= slack &&
               std::fabs(a.GetOriginY() + dy * width - b.GetOriginY()) <= slack;
    };
    std::vector<Link> links;
    for (TsgTerrainPage* a : pages) {
        for (TsgTerrainPage* b : pages) {
            if (a == b || a->GetSize() == 0 || !same_place(*a, *b))
                continue;
            const bool right = next_to(*a, *b, 1.0f, 0.0f);
            if (right || next_to(*a, *b, 0.0f, 1.0f))
                links.push_back({a, b, right});
        }
    }
    return links;
}

// Of those links, the ones that leave an edge its neighbour: the last made
// from each page and the last made to each, per direction (an edge holds
// one neighbour). What the holder makes must be exactly this, in this order.
std::vector<Link> last_on_each_edge(const std::vector<Link>& links)
{
    std::map<std::pair<const TsgTerrainPage*, bool>, std::size_t> lastFrom;
    std::map<std::pair<const TsgTerrainPage*, bool>, std::size_t> lastTo;
    for (std::size_t i = 0; i < links.size(); ++i) {
        lastFrom[{links[i].first, links[i].right}] = i;
        lastTo[{links[i].second, links[i].right}] = i;
    }
    std::vector<Link> kept;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (lastFrom[{links[i].first, links[i].right}] == i || lastTo[{links[i].second, links[i].right}] == i)
            kept.push_back(links[i]);
    }
    return kept;
}

// The neighbour each edge of each page holds: right, left, below, above.
using Edges = std::map<const TsgTerrainPage*, std::array<const TsgTerrainPage*, 4>>;

// As the links leave them, made one after another on pages that hold none.
Edges edges_after(const std::vector<Link>& links)
{
    Edges edges;
    for (const Link& link : links) {
        edges[link.first][link.right ? 0 : 2] = link.second;
        edges[link.second][link.right ? 1 : 3] = link.first;
    }
    return edges;
}

// As the pages hold them, read from one sample on each edge.
Edges edges_held(const std::vector<TsgTerrainPage*>& pages)
{
    std::map<const TsgTerrainPage::LodVertex*, const TsgTerrainPage*> owner;
    for (TsgTerrainPage* page : pages) {
        if (page->GetSize() >= 3) {
            const std::int32_t n = page->GetSize();
            for (auto [c, r] : {std::pair{n - 1, 1}, std::pair{0, 1}, std::pair{1, n - 1}, std::pair{1, 0}})
                owner[&page->GetVertexRecord(c, r)] = page;
        }
    }
    Edges edges;
    for (TsgTerrainPage* page : pages) {
        if (page->GetSize() < 3)
            continue;
        const std::int32_t n = page->GetSize();
        const TsgTerrainPage::LodVertex* held[4] = {
            page->GetVertexRecord(n - 1, 1).m_pDependent[1], page->GetVertexRecord(0, 1).m_pDependent[0],
            page->GetVertexRecord(1, n - 1).m_pDependent[0], page->GetVertexRecord(1, 0).m_pDependent[1]};
        for (int e = 0; e < 4; ++e) {
            if (held[e] != nullptr)
                edges[page][static_cast<std::size_t>(e)] = owner.at(held[e]);
        }
    }
    return edges;
}

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// A scene of pages built by one case: page() adds one under the root or
// under a node of its own.
struct Scene {
    TsgSmartPointer<TsgNode> root = new TsgNode;
    TsgSmartPointer<TsgNode> other = new TsgNode;

    Scene() { root->AttachChild(other.Get()); }

    TsgTerrainPage* page(float x, float y, float spacing = 0.5f, std::int32_t size = 9, TsgNode* parent = nullptr)
    {
        auto* p = new TsgTerrainPage(size, std::vector<std::uint16_t>(static_cast<std::size_t>(size * size), 7), x, y,
                                     0.0f, 1.0f, spacing);
        (parent ? parent : root.Get())->AttachChild(p);
        return p;
    }
};

// A grid of pages of width 4 (size 9, spacing 0.5) from (x0, y0).
void grid(Scene& s, int columns, int rows, float x0, float y0, TsgNode* parent = nullptr)
{
    for (int r = rows - 1; r >= 0; --r) {
        for (int c = 0; c < columns; ++c)
            s.page(x0 + 4.0f * static_cast<float>(c), y0 + 4.0f * static_cast<float>(r), 0.5f, 9, parent);
    }
}

struct LayoutRow {
    const char* what;
    std::function<void(Scene&)> build;
};

const LayoutRow kLayouts[] = {
    {"two grids under two parents", [](Scene& s) {
         grid(s, 4, 3, -2.0f, -2.0f);
         grid(s, 3, 3, -2.0f, -2.0f, s.other.Get());
     }},
    {"origins either side of the slack", [](Scene& s) {
         s.page(0.0f, 0.0f);
         const float slack = 1e-3f * 0.5f;
         const auto around = [](float v) {
             return std::vector<float>{std::nextafter(v, -INF), v, std::nextafter(v, INF)};
         };
         for (float d : {slack, -slack}) {
             for (float x : around(4.0f + d)) {
                 s.page(x, 0.0f);
                 s.page(0.0f, x);
             }
             for (float y : around(d)) {
                 s.page(4.0f, y);
                 s.page(y, 4.0f);
             }
         }
     }},
    {"pages at one place and the same place twice", [](Scene& s) {
         s.page(0.0f, 0.0f);
         s.page(0.0f, 0.0f);
         s.page(4.0f, 0.0f);
         s.page(4.0f, 0.0f);
         s.page(0.0f, 4.0f);
     }},
    {"another size, spacing or transform", [](Scene& s) {
         s.page(0.0f, 0.0f);
         s.page(4.0f, 0.0f, 0.5f, 5);
         s.page(4.0f, 0.0f, 0.25f);
         s.page(0.0f, 4.0f)->SetLocalTranslate(TsgVector3f(0.0f, 0.0f, 1.0f));
         s.page(0.0f, 4.0f)->SetLocalScale(TsgVector3f(1.0f, 2.0f, 1.0f));
         s.page(0.0f, 4.0f)->SetLocalRotate(TsgQuaternionf(0.0f, 1.0f, 0.0f, 0.0f));
         // -0 is 0.
         s.page(0.0f, 4.0f)->SetLocalTranslate(TsgVector3f(-0.0f, 0.0f, -0.0f));
         s.page(-0.0f, 8.0f);
     }},
    {"no spacing: every page at one origin is next to every other", [](Scene& s) {
         for (float spacing : {0.0f, -0.0f, 0.0f})
             s.page(1.0f, 1.0f, spacing);
         s.page(1.0f, 2.0f, 0.0f);
     }},
    {"not finite, not a number, a negative spacing", [](Scene& s) {
         s.page(0.0f, 0.0f);
         s.page(INF, 0.0f);
         s.page(4.0f, NOT_A_NUMBER);
         s.page(0.0f, INF);
         s.page(0.0f, 0.0f, INF);
         s.page(INF, 0.0f, INF);
         s.page(0.0f, 0.0f, NOT_A_NUMBER);
         s.page(0.0f, 0.0f, 3e38f);  // a width past the largest float
         s.page(0.0f, 0.0f, 3e38f);
         s.page(0.0f, 0.0f, -0.5f);
         s.page(-4.0f, 0.0f, -0.5f);
         s.page(4.0f, 0.0f)->SetLocalRotate(TsgQuaternionf(NOT_A_NUMBER, 0.0f, 0.0f, 0.0f));
         s.page(0.0f, 4.0f)->SetLocalScale(TsgVector3f(1.0f, INF, 1.0f));
         s.page(0.0f, 8.0f)->SetLocalScale(TsgVector3f(1.0f, INF, 1.0f));
         s.root->AttachChild(new TsgTerrainPage);
     }},
    {"a spacing so small its slack is -0", [](Scene& s) {
         const float tiny = -std::numeric_limits<float>::denorm_min();
         s.page(0.0f, 0.0f, tiny);
         s.page(8.0f * tiny, 0.0f, tiny);
         s.page(0.0f, 8.0f * tiny, tiny);
         s.page(0.0f, 9.0f * tiny, tiny);
     }},
    {"far from the origin a page is its own width on", [](Scene& s) {
         for (float x : {1e8f, 1e8f, std::nextafter(1e8f, INF), 1e8f + 16.0f})
             s.page(x, 1e8f, 0.25f);
     }},
    {"pages crowded within the slack of one place", [](Scene& s) {
         float x = 4.0f;
         for (int i = 0; i < 40; ++i, x = std::nextafter(x, INF))
             s.page(x, static_cast<float>(i % 3) * 4e-4f);
         s.page(0.0f, 0.0f);
     }},
    // Each edge holds one neighbour: of the many links made between two
    // places, only those that leave one are kept.
    {"two stacks of pages at neighbouring places", [](Scene& s) {
         for (int i = 0; i < 120; ++i)
             s.page(i % 3 == 0 ? 0.0f : 2.0f, 0.0f, 1.0f, 3);
         for (int i = 0; i < 5; ++i)
             s.page(0.0f, 2.0f, 1.0f, 3);
     }},
    {"a stack with no spacing: each page next to every other both ways", [](Scene& s) {
         for (int i = 0; i < 100; ++i)
             s.page(1.0f, 1.0f, i % 2 == 0 ? 0.0f : -0.0f, 3);
     }},
    {"so far out that a width rounds to nothing", [](Scene& s) {
         for (int i = 0; i < 100; ++i)
             s.page(1e8f, i % 4 == 0 ? std::nextafter(1e8f, INF) : 1e8f, 1.0f, 3);
     }},
    {"a page listed twice", [](Scene& s) {
         TsgTerrainPage* twice = s.page(4.0f, 0.0f);
         s.page(0.0f, 0.0f);
         s.page(4.0f, 0.0f);
         s.root->AttachChild(twice);
         s.page(4.0f, 4.0f);
     }},
    // NaN equals no place, its own included.
    {"a NaN translation", [](Scene& s) {
         s.page(0.0f, 0.0f);
         s.page(0.0f, 4.0f);
         s.page(4.0f, 0.0f)->SetLocalTranslate(TsgVector3f(NOT_A_NUMBER, 0.0f, 0.0f));
         s.page(4.0f, 4.0f)->SetLocalTranslate(TsgVector3f(0.0f, 0.0f, NOT_A_NUMBER));
         s.page(-4.0f, 0.0f)->SetLocalTranslate(TsgVector3f(1.0f, 0.0f, 0.0f));
         s.page(0.0f, -4.0f)->SetLocalTranslate(TsgVector3f(1.0f, NOT_A_NUMBER, 0.0f));
     }},
};

void PrintTo(const LayoutRow& row, std::ostream* os) { *os << row.what; }

class KrtTerrainLinksLayouts : public testing::TestWithParam<LayoutRow> {};

// The pages end with the neighbours linking every pair leaves them, through
// only the links that leave one, and hold none once let go.
TEST_P(KrtTerrainLinksLayouts, LeavesTheNeighboursLinkingEveryPairLeaves)
{
    Scene scene;
    GetParam().build(scene);
    KrtTerrainLinksC links;
    links.collect(scene.root.Get());
    const std::vector<Link> everyPair = every_pair(links.pages());
    const std::vector<Link> expected = last_on_each_edge(everyPair);
    ASSERT_EQ(links.links().size(), expected.size());
    EXPECT_FALSE(expected.empty()) << "the case links nothing: it shows nothing";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(links.links()[i].first, expected[i].first) << i;
        EXPECT_EQ(links.links()[i].second, expected[i].second) << i;
        EXPECT_EQ(links.links()[i].right, expected[i].right) << i;
    }
    EXPECT_TRUE(edges_held(links.pages()) == edges_after(everyPair));
    // Letting the pages go leaves no edge a neighbour.
    const std::vector<TsgTerrainPage*> pages = links.pages();
    links.collect(nullptr);
    EXPECT_TRUE(edges_held(pages).empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, KrtTerrainLinksLayouts, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutRow>& info) { return std::to_string(info.index); });

// Pages dropped on a lattice at random (often two on one place), some a
// hair off it, in two spacings and under two parents.
TEST(KrtTerrainLinks, RandomLatticeLeavesTheNeighboursLinkingEveryPairLeaves)
{
    std::mt19937 random(51);
    for (int round = 0; round < 20; ++round) {
        Scene scene;
        for (int i = 0; i < 150; ++i) {
            const float spacing = random() % 4 == 0 ? 0.25f : 0.5f;
            const float slack = 1e-3f * spacing;
            const float offsets[] = {0.0f, 0.0f, 0.0f, slack, -slack, 1.01f * slack, 0.99f * slack, 1e-6f};
            const float width = 8.0f * spacing;
            const auto at = [&](int cells) {
                return static_cast<float>(cells) * width + offsets[random() % std::size(offsets)];
            };
            scene.page(at(static_cast<int>(random() % 8)) - 10.0f, at(static_cast<int>(random() % 8)) + 3.0f,
                       spacing, 9, random() % 5 == 0 ? scene.other.Get() : nullptr);
        }
        KrtTerrainLinksC links;
        links.collect(scene.root.Get());
        const std::vector<Link> everyPair = every_pair(links.pages());
        const std::vector<Link> expected = last_on_each_edge(everyPair);
        ASSERT_TRUE(edges_held(links.pages()) == edges_after(everyPair)) << "round " << round;
        ASSERT_EQ(links.links().size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_TRUE(links.links()[i].first == expected[i].first && links.links()[i].second == expected[i].second &&
                        links.links()[i].right == expected[i].right)
                << "round " << round << ", link " << i;
        }
    }
}

// Thousands of pages at a few places, too many to link every pair: each
// link left kept must leave an edge its neighbour, so no more than two end
// on each page per direction (one on each of its two edges).
TEST(KrtTerrainLinks, ThousandsOfPagesAtOnePlaceLinkEachEdgeOnce)
{
    constexpr int PAGES = 2000;
    const std::function<void(Scene&, int)> layouts[] = {
        [](Scene& s, int i) { s.page(i % 2 == 0 ? 0.0f : 2.0f, 0.0f, 1.0f, 3); },
        [](Scene& s, int) { s.page(0.0f, 0.0f, 0.0f, 3); },
        [](Scene& s, int) { s.page(1e8f, 1e8f, 1.0f, 3); },
    };
    for (std::size_t layout = 0; layout < std::size(layouts); ++layout) {
        Scene scene;
        for (int i = 0; i < PAGES; ++i)
            layouts[layout](scene, i);
        KrtTerrainLinksC links;
        links.collect(scene.root.Get());
        ASSERT_EQ(links.pages().size(), static_cast<std::size_t>(PAGES));
        std::map<std::pair<const TsgTerrainPage*, bool>, std::size_t> lastFrom;
        std::map<std::pair<const TsgTerrainPage*, bool>, std::size_t> lastTo;
        std::size_t rightLinks = 0;
        for (std::size_t i = 0; i < links.links().size(); ++i) {
            const Link& link = links.links()[i];
            lastFrom[{link.first, link.right}] = i;
            lastTo[{link.second, link.right}] = i;
            rightLinks += link.right ? 1 : 0;
        }
        EXPECT_GE(rightLinks, static_cast<std::size_t>(PAGES - 1)) << "layout " << layout << " links too little";
        EXPECT_LE(rightLinks, static_cast<std::size_t>(2 * PAGES)) << "layout " << layout;
        EXPECT_LE(links.links().size() - rightLinks, static_cast<std::size_t>(2 * PAGES)) << "layout " << layout;
        for (std::size_t i = 0; i < links.links().size(); ++i) {
            const Link& link = links.links()[i];
            const bool leavesOne = lastFrom[{link.first, link.right}] == i || lastTo[{link.second, link.right}] == i;
            ASSERT_TRUE(leavesOne)
                << "layout " << layout << ": link " << i << " is undone by later ones";
        }
    }
}

// A grid of 102,400 pages links each neighbour once.
TEST(KrtTerrainLinks, ALargeGridLinksEveryNeighbourOnce)
{
    constexpr int SIDE = 320;  // 102,400 pages
    // Each page set in its own slot: attaching looks for the first free one.
    TsgSmartPointer<TsgNode> root = new TsgNode(SIDE * SIDE);
    for (int r = 0; r < SIDE; ++r) {
        for (int c = 0; c < SIDE; ++c) {
            const float x = 2.0f * static_cast<float>(c);
            const float y = 2.0f * static_cast<float>(r);
            root->SetChild(r * SIDE + c,
                           new TsgTerrainPage(3, std::vector<std::uint16_t>(9, 7), x, y, 0.0f, 1.0f, 1.0f));
        }
    }
    KrtTerrainLinksC links;
    // How long it takes is the bench's to say; here only what it links.
    links.collect(root.Get());
    EXPECT_EQ(links.links().size(), static_cast<std::size_t>(2 * SIDE * (SIDE - 1)));
}

}  // namespace
