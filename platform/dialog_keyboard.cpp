// The dialog manager's keyboard: Tab, Enter, Esc, and routing keys to the
// focused control.
#include <algorithm>

#include "platform/dialog_internal.h"
#include "platform/dialogs.h"
#include "platform/message_queue.h"
#include "platform/window_enable.h"

namespace platform {
namespace {

// Key messages carry no modifier state; the dialog manager follows Shift
// itself from the key messages it sees on the thread.
thread_local bool t_shift_down = false;

bool is_key_message(UINT m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP ||
           m == WM_SYSCHAR;
}

// The control's own visible bit counts, so a hidden dialog can have focus.
bool can_take_focus(HWND control) {
    DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

void send_command(HWND dialog, WORD id, HWND control) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// A focused, enabled push button receives the command itself; otherwise the dialog's default id is
// used. If no control has that id, the command is still sent with a null handle, but a disabled
// default button makes Enter do nothing.
void press_default(HWND dialog, HWND target, LRESULT code) {
    if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && target != dialog && IsWindowEnabled(target)) {
        send_command(dialog, static_cast<WORD>(GetDlgCtrlID(target)), target);
        return;
    }
    DialogState* state = dialog_state(dialog);
    WORD id = state ? state->m_uDefaultId : IDOK;
    HWND button = GetDlgItem(dialog, id);
    if (!button || IsWindowEnabled(button)) {
        send_command(dialog, id, button);
    }
}

// As with the default button, a dialog without an IDCANCEL control still gets the command, while a
// disabled one blocks Esc.
void press_cancel(HWND dialog) {
    HWND button = GetDlgItem(dialog, IDCANCEL);
    if (!button || IsWindowEnabled(button)) {
        send_command(dialog, IDCANCEL, button);
    }
}

}  // namespace

HWND next_tab_control(HWND dialog, HWND from, bool backwards) {
    DialogState* state = dialog_state(dialog);
    if (!state || state->m_aControls.empty()) {
        return nullptr;
    }
    // Searching a copy keeps the count and indexes valid even if the dialog's own list changes
    // meanwhile.
    const std::vector<HWND> controls = state->m_aControls;
    int count = static_cast<int>(controls.size());
    auto at = std::find(controls.begin(), controls.end(), from);
    // An unknown or null start sits just outside the list, so the first step lands on index 0
    // going forwards or on the last one going backwards.
    int start = at == controls.end() ? (backwards ? count : -1) : static_cast<int>(at - controls.begin());
    for (int step = 1; step <= count; ++step) {
        // C++ keeps the sign in %, hence the added count: with 3 controls, one step back from 0
        // gives -1, then 2. The last step returns to the start, so a lone tab stop finds itself.
        int i = ((start + (backwards ? -step : step)) % count + count) % count;
        if (IsWindow(controls[static_cast<size_t>(i)]) && can_take_focus(controls[static_cast<size_t>(i)])) {
            return controls[static_cast<size_t>(i)];
        }
    }
    return nullptr;
}

}  // namespace platform

using namespace platform;

// FALSE means the message is not for this dialog and the caller must dispatch it. TRUE means it
// was consumed or already dispatched here, so dispatching it again would deliver it twice.
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg) {
    if (!lpMsg || !lpMsg->hwnd || !IsWindow(hDlg) || (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))) {
        return FALSE;
    }
    if (!is_key_message(lpMsg->message)) {
        TranslateMessage(lpMsg);
        DispatchMessageA(lpMsg);
        return TRUE;
    }
    if (lpMsg->wParam == VK_SHIFT && (lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_KEYUP)) {
        // Recorded before Tab is handled, as the flag picks the direction. The Shift key itself is
        // still routed on to the target below.
        t_shift_down = lpMsg->message == WM_KEYDOWN;
    }
    // Keys go to the focused control, whichever of the dialog's X windows
    // the server gave them to.
    HWND focus = GetFocus();
    HWND target = focus && (focus == hDlg || IsChild(hDlg, focus)) ? focus : lpMsg->hwnd;
    // The control says which keys it wants for itself. The dialog window is not asked, so with 0
    // as the code Tab, Enter and Esc all get their dialog meaning.
    LRESULT code = target == hDlg ? 0 : SendMessageA(target, WM_GETDLGCODE, lpMsg->wParam,
                                                     reinterpret_cast<LPARAM>(lpMsg));
    if (lpMsg->message == WM_KEYDOWN) {
        switch (lpMsg->wParam) {
            case VK_TAB:
                // Unless the control claims Tab, the key is consumed even when no other control
                // can take the focus.
                if (!(code & (DLGC_WANTTAB | DLGC_WANTMESSAGE))) {
                    HWND next = next_tab_control(hDlg, target == hDlg ? nullptr : target, t_shift_down);
                    if (next) {
                        SetFocus(next);
                    }
                    return TRUE;
                }
                break;
            case VK_RETURN:
                if (!(code & DLGC_WANTMESSAGE)) {
                    press_default(hDlg, target, code);
                    return TRUE;
                }
                break;
            case VK_ESCAPE:
                if (!(code & DLGC_WANTMESSAGE)) {
                    press_cancel(hDlg);
                    return TRUE;
                }
                break;
            default:
                break;
        }
    } else if (lpMsg->message == WM_CHAR && (lpMsg->wParam == '\t' || lpMsg->wParam == '\r' || lpMsg->wParam == 27) &&
               !(code & (DLGC_WANTMESSAGE | DLGC_WANTCHARS))) {
        // The character forms of Tab, Enter and Esc (27) are swallowed too, unless the control
        // asked for characters or all messages; otherwise it would receive them as typed input.
        return TRUE;
    }
    // A copy is redirected so the caller's message stays unchanged, and translation sees the same
    // target window as dispatch.
    MSG routed = *lpMsg;
    routed.hwnd = target;
    TranslateMessage(&routed);
    DispatchMessageA(&routed);
    return TRUE;
}
