/*
 * Keeps one program-wide table of the spatials that multi-pass nodes hide, and gives those nodes
 * shared helpers to load, save, search, bound and print what they link to. Each take must be
 * paired with one give, because the count in the table decides when the saved flag returns.
 * Loading runs in two steps: the link is noted while the record is read and turned into a pointer
 * in the link pass.
 */
#include "engine/multipass/tsg_multipass_links.h"

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_hidden_link.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_link.h"
#include "engine/scene/tsg_node.h"

namespace {

std::map<const TsgSpatial*, TsgHiddenHold>& hiddenHolds()
{
    // A std::map never moves its entries when others come or go, so a link may keep the address of
    // its record while it holds the spatial.
    static std::map<const TsgSpatial*, TsgHiddenHold> s_aHolds;
    return s_aHolds;
}

}  // namespace

TsgHiddenHold* TsgTakeHiddenHold(TsgSpatial* pSpatial)
{
    // An existing record is left as it is. If two links take a spatial whose flag was false, the
    // first saves false and its link then sets the flag; the second only raises the count to 2 and
    // doesn't save that true.
    auto [it, bNew] = hiddenHolds().try_emplace(pSpatial);
    if (bNew) {
        it->second.m_bSavedCull = pSpatial->IsForceCulled();
    }
    ++it->second.m_iHolds;
    return &it->second;
}

void TsgGiveHiddenHold(TsgSpatial* pSpatial)
{
    auto& aHolds = hiddenHolds();
    const auto it = aHolds.find(pSpatial);
    if (it == aHolds.end()) {
        return;
    }
    // Another link still holds the spatial, so it is hidden again even if this one lets go while
    // the flag is shown.
    if (--it->second.m_iHolds > 0) {
        pSpatial->SetForceCull(true);
        return;
    }
    pSpatial->SetForceCull(it->second.m_bSavedCull);
    // Erased only after the saved flag is read; a later take then starts anew from the flag the
    // spatial has at that time.
    aHolds.erase(it);
}

void TsgLoadHeldSpatial(TsgStream& stream, TsgStreamLink* pLink)
{
    const std::uint32_t uHeld = stream.ReadU32();
    stream.AddCountedLink<TsgSpatial>(pLink, uHeld, TsgLinkRole::PART);
}

TsgSpatial* TsgResolveHeldSpatial(TsgStream& stream, TsgStreamLink* pLink)
{
    // Holding itself or a node above it would keep the node alive for good:
    // the loop check refuses such a link.
    return stream.GetCountedFromMapAs<TsgSpatial>(pLink);
}

void TsgCollectLinkedForSave(TsgStream& stream, std::initializer_list<TsgObject*> apLinked)
{
    for (TsgObject* p : apLinked) {
        if (p != nullptr) {
            stream.Collect(p);
        }
    }
}

TsgObject* TsgFindInLinked(const char* sName, std::initializer_list<TsgObject*> apLinked)
{
    for (TsgObject* p : apLinked) {
        if (p != nullptr) {
            if (TsgObject* pFound = p->FindByName(sName)) {
                return pFound;
            }
        }
    }
    return nullptr;
}

void TsgCollectInLinked(const char* sName, std::initializer_list<TsgObject*> apLinked,
                        std::vector<TsgObject*>& aFound)
{
    for (TsgObject* p : apLinked) {
        if (p != nullptr) {
            p->CollectByName(sName, aFound);
        }
    }
}

void TsgHeldWorldBound(TsgSphere& kBound, const TsgSpatial* pMain, const TsgSpatial* pOther)
{
    if (pMain == nullptr) {
        if (pOther != nullptr) {
            kBound = pOther->GetWorldBound();
        }
        return;
    }
    kBound = pMain->GetWorldBound();
    if (pOther != nullptr) {
        sphereMerge(pOther->GetWorldBound(), kBound);
    }
}

TsgStringTreePtr TsgMultipassTree(TsgText* aLines, int iLineCount, TsgStringTreePtr pNodePart,
                                  std::initializer_list<TsgObject*> apLinked)
{
    // Starts at 1 for the node part. The count must match the SetChild calls below: links {a,
    // null, b} give 3 children in slots 0, 1 and 2.
    int iChildren = 1;
    for (TsgObject* p : apLinked) {
        iChildren += p != nullptr ? 1 : 0;
    }
    auto pTree = std::make_unique<TsgStringTree>(iLineCount, 0, iChildren, 0);
    for (int i = 0; i < iLineCount; ++i) {
        pTree->SetString(i, std::move(aLines[i]));
    }
    int iChild = 0;
    pTree->SetChild(iChild++, std::move(pNodePart));
    for (TsgObject* p : apLinked) {
        if (p != nullptr) {
            pTree->SetChild(iChild++, p->BuildStringTree(false));
        }
    }
    return pTree;
}
