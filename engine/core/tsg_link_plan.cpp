// How the plan keeps the rule tsg_link_plan.h states: one depth-first walk
// over the counted links, the shape in which a link is decided the moment
// it is met.
//
// - The roots are taken in their order. From each, the walk follows counted
//   links depth first, an object's data links first, then its parts, then
//   its links onward, each kind in field order. Plain links are queued and
//   walked from once the counted walk they were met in is done, so a
//   counted walk never pauses for another: every object on the walk's path
//   was entered from the one before it through a counted link kept. The
//   queue is empty before the next root is taken, so a root's scene is
//   settled before the next root is walked.
//   Fallback links are queued apart and taken only when nothing else is
//   left, after the last root.
// - A counted link to an object not yet entered enters it and is kept; one
//   to an object on the walk's path closes a loop with the path and goes;
//   one to an object whose walk is done is kept, unless its sole target has
//   a holder. Every kept link runs from an object whose walk ends later to
//   one whose walk ended earlier, hence no loop.
// - A link of any role but data into an object not yet entered goes when
//   that object's data, through data of objects not yet entered, leads to
//   an object on the path: entered now, that data link would be the link
//   back that goes. With data making no loop of its own and never sole,
//   every data link is kept, and the link that went closes a loop through
//   them and the path, wherever its target is entered after.
// - Objects no root reaches are walked last, in number order, each one the
//   roots reach counted as held.
//
// The walk is linear in objects and links, but for the look at a target's
// data not yet entered, made once per link other than data into an object
// not yet entered: a geometry's shaders and their constants, a screen
// polygon's or a patch mesh's mesh, a handful by their types.
#include "engine/core/tsg_link_plan.h"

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

// Groups the links `key` gives a group for; within a group, those `rank`
// puts first come first, then field order.
template <class Key, class Rank>
Adjacency groupBy(std::size_t uObjects, std::size_t uLinks, Key key, Rank rank, std::size_t uRanks)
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
    for (std::size_t r = 0; r < uRanks; ++r) {
        for (std::size_t l = 0; l < uLinks; ++l) {
            if (key(l) != NONE && rank(l) == r) {
                adj.m_aLink[aNext[key(l)]++] = l;
            }
        }
    }
    return adj;
}

template <class Key>
Adjacency groupBy(std::size_t uObjects, std::size_t uLinks, Key key)
{
    return groupBy(uObjects, uLinks, key, [](std::size_t) { return std::size_t{0}; }, 1);
}

// A data link that binds its holder to its target's content.
bool isData(const TsgPlannedLink& link)
{
    return link.m_bCounted && !link.m_bSole && link.m_eRole == TsgLinkRole::DATA;
}

class Planner {
public:
    Planner(std::size_t uObjects, const std::vector<TsgPlannedLink>& aLinks)
        : m_uObjects(uObjects), m_aLinks(aLinks), m_abKept(aLinks.size(), false)
    {
        const std::size_t uLinks = aLinks.size();
        m_plain = groupBy(uObjects, uLinks,
                          [&](std::size_t l) { return aLinks[l].m_bCounted ? NONE : aLinks[l].m_uFrom; });
        // The counted links in the order the walk follows them.
        m_walked = groupBy(
            uObjects, uLinks, [&](std::size_t l) { return aLinks[l].m_bCounted ? aLinks[l].m_uFrom : NONE; },
            [&](std::size_t l) {
                switch (aLinks[l].m_eRole) {
                case TsgLinkRole::DATA:
                    return std::size_t{0};
                case TsgLinkRole::PART:
                    return std::size_t{1};
                case TsgLinkRole::ONWARD:
                    break;
                }
                return std::size_t{2};
            },
            3);
        m_dataInto =
            groupBy(uObjects, uLinks, [&](std::size_t l) { return isData(aLinks[l]) ? aLinks[l].m_uTo : NONE; });
        // Data links whose target has data of its own: the ways the look
        // at an object's data goes past its own data links.
        std::vector<bool> abHasData(uObjects, false);
        for (const TsgPlannedLink& link : aLinks) {
            if (isData(link)) {
                abHasData[link.m_uFrom] = true;
            }
        }
        m_deepData = groupBy(uObjects, uLinks, [&](std::size_t l) {
            return isData(aLinks[l]) && abHasData[aLinks[l].m_uTo] ? aLinks[l].m_uFrom : NONE;
        });
        m_aeState.assign(uObjects, State::UNSEEN);
        m_abHeld.assign(uObjects, false);
        m_abReached.assign(uObjects, false);
        m_aOpenData.assign(uObjects, 0);
        m_aLooked.assign(uObjects, 0);
    }

    std::vector<bool> Plan(const std::vector<std::size_t>& aRoots)
    {
        for (const std::size_t uRoot : aRoots) {
            WalkFrom(uRoot);
            Drain(false);
        }
        Drain(true);
        for (std::size_t v = 0; v < m_uObjects; ++v) {
            m_abReached[v] = m_aeState[v] != State::UNSEEN;
        }
        m_bUnreached = true;
        for (std::size_t v = 0; v < m_uObjects; ++v) {
            WalkFrom(v);
            Drain(true);
        }
        return std::move(m_abKept);
    }

private:
    enum class State : std::uint8_t { UNSEEN, OPEN, DONE };

    // Walks plain links queued so far, the fallback ones only when asked
    // and nothing else is left.
    void Drain(bool bFallback)
    {
        for (;;) {
            std::size_t v = NONE;
            if (m_uPlainAt < m_aPlain.size()) {
                v = m_aPlain[m_uPlainAt++];
            } else if (bFallback && m_uFallbackAt < m_aFallback.size()) {
                v = m_aFallback[m_uFallbackAt++];
            } else {
                return;
            }
            WalkFrom(v);
        }
    }

    void Open(std::size_t v)
    {
        m_aeState[v] = State::OPEN;
        for (std::size_t i = m_dataInto.Begin(v); i < m_dataInto.End(v); ++i) {
            ++m_aOpenData[m_aLinks[m_dataInto.m_aLink[i]].m_uFrom];
        }
        for (std::size_t i = m_plain.Begin(v); i < m_plain.End(v); ++i) {
            const TsgPlannedLink& link = m_aLinks[m_plain.m_aLink[i]];
            (link.m_bFallback ? m_aFallback : m_aPlain).push_back(link.m_uTo);
        }
        m_aPath.emplace_back(v, m_walked.Begin(v));
    }

    void Close(std::size_t v)
    {
        m_aeState[v] = State::DONE;
        for (std::size_t i = m_dataInto.Begin(v); i < m_dataInto.End(v); ++i) {
            --m_aOpenData[m_aLinks[m_dataInto.m_aLink[i]].m_uFrom];
        }
    }

    bool HasHolder(std::size_t v) const { return m_abHeld[v] || (m_bUnreached && m_abReached[v]); }

    void Keep(std::size_t l)
    {
        m_abKept[l] = true;
        if (m_aLinks[l].m_bSole) {
            m_abHeld[m_aLinks[l].m_uTo] = true;
        }
    }

    // Whether v's data, through data of objects not yet entered, reaches an
    // object on the path.
    bool DataLeadsBack(std::size_t v)
    {
        if (m_aOpenData[v] > 0) {
            return true;
        }
        ++m_uLook;
        m_aLooking.assign(1, v);
        m_aLooked[v] = m_uLook;
        while (!m_aLooking.empty()) {
            const std::size_t x = m_aLooking.back();
            m_aLooking.pop_back();
            for (std::size_t i = m_deepData.Begin(x); i < m_deepData.End(x); ++i) {
                const std::size_t y = m_aLinks[m_deepData.m_aLink[i]].m_uTo;
                if (m_aeState[y] != State::UNSEEN || m_aLooked[y] == m_uLook) {
                    continue;
                }
                if (m_aOpenData[y] > 0) {
                    return true;
                }
                m_aLooked[y] = m_uLook;
                m_aLooking.push_back(y);
            }
        }
        return false;
    }

    void WalkFrom(std::size_t uStart)
    {
        if (uStart >= m_uObjects || m_aeState[uStart] != State::UNSEEN) {
            return;
        }
        Open(uStart);
        while (!m_aPath.empty()) {
            auto& [x, i] = m_aPath.back();
            if (i == m_walked.End(x)) {
                Close(x);
                m_aPath.pop_back();
                continue;
            }
            const std::size_t l = m_walked.m_aLink[i++];
            const TsgPlannedLink& link = m_aLinks[l];
            const std::size_t v = link.m_uTo;
            switch (m_aeState[v]) {
            case State::UNSEEN:
                if (link.m_eRole == TsgLinkRole::DATA || !DataLeadsBack(v)) {
                    Keep(l);
                    Open(v);
                }
                break;
            case State::OPEN:
                break;
            case State::DONE:
                if (!(link.m_bSole && HasHolder(v))) {
                    Keep(l);
                }
                break;
            }
        }
    }

    std::size_t m_uObjects;
    const std::vector<TsgPlannedLink>& m_aLinks;
    std::vector<bool> m_abKept;
    Adjacency m_plain;
    Adjacency m_walked;
    Adjacency m_dataInto;
    Adjacency m_deepData;
    std::vector<State> m_aeState;
    std::vector<bool> m_abHeld;
    std::vector<bool> m_abReached;
    bool m_bUnreached = false;
    // Per object, how many of its data links lead to an object on the path.
    std::vector<std::size_t> m_aOpenData;
    std::vector<std::pair<std::size_t, std::size_t>> m_aPath;
    std::vector<std::size_t> m_aPlain;
    std::size_t m_uPlainAt = 0;
    std::vector<std::size_t> m_aFallback;
    std::size_t m_uFallbackAt = 0;
    std::vector<std::uint64_t> m_aLooked;
    std::uint64_t m_uLook = 0;
    std::vector<std::size_t> m_aLooking;
};

}  // namespace

std::vector<bool> TsgPlanLinks(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                               const std::vector<TsgPlannedLink>& aLinks)
{
    for (const TsgPlannedLink& link : aLinks) {
        if (link.m_uFrom >= uObjects || link.m_uTo >= uObjects) {
            return std::vector<bool>(aLinks.size(), false);
        }
    }
    return Planner(uObjects, aLinks).Plan(aRoots);
}
