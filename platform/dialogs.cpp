// Dialog windows: creation from templates, the default dialog procedure,
// the modal loop and the item calls.
#include "platform/dialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/control_canvas_internal.h"
#include "platform/controls_internal.h"
#include "platform/dialog_internal.h"
#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/system_metrics.h"
#include "platform/window_enable.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

// The dialog's own slot, after the three window longs of the interface.
constexpr int kStateOffset = DWLP_USER + static_cast<int>(sizeof(LONG_PTR));

// Guards the state slot: the extra bytes of a window of another class hold something else, so the
// class name is checked before they are read as a DialogState.
bool is_dialog_window(HWND hwnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    return w && w->cls && w->cls->name == WC_DIALOG;
}

void paint_dialog(HWND, Canvas& canvas) {
    canvas.fill(RECT{0, 0, canvas.width(), canvas.height()}, kFaceColour);
}

// The control may be null, as when WM_CLOSE finds no IDCANCEL child; the command then carries a
// zero lParam.
void send_command(HWND dialog, WORD id, HWND control) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// The default handling of DefDlgProcA, after the dialog procedure.
LRESULT default_dialog_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null for messages that arrive before create_dialog has stored the state or after
    // WM_NCDESTROY has freed it, hence the checks in the cases below.
    DialogState* state = dialog_state(hwnd);
    switch (message) {
        case WM_PAINT:
            paint_window(hwnd, paint_dialog);
            return 0;
        case kPaintIntoDrawable:
            return paint_into_drawable(hwnd, wparam, paint_dialog);
        case WM_ERASEBKGND:
            // Reports the background as erased, because paint_dialog fills the whole canvas
            // itself.
            return 1;
        case WM_CLOSE: {
            // The dialog is not destroyed here. The command goes back through DefDlgProcA to the
            // dialog procedure, which decides whether to call EndDialog or DestroyWindow.
            HWND cancel = GetDlgItem(hwnd, IDCANCEL);
            if (!cancel || IsWindowEnabled(cancel)) {
                send_command(hwnd, IDCANCEL, cancel);
            }
            return 0;
        }
        case WM_SETFOCUS: {
            if (!state) {
                return 0;
            }
            // Focus that lands on the dialog is passed on to the remembered control. If that one
            // is gone, disabled, hidden or no longer a child, the first tab control takes it
            // instead.
            HWND target = state->m_hFocus;
            DWORD style = target ? static_cast<DWORD>(GetWindowLongA(target, GWL_STYLE)) : 0;
            if (!target || !IsChild(hwnd, target) || (style & WS_DISABLED) || !(style & WS_VISIBLE)) {
                target = next_tab_control(hwnd, nullptr, false);
            }
            if (target) {
                SetFocus(target);
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            // A click on the dialog itself closes an open drop-down list.
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus)) {
                SendMessageA(focus, WM_CANCELMODE, 0, 0);
            }
            return 0;
        }
        case WM_SETFONT:
            if (state) {
                state->m_pFont = dialog_font_of(reinterpret_cast<HFONT>(wparam));
            }
            return 0;
        case WM_GETFONT:
            return state && state->m_pFont ? reinterpret_cast<LRESULT>(state->m_pFont->handle) : 0;
        case WM_INITDIALOG:
        case WM_COMMAND:
            return 0;
        case WM_NCDESTROY:
            // The window owns its state. Clearing the slot after the delete makes dialog_state
            // return null from here on, which create_dialog relies on to notice a dialog destroyed
            // under it.
            delete state;
            SetWindowLongPtrA(hwnd, kStateOffset, 0);
            return DefWindowProcA(hwnd, message, wparam, lparam);
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// Messages whose answer is the dialog procedure's own result.
bool answers_directly(UINT message) { return message == WM_INITDIALOG; }

// Scales the edges and not the size, so controls that touch in dialog units also touch in pixels.
// With a horizontal base of 7, x 1 and cx 1 give edges 2 and 4, a width of 2.
RECT pixels_of(const DialogBaseUnits& base, int x, int y, int cx, int cy) {
    return dialog_units_to_pixels(RECT{x, y, x + cx, y + cy}, base);
}

}  // namespace

// Takes and releases the state lock through is_dialog_window. The pointer belongs to the window,
// so fetch it again after any call that can run a window or dialog procedure.
DialogState* dialog_state(HWND hwnd) {
    if (!is_dialog_window(hwnd)) {
        return nullptr;
    }
    return reinterpret_cast<DialogState*>(GetWindowLongPtrA(hwnd, kStateOffset));
}

bool register_dialog_class() {
    // The initialiser runs once per process; a failed registration is remembered as well and not
    // tried again.
    static bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = DefDlgProcA;
        // Must cover the three window longs and the state slot: with 8-byte pointers the slot
        // starts at 24 and ends at 32, within the 48 bytes.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = WC_DIALOG;
        return register_class_without_gl(&wc) != 0;
    }();
    return registered;
}

// Builds the window hidden, attaches state and procedure, adds the controls, then sends
// WM_INITDIALOG and shows the result if asked. Window and dialog procedures run along the way and
// may destroy the dialog, so handles and state are checked again after such calls.
HWND create_dialog(HINSTANCE instance, const DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM param, bool show) {
    if (!t || !register_dialog_class() || !register_control_classes()) {
        return nullptr;
    }
    if (owner && !IsWindow(owner)) {
        return nullptr;
    }
    const DialogFont* font = (t->style & DS_SETFONT) ? load_dialog_font(t->font_name, t->point_size)
                                                     : default_dialog_font();
    // WS_CHILD is dropped because a dialog is a top-level window, and WS_VISIBLE so that it stays
    // hidden until its controls exist and WM_INITDIALOG has been handled.
    DWORD style = static_cast<DWORD>(t->style) & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    DWORD ex_style = t->ex_style | ((t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    RECT client = pixels_of(font->base, 0, 0, t->cx, t->cy);
    RECT frame = client;
    // The template gives the client size. The call grows the rectangle outwards by the borders and
    // caption, so its left and top end up at or below zero.
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    int x;
    int y;
    if (t->style & DS_CENTER) {
        // A dialog larger than the screen starts at 0, so its top left corner stays visible: width
        // 1000 on an 800 pixel screen gives -100, raised to 0.
        x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
        y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    } else {
        RECT at = pixels_of(font->base, t->x, t->y, 0, 0);
        // The template position is that of the client area. With the client at 100 and a frame
        // left of -3, the window goes to 97 and its client area lands on 100.
        x = at.left + frame.left;
        y = at.top + frame.top;
        if (owner) {
            StateLock lock(state_mutex());
            if (auto o = find_window(owner)) {
                // Positions count from the owner's client area; without an owner they are screen
                // positions. The lock covers the use of the window record and is released before
                // CreateWindowExA.
                POINT origin = client_origin_on_screen(*o);
                x += origin.x;
                y += origin.y;
            }
        }
    }
    HWND dlg = CreateWindowExA(ex_style, WC_DIALOG, t->caption ? t->caption : "", style, x, y, width, height, owner,
                               nullptr, instance, nullptr);
    if (!dlg) {
        return nullptr;
    }
    auto* state = new DialogState;
    state->m_pFont = font;
    // Both slots are filled after CreateWindowExA has returned, so the dialog procedure does not
    // see the messages sent during creation. From here the window owns the state.
    SetWindowLongPtrA(dlg, kStateOffset, reinterpret_cast<LONG_PTR>(state));
    SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));

    for (size_t i = 0; i < t->control_count; ++i) {
        const DialogControlTemplate& c = t->controls[i];
        RECT r = pixels_of(font->base, c.x, c.y, c.cx, c.cy);
        HWND control = CreateWindowExA(c.ex_style, c.class_name, c.text ? c.text : "", c.style | WS_CHILD, r.left,
                                       r.top, r.right - r.left, r.bottom - r.top, dlg,
                                       reinterpret_cast<HMENU>(static_cast<uintptr_t>(c.id)), instance, nullptr);
        // One control that cannot be made fails the whole dialog; destroying it takes the earlier
        // controls along.
        if (!control) {
            DestroyWindow(dlg);
            return nullptr;
        }
        // Creating a control can run a program's own window procedure, which may have destroyed
        // the dialog. A null state means that the window is already gone, so there is nothing left
        // to clean up.
        state = dialog_state(dlg);
        if (!state) {
            return nullptr;
        }
        state->m_aControls.push_back(control);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font->handle), FALSE);
        // If several controls report themselves as the default push button, the last one in
        // template order is kept.
        if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
            state->m_uDefaultId = c.id;
        }
    }

    HWND first = next_tab_control(dlg, nullptr, false);
    // The message is sent even when there is no tab control, with a zero wParam. The focus moves
    // only after a nonzero answer, and only if the handler left that control alive.
    if (SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(first)) {
        SetFocus(first);
    }
    if (!IsWindow(dlg)) {
        return nullptr;
    }
    state = dialog_state(dlg);
    // EndDialog may already have been called from WM_INITDIALOG; such a dialog is returned but
    // stays hidden.
    if ((show || (t->style & WS_VISIBLE)) && state && !state->m_bEnded) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
    }
    return dlg;
}

}  // namespace platform

using namespace platform;

LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
    if (proc) {
        // Cleared first, so a procedure that returns TRUE without setting a result yields 0 and
        // not the answer to an earlier message. A message sent to the same dialog from inside the
        // procedure clears it again, so the result should be set last.
        SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
        if (answers_directly(Msg)) {
            return handled;
        }
        if (handled) {
            return GetWindowLongPtrA(hDlg, DWLP_MSGRESULT);
        }
        // The procedure may have destroyed the dialog, and the default handling needs a live
        // window.
        if (!IsWindow(hDlg)) {
            return 0;
        }
    } else if (answers_directly(Msg)) {
        // Without a procedure the answer is FALSE, so create_dialog leaves the focus alone.
        return FALSE;
    }
    return default_dialog_message(hDlg, Msg, wParam, lParam);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!hDialogTemplate) {
        return -1;
    }
    bool disabled_owner = false;
    // Only an owner that was enabled is disabled and later enabled again. One that an outer modal
    // dialog has already disabled therefore stays disabled when this dialog ends.
    if (hWndParent && IsWindow(hWndParent) && IsWindowEnabled(hWndParent)) {
        EnableWindow(hWndParent, FALSE);
        disabled_owner = true;
    }
    // Lives on this stack frame and not in DialogState, so the result outlasts the window if the
    // program destroys it inside the loop.
    ModalRecord record;
    HWND dlg = create_dialog(hInstance, hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam, false);
    if (!dlg) {
        if (disabled_owner) {
            EnableWindow(hWndParent, TRUE);
        }
        return -1;
    }
    DialogState* state = dialog_state(dlg);
    if (state) {
        state->m_pModal = &record;
        // An EndDialog during WM_INITDIALOG came before the record was attached, so its result is
        // copied here and the loop below is skipped.
        if (state->m_bEnded) {
            record.m_bEnded = true;
            record.m_iResult = state->m_iResult;
        }
    }
    if (!record.m_bEnded) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        UpdateWindow(dlg);
        // Keyboard input goes to the dialog.
        SetForegroundWindow(dlg);
    }
    bool quit = false;
    int quit_code = 0;
    // Also stops when the dialog was destroyed without EndDialog; the result is then the record's
    // initial one.
    while (!record.m_bEnded && IsWindow(dlg)) {
        MSG m;
        BOOL r = GetMessageA(&m, nullptr, 0, 0);
        if (r == 0) {
            quit = true;
            quit_code = static_cast<int>(m.wParam);
            break;
        }
        if (r < 0) {
            break;
        }
        if (!IsDialogMessageA(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // The owner is enabled before the dialog is destroyed, so that it can take activation when the
    // dialog disappears.
    if (disabled_owner && IsWindow(hWndParent)) {
        EnableWindow(hWndParent, TRUE);
    }
    if (IsWindow(dlg)) {
        if (DialogState* s = dialog_state(dlg)) {
            // Detached because the record ends with this call; an EndDialog made while the window
            // is being destroyed no longer changes the result.
            s->m_pModal = nullptr;
        }
        DestroyWindow(dlg);
    }
    if (quit) {
        // Posted after the cleanup, so that the caller's own message loop receives the quit with
        // its original code.
        PostQuitMessage(quit_code);
    }
    return record.m_iResult;
}

INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    const DialogTemplate* t = find_dialog_template(lpTemplateName);
    if (!t) {
        return -1;
    }
    return DialogBoxIndirectParamA(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

HWND CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return create_dialog(hInstance, lpTemplate, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    // An unknown name gives a null template, which create_dialog answers with null.
    return create_dialog(hInstance, find_dialog_template(lpTemplateName), hWndParent, lpDialogFunc, dwInitParam,
                         false);
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    DialogState* state = dialog_state(hDlg);
    if (!state) {
        return FALSE;
    }
    // Only marks the dialog as ended. The modal loop destroys its dialog after seeing the record;
    // a modeless one stays hidden until its creator destroys it. A second call replaces the
    // result.
    state->m_bEnded = true;
    state->m_iResult = nResult;
    if (state->m_pModal) {
        state->m_pModal->m_bEnded = true;
        state->m_pModal->m_iResult = nResult;
    }
    ShowWindow(hDlg, SW_HIDE);
    // Wakes the modal loop when the call came from elsewhere.
    PostMessageA(hDlg, WM_NULL, 0, 0);
    return TRUE;
}

BOOL MapDialogRect(HWND hDlg, RECT* lpRect) {
    DialogState* state = dialog_state(hDlg);
    if (!state || !lpRect || !state->m_pFont) {
        return FALSE;
    }
    *lpRect = dialog_units_to_pixels(*lpRect, state->m_pFont->base);
    return TRUE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    StateLock lock(state_mutex());
    for (auto& w : all_windows()) {
        // A child window keeps its control id in the menu field. The range test is needed beside
        // the WORD cast, since -1 would otherwise match id 65535. Among duplicate ids the first in
        // window list order is returned.
        if (w->parent == hDlg && (w->style & WS_CHILD) && !w->destroying &&
            reinterpret_cast<uintptr_t>(w->menu) == static_cast<uintptr_t>(static_cast<WORD>(nIDDlgItem)) &&
            nIDDlgItem >= 0 && nIDDlgItem <= 0xFFFF) {
            return w->hwnd;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) { return static_cast<int>(GetWindowLongPtrA(hWnd, GWLP_ID)); }

LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    // A missing item gives 0, which callers cannot tell from a control that answers 0.
    return item ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item ? SetWindowTextA(item, lpString) : FALSE;
}

UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (!item) {
        // Leaves an empty string for callers that read the buffer without checking the returned
        // length.
        if (lpString && cchMax > 0) {
            lpString[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (!item) {
        return FALSE;
    }
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    // TRUE says that the item exists, not that it accepted the check state.
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    // A missing item reads as unchecked, because SendDlgItemMessageA then returns 0.
    return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}
