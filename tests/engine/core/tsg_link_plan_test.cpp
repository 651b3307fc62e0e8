// The loop check's plan on its own: a table of shapes with the links each
// must keep, and random graphs checked against the rule and renumbered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/core/tsg_link_plan.h"
#include "tests/engine/core/links/link_plan_rule.h"

namespace {

constexpr TsgLinkRole ONWARD = TsgLinkRole::ONWARD;
constexpr TsgLinkRole PART = TsgLinkRole::PART;
constexpr TsgLinkRole DATA = TsgLinkRole::DATA;

TsgPlannedLink counted(std::size_t uFrom, std::size_t uTo, TsgLinkRole eRole, bool bSole = false)
{
    return {uFrom, uTo, eRole, true, bSole};
}
TsgPlannedLink sole(std::size_t uFrom, std::size_t uTo, TsgLinkRole eRole) { return counted(uFrom, uTo, eRole, true); }
TsgPlannedLink plain(std::size_t uFrom, std::size_t uTo) { return {uFrom, uTo, PART, false, false}; }
TsgPlannedLink fallback(std::size_t uFrom, std::size_t uTo) { return {uFrom, uTo, PART, false, false, true}; }

std::string shown(const std::vector<bool>& abKept)
{
    std::string s;
    for (const bool b : abKept) {
        s += b ? '1' : '0';
    }
    return s;
}

TEST(TsgLinkPlan, KeepsWhatEachShapeNeeds)
{
    struct Case {
        const char* sName;
        std::size_t uObjects;
        std::vector<std::size_t> aRoots;
        std::vector<TsgPlannedLink> aLinks;
        const char* sKept;  // per link, 1 when kept
    };
    const Case aCases[] = {
        // root 0, its controller 1 naming 4 as its object; 0 -> 2 -> 3 -> 4
        // as children, 4 its own child too, and 4 -> 5.
        {"a child met first through a controller's object, also its own child", 6, {0},
         {sole(0, 1, PART), plain(1, 4), sole(0, 2, PART), sole(2, 3, PART), sole(3, 4, PART), sole(4, 4, PART),
          sole(4, 5, PART)},
         "1011101"},
        // node 0: controller 1 listing effect 4 as a part, child mesh 2; the
        // mesh's effects 3 -> 4, and 4's next is 4 itself.
        {"an effect whose next is itself, met first through a controller's part", 5, {0},
         {sole(0, 1, PART), plain(1, 4), sole(0, 2, PART), sole(2, 3, PART), sole(3, 4, ONWARD), sole(4, 4, ONWARD)},
         "101110"},
        // node 0: controller 1 naming gloss map 4; children 2 and 3, both
        // listing 4 as a child; 4 holds 2. The first child keeps the map,
        // whose link back to it goes.
        {"a gloss map holding one of the two nodes that list it as a child", 5, {0},
         {sole(0, 1, PART), plain(1, 4), sole(0, 2, PART), sole(0, 3, PART), sole(2, 4, PART), sole(3, 4, PART),
          counted(4, 2, PART)},
         "1011100"},
        // root 0's controller 1 runs on into 2, the first controller of mesh
        // 3; 2 runs on into morph 4, whose target is 3.
        {"a chain running on into the chain of a mesh only that chain reaches", 5, {0},
         {sole(0, 1, PART), plain(1, 0), sole(1, 2, ONWARD), sole(2, 4, ONWARD), sole(3, 2, PART),
          counted(4, 3, ONWARD)},
         "101101"},
        // spatial 0's effects 1 -> 3, 1 naming spatial 2, whose effect is 4;
        // 3 and 4 both run on into 5. The counted chain is followed before
        // what the plain link reaches.
        {"a chain keeps a sole target before an object met through a plain link", 6, {0},
         {sole(0, 1, PART), plain(1, 2), sole(1, 3, ONWARD), sole(2, 4, PART), plain(3, 0), sole(3, 5, ONWARD),
          plain(4, 2), sole(4, 5, ONWARD)},
         "10110100"},
        // mesh 0's positions 1, whose controller 2 morphs into 0.
        {"a loop of data, part and onward links loses the onward one", 3, {0},
         {counted(0, 1, DATA), sole(1, 2, PART), counted(2, 0, ONWARD)},
         "110"},
        // node 0: controller 3 naming the morph 2 met first, child mesh 1;
        // 1's positions 4, whose controller is 2, morphing into 1.
        {"the same loop met first at its onward link", 5, {0},
         {sole(0, 3, PART), plain(3, 2), sole(0, 1, PART), counted(1, 4, DATA), sole(4, 2, PART),
          counted(2, 1, ONWARD)},
         "101110"},
        // node 0's mesh 1 has positions 2, whose controller 3 morphs into
        // mesh 4 on the same positions: 4 is reached only through the morph.
        {"a mesh reached only through a morph in its own data's chain keeps its data and goes", 5, {0},
         {sole(0, 1, PART), counted(1, 2, DATA), sole(2, 3, PART), counted(3, 4, ONWARD), counted(4, 2, DATA)},
         "11101"},
        // The same, with the mesh also a child of the node: entered there.
        {"a mesh the morph in its data's chain names, also a child", 5, {0},
         {sole(0, 1, PART), counted(1, 2, DATA), sole(2, 3, PART), counted(3, 4, ONWARD), counted(4, 2, DATA),
          sole(0, 4, PART)},
         "111011"},
        // node 0's mesh 1 on container 2, whose controller 3 morphs into
        // screen polygon 4 on mesh 5, itself on container 2: the polygon's
        // data leads back two steps away.
        {"a screen polygon a morph in its mesh's data's chain names keeps its data and goes", 6, {0},
         {sole(0, 1, PART), counted(1, 2, DATA), sole(2, 3, PART), counted(3, 4, ONWARD), counted(4, 5, DATA),
          counted(5, 2, DATA)},
         "111011"},
        // root mesh 0 on container 1, whose IK controller 2 has node 3 as a
        // joint; 3's child is mesh 4, on container 1 too.
        {"a child whose data leads back to its parent's holder goes, not the data", 5, {0},
         {counted(0, 1, DATA), sole(1, 2, PART), counted(2, 3, ONWARD), sole(3, 4, PART), counted(4, 1, DATA)},
         "11101"},
        // 0 reaches 1 only onward; 1 and 2 hold each other as data.
        {"an object reached only onward keeps that link, and its data loop loses a data link", 3, {0},
         {counted(0, 1, ONWARD), counted(1, 2, DATA), counted(2, 1, DATA)},
         "110"},
        {"a second parent that closes no loop: the first met keeps the child", 4, {0},
         {sole(0, 1, PART), sole(0, 2, PART), sole(1, 3, PART), sole(2, 3, PART)},
         "1110"},
        {"one node holding a child in two slots", 2, {0}, {sole(0, 1, PART), sole(0, 1, PART)}, "10"},
        {"a root holding itself", 1, {0}, {sole(0, 0, PART), counted(0, 0, DATA)}, "00"},
        // Two roots that each lead into the loop 2 <-> 3 at another point:
        // their order alone decides which link of the loop goes.
        {"two roots into one loop, first order", 4, {0, 1},
         {counted(0, 2, PART), counted(1, 3, PART), counted(2, 3, ONWARD), counted(3, 2, ONWARD)},
         "1110"},
        {"two roots into one loop, other order", 4, {1, 0},
         {counted(0, 2, PART), counted(1, 3, PART), counted(2, 3, ONWARD), counted(3, 2, ONWARD)},
         "1101"},
        // Root 0's plain link names 2; the second root 1 and 2 run on into
        // each other. What the first root reaches is settled before the
        // second is walked: 2 keeps its link to 1, and 1's back to 2 goes.
        {"what a root reaches through a plain link is walked before the next root", 3, {0, 1},
         {plain(0, 2), counted(1, 2, ONWARD), counted(2, 1, ONWARD)},
         "001"},
        // 0 reaches 1 through a plain link only; 2 and 3, which no root
        // reaches, hold each other, and 2 lists 1 as a child.
        {"objects no root reaches keep no sole link into the scene and no loop", 4, {0},
         {plain(0, 1), sole(2, 3, PART), sole(3, 2, PART), sole(2, 1, PART)},
         "0100"},
        // Root 0's fallback link and its child 1 both reach 2; 1 and 2 list
        // each other as children.
        {"an object another link reaches is not entered through a fallback link", 3, {0},
         {fallback(0, 2), sole(0, 1, PART), sole(1, 2, PART), sole(2, 1, PART)},
         "0110"},
        {"a link to an object that is not there", 2, {0}, {sole(0, 1, PART), counted(1, 2, DATA)}, "00"},
    };
    for (const Case& c : aCases) {
        const std::vector<bool> abKept = TsgPlanLinks(c.uObjects, c.aRoots, c.aLinks);
        EXPECT_EQ(shown(abKept), c.sKept) << c.sName;
        if (std::string(c.sName) != "a link to an object that is not there") {
            EXPECT_EQ(link_plan_rule::broken(c.uObjects, c.aRoots, c.aLinks, abKept), "") << c.sName;
        }
    }
}

struct Graph {
    std::size_t uObjects;
    std::vector<std::size_t> aRoots;
    std::vector<TsgPlannedLink> aLinks;
};

// A link of any kind from uFrom to uTo. As a stream's types make them, data
// links are never sole and run down a level of their own (mesh, container),
// so they make no loop among themselves.
TsgPlannedLink randomLink(std::mt19937& random, const std::vector<unsigned>& aLevel, std::size_t uFrom,
                          std::size_t uTo, bool bAsTyped)
{
    const unsigned uKind = random() % 8;
    if (uKind < 2) {
        return uKind == 0 ? plain(uFrom, uTo) : fallback(uFrom, uTo);
    }
    TsgLinkRole eRole = uKind < 4 ? DATA : uKind < 6 ? PART : ONWARD;
    bool bSole = random() % 2 == 0;
    if (bAsTyped && eRole == DATA) {
        bSole = false;
        if (aLevel[uFrom] < aLevel[uTo]) {
            std::swap(uFrom, uTo);
        } else if (aLevel[uFrom] == aLevel[uTo]) {
            eRole = PART;
        }
    }
    return counted(uFrom, uTo, eRole, bSole);
}

// Up to 12 objects and 36 links of every kind, data links as typed when
// asked; else anything goes.
Graph randomGraph(std::mt19937& random, bool bAsTyped)
{
    Graph g;
    g.uObjects = 1 + random() % 12;
    std::vector<unsigned> aLevel(g.uObjects);
    for (unsigned& u : aLevel) {
        u = random() % 4;
    }
    const std::size_t uLinks = random() % (3 * g.uObjects + 1);
    for (std::size_t l = 0; l < uLinks; ++l) {
        const auto uFrom = static_cast<std::size_t>(random() % g.uObjects);
        const auto uTo = static_cast<std::size_t>(random() % g.uObjects);
        g.aLinks.push_back(randomLink(random, aLevel, uFrom, uTo, bAsTyped));
    }
    const std::size_t uRoots = 1 + random() % 3;
    for (std::size_t i = 0; i < uRoots; ++i) {
        g.aRoots.push_back(random() % g.uObjects);
    }
    return g;
}

// Empty when the same graph numbered otherwise, its holders' links listed
// in another interleaving, keeps the same links of every holder the load
// keeps reached. What the load releases is settled in number order.
std::string renumberingChanges(std::mt19937& random, const Graph& g, const std::vector<bool>& abKept)
{
    std::vector<std::size_t> aNumber(g.uObjects);
    std::iota(aNumber.begin(), aNumber.end(), std::size_t{0});
    std::shuffle(aNumber.begin(), aNumber.end(), random);
    // Links sorted by a random key per holder, each holder's own links kept
    // in their order.
    std::vector<std::size_t> aKey(g.uObjects);
    for (auto& k : aKey) {
        k = random();
    }
    std::vector<std::size_t> aOrder(g.aLinks.size());
    std::iota(aOrder.begin(), aOrder.end(), std::size_t{0});
    std::stable_sort(aOrder.begin(), aOrder.end(), [&](std::size_t a, std::size_t b) {
        return aKey[g.aLinks[a].m_uFrom] < aKey[g.aLinks[b].m_uFrom];
    });
    std::vector<TsgPlannedLink> aRenumbered;
    for (const std::size_t l : aOrder) {
        TsgPlannedLink link = g.aLinks[l];
        link.m_uFrom = aNumber[link.m_uFrom];
        link.m_uTo = aNumber[link.m_uTo];
        aRenumbered.push_back(link);
    }
    std::vector<std::size_t> aRenumberedRoots;
    for (const std::size_t r : g.aRoots) {
        aRenumberedRoots.push_back(aNumber[r]);
    }
    const std::vector<bool> abOther = TsgPlanLinks(g.uObjects, aRenumberedRoots, aRenumbered);
    const std::vector<bool> abReached = link_plan_rule::reached(
        g.uObjects, g.aRoots, g.aLinks, [&](std::size_t l) { return !g.aLinks[l].m_bCounted || abKept[l]; });
    for (std::size_t i = 0; i < aOrder.size(); ++i) {
        if (abReached[g.aLinks[aOrder[i]].m_uFrom] && abOther[i] != abKept[aOrder[i]]) {
            return "link " + std::to_string(aOrder[i]) + " decided otherwise";
        }
    }
    return {};
}

// Empty when every link held by what the first roots reach (through the
// links kept and plain links other than fallback ones, as the plan of those
// roots alone keeps them) is decided as that plan decides it: a later root
// changes nothing of what an earlier one's scene keeps.
std::string laterRootsChange(const Graph& g, const std::vector<bool>& abKept)
{
    for (std::size_t p = 1; p < g.aRoots.size(); ++p) {
        const std::vector<std::size_t> aFirst(g.aRoots.begin(), g.aRoots.begin() + std::ptrdiff_t(p));
        const std::vector<bool> abAlone = TsgPlanLinks(g.uObjects, aFirst, g.aLinks);
        const std::vector<bool> abReached = link_plan_rule::reached(g.uObjects, aFirst, g.aLinks, [&](std::size_t l) {
            return g.aLinks[l].m_bCounted ? abAlone[l] : !g.aLinks[l].m_bFallback;
        });
        for (std::size_t l = 0; l < g.aLinks.size(); ++l) {
            if (abReached[g.aLinks[l].m_uFrom] && abAlone[l] != abKept[l]) {
                return "link " + std::to_string(l) + " decided otherwise once root " + std::to_string(p) + " is walked";
            }
        }
    }
    return {};
}

TEST(TsgLinkPlan, RandomGraphsKeepTheRuleUnderAnyNumbering)
{
    std::mt19937 random(20261217u);
    for (int iGraph = 0; iGraph < 4000; ++iGraph) {
        const Graph g = randomGraph(random, true);
        const std::vector<bool> abKept = TsgPlanLinks(g.uObjects, g.aRoots, g.aLinks);
        ASSERT_EQ(link_plan_rule::broken(g.uObjects, g.aRoots, g.aLinks, abKept), "") << "graph " << iGraph;
        ASSERT_EQ(laterRootsChange(g, abKept), "") << "graph " << iGraph;
        ASSERT_EQ(renumberingChanges(random, g, abKept), "") << "graph " << iGraph;
    }
}

// Two to four roots, each over objects of its own linked at random, and
// plain links from each one's objects into the others' (a controller's or
// an effect's object held elsewhere), beside a few counted links across.
Graph rootsReachingEachOther(std::mt19937& random)
{
    Graph g{0, {}, {}};
    const std::size_t uRoots = 2 + random() % 3;
    std::vector<std::size_t> aFirst;
    std::vector<std::size_t> aSize;
    for (std::size_t r = 0; r < uRoots; ++r) {
        aFirst.push_back(g.uObjects);
        aSize.push_back(1 + random() % 4);
        g.uObjects += aSize.back();
    }
    std::vector<unsigned> aLevel(g.uObjects);
    for (unsigned& u : aLevel) {
        u = random() % 4;
    }
    const auto anyOf = [&](std::size_t r) { return aFirst[r] + random() % aSize[r]; };
    for (std::size_t r = 0; r < uRoots; ++r) {
        for (std::size_t l = 0; l < 3 * aSize[r]; ++l) {
            const std::size_t uFrom = anyOf(r);
            const std::size_t uTo = anyOf(r);
            g.aLinks.push_back(randomLink(random, aLevel, uFrom, uTo, true));
        }
        for (std::size_t l = 1 + random() % 3; l > 0; --l) {
            const std::size_t uOther = (r + 1 + random() % (uRoots - 1)) % uRoots;
            const std::size_t uFrom = anyOf(r);
            g.aLinks.push_back(plain(uFrom, anyOf(uOther)));
        }
        if (random() % 2 == 0) {
            const std::size_t uOther = (r + 1 + random() % (uRoots - 1)) % uRoots;
            const std::size_t uFrom = anyOf(r);
            g.aLinks.push_back(randomLink(random, aLevel, uFrom, anyOf(uOther), true));
        }
    }
    // The roots' order is not the objects' order.
    for (std::size_t r = 0; r < uRoots; ++r) {
        g.aRoots.push_back(aFirst[r]);
    }
    std::shuffle(g.aRoots.begin(), g.aRoots.end(), random);
    return g;
}

TEST(TsgLinkPlan, RootsWhosePlainLinksLeadIntoEachOthersReachKeepTheRuleRootByRoot)
{
    std::mt19937 random(20261219u);
    for (int iGraph = 0; iGraph < 1000; ++iGraph) {
        const Graph g = rootsReachingEachOther(random);
        const std::vector<bool> abKept = TsgPlanLinks(g.uObjects, g.aRoots, g.aLinks);
        ASSERT_EQ(link_plan_rule::broken(g.uObjects, g.aRoots, g.aLinks, abKept), "") << "graph " << iGraph;
        ASSERT_EQ(laterRootsChange(g, abKept), "") << "graph " << iGraph;
        ASSERT_EQ(renumberingChanges(random, g, abKept), "") << "graph " << iGraph;
    }
}

// Data links that loop or are sole break what the rule leans on; the plan
// still keeps a shape a load can hold, the same under any numbering.
TEST(TsgLinkPlan, AnyGraphKeepsNoLoopAndOneHolderUnderAnyNumbering)
{
    std::mt19937 random(20261218u);
    for (int iGraph = 0; iGraph < 4000; ++iGraph) {
        const Graph g = randomGraph(random, false);
        const std::vector<bool> abKept = TsgPlanLinks(g.uObjects, g.aRoots, g.aLinks);
        ASSERT_EQ(link_plan_rule::shapeBroken(g.uObjects, g.aLinks, abKept), "") << "graph " << iGraph;
        ASSERT_EQ(laterRootsChange(g, abKept), "") << "graph " << iGraph;
        ASSERT_EQ(renumberingChanges(random, g, abKept), "") << "graph " << iGraph;
    }
}

}  // namespace
