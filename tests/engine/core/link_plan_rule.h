#pragma once
// The rule a link plan keeps, checked from the outside: what the roots reach
// through any link stays reached through plain links and the counted links
// kept, but for what only onward links reach that go for a data link (an
// onward link into an object one of whose kept data links leads back,
// through kept links, to the onward link's holder); no loop of kept counted links;
// a counted link goes only when keeping it would close such a loop or give
// its sole target a second holder; a sole target has at most one holder,
// and one the roots reach.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/tsg_link_plan.h"

namespace link_plan_rule {

// Objects reached from the roots through the links `take` accepts.
template <class Take>
std::vector<bool> reached(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                          const std::vector<TsgPlannedLink>& aLinks, Take take)
{
    std::vector<std::vector<std::size_t>> aOut(uObjects);
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        if (take(l)) {
            aOut[aLinks[l].m_uFrom].push_back(aLinks[l].m_uTo);
        }
    }
    std::vector<bool> abReached(uObjects, false);
    std::vector<std::size_t> aPending;
    for (const std::size_t r : aRoots) {
        if (r < uObjects && !abReached[r]) {
            abReached[r] = true;
            aPending.push_back(r);
        }
    }
    while (!aPending.empty()) {
        const std::size_t v = aPending.back();
        aPending.pop_back();
        for (const std::size_t w : aOut[v]) {
            if (!abReached[w]) {
                abReached[w] = true;
                aPending.push_back(w);
            }
        }
    }
    return abReached;
}

// Empty when the kept links make a shape a load can hold: one answer per
// link, no plain link kept, no loop of kept links, no sole target with two
// holders. Any graph's plan keeps this, whatever its data links do.
inline std::string shapeBroken(std::size_t uObjects, const std::vector<TsgPlannedLink>& aLinks,
                               const std::vector<bool>& abKept)
{
    if (abKept.size() != aLinks.size()) {
        return "one answer per link";
    }
    std::vector<std::vector<std::size_t>> aKeptOut(uObjects);
    std::vector<int> aiHolders(uObjects, 0);
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        const TsgPlannedLink& link = aLinks[l];
        if (!abKept[l]) {
            continue;
        }
        if (!link.m_bCounted) {
            return "plain link " + std::to_string(l) + " kept";
        }
        if (link.m_uFrom == link.m_uTo) {
            return "link " + std::to_string(l) + " kept, a loop on its own";
        }
        if (link.m_bSole && ++aiHolders[link.m_uTo] > 1) {
            return "object " + std::to_string(link.m_uTo) + " has a second holder (link " + std::to_string(l) + ")";
        }
        aKeptOut[link.m_uFrom].push_back(link.m_uTo);
    }
    // No loop: every object can be taken once all that links to it is.
    std::vector<int> aiIn(uObjects, 0);
    for (std::size_t v = 0; v < uObjects; ++v) {
        for (const std::size_t w : aKeptOut[v]) {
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
        for (const std::size_t w : aKeptOut[v]) {
            if (--aiIn[w] == 0) {
                aFree.push_back(w);
            }
        }
    }
    return uTaken == uObjects ? std::string() : "a loop of kept links";
}

// Empty when the plan keeps the rule, else what it breaks first.
inline std::string broken(std::size_t uObjects, const std::vector<std::size_t>& aRoots,
                          const std::vector<TsgPlannedLink>& aLinks, const std::vector<bool>& abKept)
{
    if (std::string sShape = shapeBroken(uObjects, aLinks, abKept); !sShape.empty()) {
        return sShape;
    }
    // Whether w reaches u through kept counted links.
    std::vector<std::vector<std::size_t>> aKeptOut(uObjects);
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        if (abKept[l]) {
            aKeptOut[aLinks[l].m_uFrom].push_back(aLinks[l].m_uTo);
        }
    }
    auto reaches = [&](std::size_t w, std::size_t u) {
        std::vector<bool> abSeen(uObjects, false);
        std::vector<std::size_t> aPending{w};
        abSeen[w] = true;
        while (!aPending.empty()) {
            const std::size_t v = aPending.back();
            aPending.pop_back();
            if (v == u) {
                return true;
            }
            for (const std::size_t x : aKeptOut[v]) {
                if (!abSeen[x]) {
                    abSeen[x] = true;
                    aPending.push_back(x);
                }
            }
        }
        return false;
    };
    // The links other than data that go for a data link of their target.
    std::vector<bool> abForData(aLinks.size(), false);
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        const TsgPlannedLink& link = aLinks[l];
        if (!link.m_bCounted || abKept[l] || link.m_eRole == TsgLinkRole::DATA) {
            continue;
        }
        for (std::size_t d = 0; d < aLinks.size(); ++d) {
            const TsgPlannedLink& data = aLinks[d];
            if (abKept[d] && data.m_uFrom == link.m_uTo && data.m_eRole == TsgLinkRole::DATA &&
                reaches(data.m_uTo, link.m_uFrom)) {
                abForData[l] = true;
            }
        }
    }
    const std::vector<bool> abBefore =
        reached(uObjects, aRoots, aLinks, [&](std::size_t l) { return !abForData[l]; });
    const std::vector<bool> abAfter = reached(uObjects, aRoots, aLinks,
                                              [&](std::size_t l) { return !aLinks[l].m_bCounted || abKept[l]; });
    for (std::size_t v = 0; v < uObjects; ++v) {
        if (abBefore[v] && !abAfter[v]) {
            return "object " + std::to_string(v) + " no longer reached";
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
            return "object " + std::to_string(link.m_uTo) + " held by one no root reaches";
        }
    }
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        const TsgPlannedLink& link = aLinks[l];
        if (!link.m_bCounted || abKept[l]) {
            continue;
        }
        const bool bSecond = link.m_bSole && aiHolders[link.m_uTo] > 0;
        // Links of objects no root reaches may go: the load releases them.
        const bool bReleased = !abBefore[link.m_uFrom];
        if (!bSecond && !bReleased && !reaches(link.m_uTo, link.m_uFrom)) {
            return "link " + std::to_string(l) + " refused, though it closes no loop and its target has no holder";
        }
    }
    return {};
}

}  // namespace link_plan_rule
