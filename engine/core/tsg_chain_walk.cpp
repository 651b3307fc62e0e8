/*
 * Keeps each thread's list of walk stands and its relink count, so calls that change a chain can
 * redirect the walks now on it.
 */
#include "engine/core/tsg_chain_walk.h"

namespace {

thread_local TsgChainStand* t_pTop = nullptr;
thread_local std::uint64_t t_uRelinks = 0;

}  // namespace

TsgChainStand::TsgChainStand() : m_pOuter(t_pTop)
{
    if (m_pOuter != nullptr) {
        m_pOuter->m_pInner = this;
    }
    t_pTop = this;
}

TsgChainStand::~TsgChainStand()
{
    // A stand may end while inner ones remain, so it is also unlinked from the middle; t_pTop
    // moves only when the innermost ends.
    if (m_pInner != nullptr) {
        m_pInner->m_pOuter = m_pOuter;
    } else {
        t_pTop = m_pOuter;
    }
    if (m_pOuter != nullptr) {
        m_pOuter->m_pInner = m_pInner;
    }
}

void TsgChainStand::PassOver(const TsgObject* pLink, TsgObject* pNext)
{
    for (TsgChainStand* p = t_pTop; p != nullptr; p = p->m_pOuter) {
        if (p->m_spNext.Get() == pLink) {
            p->m_spNext = pNext;
        }
    }
    ++t_uRelinks;
}

void TsgChainStand::Appended(const TsgObject* pOwner, TsgObject* pLink)
{
    for (TsgChainStand* p = t_pTop; p != nullptr; p = p->m_pOuter) {
        if (!p->m_spNext && p->m_pOwner == pOwner) {
            p->m_spNext = pLink;
        }
    }
    ++t_uRelinks;
}

void TsgChainStand::CountRelink() { ++t_uRelinks; }

std::uint64_t TsgChainStand::RelinkCount() { return t_uRelinks; }
