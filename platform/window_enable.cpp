/*
 * Switches a window's WS_DISABLED bit and reports the former state. The bit changes under the
 * state lock, which is released before the focus moves and messages go out, so that handlers do
 * not run inside it.
 */
#include "platform/window_enable.h"

#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"

using namespace platform;

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    bool was_disabled;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        was_disabled = (w->style & WS_DISABLED) != 0;
        // Compares "was disabled" with "is to be disabled": disabling a disabled window gives true
        // == true and returns early, without a message or a repaint.
        if (was_disabled == !bEnable) {
            return was_disabled ? TRUE : FALSE;
        }
        if (bEnable) {
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        } else {
            w->style |= WS_DISABLED;
        }
    }
    if (!bEnable) {
        HWND focus = GetFocus();
        if (focus && is_same_or_descendant(hWnd, focus)) {
            SetFocus(nullptr);
        }
    }
    SendMessageA(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    InvalidateRect(hWnd, nullptr, TRUE);
    return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}
