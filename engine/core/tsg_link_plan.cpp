// The choice in three steps, each a linear pass:
//
// 1. The walk order: depth first from the roots, every link in field order.
// 2. Claims: each sole target takes the first sole link the walk meets of
//    the firmest role any of its holders gives; the other sole links to it
//    are dropped before any loop is looked at.
// 3. Loops, one role at a time from the firmest (DATA) to the most losable
//    (ONWARD): with K the links kept so far (no loop among them) and R the
//    links of this role, a link of R between two strongly connected parts
//    of K + R closes no loop and is kept. Inside a part the objects are put
//    in one order in which every link of K runs forward, as near as K allows
//    to the order a depth-first walk of K + R finishes them in reverse, and
//    a link of R is kept when it runs forward too. Without K inside a part
//    that refuses exactly the walk's back links, one per simple loop.
#include "engine/core/tsg_link_plan.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// Link numbers grouped by holder, each group in field order.
struct Adjacency {
    std::vector<std::size_t> m_aStart;
    std::vector<std::size_t> m_aLink;

    std::size_t Begin(std::size_t v) const { return m_aStart[v]; }
    std::size_t End(std::size_t v) const { return m_aStart[v + 1]; }
};

template <class Key, class Keep>
Adjacency groupBy(std::size_t uObjects, std::size_t uLinks, Key key, Keep keep)
{
    Adjacency adj;
    adj.m_aStart.assign(uObjects + 1, 0);
    for (std::size_t l = 0; l < uLinks; ++l) {
        if (keep(l)) {
            ++adj.m_aStart[key(l) + 1];
        }
    }
    for (std::size_t v = 0; v < uObjects; ++v) {
        adj.m_aStart[v + 1] += adj.m_aStart[v];
    }
    adj.m_aLink.resize(adj.m_aStart[uObjects]);
    std::vector<std::size_t> aNext(adj.m_aStart.begin(), adj.m_aStart.end() - 1);
    for (std::size_t l = 0; l < uLinks; ++l) {
        if (keep(l)) {
            adj.m_aLink[aNext[key(l)]++] = l;
        }
    }
    return adj;
}

struct Frame {
    std::size_t m_uObject;
    std::size_t m_uNext;  // the next position in the object's links
};

// Objects in the order the walk first meets them.
std::vector<std::size_t> walkOrder(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                                   const std::vector<TsgPlannedLink>& aLinks, const Adjacency& adj)
{
    std::vector<std::size_t> aOrder;
    aOrder.reserve(uObjects);
    std::vector<bool> abMet(uObjects, false);
    std::vector<Frame> aPath;
    auto walkFrom = [&](std::size_t uRoot) {
        if (uRoot >= uObjects || abMet[uRoot]) {
            return;
        }
        abMet[uRoot] = true;
        aOrder.push_back(uRoot);
        aPath.push_back({uRoot, adj.Begin(uRoot)});
        while (!aPath.empty()) {
            Frame& frame = aPath.back();
            if (frame.m_uNext == adj.End(frame.m_uObject)) {
                aPath.pop_back();
                continue;
            }
            const std::size_t uTo = aLinks[adj.m_aLink[frame.m_uNext++]].m_uTo;
            if (!abMet[uTo]) {
                abMet[uTo] = true;
                aOrder.push_back(uTo);
                aPath.push_back({uTo, adj.Begin(uTo)});
            }
        }
    };
    for (const std::size_t uRoot : aRoots) {
        walkFrom(uRoot);
    }
    for (std::size_t v = 0; v < uObjects; ++v) {
        walkFrom(v);
    }
    return aOrder;
}

// Strongly connected parts of the links `active` takes (Tarjan's, without
// recursion), walked from the objects in aOrder, and the order in which the
// walk finishes the objects.
template <class Active>
void connectedParts(const std::vector<std::size_t>& aOrder, const std::vector<TsgPlannedLink>& aLinks,
                    const Adjacency& adj, Active active, std::vector<std::size_t>& aPart,
                    std::vector<std::size_t>& aFinished)
{
    const std::size_t uObjects = aOrder.size();
    std::vector<std::size_t> aIndex(uObjects, NONE);
    std::vector<std::size_t> aLow(uObjects, 0);
    std::vector<bool> abOnStack(uObjects, false);
    std::vector<std::size_t> aStack;
    std::vector<Frame> aPath;
    aPart.assign(uObjects, NONE);
    aFinished.clear();
    aFinished.reserve(uObjects);
    std::size_t uNextIndex = 0;
    std::size_t uParts = 0;
    auto enter = [&](std::size_t v) {
        aIndex[v] = aLow[v] = uNextIndex++;
        aStack.push_back(v);
        abOnStack[v] = true;
        aPath.push_back({v, adj.Begin(v)});
    };
    for (const std::size_t uRoot : aOrder) {
        if (aIndex[uRoot] != NONE) {
            continue;
        }
        enter(uRoot);
        while (!aPath.empty()) {
            Frame& frame = aPath.back();
            const std::size_t v = frame.m_uObject;
            if (frame.m_uNext < adj.End(v)) {
                const std::size_t l = adj.m_aLink[frame.m_uNext++];
                if (!active(l)) {
                    continue;
                }
                const std::size_t w = aLinks[l].m_uTo;
                if (aIndex[w] == NONE) {
                    enter(w);
                } else if (abOnStack[w]) {
                    aLow[v] = std::min(aLow[v], aIndex[w]);
                }
                continue;
            }
            aPath.pop_back();
            aFinished.push_back(v);
            if (aLow[v] == aIndex[v]) {
                std::size_t w = NONE;
                do {
                    w = aStack.back();
                    aStack.pop_back();
                    abOnStack[w] = false;
                    aPart[w] = uParts;
                } while (w != v);
                ++uParts;
            }
            if (!aPath.empty()) {
                const std::size_t u = aPath.back().m_uObject;
                aLow[u] = std::min(aLow[u], aLow[v]);
            }
        }
    }
}

// Each object's place in an order in which every link `firm` takes runs
// forward (they make no loop): the objects in aPreferred order, each after
// those of its firm predecessors not yet placed.
template <class Firm>
std::vector<std::size_t> placeAfterFirm(const std::vector<std::size_t>& aPreferred,
                                        const std::vector<TsgPlannedLink>& aLinks, Firm firm)
{
    const std::size_t uObjects = aPreferred.size();
    const Adjacency into = groupBy(
        uObjects, aLinks.size(), [&](std::size_t l) { return aLinks[l].m_uTo; }, firm);
    std::vector<std::size_t> aPlace(uObjects, NONE);
    std::vector<bool> abEntered(uObjects, false);
    std::vector<Frame> aPath;
    std::size_t uNextPlace = 0;
    for (const std::size_t uStart : aPreferred) {
        if (abEntered[uStart]) {
            continue;
        }
        abEntered[uStart] = true;
        aPath.push_back({uStart, into.Begin(uStart)});
        while (!aPath.empty()) {
            Frame& frame = aPath.back();
            if (frame.m_uNext == into.End(frame.m_uObject)) {
                aPlace[frame.m_uObject] = uNextPlace++;
                aPath.pop_back();
                continue;
            }
            const std::size_t u = aLinks[into.m_aLink[frame.m_uNext++]].m_uFrom;
            if (!abEntered[u]) {
                abEntered[u] = true;
                aPath.push_back({u, into.Begin(u)});
            }
        }
    }
    return aPlace;
}

}  // namespace

std::vector<bool> TsgPlanLinks(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                               const std::vector<TsgPlannedLink>& aLinks)
{
    std::vector<bool> abKept(aLinks.size(), false);
    for (const TsgPlannedLink& link : aLinks) {
        if (link.m_uFrom >= uObjects || link.m_uTo >= uObjects) {
            return abKept;
        }
    }
    const Adjacency adj = groupBy(
        uObjects, aLinks.size(), [&](std::size_t l) { return aLinks[l].m_uFrom; }, [](std::size_t) { return true; });
    const std::vector<std::size_t> aOrder = walkOrder(uObjects, aRoots, aLinks, adj);

    constexpr TsgLinkRole ROLES[] = {TsgLinkRole::DATA, TsgLinkRole::PART, TsgLinkRole::ONWARD};

    // Claims, firmest role first, then in walk order.
    std::vector<bool> abCandidate(aLinks.size(), false);
    {
        std::vector<bool> abClaimed(uObjects, false);
        for (const TsgLinkRole eRole : ROLES) {
            for (const std::size_t v : aOrder) {
                for (std::size_t i = adj.Begin(v); i < adj.End(v); ++i) {
                    const std::size_t l = adj.m_aLink[i];
                    const TsgPlannedLink& link = aLinks[l];
                    if (!link.m_bCounted || link.m_eRole != eRole) {
                        continue;
                    }
                    if (link.m_bSole) {
                        if (abClaimed[link.m_uTo]) {
                            continue;
                        }
                        abClaimed[link.m_uTo] = true;
                    }
                    abCandidate[l] = true;
                }
            }
        }
    }

    std::vector<std::size_t> aPart;
    std::vector<std::size_t> aFinished;
    for (const TsgLinkRole eRole : ROLES) {
        auto firm = [&](std::size_t l) { return abKept[l] && aLinks[l].m_eRole > eRole; };
        auto active = [&](std::size_t l) {
            return firm(l) || (abCandidate[l] && aLinks[l].m_eRole == eRole);
        };
        connectedParts(aOrder, aLinks, adj, active, aPart, aFinished);
        std::reverse(aFinished.begin(), aFinished.end());
        const std::vector<std::size_t> aPlace = placeAfterFirm(aFinished, aLinks, firm);
        for (std::size_t l = 0; l < aLinks.size(); ++l) {
            const TsgPlannedLink& link = aLinks[l];
            if (abCandidate[l] && link.m_eRole == eRole) {
                abKept[l] = aPart[link.m_uFrom] != aPart[link.m_uTo] || aPlace[link.m_uFrom] < aPlace[link.m_uTo];
            }
        }
    }
    return abKept;
}
