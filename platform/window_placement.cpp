/*
 * Keeps each window's rectangle, frame insets and show state in its record and passes changes on
 * to the X window. The record's rectangle includes the frame, and the client area is what remains
 * inside the insets; a child's rectangle is relative to its parent's client area. Changes are made
 * under the state lock, and the messages about them follow after its release. Since a handler may
 * destroy the window, later steps look it up again instead of keeping the earlier record.
 */
#include "platform/window.h"

#include <algorithm>

#include "platform/message_queue.h"
#include "platform/state_internal.h"
#include "platform/system_metrics.h"
#include "platform/window_internal.h"

// Placement: rectangles, show state, size and position, and the messages
// that tell a window about them.
namespace platform {
namespace {

// The rectangle a maximised window takes.
RECT maximized_rect(const WindowData& w) {
    // Top-level windows fill the screen and children their parent's client area; a child whose
    // parent is not found falls back to the screen.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if ((w.style & WS_CHILD) && w.parent) {
        if (auto p = find_window(w.parent)) {
            area = RECT{0, 0, p->client_width(), p->client_height()};
        }
    }
    RECT insets = frame_insets(w.style, w.ex_style);
    // The frame goes past the screen's edges; the caption stays on it.
    LONG caption = ((w.style & WS_CAPTION) == WS_CAPTION) ? GetSystemMetrics(SM_CYCAPTION) : 0;
    // With insets of 4 left, right and bottom, 27 on top and a caption of 23, a 1920 by 1080
    // screen gives (-4, -4, 1924, 1084), so the client area starts at y = 23 and ends at 1080.
    return RECT{area.left - insets.left, area.top - (insets.top - caption), area.right + insets.right,
                area.bottom + insets.bottom};
}

}  // namespace

void send_size(HWND hwnd) {
    LONG width = 0;
    LONG height = 0;
    WPARAM kind = SIZE_RESTORED;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return;
        }
        // Minimised is tested before maximised because ShowWindow leaves `maximized` set when it
        // minimises a maximised window. Such a window reports 0 by 0.
        width = w->minimized ? 0 : w->client_width();
        height = w->minimized ? 0 : w->client_height();
        kind = w->minimized ? SIZE_MINIMIZED : (w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    }
    SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(width, height));
}

void send_move(HWND hwnd) {
    LONG x = 0;
    LONG y = 0;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return;
        }
        // The message carries the corner of the client area, not of the frame: left 100 with an
        // inset of 4 gives 104.
        x = w->rect.left + w->insets.left;
        y = w->rect.top + w->insets.top;
    }
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
}

bool set_visible(HWND hwnd, bool visible) {
    bool was;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return false;
        }
        was = (w->style & WS_VISIBLE) != 0;
        if (was == visible) {
            return was;
        }
    }
    // Sent before the style bit changes, so the handler still sees the old visibility. The lock is
    // not held meanwhile, which is why the window is looked up afresh below.
    SendMessageA(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    if (!w) {
        return was;
    }
    if (visible) {
        w->style |= WS_VISIBLE;
        w->need_paint = true;
    } else {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    x11_show_window(*w, visible);
    return was;
}

// Climbs the parent chain, adding each level's client offset: a frameless child at x = 10 in a
// parent whose client area starts at 104 gives 114. GetWindowRect calls this with the state lock
// held, and the recursion takes it again, so StateLock has to stay re-entrant.
POINT client_origin_on_screen(const WindowData& w) {
    StateLock lock(state_mutex());
    POINT p{w.rect.left + w.insets.left, w.rect.top + w.insets.top};
    if ((w.style & WS_CHILD) && w.parent) {
        if (auto parent = find_window(w.parent)) {
            POINT o = client_origin_on_screen(*parent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

RECT frame_insets(DWORD style, DWORD ex_style) {
    RECT r{0, 0, 0, 0};
    // Growing an empty rectangle by the frame leaves left and top negative, so they are negated:
    // (-4, -27, 4, 4) becomes insets of 4, 27, 4 and 4. FALSE means that no menu bar is counted.
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
    return RECT{-r.left, -r.top, r.right, r.bottom};
}

}  // namespace platform

using namespace platform;

// A window smaller than its own frame would have a negative client size; it is reported as 0.
BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    if (!w || !lpRect) {
        return FALSE;
    }
    *lpRect = RECT{0, 0, std::max<LONG>(w->client_width(), 0), std::max<LONG>(w->client_height(), 0)};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    if (!w || !lpRect) {
        return FALSE;
    }
    POINT o = client_origin_on_screen(*w);
    // Takes the insets off the client origin again to get the frame's corner on the screen; width
    // and height come straight from the record.
    LONG left = o.x - w->insets.left;
    LONG top = o.y - w->insets.top;
    *lpRect = RECT{left, top, left + (w->rect.right - w->rect.left), top + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    bool was_visible;
    bool resized = false;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        was_visible = (w->style & WS_VISIBLE) != 0;
        switch (nCmdShow) {
            case SW_SHOWMAXIMIZED:
                if (!w->maximized) {
                    // Only a normal window's rectangle is worth saving. Minimising saved it
                    // earlier and left `rect` alone, so a minimised window already has its
                    // restore_rect.
                    if (!w->minimized) {
                        w->restore_rect = w->rect;
                    }
                    w->maximized = true;
                    w->minimized = false;
                    // The style is updated first because maximized_rect and frame_insets both work
                    // from it.
                    w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
                    w->rect = maximized_rect(*w);
                    w->insets = frame_insets(w->style, w->ex_style);
                    x11_place_window(*w);
                    resized = true;
                }
                break;
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
            case SW_SHOWMINNOACTIVE:
                if (!w->minimized) {
                    // A maximised window keeps the restore_rect saved when it was maximised;
                    // overwriting it here would lose the normal placement.
                    if (!w->maximized) {
                        w->restore_rect = w->rect;
                    }
                    w->minimized = true;
                    w->style |= WS_MINIMIZE;
                    resized = true;
                }
                break;
            case SW_RESTORE:
            case SW_SHOWNORMAL:
                if (w->maximized || w->minimized) {
                    w->maximized = false;
                    w->minimized = false;
                    w->style &= ~static_cast<DWORD>(WS_MAXIMIZE | WS_MINIMIZE);
                    w->rect = w->restore_rect;
                    w->insets = frame_insets(w->style, w->ex_style);
                    x11_place_window(*w);
                    resized = true;
                }
                break;
            default:
                break;
        }
    }
    // WM_SIZE goes out before the window is shown, so a handler can lay out its content first.
    if (resized) {
        send_size(hWnd);
    }
    bool minimized = nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE;
    // Every command but SW_HIDE sets WS_VISIBLE, the minimising ones included; the iconify step
    // follows once the window is shown.
    set_visible(hWnd, nCmdShow != SW_HIDE);
    if (minimized) {
        StateLock lock(state_mutex());
        if (auto w = find_window(hWnd)) {
            x11_iconify_window(*w);
        }
    }
    if (nCmdShow == SW_SHOWMAXIMIZED || nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOW ||
        nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWDEFAULT) {
        StateLock lock(state_mutex());
        if (auto w = find_window(hWnd)) {
            x11_raise_window(*w, true);
        }
    }
    // The result is the visibility before the call, not whether the call worked.
    return was_visible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd) {
    bool paint;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        // The paint message is sent at once, and only to a window that is both marked for painting
        // and visible.
        paint = w->need_paint && IsWindowVisible(hWnd);
    }
    if (paint) {
        SendMessageA(hWnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    // Null is the same value as HWND_TOP, so without SWP_NOZORDER each move would also raise the
    // window.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    bool resized;
    bool moved;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        LONG old_width = w->client_width();
        LONG old_height = w->client_height();
        RECT old_rect = w->rect;
        RECT old_insets = w->insets;
        RECT r = w->rect;
        if (!(uFlags & SWP_NOMOVE)) {
            // The far edges are set before left and top because they need the old ones for the
            // size: 10 to 110 moved to X = 50 gives right 150, then left 50.
            r.right = X + (r.right - r.left);
            r.bottom = Y + (r.bottom - r.top);
            r.left = X;
            r.top = Y;
        }
        if (!(uFlags & SWP_NOSIZE)) {
            // Measured from the possibly moved corner; a negative size counts as 0.
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        w->rect = r;
        // The client area follows the current styles.
        w->insets = frame_insets(w->style, w->ex_style);
        if (uFlags & SWP_FRAMECHANGED) {
            x11_apply_styles(*w);
        }
        x11_place_window(*w);
        if (!(uFlags & SWP_NOZORDER)) {
            if (hWndInsertAfter == HWND_TOPMOST) {
                w->ex_style |= WS_EX_TOPMOST;
                x11_apply_styles(*w);
                x11_raise_window(*w, true);
            } else if (hWndInsertAfter == HWND_NOTOPMOST) {
                w->ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
                x11_apply_styles(*w);
            } else if (hWndInsertAfter == HWND_BOTTOM) {
                x11_raise_window(*w, false);
            } else if (hWndInsertAfter == HWND_TOP) {
                x11_raise_window(*w, true);
            }
        }
        // Client areas are compared, not outer rectangles, so a style change that only alters the
        // insets still sends WM_SIZE or WM_MOVE.
        resized = w->client_width() != old_width || w->client_height() != old_height;
        moved = w->rect.left + w->insets.left != old_rect.left + old_insets.left ||
                w->rect.top + w->insets.top != old_rect.top + old_insets.top;
        if (resized && !(uFlags & SWP_NOREDRAW)) {
            w->need_paint = true;
        }
    }
    // When both flags are given, showing wins.
    if (uFlags & SWP_SHOWWINDOW) {
        set_visible(hWnd, true);
    } else if (uFlags & SWP_HIDEWINDOW) {
        set_visible(hWnd, false);
    }
    if (resized) {
        send_size(hWnd);
    }
    if (moved) {
        send_move(hWnd);
    }
    return TRUE;
}
