/*
 * Delivers messages to a window's own procedure and supplies the default answers. SetWindowTextA
 * and GetWindowTextA send messages instead of touching the record, so a window's procedure can
 * supply or intercept its text; DefWindowProcA is where the stored text is read and written.
 */
#include "platform/window.h"

#include <algorithm>
#include <cstring>

#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"

// The window procedure: the call through the record, the default answers
// and the text calls that go through messages.
namespace platform {

LRESULT call_window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The procedure is copied under the lock and called after its release, so it may block, send
    // messages or destroy its window. A procedure replaced during the call takes effect from the
    // next message.
    WNDPROC proc = nullptr;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return 0;
        }
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wparam, lparam) : DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace platform

using namespace platform;

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
        // A zero answer to this message would make window creation fail.
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command, so they are masked off before
            // comparing. Closing goes through WM_CLOSE, which lets the window's procedure refuse
            // before DestroyWindow is reached.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SendMessageA(hWnd, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_SETTEXT: {
            StateLock lock(state_mutex());
            auto w = find_window(hWnd);
            if (!w) {
                return FALSE;
            }
            const char* text = reinterpret_cast<const char*>(lParam);
            w->text = text ? text : "";
            x11_set_title(*w);
            return TRUE;
        }
        case WM_GETTEXT: {
            StateLock lock(state_mutex());
            auto w = find_window(hWnd);
            char* out = reinterpret_cast<char*>(lParam);
            if (!w || !out || wParam == 0) {
                return 0;
            }
            // wParam counts the terminator: "hello" with wParam 4 copies 3 bytes, ends them with a
            // zero and returns 3. The zero test above keeps wParam - 1 from wrapping round.
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(out, w->text.data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            StateLock lock(state_mutex());
            auto w = find_window(hWnd);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        default:
            return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!IsWindow(hWnd)) {
        return FALSE;
    }
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (!lpString || nMaxCount <= 0) {
        return 0;
    }
    // Leaves the caller an empty string even if the window's procedure writes nothing.
    lpString[0] = '\0';
    return static_cast<int>(
        SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}
