// The loop check of the link pass: every counted link a load queued, of
// whatever kind, is judged by one depth-first walk before any is resolved.
//
// Checking each link as it is resolved (does the target reach back to the
// holder?) walks what is already linked once per link, quadratic in shapes
// a document can make, and no known online check is linear for every
// shape. Knowing all links first, the walk's back edges are a set whose
// removal leaves no loop, and there are none when the links make no loop:
// then every link is kept, as a check per link would keep it.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"

void TsgStream::AddCountedLinkOfType(TsgStreamLink* pLink, std::uint32_t uAddress, const TsgTypeRecord* pRecord,
                                     bool bSole)
{
    if (pLink == nullptr) {
        return;
    }
    if (uAddress == 0) {
        pLink->AddId(0);
        return;
    }
    pLink->AddId(uAddress, static_cast<std::int32_t>(m_aCountedNotes.size()));
    m_aCountedNotes.push_back({pLink, uAddress, pRecord, bSole, false});
}

TsgObject* TsgStream::GetCountedFromMapOfType(TsgStreamLink* pLink, const TsgTypeRecord* pRecord)
{
    if (pLink == nullptr) {
        return nullptr;
    }
    const std::uint32_t uAddress = pLink->GetNextId();
    const std::int32_t iNote = pLink->GetLastNote();
    if (iNote < 0 || static_cast<std::size_t>(iNote) >= m_aCountedNotes.size() ||
        !m_aCountedNotes[static_cast<std::size_t>(iNote)].m_bKept) {
        return nullptr;
    }
    return GetFromMapOfType(uAddress, pRecord);
}

void TsgStream::PlanCountedLinks()
{
    // Holders in the order the link pass takes them; a record the map does
    // not hold resolves none of its links.
    std::unordered_map<const TsgStreamLink*, std::size_t> aIndexOf;
    aIndexOf.reserve(m_aLoadMap.size());
    for (const auto& entry : m_aLoadMap) {
        aIndexOf.emplace(entry.second, aIndexOf.size());
    }
    const std::size_t uCount = aIndexOf.size();

    // Each holder's links in the order it queued them, targets as indices.
    struct Edge {
        std::size_t m_uFrom;
        std::size_t m_uTo;
        std::size_t m_uNote;
    };
    std::vector<Edge> aEdges;
    aEdges.reserve(m_aCountedNotes.size());
    for (std::size_t n = 0; n < m_aCountedNotes.size(); ++n) {
        const CountedNote& note = m_aCountedNotes[n];
        const auto itFrom = aIndexOf.find(note.m_pLink);
        const auto itTo = m_aLoadMap.find(note.m_uAddress);
        if (itFrom == aIndexOf.end() || itTo == m_aLoadMap.end() ||
            !TsgObject::IsDerived(itTo->second->GetObject(), note.m_pRecord)) {
            continue;
        }
        aEdges.push_back({itFrom->second, aIndexOf.at(itTo->second), n});
    }
    std::vector<std::size_t> aStart(uCount + 1, 0);
    for (const Edge& edge : aEdges) {
        ++aStart[edge.m_uFrom + 1];
    }
    for (std::size_t i = 0; i < uCount; ++i) {
        aStart[i + 1] += aStart[i];
    }
    std::vector<std::size_t> aTo(aEdges.size());
    std::vector<std::size_t> aNote(aEdges.size());
    {
        std::vector<std::size_t> aNext(aStart.begin(), aStart.end() - 1);
        for (const Edge& edge : aEdges) {
            const std::size_t uAt = aNext[edge.m_uFrom]++;
            aTo[uAt] = edge.m_uTo;
            aNote[uAt] = edge.m_uNote;
        }
    }
    aEdges.clear();
    aEdges.shrink_to_fit();

    // Depth first from each holder in link-pass order, the links of each in
    // their order: a link back to a holder still on the walk's path closes
    // a loop and is refused; every other link is kept, but a sole one only
    // while its target has no holder yet. A target whose first sole link
    // was refused as a loop goes to the next holder the walk meets, which
    // closes none: no link the walk keeps runs back along its path.
    enum : unsigned char { UNSEEN, ON_PATH, DONE };
    std::vector<unsigned char> aState(uCount, UNSEEN);
    std::vector<bool> abClaimed(uCount, false);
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
            const std::size_t uTo = aTo[e];
            const bool bSole = m_aCountedNotes[aNote[e]].m_bSole;
            if (aState[uTo] == ON_PATH || (bSole && abClaimed[uTo])) {
                continue;
            }
            if (bSole) {
                abClaimed[uTo] = true;
            }
            m_aCountedNotes[aNote[e]].m_bKept = true;
            if (aState[uTo] == UNSEEN) {
                aState[uTo] = ON_PATH;
                aPath.push_back({uTo, aStart[uTo]});
            }
        }
    }
}
