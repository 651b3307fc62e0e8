#pragma once

#include "engine/core/tsg_smart_pointer.h"
#include "engine/scene/tsg_spatial.h"

// What the links holding one spatial share: how many hold it and the
// force-cull flag it had before the first of them, which comes back after
// the last lets go, whatever the order.
struct TsgHiddenHold {
    int m_iHolds = 0;
    bool m_bSavedCull = false;
};
// The spatial's record with one hold more (the first saves its flag).
TsgHiddenHold* TsgTakeHiddenHold(TsgSpatial* pSpatial);
// One hold less; the last gives the spatial its saved flag back.
void TsgGiveHiddenHold(TsgSpatial* pSpatial);

// A spatial that a multi-pass node draws itself: while the node holds it,
// its force-cull flag is set so that ordinary drawing skips it wherever else
// it hangs; the flag it had is kept and shown only around the node's draw.
template <class T>
class TsgHiddenLink {
public:
    // The multi-pass node that holds the spatial.
    explicit TsgHiddenLink(TsgObject* pHolder) : m_sp(pHolder) {}
    TsgHiddenLink(const TsgHiddenLink&) = delete;
    TsgHiddenLink& operator=(const TsgHiddenLink&) = delete;
    ~TsgHiddenLink() { Release(); }

    T* Get() const { return m_sp.Get(); }
    explicit operator bool() const { return static_cast<bool>(m_sp); }

    // Holds the spatial and hides it (none holds nothing).
    void Take(T* p)
    {
        TsgSmartPointer<T> spKeep = p;
        Release();
        m_sp = p;
        if (m_sp) {
            m_pHold = TsgTakeHiddenHold(m_sp.Get());
            m_sp->SetForceCull(true);
        }
    }
    // Lets the spatial go; it gets its own flag back once no link holds it.
    void Release()
    {
        if (m_sp) {
            TsgGiveHiddenHold(m_sp.Get());
        }
        m_sp = nullptr;
        m_pHold = nullptr;
    }
    void Show() const
    {
        if (m_sp) {
            m_sp->SetForceCull(m_pHold->m_bSavedCull);
        }
    }
    void Hide() const
    {
        if (m_sp) {
            m_sp->SetForceCull(true);
        }
    }
    bool GetSavedCull() const { return m_pHold != nullptr && m_pHold->m_bSavedCull; }

private:
    TsgHeldPointer<T> m_sp;
    TsgHiddenHold* m_pHold = nullptr;
};

// A multi-pass node's draw: the held spatials shown around `draw` and hidden
// again. The walk that draws the node never enters it twice at once, so a
// link that leads back to it draws nothing more.
template <class DrawT, class... LinkT>
void TsgDrawShown(DrawT draw, const LinkT&... links)
{
    (links.Show(), ...);
    draw();
    (links.Hide(), ...);
}
