// The reach check of the link pass: whether a link would close a loop.
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/scene/tsg_node.h"

namespace {

// A depth-first walk that takes one link a step, so that two of them can
// run in turn. Next(p, i) gives p's i-th link (none for an empty slot) and
// sets bEnd past the last one.
template <class NextT>
class StepWalk {
public:
    StepWalk(const TsgSpatial* pStart, const TsgSpatial* pGoal, NextT next) : m_pGoal(pGoal), m_next(next)
    {
        m_aSeen.insert(pStart);
        m_aFrames.push_back({pStart, 0});
    }
    bool Ended() const { return m_aFrames.empty(); }
    bool Found() const { return m_bFound; }
    void Step()
    {
        Frame& frame = m_aFrames.back();
        bool bEnd = false;
        const TsgSpatial* pNext = m_next(frame.m_pSpatial, frame.m_uIndex++, bEnd);
        if (bEnd) {
            m_aFrames.pop_back();
            return;
        }
        if (pNext == nullptr || !m_aSeen.insert(pNext).second) {
            return;
        }
        if (pNext == m_pGoal) {
            m_bFound = true;
            m_aFrames.clear();
            return;
        }
        m_aFrames.push_back({pNext, 0});
    }

private:
    struct Frame {
        const TsgSpatial* m_pSpatial;
        std::size_t m_uIndex;
    };
    const TsgSpatial* m_pGoal;
    NextT m_next;
    std::vector<Frame> m_aFrames;
    std::unordered_set<const TsgSpatial*> m_aSeen;
    bool m_bFound = false;
};

}  // namespace

bool TsgNode::Reaches(TsgSpatial* pFrom, const TsgSpatial* pTarget, const TsgStream& stream)
{
    if (pFrom == nullptr) {
        return false;
    }
    if (pFrom == pTarget) {
        return true;
    }
    // What leads nowhere, or what nothing leads to: the usual answer for a
    // chain linked in either order, without a walk.
    if (TsgObject::CastTo<TsgNode>(pFrom) == nullptr ||
        (pTarget->GetParent() == nullptr && stream.GetHolders(pTarget).empty())) {
        return false;
    }
    // Down from pFrom through children and held spatials, and up from
    // pTarget through parents and holders, a link each in turn: the first
    // walk to end answers. A chain linked in any order then costs the
    // smaller side of each join, not the whole chain once per link.
    std::vector<TsgSpatial*> aHeld;
    auto down = [&aHeld](const TsgSpatial* p, std::size_t i, bool& bEnd) -> const TsgSpatial* {
        const auto* pNode = TsgObject::CastTo<TsgNode>(const_cast<TsgSpatial*>(p));
        if (pNode == nullptr) {
            bEnd = true;
            return nullptr;
        }
        const std::size_t uChildren = pNode->m_aspChildren.size();
        if (i < uChildren) {
            return pNode->m_aspChildren[i].Get();
        }
        aHeld.clear();
        pNode->AppendHeld(aHeld);
        if (i - uChildren >= aHeld.size()) {
            bEnd = true;
            return nullptr;
        }
        return aHeld[i - uChildren];
    };
    auto up = [&stream](const TsgSpatial* p, std::size_t i, bool& bEnd) -> const TsgSpatial* {
        if (i == 0) {
            return p->GetParent();
        }
        const std::vector<TsgObject*>& aHolders = stream.GetHolders(p);
        if (i - 1 >= aHolders.size()) {
            bEnd = true;
            return nullptr;
        }
        return TsgObject::CastTo<TsgSpatial>(aHolders[i - 1]);
    };
    StepWalk<decltype(down)> walkDown(pFrom, pTarget, down);
    StepWalk<decltype(up)> walkUp(pTarget, pFrom, up);
    for (;;) {
        walkDown.Step();
        if (walkDown.Ended()) {
            return walkDown.Found();
        }
        walkUp.Step();
        if (walkUp.Ended()) {
            return walkUp.Found();
        }
    }
}
