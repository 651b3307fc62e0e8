#pragma once
// A graph saved, loaded and compared with what the load made, objects and
// links matched by their saved IDs. What the roots reach in the graph,
// through any link, the loaded scene reaches through the links it kept; a
// counted link the load left out would have closed a loop of the counted
// links kept or given its sole target a second holder; no loop of kept
// counted links; a sole target has one holder at most. A save of the
// loaded scene gives the same bytes as a save of that save's load, and the
// records in another order load to the same bytes.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_failure.h"
#include "tests/engine/links/link_graph.h"

namespace link_graph {

struct Edge {
    std::uint32_t m_uFrom;
    std::uint32_t m_uTo;
    bool m_bCounted;
    bool m_bSole;
    TsgLinkRole m_eRole;
    bool operator<(const Edge& other) const
    {
        return std::tie(m_uFrom, m_uTo, m_bCounted, m_bSole, m_eRole) <
               std::tie(other.m_uFrom, other.m_uTo, other.m_bCounted, other.m_bSole, other.m_eRole);
    }
};

// What the roots reach through every link, by ID, and those objects' links.
struct Reach {
    std::set<std::uint32_t> m_aObjects;
    std::multiset<Edge> m_aLinks;
    // Each object's class, for the messages.
    std::map<std::uint32_t, std::string> m_asClasses;
};

// Links by their ends' IDs.
using Pairs = std::set<std::pair<std::uint32_t, std::uint32_t>>;

// bTargets: through effects' stored targets too; never through the
// counted links aSkipped names.
inline Reach reachOf(const std::vector<TsgObject*>& aRoots, bool bTargets, const Pairs& aSkipped = {})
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
            if ((link.m_bTarget && !bTargets) ||
                (link.m_bCounted && aSkipped.count({p->GetId(), link.m_pTo->GetId()}) != 0)) {
                continue;
            }
            reach.m_aLinks.insert({p->GetId(), link.m_pTo->GetId(), link.m_bCounted, link.m_bSole, link.m_eRole});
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
// The scene holds what the roots reach through any link (stored targets
// too, as they were read); its links reach the same but for what only a
// stored target reached, as the chain's spatial takes its place. One thing
// may go besides: an object entered only through links other than data each
// of which, kept, would close a loop through one of the object's own data
// links and the links kept back to that link's holder. That link goes, not
// the data, and the object with what only it holds is released.
inline std::string comparedWithSource(const std::vector<TsgObject*>& aRoots, const TsgStream& loaded,
                                      const TsgLoadedScene& scene)
{
    const Reach all = reachOf(aRoots, true);
    // The links of everything the scene holds, of what the stored targets
    // alone reached as read too: they hold what they keep as firmly.
    Reach held;
    for (const TsgSceneHold& hold : scene) {
        TsgObject* p = hold.Get();
        held.m_aObjects.insert(p->GetId());
        for (const Link& link : linksOf(p)) {
            held.m_aLinks.insert({p->GetId(), link.m_pTo->GetId(), link.m_bCounted, link.m_bSole, link.m_eRole});
        }
    }
    auto named = [&](std::uint32_t uId) {
        const auto it = all.m_asClasses.find(uId);
        return (it != all.m_asClasses.end() ? it->second : std::string("?")) + " " + std::to_string(uId);
    };
    auto between = [&](const Edge& e) { return ": " + named(e.m_uFrom) + " -> " + named(e.m_uTo); };
    std::multiset<Edge> aKept;
    std::map<std::uint32_t, std::vector<std::uint32_t>> aCountedOut;
    // The same without onward links.
    std::map<std::uint32_t, std::vector<std::uint32_t>> aFirmOut;
    std::map<std::uint32_t, int> aiSoleHolders;
    for (const Edge& e : held.m_aLinks) {
        if (!e.m_bCounted) {
            continue;
        }
        if (aKept.count(e) == all.m_aLinks.count(e)) {
            return "a counted link the graph does not hold" + between(e);
        }
        aKept.insert(e);
        aCountedOut[e.m_uFrom].push_back(e.m_uTo);
        if (e.m_eRole != TsgLinkRole::ONWARD) {
            aFirmOut[e.m_uFrom].push_back(e.m_uTo);
        }
        if (e.m_bSole && ++aiSoleHolders[e.m_uTo] > 1) {
            return "a sole target with two holders" + between(e);
        }
    }
    auto reachesThrough = [](std::map<std::uint32_t, std::vector<std::uint32_t>>& aOut, std::uint32_t uFrom,
                             std::uint32_t uTo) {
        std::set<std::uint32_t> aSeen{uFrom};
        std::vector<std::uint32_t> aPending{uFrom};
        while (!aPending.empty()) {
            const std::uint32_t uId = aPending.back();
            aPending.pop_back();
            if (uId == uTo) {
                return true;
            }
            for (const std::uint32_t uNext : aOut[uId]) {
                if (aSeen.insert(uNext).second) {
                    aPending.push_back(uNext);
                }
            }
        }
        return false;
    };
    auto reaches = [&](std::uint32_t uFrom, std::uint32_t uTo) { return reachesThrough(aCountedOut, uFrom, uTo); };
    // Whether an object's data, through the data of objects the load let
    // go, leads to one it holds that reaches uTo through kept links.
    auto dataLeadsBack = [&](std::uint32_t uFrom, std::uint32_t uTo) {
        std::set<std::uint32_t> aSeen{uFrom};
        std::vector<std::uint32_t> aPending{uFrom};
        while (!aPending.empty()) {
            const std::uint32_t uId = aPending.back();
            aPending.pop_back();
            for (auto it = all.m_aLinks.lower_bound({uId, 0, false, false, TsgLinkRole::ONWARD});
                 it != all.m_aLinks.end() && it->m_uFrom == uId; ++it) {
                if (!it->m_bCounted || it->m_eRole != TsgLinkRole::DATA || !aSeen.insert(it->m_uTo).second) {
                    continue;
                }
                if (held.m_aObjects.count(it->m_uTo) == 0) {
                    aPending.push_back(it->m_uTo);
                } else if (reaches(it->m_uTo, uTo)) {
                    return true;
                }
            }
        }
        return false;
    };
    // The links other than data that go for an object's data.
    Pairs aForData;
    for (const Edge& e : all.m_aLinks) {
        if (!e.m_bCounted || e.m_eRole == TsgLinkRole::DATA || aKept.count(e) == all.m_aLinks.count(e)) {
            continue;
        }
        if (dataLeadsBack(e.m_uTo, e.m_uFrom)) {
            aForData.insert({e.m_uFrom, e.m_uTo});
        }
    }
    const Reach whole = reachOf(aRoots, true, aForData);
    const Reach source = reachOf(aRoots, false, aForData);
    std::set<std::uint32_t> aHeld;
    for (const TsgSceneHold& hold : scene) {
        aHeld.insert(hold.Get()->GetId());
    }
    if (aHeld != whole.m_aObjects) {
        return "the loaded scene holds other objects than the roots reach";
    }
    const Reach after = reachOf(topLevelOf(loaded), false);
    for (const std::uint32_t uId : source.m_aObjects) {
        if (after.m_aObjects.count(uId) == 0) {
            return "an object the roots reached is lost: " + named(uId);
        }
    }
    // No loop: each object is taken once all that links to it is.
    {
        std::map<std::uint32_t, int> aiIn;
        for (const Edge& e : aKept) {
            ++aiIn[e.m_uTo];
        }
        std::vector<std::uint32_t> aFree;
        for (const std::uint32_t uId : held.m_aObjects) {
            if (aiIn[uId] == 0) {
                aFree.push_back(uId);
            }
        }
        std::size_t uTaken = 0;
        while (!aFree.empty()) {
            const std::uint32_t uId = aFree.back();
            aFree.pop_back();
            ++uTaken;
            for (const std::uint32_t uTo : aCountedOut[uId]) {
                if (--aiIn[uTo] == 0) {
                    aFree.push_back(uTo);
                }
            }
        }
        if (uTaken != held.m_aObjects.size()) {
            return "a loop of kept counted links";
        }
    }
    for (auto it = source.m_aLinks.begin(); it != source.m_aLinks.end(); it = source.m_aLinks.upper_bound(*it)) {
        const Edge& e = *it;
        if (!e.m_bCounted || aKept.count(e) == source.m_aLinks.count(e)) {
            continue;
        }
        const bool bSecondHolder = e.m_bSole && aiSoleHolders[e.m_uTo] > 0;
        if (!bSecondHolder && !reaches(e.m_uTo, e.m_uFrom)) {
            return "a counted link refused that closes no loop and gives no second holder" + between(e);
        }
        // Of a loop through a kept holder's own data, an onward link goes.
        if (e.m_eRole == TsgLinkRole::DATA && aHeld.count(e.m_uFrom) != 0 &&
            !reachesThrough(aFirmOut, e.m_uTo, e.m_uFrom)) {
            return "a data link refused where an onward link could go" + between(e);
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
