/*
 * Chooses which plain links should keep their targets alive, for objects that no counted link
 * holds. It groups objects that lead to each other into parts, puts the parts in an order that
 * follows the counted links and first finders, and keeps each plain link that runs forward in that
 * order. The chosen holds therefore close no loop, even together with the counted links between
 * parts.
 */
#include "engine/core/tsg_plain_keepers.h"

#include <algorithm>
#include <cstddef>

namespace {

// Links by source, as offsets into one array.
struct Graph {
    // Has one entry more than there are objects: the links of v lie from aiStart[v] up to, but not
    // including, aiStart[v + 1].
    std::vector<int> aiStart;
    std::vector<int> aiTo;

    int Begin(int v) const { return aiStart[static_cast<std::size_t>(v)]; }
    int End(int v) const { return aiStart[static_cast<std::size_t>(v) + 1]; }
    int To(int e) const { return aiTo[static_cast<std::size_t>(e)]; }
};

Graph makeGraph(int n, const std::vector<std::pair<int, int>>& aEdges)
{
    Graph g;
    // Counts go one place up so that the running sum turns them into starts. For 3 objects and
    // links 0-1, 0-2, 2-1 the counts 0, 2, 0, 1 become 0, 2, 2, 3, and aiTo becomes 1, 2, 1.
    g.aiStart.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const auto& e : aEdges) {
        ++g.aiStart[static_cast<std::size_t>(e.first) + 1];
    }
    for (std::size_t i = 1; i < g.aiStart.size(); ++i) {
        g.aiStart[i] += g.aiStart[i - 1];
    }
    g.aiTo.resize(aEdges.size());
    // Filling moves these positions forward, so it works on a copy and leaves the starts intact.
    std::vector<int> aiFill(g.aiStart.begin(), g.aiStart.end() - 1);
    for (const auto& e : aEdges) {
        g.aiTo[static_cast<std::size_t>(aiFill[static_cast<std::size_t>(e.first)]++)] = e.second;
    }
    return g;
}

// Strongly connected parts, by a loop rather than one frame per link.
std::vector<int> strongParts(const Graph& g, int n, int& iParts)
{
    const auto N = static_cast<std::size_t>(n);
    // -1 marks an object not met yet; otherwise this is its place in the order of meeting. aiLow
    // is the earliest such place found reachable within the part still open.
    std::vector<int> aiIndex(N, -1);
    std::vector<int> aiLow(N, 0);
    std::vector<int> aiPart(N, -1);
    std::vector<bool> abOnStack(N, false);
    std::vector<int> aiStack;
    std::vector<std::pair<int, int>> aCalls;  // (object, next link to follow)
    int iNext = 0;
    iParts = 0;
    for (int s = 0; s < n; ++s) {
        if (aiIndex[static_cast<std::size_t>(s)] >= 0) {
            continue;
        }
        auto enter = [&](int v) {
            aiIndex[static_cast<std::size_t>(v)] = aiLow[static_cast<std::size_t>(v)] = iNext++;
            aiStack.push_back(v);
            abOnStack[static_cast<std::size_t>(v)] = true;
            aCalls.emplace_back(v, g.Begin(v));
        };
        enter(s);
        while (!aCalls.empty()) {
            // Copied out, and the position advanced before entering w, because enter may grow
            // aCalls and move its entries.
            const int v = aCalls.back().first;
            const int e = aCalls.back().second;
            const auto V = static_cast<std::size_t>(v);
            if (e < g.End(v)) {
                ++aCalls.back().second;
                const int w = g.To(e);
                const auto W = static_cast<std::size_t>(w);
                if (aiIndex[W] < 0) {
                    enter(w);
                } else if (abOnStack[W]) {
                    aiLow[V] = std::min(aiLow[V], aiIndex[W]);
                }
                continue;
            }
            // Nothing below v leads to an earlier object, so v and all above it on the stack form
            // one part. With links 0-1, 1-0 and 1-2, object 2 closes part 0 alone, then 0 closes
            // part 1 with 1 in it.
            if (aiLow[V] == aiIndex[V]) {
                int w = -1;
                do {
                    w = aiStack.back();
                    aiStack.pop_back();
                    abOnStack[static_cast<std::size_t>(w)] = false;
                    aiPart[static_cast<std::size_t>(w)] = iParts;
                } while (w != v);
                ++iParts;
            }
            aCalls.pop_back();
            // What a nested call would do on its return: the object that led to v takes over the
            // earliest place v reached.
            if (!aCalls.empty()) {
                const auto U = static_cast<std::size_t>(aCalls.back().first);
                aiLow[U] = std::min(aiLow[U], aiLow[V]);
            }
        }
    }
    return aiPart;
}

}  // namespace

// All indices must lie in 0 .. n - 1, and aiFinder needs an entry per object, negative where there
// is no finder. The pairs returned are (keeper, kept object); an object can get several keepers or
// none.
std::vector<std::pair<int, int>> TsgChoosePlainKeepers(const std::vector<bool>& abHeld,
                                                       const std::vector<int>& aiFinder,
                                                       const std::vector<std::pair<int, int>>& aEdges)
{
    const int n = static_cast<int>(abHeld.size());
    const auto N = static_cast<std::size_t>(n);
    // What may be counted (a link into a held object may be either kind),
    // and each plainly held object's first finder as if it kept it, so the
    // order below follows the walk from the top-level objects.
    std::vector<std::pair<int, int>> aOrderEdges;
    std::vector<bool> abTarget(N, false);
    for (const auto& e : aEdges) {
        if (abHeld[static_cast<std::size_t>(e.second)]) {
            aOrderEdges.push_back(e);
        } else if (e.first != e.second) {
            abTarget[static_cast<std::size_t>(e.second)] = true;
        }
    }
    for (int v = 0; v < n; ++v) {
        const int u = aiFinder[static_cast<std::size_t>(v)];
        if (u >= 0 && u != v && !abHeld[static_cast<std::size_t>(v)]) {
            aOrderEdges.emplace_back(u, v);
        }
    }
    const Graph g = makeGraph(n, aOrderEdges);
    int iParts = 0;
    const std::vector<int> aiPart = strongParts(g, n, iParts);

    // An order of the parts along every link between them; a part holding
    // a plainly linked object waits while any other part is ready, so that
    // its linkers come before it wherever the links allow.
    const auto P = static_cast<std::size_t>(iParts);
    std::vector<int> aiWaiting(P, 0);
    std::vector<bool> abLate(P, false);
    std::vector<std::vector<int>> aaMembers(P);
    for (int v = 0; v < n; ++v) {
        const auto c = static_cast<std::size_t>(aiPart[static_cast<std::size_t>(v)]);
        aaMembers[c].push_back(v);
        if (abTarget[static_cast<std::size_t>(v)]) {
            abLate[c] = true;
        }
    }
    for (const auto& e : aOrderEdges) {
        const int a = aiPart[static_cast<std::size_t>(e.first)];
        const int b = aiPart[static_cast<std::size_t>(e.second)];
        if (a != b) {
            // Counted per link, repeated ones included; the loop below takes off one per link in
            // the same way, so the count reaches zero exactly at the last.
            ++aiWaiting[static_cast<std::size_t>(b)];
        }
    }
    std::vector<int> aiReady;
    std::vector<int> aiReadyLate;
    for (int c = iParts - 1; c >= 0; --c) {
        if (aiWaiting[static_cast<std::size_t>(c)] == 0) {
            (abLate[static_cast<std::size_t>(c)] ? aiReadyLate : aiReady).push_back(c);
        }
    }
    std::vector<int> aiPlace(P, 0);
    int iPlace = 0;
    // Let 0 and 1 both link plainly to 2, found first by 0. After 0 is placed, 2 is ready but
    // late, so 1 goes first and both links run forward; without the wait, 2 could be placed before
    // 1 and lose that keeper.
    while (!aiReady.empty() || !aiReadyLate.empty()) {
        std::vector<int>& aiFrom = aiReady.empty() ? aiReadyLate : aiReady;
        const int c = aiFrom.back();
        aiFrom.pop_back();
        aiPlace[static_cast<std::size_t>(c)] = iPlace++;
        for (int v : aaMembers[static_cast<std::size_t>(c)]) {
            for (int e = g.Begin(v); e < g.End(v); ++e) {
                const auto d = static_cast<std::size_t>(aiPart[static_cast<std::size_t>(g.To(e))]);
                // Links inside the part were not counted, so the first test must skip them before
                // anything is taken off.
                if (static_cast<int>(d) != c && --aiWaiting[d] == 0) {
                    (abLate[d] ? aiReadyLate : aiReady).push_back(static_cast<int>(d));
                }
            }
        }
    }

    // Every plain link that runs forward keeps its object: the holds then
    // all run forward too, apart from counted ones inside one part.
    std::vector<std::pair<int, int>> aKeeps;
    // If 0 and 1 link plainly to each other and 0 found 1, 0 is placed first: 0 keeps 1, while the
    // link back keeps nothing. Links within one part, an object's link to itself among them, keep
    // nothing either.
    for (const auto& e : aEdges) {
        const auto a = static_cast<std::size_t>(aiPart[static_cast<std::size_t>(e.first)]);
        const auto b = static_cast<std::size_t>(aiPart[static_cast<std::size_t>(e.second)]);
        if (!abHeld[static_cast<std::size_t>(e.second)] && a != b && aiPlace[a] < aiPlace[b]) {
            aKeeps.push_back(e);
        }
    }
    // Sorting brings repeated links together, as unique drops only neighbours; a holder with two
    // links to one object keeps it once.
    std::sort(aKeeps.begin(), aKeeps.end());
    aKeeps.erase(std::unique(aKeeps.begin(), aKeeps.end()), aKeeps.end());
    return aKeeps;
}
