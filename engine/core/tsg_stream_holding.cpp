// The loop check of the link pass: every counted link a load queued, of
// whatever kind, is judged by one plan before any is resolved.
//
// Checking each link as it is resolved (does the target reach back to the
// holder?) walks what is already linked once per link, quadratic in shapes
// a document can make, and which link of a loop it meets last follows the
// records' order. Knowing all links first, the plan chooses by the links'
// roles and one walk from the top-level objects, and keeps every link when
// the links make no loop, as a check per link would.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/core/tsg_link_plan.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"

void TsgStream::AddCountedLinkOfType(TsgStreamLink* pLink, std::uint32_t uAddress, const TsgTypeRecord* pRecord,
                                     TsgLinkRole eRole, bool bSole)
{
    if (pLink == nullptr) {
        return;
    }
    if (uAddress == 0) {
        pLink->AddId(0);
        return;
    }
    pLink->AddId(uAddress, static_cast<std::int32_t>(m_aCountedNotes.size()));
    m_aCountedNotes.push_back({pLink, uAddress, pRecord, eRole, bSole, false});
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
    // Objects in the order the link pass takes them; a record the map does
    // not hold resolves none of its links.
    std::unordered_map<const TsgObject*, std::size_t> aIndexOf;
    aIndexOf.reserve(m_aLoadMap.size());
    for (const auto& entry : m_aLoadMap) {
        aIndexOf.emplace(entry.second->GetObject(), aIndexOf.size());
    }
    std::vector<std::size_t> aRoots;
    aRoots.reserve(m_aTopLevel.size());
    for (const TsgObject* pTop : m_aTopLevel) {
        const auto it = aIndexOf.find(pTop);
        if (it != aIndexOf.end()) {
            aRoots.push_back(it->second);
        }
    }
    // Every queued address of each holder, in field order. A counted one to
    // an object of another type than the holder declared resolves none, so
    // it reaches nothing.
    std::vector<TsgPlannedLink> aLinks;
    std::vector<std::size_t> aNoteOf;
    aLinks.reserve(m_aCountedNotes.size());
    aNoteOf.reserve(m_aCountedNotes.size());
    for (const auto& entry : m_aLoadMap) {
        const TsgStreamLink* pLink = entry.second;
        const std::size_t uFrom = aIndexOf.at(pLink->GetObject());
        for (std::size_t i = 0; i < pLink->GetIdCount(); ++i) {
            const auto itTo = m_aLoadMap.find(pLink->GetAddressAt(i));
            if (pLink->GetAddressAt(i) == 0 || itTo == m_aLoadMap.end()) {
                continue;
            }
            TsgObject* pTo = itTo->second->GetObject();
            TsgPlannedLink link{uFrom, aIndexOf.at(pTo), TsgLinkRole::PART, false, false};
            const std::int32_t iNote = pLink->GetNoteAt(i);
            link.m_bFallback = iNote == TsgStreamLink::FALLBACK;
            if (iNote >= 0) {
                const CountedNote& note = m_aCountedNotes[static_cast<std::size_t>(iNote)];
                if (!TsgObject::IsDerived(pTo, note.m_pRecord)) {
                    continue;
                }
                link.m_eRole = note.m_eRole;
                link.m_bSole = note.m_bSole;
                link.m_bCounted = true;
            }
            aLinks.push_back(link);
            aNoteOf.push_back(iNote < 0 ? m_aCountedNotes.size() : static_cast<std::size_t>(iNote));
        }
    }
    const std::vector<bool> abKept = TsgPlanLinks(aIndexOf.size(), aRoots, aLinks);
    for (std::size_t l = 0; l < aLinks.size(); ++l) {
        if (abKept[l]) {
            m_aCountedNotes[aNoteOf[l]].m_bKept = true;
        }
    }
}
