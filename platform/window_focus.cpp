/*
 * Holds one focus handle for the whole process and raises windows in the stacking order. SetFocus
 * stores the new holder under the lock, then sends WM_KILLFOCUS to the old window and WM_SETFOCUS
 * to the new one after releasing it, so the stored handle has already changed when either handler
 * runs.
 */
#include "platform/window.h"

#include "platform/message_queue.h"
#include "platform/message_queue_internal.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"

// Keyboard focus and the stacking of top-level windows.
namespace platform {
namespace {

HWND& focus_window() {
    static HWND focus = nullptr;
    return focus;
}

}  // namespace

void forget_focus(HWND hwnd) {
    StateLock lock(state_mutex());
    if (focus_window() == hwnd) {
        focus_window() = nullptr;
    }
}

}  // namespace platform

using namespace platform;

HWND SetFocus(HWND hWnd) {
    HWND old;
    {
        StateLock lock(state_mutex());
        if (hWnd && !find_window(hWnd)) {
            return nullptr;
        }
        old = focus_window();
        if (old == hWnd) {
            return old;
        }
        focus_window() = hWnd;
        if (auto w = find_window(hWnd)) {
            x11_focus_window(*w);
        }
    }
    // The old window may be gone by now, so it is checked before it gets a message.
    if (old && IsWindow(old)) {
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    }
    if (hWnd) {
        SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    StateLock lock(state_mutex());
    HWND f = focus_window();
    auto w = find_window(f);
    // The handle is shared by all threads, but only the thread that owns the window gets it back;
    // others get null.
    return w && w->tid == current_queue()->tid ? f : nullptr;
}

BOOL SetForegroundWindow(HWND hWnd) {
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        x11_raise_window(*w, true);
    }
    SetFocus(hWnd);
    return TRUE;
}

BOOL BringWindowToTop(HWND hWnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    if (!w) {
        return FALSE;
    }
    x11_raise_window(*w, true);
    return TRUE;
}
