// The choice in three steps:
//
// 1. The walk: from the roots in their order, each object is entered
//    through the firmest link that reaches it from what is entered so far:
//    plain links first (they bind nothing), then DATA, PART and ONWARD;
//    among links of one kind the first met goes first, in field order. Fallback links wait until every root is
//    entered and nothing else is left, so an object another link reaches
//    never hangs on one its holder may give up. A counted link that enters an object is
//    kept: nothing kept leaves the new object yet, so it closes no loop, and
//    the object has no holder yet. The links that entered the objects reach
//    everything the roots reach, whatever else is refused. An ONWARD link
//    whose target's data leads back up its holder's entry path is not
//    taken (see the header): it is settled in step 2 if its target is
//    entered another way, else refused.
// 2. Every other counted link held by an object the roots reach, by role
//    (DATA, PART, ONWARD) and then in the order the walk met it, is kept
//    unless it would give a sole target a second holder or close a loop of
//    the links kept so far. One link at a time: a link is refused for what
//    was kept, never for a link that was itself refused.
// 3. The same for the objects no root reaches, each reached object counted
//    as held already: they are released, and hold nothing the scene keeps.
//
// Loops are found against an order of the objects in which every kept link
// runs forward, starting from the walk's order: a link that runs forward
// closes none; one that runs back searches only the objects placed between
// its two ends, and the order is mended over what the search met. A link
// back to an object that entered its holder's walk path through counted
// links is refused without a search. The walk and the sorting are linear;
// the searches are bounded by the stretches of the order the links span.
#include "engine/core/tsg_link_plan.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// Link numbers grouped by holder (or target), each group in field order.
struct Adjacency {
    std::vector<std::size_t> m_aStart;
    std::vector<std::size_t> m_aLink;

    std::size_t Begin(std::size_t v) const { return m_aStart[v]; }
    std::size_t End(std::size_t v) const { return m_aStart[v + 1]; }
};

template <class Key>
Adjacency groupBy(std::size_t uObjects, std::size_t uLinks, Key key)
{
    Adjacency adj;
    adj.m_aStart.assign(uObjects + 1, 0);
    for (std::size_t l = 0; l < uLinks; ++l) {
        if (key(l) != NONE) {
            ++adj.m_aStart[key(l) + 1];
        }
    }
    for (std::size_t v = 0; v < uObjects; ++v) {
        adj.m_aStart[v + 1] += adj.m_aStart[v];
    }
    adj.m_aLink.resize(adj.m_aStart[uObjects]);
    std::vector<std::size_t> aNext(adj.m_aStart.begin(), adj.m_aStart.end() - 1);
    for (std::size_t l = 0; l < uLinks; ++l) {
        if (key(l) != NONE) {
            adj.m_aLink[aNext[key(l)]++] = l;
        }
    }
    return adj;
}

// The walk's kinds of link, the first taken first.
constexpr std::size_t KINDS = 5;
constexpr std::size_t FALLBACK = KINDS - 1;

std::size_t kindOf(const TsgPlannedLink& link)
{
    if (!link.m_bCounted) {
        return link.m_bFallback ? FALLBACK : 0;
    }
    switch (link.m_eRole) {
    case TsgLinkRole::DATA:
        return 1;
    case TsgLinkRole::PART:
        return 2;
    case TsgLinkRole::ONWARD:
        break;
    }
    return 3;
}

struct Walk {
    // Objects in the order entered: those the roots reach first.
    std::vector<std::size_t> m_aOrder;
    std::size_t m_uReached = 0;
    // Per object, the link that entered it; NONE for a start.
    std::vector<std::size_t> m_aEntry;
    // The other counted links, in the order met: those of reached holders first.
    std::vector<std::size_t> m_aMet;
    std::size_t m_uMetReached = 0;
};

Walk walk(std::size_t uObjects, const std::vector<std::size_t>& aRoots, const std::vector<TsgPlannedLink>& aLinks,
          const Adjacency& out)
{
    Walk w;
    w.m_aOrder.reserve(uObjects);
    w.m_aEntry.assign(uObjects, NONE);
    std::vector<bool> abEntered(uObjects, false);
    // Per kind, the links met and not yet taken, from aFirst[kind] on.
    std::vector<std::size_t> aPending[KINDS];
    std::size_t aFirst[KINDS] = {};
    auto enter = [&](std::size_t v, std::size_t uLink) {
        abEntered[v] = true;
        w.m_aEntry[v] = uLink;
        w.m_aOrder.push_back(v);
        for (std::size_t i = out.Begin(v); i < out.End(v); ++i) {
            const std::size_t l = out.m_aLink[i];
            aPending[kindOf(aLinks[l])].push_back(l);
        }
    };
    // Whether entering v from u through an onward link would leave one of
    // v's data links closing a loop of entry links: v's data goes to u or
    // to an object u was entered from through counted links. The onward
    // link goes then, not the data. Costs u's entry path per such link.
    std::vector<std::size_t> aMark(uObjects, NONE);
    // Onward links not taken for a data link, in the order met.
    std::vector<std::size_t> aBarred;
    auto starvesData = [&](std::size_t l) {
        const std::size_t v = aLinks[l].m_uTo;
        bool bData = false;
        for (std::size_t i = out.Begin(v); i < out.End(v) && !bData; ++i) {
            const TsgPlannedLink& data = aLinks[out.m_aLink[i]];
            bData = data.m_bCounted && !data.m_bSole && data.m_eRole == TsgLinkRole::DATA;
        }
        if (!bData) {
            return false;
        }
        for (std::size_t u = aLinks[l].m_uFrom; u != NONE;) {
            aMark[u] = l;
            const std::size_t e = w.m_aEntry[u];
            u = e != NONE && aLinks[e].m_bCounted ? aLinks[e].m_uFrom : NONE;
        }
        for (std::size_t i = out.Begin(v); i < out.End(v); ++i) {
            const TsgPlannedLink& data = aLinks[out.m_aLink[i]];
            if (data.m_bCounted && !data.m_bSole && data.m_eRole == TsgLinkRole::DATA && aMark[data.m_uTo] == l) {
                return true;
            }
        }
        return false;
    };
    auto run = [&](std::size_t uKinds) {
        for (;;) {
            std::size_t k = 0;
            while (k < uKinds && aFirst[k] == aPending[k].size()) {
                ++k;
            }
            if (k == uKinds) {
                return;
            }
            const std::size_t l = aPending[k][aFirst[k]++];
            const bool bStarves = aLinks[l].m_bCounted && aLinks[l].m_eRole == TsgLinkRole::ONWARD &&
                                  !abEntered[aLinks[l].m_uTo] && starvesData(l);
            if (bStarves) {
                aBarred.push_back(l);
                continue;
            }
            if (!abEntered[aLinks[l].m_uTo]) {
                enter(aLinks[l].m_uTo, l);
            } else if (aLinks[l].m_bCounted) {
                w.m_aMet.push_back(l);
            }
        }
    };
    auto walkFrom = [&](std::size_t uStart, std::size_t uKinds) {
        if (uStart < uObjects && !abEntered[uStart]) {
            enter(uStart, NONE);
        }
        run(uKinds);
    };
    for (const std::size_t uRoot : aRoots) {
        walkFrom(uRoot, FALLBACK);
    }
    run(KINDS);
    // One whose target was entered another way is settled as any other;
    // the rest go, and the data they would starve is kept.
    for (const std::size_t l : aBarred) {
        if (abEntered[aLinks[l].m_uTo]) {
            w.m_aMet.push_back(l);
        }
    }
    aBarred.clear();
    w.m_uReached = w.m_aOrder.size();
    w.m_uMetReached = w.m_aMet.size();
    for (std::size_t v = 0; v < uObjects; ++v) {
        walkFrom(v, KINDS);
    }
    w.m_aMet.insert(w.m_aMet.end(), aBarred.begin(), aBarred.end());
    return w;
}

// Whether an object entered another's walk path through counted links
// only: then a link from the second to the first closes a loop of links
// that are kept whatever happens.
class EntryForest {
public:
    EntryForest(const Walk& w, const std::vector<TsgPlannedLink>& aLinks)
    {
        const std::size_t uObjects = w.m_aEntry.size();
        auto parentOf = [&](std::size_t v) {
            const std::size_t l = w.m_aEntry[v];
            return l != NONE && aLinks[l].m_bCounted ? aLinks[l].m_uFrom : NONE;
        };
        const Adjacency children = groupBy(uObjects, uObjects, parentOf);
        m_aFirst.assign(uObjects, 0);
        m_aLast.assign(uObjects, 0);
        std::size_t uNext = 0;
        std::vector<std::pair<std::size_t, std::size_t>> aPath;
        for (std::size_t uTop = 0; uTop < uObjects; ++uTop) {
            if (parentOf(uTop) != NONE) {
                continue;
            }
            m_aFirst[uTop] = uNext++;
            aPath.emplace_back(uTop, children.Begin(uTop));
            while (!aPath.empty()) {
                auto& [v, i] = aPath.back();
                if (i == children.End(v)) {
                    m_aLast[v] = uNext;
                    aPath.pop_back();
                    continue;
                }
                const std::size_t c = children.m_aLink[i++];
                m_aFirst[c] = uNext++;
                aPath.emplace_back(c, children.Begin(c));
            }
        }
    }
    // Whether a is b or on b's path.
    bool Contains(std::size_t a, std::size_t b) const
    {
        return m_aFirst[a] <= m_aFirst[b] && m_aLast[b] <= m_aLast[a];
    }

private:
    std::vector<std::size_t> m_aFirst;
    std::vector<std::size_t> m_aLast;
};

// An order of the objects in which every kept link runs forward.
class LoopFreeOrder {
public:
    LoopFreeOrder(std::vector<std::size_t> aPlace, const std::vector<TsgPlannedLink>& aLinks, const Adjacency& out,
                  const Adjacency& into, const std::vector<bool>& abKept)
        : m_aPlace(std::move(aPlace)), m_aLinks(aLinks), m_out(out), m_into(into), m_abKept(abKept),
          m_aSeenAhead(m_aPlace.size(), 0), m_aSeenBehind(m_aPlace.size(), 0)
    {
    }

    // Whether a kept link from u to w would close no loop; if so the order
    // is mended to let it run forward, and the caller keeps it.
    bool Admits(std::size_t u, std::size_t w)
    {
        if (m_aPlace[u] < m_aPlace[w]) {
            return true;
        }
        if (u == w) {
            return false;
        }
        ++m_uSearch;
        // Ahead of w, up to u's place: reaching u closes the loop.
        m_aAhead.assign(1, w);
        m_aSeenAhead[w] = m_uSearch;
        for (std::size_t i = 0; i < m_aAhead.size(); ++i) {
            const std::size_t x = m_aAhead[i];
            for (std::size_t k = m_out.Begin(x); k < m_out.End(x); ++k) {
                const std::size_t l = m_out.m_aLink[k];
                if (!m_abKept[l]) {
                    continue;
                }
                const std::size_t y = m_aLinks[l].m_uTo;
                if (y == u) {
                    return false;
                }
                if (m_aPlace[y] < m_aPlace[u] && m_aSeenAhead[y] != m_uSearch) {
                    m_aSeenAhead[y] = m_uSearch;
                    m_aAhead.push_back(y);
                }
            }
        }
        // Behind u, down to w's place.
        m_aBehind.assign(1, u);
        m_aSeenBehind[u] = m_uSearch;
        for (std::size_t i = 0; i < m_aBehind.size(); ++i) {
            const std::size_t x = m_aBehind[i];
            for (std::size_t k = m_into.Begin(x); k < m_into.End(x); ++k) {
                const std::size_t l = m_into.m_aLink[k];
                if (!m_abKept[l]) {
                    continue;
                }
                const std::size_t y = m_aLinks[l].m_uFrom;
                if (m_aPlace[y] > m_aPlace[w] && m_aSeenBehind[y] != m_uSearch) {
                    m_aSeenBehind[y] = m_uSearch;
                    m_aBehind.push_back(y);
                }
            }
        }
        // The same places, those behind u first, each side in its own order.
        auto byPlace = [&](std::size_t a, std::size_t b) { return m_aPlace[a] < m_aPlace[b]; };
        std::sort(m_aAhead.begin(), m_aAhead.end(), byPlace);
        std::sort(m_aBehind.begin(), m_aBehind.end(), byPlace);
        m_aPlaces.clear();
        for (const std::size_t v : m_aBehind) {
            m_aPlaces.push_back(m_aPlace[v]);
        }
        for (const std::size_t v : m_aAhead) {
            m_aPlaces.push_back(m_aPlace[v]);
        }
        std::sort(m_aPlaces.begin(), m_aPlaces.end());
        std::size_t i = 0;
        for (const std::size_t v : m_aBehind) {
            m_aPlace[v] = m_aPlaces[i++];
        }
        for (const std::size_t v : m_aAhead) {
            m_aPlace[v] = m_aPlaces[i++];
        }
        return true;
    }

private:
    std::vector<std::size_t> m_aPlace;
    const std::vector<TsgPlannedLink>& m_aLinks;
    const Adjacency& m_out;
    const Adjacency& m_into;
    const std::vector<bool>& m_abKept;
    std::uint64_t m_uSearch = 0;
    std::vector<std::uint64_t> m_aSeenAhead;
    std::vector<std::uint64_t> m_aSeenBehind;
    std::vector<std::size_t> m_aAhead;
    std::vector<std::size_t> m_aBehind;
    std::vector<std::size_t> m_aPlaces;
};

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
    const Adjacency out = groupBy(uObjects, aLinks.size(), [&](std::size_t l) { return aLinks[l].m_uFrom; });
    const Adjacency into = groupBy(uObjects, aLinks.size(), [&](std::size_t l) { return aLinks[l].m_uTo; });
    const Walk w = walk(uObjects, aRoots, aLinks, out);

    std::vector<bool> abHeld(uObjects, false);
    for (const std::size_t l : w.m_aEntry) {
        if (l != NONE && aLinks[l].m_bCounted) {
            abKept[l] = true;
            if (aLinks[l].m_bSole) {
                abHeld[aLinks[l].m_uTo] = true;
            }
        }
    }

    // The objects no root reaches come first: they may link to the rest,
    // never the other way, so such links run forward from the start.
    std::vector<std::size_t> aPlace(uObjects, 0);
    const std::size_t uUnreached = uObjects - w.m_uReached;
    for (std::size_t i = 0; i < uObjects; ++i) {
        aPlace[w.m_aOrder[i]] = i < w.m_uReached ? uUnreached + i : i - w.m_uReached;
    }
    LoopFreeOrder order(std::move(aPlace), aLinks, out, into, abKept);
    const EntryForest entries(w, aLinks);

    constexpr TsgLinkRole ROLES[] = {TsgLinkRole::DATA, TsgLinkRole::PART, TsgLinkRole::ONWARD};
    auto settle = [&](std::size_t uBegin, std::size_t uEnd) {
        for (const TsgLinkRole eRole : ROLES) {
            for (std::size_t i = uBegin; i < uEnd; ++i) {
                const std::size_t l = w.m_aMet[i];
                const TsgPlannedLink& link = aLinks[l];
                if (link.m_eRole != eRole || (link.m_bSole && abHeld[link.m_uTo]) ||
                    entries.Contains(link.m_uTo, link.m_uFrom) || !order.Admits(link.m_uFrom, link.m_uTo)) {
                    continue;
                }
                abKept[l] = true;
                if (link.m_bSole) {
                    abHeld[link.m_uTo] = true;
                }
            }
        }
    };
    settle(0, w.m_uMetReached);
    for (std::size_t i = 0; i < w.m_uReached; ++i) {
        abHeld[w.m_aOrder[i]] = true;
    }
    settle(w.m_uMetReached, w.m_aMet.size());
    return abKept;
}
