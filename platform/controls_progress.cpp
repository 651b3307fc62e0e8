// "msctls_progress32": the progress bar.
#include <algorithm>

#include "platform/controls_internal.h"
#include "platform/window_internal.h"
#include "platform/dialog_units.h"
#include "platform/dialogs.h"
#include "platform/paint.h"

namespace platform {
namespace {

// Keeps a range and a position for each progress bar window and draws them as a row of blocks.
// progress_proc attaches a ProgressState at WM_NCCREATE and frees it at WM_NCDESTROY. The PBM
// messages change that state and invalidate the window, and paint_progress reads it again when the
// paint comes. Both setters clamp the position into the range, so the painter can scale it
// directly.
struct ProgressState {
    int m_iMin = 0;
    int m_iMax = 100;
    int m_iPos = 0;
};

void paint_progress(HWND hwnd, Canvas& c) {
    const ProgressState* s = control_state<ProgressState>(hwnd);
    RECT all{0, 0, c.width(), c.height()};
    c.fill(all, kFaceColour);
    if (all.right < 2 || all.bottom < 2) {
        return;
    }
    c.line(0, 0, all.right - 1, 0, kShadowColour);
    c.line(0, 0, 0, all.bottom - 1, kShadowColour);
    c.line(0, all.bottom - 1, all.right - 1, all.bottom - 1, kHighlightColour);
    c.line(all.right - 1, 0, all.right - 1, all.bottom - 1, kHighlightColour);
    RECT inner{2, 2, all.right - 2, all.bottom - 2};
    int width = inner.right - inner.left;
    // An empty range stops here with the bare trough drawn; going on would divide by zero in the
    // scaling.
    if (!s || width <= 0 || inner.bottom <= inner.top || s->m_iMax <= s->m_iMin) {
        return;
    }
    // Position 25 of 0 to 100 over an inner width of 196 gives 49 pixels.
    int filled = mul_div(s->m_iPos - s->m_iMin, width, s->m_iMax - s->m_iMin);
    int end = inner.left + std::clamp(filled, 0, width);
    // Blocks two thirds as wide as they are high, two pixels apart.
    int block = std::max(2, (inner.bottom - inner.top) * 2 / 3);
    // An inner height of 12 gives blocks of 8 at a step of 10. With end at 47 they start at 2, 12,
    // 22, 32 and 42, and the last is cut at 47.
    for (int x = inner.left; x < end; x += block + 2) {
        c.fill(RECT{x, inner.top, std::min(x + block, end), inner.bottom}, kSelectionColour);
    }
}

LRESULT CALLBACK progress_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        attach_control_state(hwnd, new ProgressState);
        return TRUE;
    }
    ProgressState* s = control_state<ProgressState>(hwnd);
    // Messages before WM_NCCREATE or after WM_NCDESTROY find no state.
    if (!s) {
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    switch (message) {
        case WM_NCDESTROY:
            free_control_state<ProgressState>(hwnd);
            return 0;
        case WM_PAINT:
            paint_window(hwnd, paint_progress);
            return 0;
        case kPaintIntoDrawable:
            return paint_into_drawable(hwnd, wparam, paint_progress);
        // Claims the erase as done, because paint_progress fills the whole canvas itself.
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            return 0;
        case PBM_SETRANGE: {
            LRESULT old = MAKELONG(s->m_iMin, s->m_iMax);
            s->m_iMin = LOWORD(lparam);
            s->m_iMax = HIWORD(lparam);
            // std::clamp needs ordered bounds, hence the max: a range of 50 to 10 pins the
            // position at 50.
            s->m_iPos = std::clamp(s->m_iPos, s->m_iMin, std::max(s->m_iMin, s->m_iMax));
            InvalidateRect(hwnd, nullptr, FALSE);
            return old;
        }
        case PBM_SETPOS: {
            int old = s->m_iPos;
            int pos = static_cast<int>(static_cast<INT_PTR>(wparam));
            s->m_iPos = std::clamp(pos, s->m_iMin, std::max(s->m_iMin, s->m_iMax));
            if (s->m_iPos != old) {
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return old;
        }
        case PBM_GETPOS:
            return s->m_iPos;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

bool register_progress_class() {
    WNDCLASSA wc{};
    wc.style = CS_PARENTDC;
    wc.lpfnWndProc = progress_proc;
    // Room for the one pointer that control_state reads at index 0.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = PROGRESS_CLASSA;
    return register_class_without_gl(&wc) != 0;
}

}  // namespace platform
