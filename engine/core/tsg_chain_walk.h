#pragma once

#include <cstddef>
#include <limits>

#include "engine/core/tsg_link_check.h"

// The one bounded walk over the singly linked chains of the engine
// (controllers, effect states, a spatial's way up to its root): it visits
// each link at most once and ends at the end of the chain or where the chain
// comes round on itself, which the calls that link and the load refuse but a
// raw field can still do. No mark is set and nothing is allocated; the walk
// is lazy, so a walk stopped early costs what it visited.
//
// A scout runs two links ahead for each link visited (Floyd's method); where
// it meets the walk the chain comes round, and the links left before the
// first repeat are counted once. The next link is read after the body, as a
// plain loop reads it; a body must not unlink links ahead of it.
//
// Next is a callable giving a link's next link, or none.
template <class T, class Next>
class TsgChainLinks {
public:
    class Iterator {
    public:
        Iterator(T* pFirst, Next next) : m_p(pFirst), m_pFirst(pFirst), m_pScout(pFirst), m_next(next) {}
        T* operator*() const { return m_p; }
        Iterator& operator++()
        {
            if (m_uLeft != UNBOUNDED) {
                m_p = --m_uLeft > 0 ? m_next(m_p) : nullptr;
                return *this;
            }
            m_p = m_next(m_p);
            ++m_uBehind;
            for (int i = 0; i < 2 && m_pScout != nullptr; ++i) {
                m_pScout = m_next(m_pScout);
            }
            if (m_p != nullptr && m_p == m_pScout) {
                m_bCameRound = true;
                m_uLeft = LeftBeforeRepeat();
                if (m_uLeft == 0) {
                    m_p = nullptr;  // a loop from the first link: this is it again
                }
            }
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_p != other.m_p; }
        // Whether the walk so far found the chain coming round.
        bool CameRound() const { return m_bCameRound; }

    private:
        static constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

        // The walk meets the scout t links in, t the least multiple of the
        // loop's length that is at least the lead (and at least 1): walking
        // from the first link and from here in step meets at the loop's
        // first link after the lead; going round once gives the length. The
        // first repeat is at lead + length, at or after t; what is left
        // counts this link, none when it is that repeat.
        std::size_t LeftBeforeRepeat() const
        {
            std::size_t uLead = 0;
            T* pFromFirst = m_pFirst;
            T* pFromHere = m_p;
            while (pFromFirst != pFromHere) {
                pFromFirst = m_next(pFromFirst);
                pFromHere = m_next(pFromHere);
                ++uLead;
            }
            std::size_t uLength = 1;
            for (T* p = m_next(pFromFirst); p != pFromFirst; p = m_next(p)) {
                ++uLength;
            }
            return uLead + uLength - m_uBehind;
        }

        T* m_p;
        T* m_pFirst;
        T* m_pScout;
        std::size_t m_uBehind = 0;
        std::size_t m_uLeft = UNBOUNDED;
        bool m_bCameRound = false;
        Next m_next;
    };

    TsgChainLinks(T* pFirst, Next next) : m_pFirst(pFirst), m_next(next) {}
    Iterator begin() const { return {m_pFirst, m_next}; }
    Iterator end() const { return {nullptr, m_next}; }

private:
    T* m_pFirst;
    Next m_next;
};

// Whether the chain from pFirst comes round on itself.
template <class T, class Next>
bool TsgChainLoops(T* pFirst, Next next)
{
    TsgChainLinks<T, Next> links(pFirst, next);
    auto it = links.begin();
    while (it != links.end()) {
        ++it;
    }
    return it.CameRound();
}

// The next link through GetNext(), the chains of controllers and effects.
struct TsgNextLink {
    template <class T>
    auto operator()(T* p) const
    {
        return p->GetNext();
    }
};

// The next link through GetParent(), a spatial's way up to its root.
struct TsgParentLink {
    template <class T>
    auto operator()(T* p) const
    {
        return p->GetParent();
    }
};

template <class T>
TsgChainLinks<T, TsgNextLink> TsgLinksFrom(T* pFirst)
{
    return {pFirst, TsgNextLink{}};
}

// Whether pLink is one of the links of the chain from pFirst.
template <class T, class Next>
bool TsgChainHolds(T* pFirst, const T* pLink, Next next)
{
    for (T* p : TsgChainLinks<T, Next>(pFirst, next)) {
        if (p == pLink) {
            return true;
        }
    }
    return false;
}

// The last link of a chain that ends; none for an empty chain or one that
// comes round (nothing can be appended to it).
template <class T, class Next>
T* TsgChainLast(T* pFirst, Next next)
{
    if (TsgChainLoops(pFirst, next)) {
        return nullptr;
    }
    T* pLast = pFirst;
    while (pLast != nullptr && next(pLast) != nullptr) {
        pLast = next(pLast);
    }
    return pLast;
}

// Whether the chain from pNext may follow pLink in the chain of pOwner
// (none for a link on no chain): it ends, never comes back to pLink, and
// each of its links is on no chain or on pOwner's already. ownerOf gives a
// link's owner.
template <class T, class Owner, class OwnerOf>
bool TsgChainMayFollow(const T* pLink, T* pNext, const Owner* pOwner, OwnerOf ownerOf)
{
    if (TsgChainLoops(pNext, TsgNextLink{})) {
        return false;
    }
    for (T* p : TsgLinksFrom(pNext)) {
        const Owner* pHeld = ownerOf(p);
        if (p == pLink || (pHeld != nullptr && pHeld != pOwner)) {
            return false;
        }
    }
    return true;
}

// Calls fn for each link of the chain from pOld that the chain from pNew
// does not hold: what a link that led to pOld and now leads to pNew lets
// go. Two chains that share a link share all after it, so lining up their
// ends finds the first shared one. Nothing for a chain that comes round.
template <class T, class Fn>
void TsgForEachLetGo(T* pOld, T* pNew, Fn fn)
{
    if (TsgChainLoops(pOld, TsgNextLink{}) || TsgChainLoops(pNew, TsgNextLink{})) {
        return;
    }
    auto length = [](T* p) {
        std::size_t u = 0;
        for (; p != nullptr; p = p->GetNext()) {
            ++u;
        }
        return u;
    };
    std::size_t uOld = length(pOld);
    std::size_t uNew = length(pNew);
    for (; uNew > uOld; --uNew) {
        pNew = pNew->GetNext();
    }
    for (; uOld > uNew; --uOld) {
        T* pNext = pOld->GetNext();
        fn(pOld);
        pOld = pNext;
    }
    while (pOld != pNew) {
        T* pNext = pOld->GetNext();
        fn(pOld);
        pOld = pNext;
        pNew = pNew->GetNext();
    }
}

// The linking calls of a chain (controllers on their object, effects on
// their spatial), written once. Chain links are sole targets: a link has
// one holder, its owner's head or the link before it, so a chain never
// branches; no call closes a loop of counted links (tsg_link_check.h).
// Every link of a chain names the chain's owner.
//
// Traits give a link's next (a held pointer), its owner and a way to set it.
template <class Link, class Traits>
struct TsgChain {
    // pLink leads on to pNext and its chain, which take pLink's owner; what
    // it led to before has the owner no more. Refused, nothing changed,
    // for a pNext with a holder or one that would close a loop.
    static bool SetNext(Link* pLink, Link* pNext)
    {
        auto& spNext = Traits::Next(pLink);
        if (spNext == pNext) {
            return true;
        }
        if (!TsgMayHold(pLink, pNext, true) || !IsWhole(pNext)) {
            return false;
        }
        TsgSmartPointer<Link> spOld = spNext;
        spNext = pNext;
        TsgObject* pOwner = Traits::Owner(pLink);
        if (pOwner != nullptr) {
            for (Link* p = spOld.Get(); p != nullptr && Traits::Owner(p) == pOwner; p = Traits::Next(p).Get()) {
                Traits::SetOwner(p, nullptr);
            }
            ShareOwner(pNext, pOwner);
        }
        return true;
    }

    // Appends pLink and its chain to the owner's chain from spHead, each
    // taking the owner. Refused for none, a link that names an owner or has
    // a holder, or one that would close a loop.
    static bool Append(TsgObject* pOwner, TsgHeldPointer<Link>& spHead, Link* pLink)
    {
        if (pLink == nullptr || Traits::Owner(pLink) != nullptr || TsgIsHeld(pLink) || !IsWhole(pLink) ||
            !IsWhole(spHead.Get())) {
            return false;
        }
        Link* pLast = spHead.Get();
        while (pLast != nullptr && Traits::Next(pLast)) {
            pLast = Traits::Next(pLast).Get();
        }
        TsgObject* pHolder = pLast != nullptr ? static_cast<TsgObject*>(pLast) : pOwner;
        if (TsgWouldCloseLoop(pHolder, pLink)) {
            return false;
        }
        (pLast != nullptr ? Traits::Next(pLast) : spHead) = pLink;
        ShareOwner(pLink, pOwner);
        return true;
    }

    // Unlinks pLink (its successors move up to its place); it names no
    // owner and leads nowhere after. Refused when it is not on the chain.
    static bool Detach(TsgHeldPointer<Link>& spHead, Link* pLink)
    {
        if (pLink == nullptr) {
            return false;
        }
        TsgHeldPointer<Link>* pHolding = nullptr;
        Link* pPrevious = nullptr;
        for (Link* p : TsgLinksFrom(spHead.Get())) {
            if (p == pLink) {
                pHolding = pPrevious != nullptr ? &Traits::Next(pPrevious) : &spHead;
                break;
            }
            pPrevious = p;
        }
        if (pHolding == nullptr) {
            return false;
        }
        TsgSmartPointer<Link> spKeep(pLink);
        *pHolding = Traits::Next(pLink).Get();
        Traits::Next(pLink).Reset();
        Traits::SetOwner(pLink, nullptr);
        return true;  // spKeep drops the chain's last hold, if it was the last
    }

    // Whether the chain from pFirst is one: each later link held by the one
    // before it alone. A chain made to come round past these calls is not
    // (where it closes, a link has two holders), and the walk ends there.
    static bool IsWhole(Link* pFirst)
    {
        for (Link* p = pFirst; p != nullptr; p = Traits::Next(p).Get()) {
            Link* pNext = Traits::Next(p).Get();
            if (pNext != nullptr && pNext->GetFirstHolderLink()->GetNextToTarget() != nullptr) {
                return false;
            }
        }
        return true;
    }

    static void ShareOwner(Link* pFirst, TsgObject* pOwner)
    {
        for (Link* p = pFirst; p != nullptr; p = Traits::Next(p).Get()) {
            if (Traits::Owner(p) != pOwner) {
                Traits::SetOwner(p, pOwner);
            }
        }
    }
};
