#pragma once
// A graph saved, loaded and compared with what the load made, objects and
// links matched by their saved IDs: the graph numbered, each counted link
// with whether the load kept it, is held to the rule (link_plan_rule.h). A
// save of the loaded scene gives the same bytes as a save of that save's
// load, and the records in another order load to the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/tsg_link_plan.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_failure.h"
#include "tests/engine/core/links/link_graph.h"
#include "tests/engine/core/links/link_plan_rule.h"

namespace link_graph {

struct Edge {
    std::uint32_t m_uFrom;
    std::uint32_t m_uTo;
    bool m_bCounted;
    bool m_bSole;
    TsgLinkRole m_eRole;
    bool m_bTarget;
    bool operator<(const Edge& other) const
    {
        return std::tie(m_uFrom, m_uTo, m_bCounted, m_bSole, m_eRole, m_bTarget) <
               std::tie(other.m_uFrom, other.m_uTo, other.m_bCounted, other.m_bSole, other.m_eRole,
                        other.m_bTarget);
    }
};

inline Edge edgeOf(TsgObject* pFrom, const Link& link)
{
    return {pFrom->GetId(), link.m_pTo->GetId(), link.m_bCounted, link.m_bSole, link.m_eRole, link.m_bTarget};
}

// What the roots reach through every link, by ID, and those objects' links.
struct Reach {
    std::set<std::uint32_t> m_aObjects;
    std::multiset<Edge> m_aLinks;
    // Each object's class, for the messages.
    std::map<std::uint32_t, std::string> m_asClasses;
};

inline Reach reachOf(const std::vector<TsgObject*>& aRoots)
{
    Reach reach;
    std::vector<TsgObject*> aPending;
    for (TsgObject* p : aRoots) {
        if (reach.m_aObjects.insert(p->GetId()).second) {
            aPending.push_back(p);
        }
    }
    while (!aPending.empty()) {
        TsgObject* p = aPending.back();
        aPending.pop_back();
        reach.m_asClasses[p->GetId()] = p->getTypeRecord()->GetName();
        for (const Link& link : linksOf(p)) {
            reach.m_aLinks.insert(edgeOf(p, link));
            if (reach.m_aObjects.insert(link.m_pTo->GetId()).second) {
                aPending.push_back(link.m_pTo);
            }
        }
    }
    return reach;
}

// A stream whose save writes the records in an order of its own, the
// top-level ones in the order of its list.
class ShuffledSave : public TsgStream {
public:
    explicit ShuffledSave(std::uint32_t uSeed) : m_uSeed(uSeed) {}
    void RegisterTopLevel() override
    {
        TsgStream::RegisterTopLevel();
        std::vector<TsgObject*> aOrder = GetRegistration();
        // The records set the loaded top-level list's order, the writer's
        // (which is not always the list's: one top-level object may reach
        // another): that stays.
        std::vector<TsgObject*> aTop;
        for (TsgObject* p : aOrder) {
            if (IsTopLevel(p)) {
                aTop.push_back(p);
            }
        }
        std::mt19937 random(m_uSeed);
        std::shuffle(aOrder.begin(), aOrder.end(), random);
        std::size_t uNextTop = 0;
        for (TsgObject*& p : aOrder) {
            if (IsTopLevel(p)) {
                p = aTop[uNextTop++];
            }
        }
        ClearRegistration();
        for (TsgObject* p : aOrder) {
            RegisterObject(p);
        }
    }

private:
    std::uint32_t m_uSeed;
};

inline std::vector<TsgObject*> topLevelOf(const TsgStream& stream)
{
    std::vector<TsgObject*> a;
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        a.push_back(stream.GetObjectAt(i));
    }
    return a;
}

inline bool loadBytes(TsgStream& stream, const std::vector<std::uint8_t>& aBytes)
{
    return stream.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data());
}

// Empty when the loaded scene keeps the rule against the graph it came from.
// The graph is numbered as the load's plan would number it, stored targets
// as fallback links; a counted link of an object the scene holds is kept
// when the loaded object holds it. What the load released is gone, so its
// answers cannot be seen: it keeps its data links, as every plan does where
// data makes no loop and is never sole (as the types make it), and nothing
// else, so that a link that went for a target's data may lead there through
// the data of what was released. Besides, what only the loaded objects can
// show: the scene holds just what the rule keeps reached, and the loaded
// links themselves (an effect's target aside, as the chain's spatial takes
// its place) reach what the roots reach without stored targets.
inline std::string comparedWithSource(const std::vector<TsgObject*>& aRoots, const TsgStream& loaded,
                                      const TsgLoadedScene& scene)
{
    const Reach all = reachOf(aRoots);
    std::map<std::uint32_t, std::size_t> aIndexOf;
    std::vector<std::uint32_t> aIdOf;
    for (const std::uint32_t uId : all.m_aObjects) {
        aIndexOf.emplace(uId, aIdOf.size());
        aIdOf.push_back(uId);
    }
    const std::size_t uObjects = aIdOf.size();
    auto named = [&](std::size_t v) { return all.m_asClasses.at(aIdOf[v]) + " " + std::to_string(aIdOf[v]); };
    auto classed = [](TsgObject* p) {
        return std::string(p->getTypeRecord()->GetName()) + " " + std::to_string(p->GetId());
    };
    auto indexOf = [&](const TsgObject* p) {
        const auto it = aIndexOf.find(p->GetId());
        return it != aIndexOf.end() ? it->second : uObjects;
    };
    // What the load made: the objects held, every counted link they hold,
    // and every link as a walk over the loaded scene takes it.
    std::vector<bool> abHeld(uObjects, false);
    std::multiset<Edge> aLoadedCounted;
    std::vector<TsgPlannedLink> aLoadedLinks;
    for (const TsgSceneHold& hold : scene) {
        TsgObject* p = hold.Get();
        const std::size_t v = indexOf(p);
        if (v == uObjects) {
            return "the loaded scene holds an object the roots do not reach: " + classed(p);
        }
        abHeld[v] = true;
        for (const Link& link : linksOf(p)) {
            const std::size_t w = indexOf(link.m_pTo);
            if (w == uObjects) {
                return "a loaded link to an object the roots do not reach: " + named(v) + " -> " + classed(link.m_pTo);
            }
            if (link.m_bCounted) {
                aLoadedCounted.insert(edgeOf(p, link));
            }
            if (!link.m_bTarget) {
                aLoadedLinks.push_back({v, w, link.m_eRole, link.m_bCounted, link.m_bSole});
            }
        }
    }
    for (auto it = aLoadedCounted.begin(); it != aLoadedCounted.end(); it = aLoadedCounted.upper_bound(*it)) {
        if (aLoadedCounted.count(*it) > all.m_aLinks.count(*it)) {
            return "a counted link the graph does not hold: " + named(aIndexOf.at(it->m_uFrom)) + " -> " +
                   named(aIndexOf.at(it->m_uTo));
        }
    }
    std::vector<std::size_t> aRootIndices;
    for (const TsgObject* p : aRoots) {
        aRootIndices.push_back(indexOf(p));
    }
    std::vector<TsgPlannedLink> aLinks;
    std::vector<bool> abKept;
    std::map<Edge, std::size_t> aTaken;
    for (const Edge& e : all.m_aLinks) {
        const std::size_t v = aIndexOf.at(e.m_uFrom);
        TsgPlannedLink link{v, aIndexOf.at(e.m_uTo), e.m_eRole, e.m_bCounted, e.m_bSole};
        link.m_bFallback = e.m_bTarget;
        aLinks.push_back(link);
        if (!e.m_bCounted) {
            abKept.push_back(false);
        } else if (abHeld[v]) {
            abKept.push_back(aTaken[e]++ < aLoadedCounted.count(e));
        } else {
            abKept.push_back(e.m_eRole == TsgLinkRole::DATA && !e.m_bSole);
        }
    }
    if (std::string sBroken = link_plan_rule::broken(uObjects, aRootIndices, aLinks, abKept, named);
        !sBroken.empty()) {
        return sBroken;
    }
    const std::vector<bool> abForData = link_plan_rule::forData(uObjects, aLinks, abKept);
    const std::vector<bool> abReached =
        link_plan_rule::reached(uObjects, aRootIndices, aLinks, [&](std::size_t l) { return !abForData[l]; });
    if (abReached != abHeld) {
        return "the loaded scene holds other objects than the roots reach";
    }
    const std::vector<bool> abWithoutTargets = link_plan_rule::reached(
        uObjects, aRootIndices, aLinks, [&](std::size_t l) { return !abForData[l] && !aLinks[l].m_bFallback; });
    std::vector<std::size_t> aLoadedTop;
    for (const TsgObject* p : topLevelOf(loaded)) {
        aLoadedTop.push_back(indexOf(p));
    }
    const std::vector<bool> abLoadedReach =
        link_plan_rule::reached(uObjects, aLoadedTop, aLoadedLinks, [](std::size_t) { return true; });
    for (std::size_t v = 0; v < uObjects; ++v) {
        if (abWithoutTargets[v] && !abLoadedReach[v]) {
            return "an object the roots reached is lost: " + named(v);
        }
    }
    return {};
}

// Saves the graph, loads it, checks it; then the records in three other
// orders. Empty when all is well, else what went wrong.
inline std::string roundTrip(const Graph& graph, std::uint32_t uSeed)
{
    std::vector<std::uint8_t> aSaved;
    {
        TsgStream stream;
        for (TsgObject* p : graph.GetRoots()) {
            stream.Insert(p);
        }
        if (!stream.SaveToBuffer(aSaved)) {
            return "the graph does not save";
        }
    }
    std::vector<std::uint8_t> aFirst;
    {
        TsgStream stream;
        if (!loadBytes(stream, aSaved)) {
            return "the graph's save does not load: " + TsgLastFailedStreamRecord();
        }
        // Held here as long as the stream, as a caller keeping the scene would.
        const TsgLoadedScene scene = stream.TakeLoaded();
        const std::string sBroken = comparedWithSource(graph.GetRoots(), stream, scene);
        if (!sBroken.empty()) {
            return sBroken;
        }
        if (!stream.SaveToBuffer(aFirst)) {
            return "the loaded scene does not save";
        }
    }
    {
        TsgStream stream;
        std::vector<std::uint8_t> aSecond;
        if (!loadBytes(stream, aFirst) || !stream.SaveToBuffer(aSecond)) {
            return "the loaded scene's save does not load and save";
        }
        if (aSecond != aFirst) {
            return "a save of the loaded scene's load gives other bytes";
        }
    }
    for (std::uint32_t uOrder = 0; uOrder < 3; ++uOrder) {
        std::vector<std::uint8_t> aShuffled;
        {
            ShuffledSave save(uSeed * 3 + uOrder);
            for (TsgObject* p : graph.GetRoots()) {
                save.Insert(p);
            }
            if (!save.SaveToBuffer(aShuffled)) {
                return "the graph does not save in another order";
            }
        }
        TsgStream stream;
        std::vector<std::uint8_t> aAgain;
        if (!loadBytes(stream, aShuffled) || !stream.SaveToBuffer(aAgain)) {
            return "the records in another order do not load and save";
        }
        if (aAgain != aFirst) {
            return "the records in another order load another scene";
        }
    }
    return {};
}

}  // namespace link_graph
