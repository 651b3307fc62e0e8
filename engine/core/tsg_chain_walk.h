#pragma once

#include <cstddef>
#include <limits>

#include "engine/core/tsg_link_check.h"

// Walks over the singly linked chains of the engine (controllers, effect
// states, parents) that end even where a chain was made to come round on
// itself, which the calls that link refuse but a raw field can still do.
// No mark is set and nothing is allocated: a loop is found by Brent's
// method, a tortoise kept at the hare's last power-of-two step.
//
// Next is a callable giving a link's next link, or none.

// For a walk that stops on its own and may pass a link again: false once
// the walk is back at a link it has been at, found within about three
// times as many steps as the chain has links.
class TsgLoopWatch {
public:
    bool Fresh(const void* pLink)
    {
        if (pLink == m_pTortoise) {
            return false;
        }
        if (++m_uSteps == m_uPower) {
            m_pTortoise = pLink;
            m_uPower *= 2;
            m_uSteps = 0;
        }
        return true;
    }

private:
    const void* m_pTortoise = nullptr;
    std::size_t m_uPower = 1;
    std::size_t m_uSteps = 0;
};

// How many links a walk from pFirst may visit: no bound on a chain that
// ends; on one that comes round, each link once.
template <class T, class Next>
std::size_t TsgChainBound(T* pFirst, Next next)
{
    if (pFirst == nullptr) {
        return 0;
    }
    T* pTortoise = pFirst;
    T* pHare = next(pFirst);
    std::size_t uPower = 1;
    std::size_t uLoop = 1;
    while (pHare != nullptr && pHare != pTortoise) {
        if (uPower == uLoop) {
            pTortoise = pHare;
            uPower *= 2;
            uLoop = 0;
        }
        pHare = next(pHare);
        ++uLoop;
    }
    if (pHare == nullptr) {
        return std::numeric_limits<std::size_t>::max();
    }
    // uLoop links form the loop; the links before it lead there.
    pTortoise = pFirst;
    pHare = pFirst;
    for (std::size_t i = 0; i < uLoop; ++i) {
        pHare = next(pHare);
    }
    std::size_t uLead = 0;
    while (pTortoise != pHare) {
        pTortoise = next(pTortoise);
        pHare = next(pHare);
        ++uLead;
    }
    return uLead + uLoop;
}

// Whether the chain from pFirst comes round on itself.
template <class T, class Next>
bool TsgChainLoops(T* pFirst, Next next)
{
    return TsgChainBound(pFirst, next) != std::numeric_limits<std::size_t>::max() && pFirst != nullptr;
}

// The links of a chain for a range-for, each once even on a chain that
// comes round; the next link is read after the body, as a plain loop does.
template <class T, class Next>
class TsgChainLinks {
public:
    class Iterator {
    public:
        Iterator(T* p, std::size_t uLeft, Next next) : m_p(uLeft > 0 ? p : nullptr), m_uLeft(uLeft), m_next(next) {}
        T* operator*() const { return m_p; }
        Iterator& operator++()
        {
            --m_uLeft;
            m_p = m_uLeft > 0 ? m_next(m_p) : nullptr;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_p != other.m_p; }

    private:
        T* m_p;
        std::size_t m_uLeft;
        Next m_next;
    };

    TsgChainLinks(T* pFirst, Next next) : m_pFirst(pFirst), m_uBound(TsgChainBound(pFirst, next)), m_next(next) {}
    Iterator begin() const { return {m_pFirst, m_uBound, m_next}; }
    Iterator end() const { return {nullptr, 0, m_next}; }

private:
    T* m_pFirst;
    std::size_t m_uBound;
    Next m_next;
};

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
