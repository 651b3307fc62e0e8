#pragma once
// The rule engine/core/tsg_link_plan.h states, checked from the outside on
// a numbered graph and one answer per link: the plan's own answers, or what
// a load kept of a graph (link_graph_check.h numbers a loaded graph to
// ask). It follows none of the plan's walk, only what the answers reach.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/tsg_link_plan.h"

namespace link_plan_rule {

// Per object, where the links a filter takes lead.
class Out {
public:
    template <class Take>
    Out(std::size_t uObjects, const std::vector<TsgPlannedLink>& aLinks, Take take) : m_aTargets(uObjects)
    {
        for (std::size_t l = 0; l < aLinks.size(); ++l) {
            if (take(l)) {
                m_aTargets[aLinks[l].m_uFrom].push_back(aLinks[l].m_uTo);
            }
        }
    }

    const std::vector<std::size_t>& Targets(std::size_t v) const { return m_aTargets[v]; }

    // Per object, whether one of aStarts reaches it.
    std::vector<bool> From(const std::vector<std::size_t>& aStarts) const
    {
        std::vector<bool> abReached(m_aTargets.size(), false);
        std::vector<std::size_t> aPending;
        for (const std::size_t s : aStarts) {
            if (s < m_aTargets.size() && !abReached[s]) {
                abReached[s] = true;
                aPending.push_back(s);
            }
        }
        while (!aPending.empty()) {
            const std::size_t v = aPending.back();
            aPending.pop_back();
            for (const std::size_t w : m_aTargets[v]) {
                if (!abReached[w]) {
                    abReached[w] = true;
                    aPending.push_back(w);
                }
            }
        }
        return abReached;
    }

    bool Reaches(std::size_t w, std::size_t u) const { return From({w})[u]; }

private:
    std::vector<std::vector<std::size_t>> m_aTargets;
};

// Objects reached from the roots through the links `take` accepts.
template <class Take>
std::vector<bool> reached(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                          const std::vector<TsgPlannedLink>& aLinks, Take take)
{
    return Out(uObjects, aLinks, take).From(aRoots);
}

inline std::string numbered(std::size_t v) { return std::to_string(v); }

template <class Name>
std::string linkNamed(const std::vector<TsgPlannedLink>& aLinks, std::size_t l, Name name)
{
    return "link " + std::to_string(l) + " (" + name(aLinks[l].m_uFrom) + " -> " + name(aLinks[l].m_uTo) + ")";
}

// Empty when the kept links make a shape a load can hold: one answer per
// link, no plain link kept, no loop of kept links, no sole target with two
// holders. Any graph's plan keeps this, whatever its data links do. `name`
// gives an object's name for the messages.
template <class Name>
std::string shapeBroken(std::size_t uObjects, const std::vector<TsgPlannedLink>& aLinks,
                        const std::vector<bool>& abKept, Name name)
{
    if (abKept.size() != aLinks.size()) {
        return "one answer per link";
    }
    std::vector<int> aiHolders(uObjects, 0);
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        const TsgPlannedLink& link = aLinks[l];
        if (!abKept[l]) {
            continue;
        }
        if (!link.m_bCounted) {
            return "plain " + linkNamed(aLinks, l, name) + " kept";
        }
        if (link.m_uFrom == link.m_uTo) {
            return linkNamed(aLinks, l, name) + " kept, a loop on its own";
        }
        if (link.m_bSole && ++aiHolders[link.m_uTo] > 1) {
            return "a sole target with two holders: " + linkNamed(aLinks, l, name);
        }
    }
    // No loop: every object can be taken once all that links to it is.
    const Out kept(uObjects, aLinks, [&](std::size_t l) { return bool(abKept[l]); });
    std::vector<int> aiIn(uObjects, 0);
    for (std::size_t v = 0; v < uObjects; ++v) {
        for (const std::size_t w : kept.Targets(v)) {
            ++aiIn[w];
        }
    }
    std::vector<std::size_t> aFree;
    for (std::size_t v = 0; v < uObjects; ++v) {
        if (aiIn[v] == 0) {
            aFree.push_back(v);
        }
    }
    std::size_t uTaken = 0;
    while (!aFree.empty()) {
        const std::size_t v = aFree.back();
        aFree.pop_back();
        ++uTaken;
        for (const std::size_t w : kept.Targets(v)) {
            if (--aiIn[w] == 0) {
                aFree.push_back(w);
            }
        }
    }
    return uTaken == uObjects ? std::string() : "a loop of kept links";
}

inline std::string shapeBroken(std::size_t uObjects, const std::vector<TsgPlannedLink>& aLinks,
                               const std::vector<bool>& abKept)
{
    return shapeBroken(uObjects, aLinks, abKept, numbered);
}

// Per link, whether it is one the rule lets go for its target's data: a
// counted link other than data, refused, into an object with a kept data
// link whose target reaches the link's holder through kept links.
inline std::vector<bool> forData(std::size_t uObjects, const std::vector<TsgPlannedLink>& aLinks,
                                 const std::vector<bool>& abKept)
{
    const Out kept(uObjects, aLinks, [&](std::size_t l) { return bool(abKept[l]); });
    const Out keptData(uObjects, aLinks,
                       [&](std::size_t l) { return abKept[l] && aLinks[l].m_eRole == TsgLinkRole::DATA; });
    std::vector<bool> abForData(aLinks.size(), false);
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        const TsgPlannedLink& link = aLinks[l];
        if (!link.m_bCounted || abKept[l] || link.m_eRole == TsgLinkRole::DATA) {
            continue;
        }
        for (const std::size_t w : keptData.Targets(link.m_uTo)) {
            if (kept.Reaches(w, link.m_uFrom)) {
                abForData[l] = true;
                break;
            }
        }
    }
    return abForData;
}

// Empty when the answers keep the rule, else what they break first.
template <class Name>
std::string broken(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                   const std::vector<TsgPlannedLink>& aLinks, const std::vector<bool>& abKept, Name name)
{
    if (std::string sShape = shapeBroken(uObjects, aLinks, abKept, name); !sShape.empty()) {
        return sShape;
    }
    const std::vector<bool> abForData = forData(uObjects, aLinks, abKept);
    const std::vector<bool> abBefore =
        reached(uObjects, aRoots, aLinks, [&](std::size_t l) { return !abForData[l]; });
    const std::vector<bool> abAfter = reached(uObjects, aRoots, aLinks,
                                              [&](std::size_t l) { return !aLinks[l].m_bCounted || abKept[l]; });
    for (std::size_t v = 0; v < uObjects; ++v) {
        if (abBefore[v] && !abAfter[v]) {
            return "object " + name(v) + " no longer reached";
        }
    }
    std::vector<int> aiHolders(uObjects, 0);
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        const TsgPlannedLink& link = aLinks[l];
        if (!abKept[l] || !link.m_bSole) {
            continue;
        }
        ++aiHolders[link.m_uTo];
        if (abBefore[link.m_uTo] && !abAfter[link.m_uFrom]) {
            return "object " + name(link.m_uTo) + " held by one no root reaches";
        }
    }
    const Out kept(uObjects, aLinks, [&](std::size_t l) { return bool(abKept[l]); });
    const Out keptData(uObjects, aLinks,
                       [&](std::size_t l) { return abKept[l] && aLinks[l].m_eRole == TsgLinkRole::DATA; });
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        const TsgPlannedLink& link = aLinks[l];
        if (!link.m_bCounted || abKept[l]) {
            continue;
        }
        const bool bSecond = link.m_bSole && aiHolders[link.m_uTo] > 0;
        // Links of objects no root reaches may go: the load releases them.
        const bool bReleased = !abBefore[link.m_uFrom];
        if (bSecond || bReleased) {
            continue;
        }
        if (link.m_eRole == TsgLinkRole::DATA) {
            if (!keptData.Reaches(link.m_uTo, link.m_uFrom)) {
                return "data " + linkNamed(aLinks, l, name) +
                       " refused, though it closes no loop of data links and its target has no holder";
            }
        } else if (!kept.Reaches(link.m_uTo, link.m_uFrom)) {
            return linkNamed(aLinks, l, name) + " refused, though it closes no loop and its target has no holder";
        }
    }
    return {};
}

inline std::string broken(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                          const std::vector<TsgPlannedLink>& aLinks, const std::vector<bool>& abKept)
{
    return broken(uObjects, aRoots, aLinks, abKept, numbered);
}

}  // namespace link_plan_rule
