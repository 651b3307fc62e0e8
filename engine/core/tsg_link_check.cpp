#include "engine/core/tsg_link_check.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace {

// One side of the walk: the objects found and those still to expand.
struct Side {
    std::unordered_set<const TsgObject*> m_aFound;
    std::vector<const TsgObject*> m_aPending;
    explicit Side(const TsgObject* pStart) : m_aFound{pStart}, m_aPending{pStart} {}
};

// Expands one pending object of `side`; true when it meets `other`.
template <class First, class Next, class End>
bool expandOne(Side& side, const Side& other, First first, Next next, End end)
{
    const TsgObject* p = side.m_aPending.back();
    side.m_aPending.pop_back();
    for (const TsgHeldLink* pLink = first(p); pLink != nullptr; pLink = next(pLink)) {
        const TsgObject* pEnd = end(pLink);
        if (other.m_aFound.count(pEnd) != 0) {
            return true;
        }
        if (side.m_aFound.insert(pEnd).second) {
            side.m_aPending.push_back(pEnd);
        }
    }
    return false;
}

}  // namespace

bool TsgWouldCloseLoop(const TsgObject* pHolder, const TsgObject* pTarget)
{
    if (pHolder == pTarget) {
        return true;
    }
    if (pHolder->GetFirstHolderLink() == nullptr || pTarget->GetFirstHeldLink() == nullptr) {
        return false;
    }
    // Up: what holds the holder; down: what the target holds. A loop is an
    // object on both sides; a side that is done without meeting the other
    // shows there is none.
    Side up(pHolder);
    Side down(pTarget);
    while (!up.m_aPending.empty() && !down.m_aPending.empty()) {
        if (expandOne(
                up, down, [](const TsgObject* p) { return p->GetFirstHolderLink(); },
                [](const TsgHeldLink* p) { return p->GetNextToTarget(); },
                [](const TsgHeldLink* p) -> const TsgObject* { return p->GetHolder(); })) {
            return true;
        }
        if (up.m_aPending.empty()) {
            break;
        }
        if (expandOne(
                down, up, [](const TsgObject* p) { return p->GetFirstHeldLink(); },
                [](const TsgHeldLink* p) { return p->GetNextOfHolder(); },
                [](const TsgHeldLink* p) -> const TsgObject* { return p->GetTarget(); })) {
            return true;
        }
    }
    return false;
}
