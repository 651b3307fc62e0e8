#pragma once

#include "engine/core/tsg_smart_pointer.h"
#include "engine/scene/tsg_spatial.h"

// A spatial that a multi-pass node draws itself: while the node holds it,
// its force-cull flag is set so that ordinary drawing skips it wherever else
// it hangs; the flag it had is kept and shown only around the node's draw.
template <class T>
class TsgHiddenLink {
public:
    T* Get() const { return m_sp.Get(); }
    explicit operator bool() const { return static_cast<bool>(m_sp); }

    // Holds the spatial and hides it (none holds nothing).
    void Take(T* p)
    {
        Release();
        m_sp = p;
        if (m_sp) {
            m_bSavedCull = m_sp->IsForceCulled();
            m_sp->SetForceCull(true);
        }
    }
    // Gives the spatial its own flag back and lets it go.
    void Release()
    {
        Show();
        m_sp = nullptr;
        m_bSavedCull = false;
    }
    void Show() const
    {
        if (m_sp) {
            m_sp->SetForceCull(m_bSavedCull);
        }
    }
    void Hide() const
    {
        if (m_sp) {
            m_sp->SetForceCull(true);
        }
    }
    bool GetSavedCull() const { return m_bSavedCull; }

private:
    TsgSmartPointer<T> m_sp;
    bool m_bSavedCull = false;
};

// Set while a node's own walk runs: links may close a loop back to the node,
// and the walk through it then stops instead of recursing.
class TsgWalkGuard {
public:
    explicit TsgWalkGuard(bool& bBusy) : m_bBusy(bBusy), m_bEntered(!bBusy) { m_bBusy = true; }
    ~TsgWalkGuard()
    {
        if (m_bEntered) {
            m_bBusy = false;
        }
    }
    TsgWalkGuard(const TsgWalkGuard&) = delete;
    TsgWalkGuard& operator=(const TsgWalkGuard&) = delete;
    bool Entered() const { return m_bEntered; }

private:
    bool& m_bBusy;
    bool m_bEntered;
};

// A multi-pass node's draw: the held spatials shown around `draw` and hidden
// again, once per walk, so that a loop back to the node draws nothing more.
template <class DrawT, class... LinkT>
void TsgDrawShown(bool& bBusy, DrawT draw, const LinkT&... links)
{
    TsgWalkGuard guard(bBusy);
    if (!guard.Entered()) {
        return;
    }
    (links.Show(), ...);
    draw();
    (links.Hide(), ...);
}
