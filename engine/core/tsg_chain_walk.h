#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/core/tsg_link_check.h"
#include "engine/core/tsg_plain_pointer.h"

// The one bounded walk over the singly linked chains of the engine
// (controllers, effect states, a spatial's way up to its root, a
// controller's way to what it animates): it visits each link at most once
// and ends at the end of the chain or where the chain comes round on
// itself, which the calls that link and the load refuse but a raw field can
// still do. It is the one answer to whether a chain comes round. No mark is
// set and nothing is allocated; the walk is lazy, so a walk stopped early
// costs what it visited.
//
// A scout runs two links ahead for each link visited (Floyd's method); where
// it meets the walk the chain comes round, and the links left before the
// first repeat are counted once. The next link is read after the body, as a
// plain loop reads it.
//
// A walk whose visits run caller code on a chain of the linking calls below
// (TsgChain::Visits: controllers run, effects update, prepare and draw)
// holds what it stands on, so a visit may relink the chain it walks: it
// keeps the link it visits and the next one counted, and stands on the
// thread's list of stands (TsgChainStand), which the calls that take a link
// off move on past that link, and the calls that append give a walk that
// had nothing left of that chain what they append. After a visit the walk
// goes on from the link it visited if that one is still on its chain
// (held, naming the owner it named when the walk came to it), else to the
// held next link; so every link still on the chain when its turn comes is
// visited, and one taken off before its turn is not (nor one whose owner
// has gone, as after the owner's last hold is dropped). A link that takes
// itself off and goes back on during its visit goes on from where it is
// put. Where a call relinked a chain during a visit the scout starts again
// from the link the walk goes to, so the bound holds over what the chain
// is from there on.
//
// Next is a callable giving a link's next link, or none; a Next with HOLDS
// (TsgVisitLink) gives the holding walk.

// Where a holding walk goes next: the link it goes to after the one it
// visits, moved on by the calls that take that link off. The stands of a
// thread form a list; walks nest (a controller run from an effect's update).
class TsgChainStand {
public:
    TsgChainStand();
    ~TsgChainStand();
    TsgChainStand(const TsgChainStand&) = delete;
    TsgChainStand& operator=(const TsgChainStand&) = delete;

    TsgObject* GetNext() const { return m_spNext.Get(); }
    // pNext follows the link visited, on the chain of pOwner.
    void Set(TsgObject* pNext, const TsgObject* pOwner)
    {
        m_spNext = pNext;
        m_pOwner = pOwner;
    }

    // For the calls that take pLink off its chain, before they do: a walk
    // about to go to pLink goes to pNext, which follows it, instead.
    static void PassOver(const TsgObject* pLink, TsgObject* pNext);
    // For the calls that append pLink to the chain of pOwner: a walk of
    // that chain that had nothing left goes to it.
    static void Appended(const TsgObject* pOwner, TsgObject* pLink);
    // For the calls that link: how many times a chain was relinked on this
    // thread, so a walk sees that one of its visits did.
    static void CountRelink();
    static std::uint64_t RelinkCount();

private:
    TsgSmartPointer<TsgObject> m_spNext;
    const TsgObject* m_pOwner = nullptr;
    TsgChainStand* m_pOuter;
    TsgChainStand* m_pInner = nullptr;
};

template <class T, class Next>
class TsgChainLinks {
    static constexpr bool HOLDS = requires { Next::HOLDS; };
    using Keep = std::conditional_t<HOLDS, TsgSmartPointer<T>, T*>;
    struct NoStand {};

public:
    class Iterator {
    public:
        Iterator(T* pFirst, Next next) : m_pFirst(pFirst), m_pScout(pFirst), m_next(next)
        {
            Arrive(pFirst);
            if constexpr (HOLDS) {
                m_uRelinks = TsgChainStand::RelinkCount();
            }
        }
        T* operator*() const { return Raw(m_p); }
        Iterator& operator++()
        {
            T* pNext = nullptr;
            if constexpr (HOLDS) {
                TsgSmartPointer<T> spNext = GoOn();
                if (TsgChainStand::RelinkCount() != m_uRelinks) {
                    // A visit relinked a chain: the bound starts again here.
                    m_uRelinks = TsgChainStand::RelinkCount();
                    m_pFirst = m_pScout = spNext.Get();
                    m_uBehind = 0;
                    m_uLeft = UNBOUNDED;
                    Arrive(spNext.Get());
                    return *this;
                }
                pNext = spNext.Get();
                Step(pNext);
            } else {
                Step(m_next(Raw(m_p)));
            }
            return *this;
        }
        bool operator!=(const Iterator& other) const { return Raw(m_p) != Raw(other.m_p); }
        // Whether the walk so far found the chain coming round.
        bool CameRound() const { return m_bCameRound; }

    private:
        static constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

        static T* Raw(const Keep& k)
        {
            if constexpr (HOLDS) {
                return k.Get();
            } else {
                return k;
            }
        }

        // pNext the link after the one visited, as the chain now is.
        void Step(T* pNext)
        {
            if (m_uLeft != UNBOUNDED) {
                Arrive(--m_uLeft > 0 ? pNext : nullptr);
                return;
            }
            Arrive(pNext);
            ++m_uBehind;
            for (int i = 0; i < 2 && m_pScout != nullptr; ++i) {
                m_pScout = m_next(m_pScout);
            }
            if (pNext != nullptr && pNext == m_pScout) {
                m_bCameRound = true;
                m_uLeft = LeftBeforeRepeat();
                if (m_uLeft == 0) {
                    Arrive(nullptr);  // a loop from the first link: this is it again
                }
            }
        }

        void Arrive(T* p)
        {
            m_p = p;
            if constexpr (HOLDS) {
                m_pOwnerHere = p != nullptr ? Next::Owner(p) : nullptr;
                m_stand.Set(p != nullptr ? m_next(p) : nullptr, m_pOwnerHere);
            }
        }

        // Whether p is still on the chain it was on when the walk took it.
        static bool Stays(const T* p, const TsgObject* pOwner) { return TsgIsHeld(p) && Next::Owner(p) == pOwner; }

        // The link to visit after this one: its next, if it is still on
        // its chain, else the held next and on past any that left.
        TsgSmartPointer<T> GoOn()
        {
            T* pHere = m_p.Get();
            if (Stays(pHere, m_pOwnerHere)) {
                return m_next(pHere);
            }
            TsgSmartPointer<T> sp = static_cast<T*>(m_stand.GetNext());
            while (sp && !Stays(sp.Get(), m_pOwnerHere)) {
                sp = m_next(sp.Get());
            }
            return sp;
        }

        // The walk meets the scout t links in, t the least multiple of the
        // loop's length that is at least the lead (and at least 1): walking
        // from the first link and from here in step meets at the loop's
        // first link after the lead; going round once gives the length. The
        // first repeat is at lead + length, at or after t; what is left
        // counts this link, none when it is that repeat.
        std::size_t LeftBeforeRepeat() const
        {
            std::size_t uLead = 0;
            T* pFromFirst = Raw(m_pFirst);
            T* pFromHere = Raw(m_p);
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

        Keep m_p = nullptr;
        Keep m_pFirst;
        T* m_pScout;
        std::size_t m_uBehind = 0;
        std::size_t m_uLeft = UNBOUNDED;
        bool m_bCameRound = false;
        Next m_next;
        [[no_unique_address]] std::conditional_t<HOLDS, TsgChainStand, NoStand> m_stand;
        const TsgObject* m_pOwnerHere = nullptr;
        std::uint64_t m_uRelinks = 0;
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

// The next link of a chain of the linking calls, for the walk that holds.
template <class Traits>
struct TsgVisitLink {
    static constexpr bool HOLDS = true;
    template <class T>
    T* operator()(T* p) const
    {
        return Traits::Next(p).Get();
    }
    template <class T>
    static const TsgObject* Owner(const T* p)
    {
        return Traits::Owner(p);
    }
};

// The linking calls of a chain (controllers on their object, effects on
// their spatial), written once. Chain links are sole targets: a link has
// one holder, its owner's head or the link before it, so a chain never
// branches; no call closes a loop of counted links (tsg_link_check.h).
// Every link of a chain names the chain's owner, and a link that names an
// owner is on that owner's chain (the calls clear the owner of each link
// they take off).
//
// Appending costs what the appended links do, whatever the chain's length:
// the owner keeps its chain's last link (a plain link, pLast), and the walk
// to the end starts there when that link still names the owner and has a
// holder, which makes it a link of the chain; it is at the end unless a
// lead-on since appended more, which that walk then pays for once. A fresh
// link (no owner, no holder) held by the last link closes a loop only if it
// reaches that link, and every way to a link of a whole chain comes down
// from its owner through the links before it: so the loop check asks
// whether the fresh link reaches the owner, which costs no more than what
// the fresh link holds.
//
// Traits give a link's next (a held pointer), its owner and a way to set it.
template <class Link, class Traits>
struct TsgChain {
    // The chain from pFirst, for visits that may relink it (see above).
    static TsgChainLinks<Link, TsgVisitLink<Traits>> Visits(Link* pFirst) { return {pFirst, {}}; }

    // pLink leads on to pNext and its chain, which take pLink's owner; what
    // it led to before has the owner no more. Refused, nothing changed,
    // for a pNext with a holder or one that would close a loop.
    static bool SetNext(Link* pLink, Link* pNext)
    {
        auto& spNext = Traits::Next(pLink);
        if (spNext == pNext) {
            return true;
        }
        Link* pTail = nullptr;
        if (!TsgMayHold(pLink, pNext, true) || !IsWhole(pNext, pTail)) {
            return false;
        }
        TsgSmartPointer<Link> spOld = spNext;
        spNext = pNext;
        TsgObject* pOwner = Traits::Owner(pLink);
        if (pOwner != nullptr && !spOld) {
            TsgChainStand::Appended(pOwner, pNext);
        }
        if (pOwner != nullptr) {
            for (Link* p = spOld.Get(); p != nullptr && Traits::Owner(p) == pOwner; p = Traits::Next(p).Get()) {
                TsgChainStand::PassOver(p, pNext);
                Traits::SetOwner(p, nullptr);
            }
            ShareOwner(pNext, pOwner);
        }
        TsgChainStand::CountRelink();
        return true;
    }

    // Appends pLink and its chain to the owner's chain from spHead, each
    // taking the owner; pLast is the owner's last link kept (see above).
    // Refused for none, a link that names an owner or has a holder, or one
    // that would close a loop, and for a chain that comes round.
    static bool Append(TsgObject* pOwner, TsgHeldPointer<Link>& spHead, TsgPlainPointer<Link>& pLast, Link* pLink)
    {
        Link* pLinkTail = nullptr;
        if (pLink == nullptr || Traits::Owner(pLink) != nullptr || TsgIsHeld(pLink) || !IsWhole(pLink, pLinkTail)) {
            return false;
        }
        Link* pFrom = pLast.Get();
        if (pFrom == nullptr || Traits::Owner(pFrom) != pOwner || !TsgIsHeld(pFrom)) {
            pFrom = spHead.Get();
        }
        Link* pTail = nullptr;
        if (!IsWhole(pFrom, pTail) || TsgWouldCloseLoop(pOwner, pLink)) {
            return false;
        }
        (pTail != nullptr ? Traits::Next(pTail) : spHead) = pLink;
        ShareOwner(pLink, pOwner);
        pLast = pLinkTail;
        TsgChainStand::Appended(pOwner, pLink);
        return true;
    }

    // Unlinks pLink (its successors move up to its place); it names no
    // owner and leads nowhere after. Refused when it is not on the chain.
    static bool Detach(TsgHeldPointer<Link>& spHead, TsgPlainPointer<Link>& pLast, Link* pLink)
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
        if (pLast.Get() == pLink) {
            pLast = pPrevious;
        }
        TsgSmartPointer<Link> spKeep(pLink);
        TsgChainStand::PassOver(pLink, Traits::Next(pLink).Get());
        *pHolding = Traits::Next(pLink).Get();
        Traits::Next(pLink).Reset();
        Traits::SetOwner(pLink, nullptr);
        return true;  // spKeep drops the chain's last hold, if it was the last
    }

    // Whether the chain from pFirst is one: it does not come round, and
    // each later link is held by the one before it alone; pTail its last
    // link (none for none). A chain made to come round past these calls is
    // not, and the walk ends there.
    static bool IsWhole(Link* pFirst, Link*& pTail)
    {
        TsgChainLinks<Link, TsgNextLink> links(pFirst, {});
        auto it = links.begin();
        for (; it != links.end(); ++it) {
            pTail = *it;
            Link* pNext = Traits::Next(pTail).Get();
            if (pNext != nullptr && pNext->GetFirstHolderLink()->GetNextToTarget() != nullptr) {
                return false;
            }
        }
        return !it.CameRound();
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
