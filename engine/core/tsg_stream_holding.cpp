// The loop check of the link pass: every holding link a load noted is
// judged by one depth-first walk before any is resolved.
//
// Checking each link as it is resolved (does the target reach back to the
// holder?) walks what is already linked once per link, quadratic in shapes
// a document can make, and no known online check is linear for every
// shape. Knowing all links first, the walk's back edges are a set whose
// removal leaves no loop, and there are none when the links make no loop:
// then every link is kept, as a check per link would keep it.
#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"

std::size_t TsgStream::PairHash::operator()(const std::pair<const TsgObject*, const TsgObject*>& k) const
{
    const std::size_t uFirst = std::hash<const TsgObject*>()(k.first);
    return uFirst ^ (std::hash<const TsgObject*>()(k.second) + 0x9e3779b97f4a7c15ULL + (uFirst << 6) + (uFirst >> 2));
}

void TsgStream::NoteHoldingLink(TsgStreamLink* pLink, std::uint32_t uAddress, bool bSole)
{
    if (pLink != nullptr && uAddress != 0) {
        m_aHoldingNotes.push_back({pLink, uAddress, bSole});
    }
}

bool TsgStream::MayHold(const TsgObject* pHolder, const TsgObject* pHeld) const
{
    return m_aMayHold.count({pHolder, pHeld}) != 0;
}

void TsgStream::PlanHoldingLinks()
{
    m_aMayHold.clear();
    // Holders in the order the link pass takes them; a record the map does
    // not hold resolves none of its links.
    std::unordered_map<const TsgStreamLink*, std::size_t> aIndexOf;
    aIndexOf.reserve(m_aLoadMap.size());
    std::vector<TsgObject*> aObjects;
    aObjects.reserve(m_aLoadMap.size());
    for (const auto& entry : m_aLoadMap) {
        aIndexOf.emplace(entry.second, aObjects.size());
        aObjects.push_back(entry.second->GetObject());
    }
    const std::size_t uCount = aObjects.size();

    // Each holder's links in the order it noted them, targets as indices.
    struct Edge {
        std::size_t m_uFrom;
        std::size_t m_uTo;
        bool m_bSole;
    };
    std::vector<Edge> aEdges;
    aEdges.reserve(m_aHoldingNotes.size());
    for (const HoldingNote& note : m_aHoldingNotes) {
        const auto itFrom = aIndexOf.find(note.m_pLink);
        const auto itTo = m_aLoadMap.find(note.m_uAddress);
        if (itFrom == aIndexOf.end() || itTo == m_aLoadMap.end() ||
            !TsgObject::IsDerived(itTo->second->GetObject(), &TsgTypeOf<TsgSpatial>)) {
            continue;
        }
        aEdges.push_back({itFrom->second, aIndexOf.at(itTo->second), note.m_bSole});
    }
    m_aHoldingNotes.clear();
    m_aHoldingNotes.shrink_to_fit();
    std::vector<std::size_t> aStart(uCount + 1, 0);
    for (const Edge& edge : aEdges) {
        ++aStart[edge.m_uFrom + 1];
    }
    for (std::size_t i = 0; i < uCount; ++i) {
        aStart[i + 1] += aStart[i];
    }
    std::vector<std::size_t> aTo(aEdges.size());
    std::vector<bool> abSole(aEdges.size());
    {
        std::vector<std::size_t> aNext(aStart.begin(), aStart.end() - 1);
        for (const Edge& edge : aEdges) {
            const std::size_t uAt = aNext[edge.m_uFrom]++;
            aTo[uAt] = edge.m_uTo;
            abSole[uAt] = edge.m_bSole;
        }
    }
    aEdges.clear();
    aEdges.shrink_to_fit();

    // A sole link goes to the first holder that names the target; the
    // others are refused whatever the walk finds.
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<bool> abTaken(aTo.size(), true);
    {
        std::vector<std::size_t> aClaimedBy(uCount, NONE);
        for (std::size_t uFrom = 0; uFrom < uCount; ++uFrom) {
            for (std::size_t e = aStart[uFrom]; e < aStart[uFrom + 1]; ++e) {
                if (!abSole[e]) {
                    continue;
                }
                std::size_t& uClaim = aClaimedBy[aTo[e]];
                if (uClaim == NONE) {
                    uClaim = uFrom;
                }
                abTaken[e] = uClaim == uFrom;
            }
        }
    }

    // Depth first from each holder in link-pass order, the links of each in
    // their order: a link back to a holder still on the walk's path closes
    // a loop and is refused; every other taken link is kept.
    enum : unsigned char { UNSEEN, ON_PATH, DONE };
    std::vector<unsigned char> aState(uCount, UNSEEN);
    struct Frame {
        std::size_t m_uObject;
        std::size_t m_uEdge;
    };
    std::vector<Frame> aPath;
    for (std::size_t uRoot = 0; uRoot < uCount; ++uRoot) {
        if (aState[uRoot] != UNSEEN) {
            continue;
        }
        aState[uRoot] = ON_PATH;
        aPath.push_back({uRoot, aStart[uRoot]});
        while (!aPath.empty()) {
            Frame& frame = aPath.back();
            if (frame.m_uEdge == aStart[frame.m_uObject + 1]) {
                aState[frame.m_uObject] = DONE;
                aPath.pop_back();
                continue;
            }
            const std::size_t e = frame.m_uEdge++;
            if (!abTaken[e]) {
                continue;
            }
            const std::size_t uTo = aTo[e];
            if (aState[uTo] == ON_PATH) {
                continue;
            }
            m_aMayHold.insert({aObjects[frame.m_uObject], aObjects[uTo]});
            if (aState[uTo] == UNSEEN) {
                aState[uTo] = ON_PATH;
                aPath.push_back({uTo, aStart[uTo]});
            }
        }
    }
}
