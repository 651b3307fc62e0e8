/*
 * Searches a chain by name with one loop for both public calls: without a result list it stops at
 * the first match, with one it gathers matches until nothing is pending.
 */
#include "engine/core/tsg_chain_search.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "engine/core/tsg_controller.h"

namespace {

// Depth first in the order of the recursive definition: a link, its
// target's whole search, then its next link, which waits on a stack.
TsgObject* search(TsgObject* pFirst, const char* sName, std::vector<TsgObject*>* paFound)
{
    std::vector<TsgObject*> aPending;
    std::unordered_set<const TsgObject*> kSearched;
    TsgObject* p = pFirst;
    for (;;) {
        // For links A and B sharing target T, T is searched after A, then skipped when B leads to
        // it again.
        if (p != nullptr && kSearched.insert(p).second) {
            TsgChainLinkParts parts;
            if (!p->ReadChainLink(parts)) {
                if (paFound != nullptr) {
                    p->CollectByName(sName, *paFound);
                } else if (TsgObject* pFound = p->FindByName(sName)) {
                    return pFound;
                }
                p = nullptr;
                continue;
            }
            // The base version is named outright because a controller's own FindByName starts this
            // search again and would never end.
            if (p->TsgObject::FindByName(sName) != nullptr) {
                if (paFound == nullptr) {
                    return p;
                }
                paFound->push_back(p);
            }
            aPending.push_back(parts.pNext);
            p = parts.pTarget;
            continue;
        }
        if (aPending.empty()) {
            return nullptr;
        }
        p = aPending.back();
        aPending.pop_back();
    }
}

}  // namespace

TsgObject* TsgChainFindByName(TsgObject* pFirst, const char* sName) { return search(pFirst, sName, nullptr); }

void TsgChainCollectByName(TsgObject* pFirst, const char* sName, std::vector<TsgObject*>& aFound)
{
    search(pFirst, sName, &aFound);
}
