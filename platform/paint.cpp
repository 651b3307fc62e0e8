/*
 * Keeps one need-paint flag per window, raised by invalidation and lowered by validation or
 * BeginPaint. No update region is kept, so BeginPaint reports the whole client area whatever
 * rectangle was invalidated.
 */
#include "platform/paint.h"

#include <cstring>

#include "platform/message_queue_internal.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"

using namespace platform;

namespace {

bool set_need_paint(HWND hwnd, bool need) {
    std::shared_ptr<ThreadQueue> owner;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return false;
        }
        w->need_paint = need;
        if (need) {
            owner = find_queue(w->tid);
        }
    }
    // Woken outside the lock scope above, so the owner's thread does not wake just to wait for
    // that lock; the shared_ptr keeps the queue alive meanwhile.
    if (owner) {
        owner->wake();
    }
    return true;
}

}  // namespace

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    if (!w || !lpPaint) {
        return nullptr;
    }
    std::memset(lpPaint, 0, sizeof *lpPaint);
    lpPaint->hdc = w->dc;
    lpPaint->rcPaint = RECT{0, 0, w->client_width(), w->client_height()};
    w->need_paint = false;
    return w->dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) { return find_window(hWnd) && lpPaint ? TRUE : FALSE; }

BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL) {
    if (!hWnd) {
        // A null window marks every listed window; one that vanishes meanwhile does not change the
        // TRUE.
        for (auto& w : all_windows()) {
            set_need_paint(w->hwnd, true);
        }
        return TRUE;
    }
    return set_need_paint(hWnd, true) ? TRUE : FALSE;
}

BOOL ValidateRect(HWND hWnd, const RECT*) { return set_need_paint(hWnd, false) ? TRUE : FALSE; }
