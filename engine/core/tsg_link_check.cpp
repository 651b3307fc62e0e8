#include "engine/core/tsg_link_check.h"

#include <array>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace {

// The objects one side has found: kept in place while few (most calls end
// within a handful of links), in a hash set past that.
class FoundSet {
public:
    bool Contains(const TsgObject* p) const
    {
        if (m_uFew <= FEW) {
            for (std::size_t u = 0; u < m_uFew; ++u) {
                if (m_apFew[u] == p) {
                    return true;
                }
            }
            return false;
        }
        return m_aMany.count(p) != 0;
    }
    // False when p was found already.
    bool Insert(const TsgObject* p)
    {
        if (Contains(p)) {
            return false;
        }
        if (m_uFew < FEW) {
            m_apFew[m_uFew++] = p;
            return true;
        }
        if (m_uFew == FEW) {
            m_aMany.insert(m_apFew.begin(), m_apFew.end());
            m_uFew = FEW + 1;
        }
        m_aMany.insert(p);
        return true;
    }

private:
    static constexpr std::size_t FEW = 16;
    std::array<const TsgObject*, FEW> m_apFew{};
    std::size_t m_uFew = 0;
    std::unordered_set<const TsgObject*> m_aMany;
};

enum class Step { GOES_ON, MET, DONE };

// One side of the search: it takes one link a turn, so neither side runs
// ahead of the other by more than a link, whatever an object's fan-out.
template <class First, class Next, class End>
class Side {
public:
    explicit Side(const TsgObject* pStart) : m_pLink(First{}(pStart)) { m_aFound.Insert(pStart); }

    template <class Other>
    Step Take(const Other& other)
    {
        while (m_pLink == nullptr) {
            if (m_apPending.empty()) {
                return Step::DONE;
            }
            m_pLink = First{}(m_apPending.back());
            m_apPending.pop_back();
        }
        const TsgObject* pEnd = End{}(m_pLink);
        m_pLink = Next{}(m_pLink);
        ++m_uRead;
        if (other.Found(pEnd)) {
            return Step::MET;
        }
        if (m_aFound.Insert(pEnd)) {
            m_apPending.push_back(pEnd);
        }
        return Step::GOES_ON;
    }

    bool Found(const TsgObject* p) const { return m_aFound.Contains(p); }
    std::size_t GetRead() const { return m_uRead; }

private:
    FoundSet m_aFound;
    std::vector<const TsgObject*> m_apPending;
    const TsgHeldLink* m_pLink;  // the next link of the object being expanded
    std::size_t m_uRead = 0;     // links taken so far
};

struct HoldersOf {
    const TsgHeldLink* operator()(const TsgObject* p) const { return p->GetFirstHolderLink(); }
};
struct NextHolder {
    const TsgHeldLink* operator()(const TsgHeldLink* p) const { return p->GetNextToTarget(); }
};
struct HolderEnd {
    const TsgObject* operator()(const TsgHeldLink* p) const { return p->GetHolder(); }
};
struct HeldBy {
    const TsgHeldLink* operator()(const TsgObject* p) const { return p->GetFirstHeldLink(); }
};
struct NextHeld {
    const TsgHeldLink* operator()(const TsgHeldLink* p) const { return p->GetNextOfHolder(); }
};
struct TargetEnd {
    const TsgObject* operator()(const TsgHeldLink* p) const { return p->GetTarget(); }
};

}  // namespace

bool TsgWouldCloseLoop(const TsgObject* pHolder, const TsgObject* pTarget, std::size_t* puLinksRead)
{
    if (puLinksRead != nullptr) {
        *puLinksRead = 0;
    }
    if (pHolder == pTarget) {
        return true;
    }
    if (pHolder->GetFirstHolderLink() == nullptr || pTarget->GetFirstHeldLink() == nullptr) {
        return false;
    }
    // Up: what holds the holder; down: what the target holds. A loop is an
    // object on both sides (whichever side finds it second sees it); a side
    // that is done without meeting the other shows there is none.
    Side<HoldersOf, NextHolder, HolderEnd> up(pHolder);
    Side<HeldBy, NextHeld, TargetEnd> down(pTarget);
    for (;;) {
        Step step = up.Take(down);
        if (step == Step::GOES_ON) {
            step = down.Take(up);
        }
        if (step != Step::GOES_ON) {
            if (puLinksRead != nullptr) {
                *puLinksRead = up.GetRead() + down.GetRead();
            }
            return step == Step::MET;
        }
    }
}
