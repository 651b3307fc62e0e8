#pragma once
// Dialogs made from the templates of dialog_template.h.
//
// A dialog is a top-level window of class "#32770" with one child window per
// control, sized from dialog units through the font's base units. The font
// is the template's (an X core font of that family and size when the server
// has one, else a sans-serif one of that size, else "fixed").
//
// Creation sends WM_SETFONT to every control, then WM_INITDIALOG (wParam:
// the first WS_TABSTOP control, lParam: the init parameter); when the
// dialog procedure answers TRUE the focus goes to that control.
//
// Keyboard (IsDialogMessage, and the loop of DialogBoxParamA): Tab and
// Shift+Tab move the focus among the enabled, visible WS_TABSTOP controls;
// Enter sends WM_COMMAND for the focused push button, else for the default
// push button (IDOK when there is none), unless that button is disabled; Esc
// sends WM_COMMAND IDCANCEL unless the IDCANCEL control is disabled; other
// keys go to the focused control. Closing the window sends WM_COMMAND
// IDCANCEL too; nothing else ends or destroys a dialog but EndDialog and
// DestroyWindow.
#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/dialog_template.h"
#include "platform/message_box.h"
#include "platform/window.h"

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif

// The class of dialog windows, by name (FindWindowA finds dialogs by it).
#define WC_DIALOG "#32770"

// Dialog styles.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L

#define WM_GETDLGCODE 0x0087
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef const platform::DialogTemplate* LPCDLGTEMPLATEA;

// Window longs of a dialog.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC)))
#define DLGWINDOWEXTRA 48

// Modal: disables the owner, shows the dialog, runs the thread's messages
// until EndDialog and returns its result after destroying the dialog; -1
// when the template is unknown or the dialog cannot be made. A WM_QUIT ends
// the loop too: it is posted again for the caller and the result is what
// EndDialog set, else 0.
INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Modeless: shown at once only with WS_VISIBLE in the template; the caller
// runs the messages (IsDialogMessage) and destroys it. A null procedure is
// allowed. NULL on failure.
HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
HWND CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Sets the result and hides the dialog; a modal dialog's loop then ends.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
// The default procedure of dialog windows; the dialog procedure runs first.
LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
// Handles (translates and dispatches) a message meant for the dialog or one
// of its controls and returns TRUE; FALSE for any other message.
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
// Dialog units of the dialog's font into pixels.
BOOL MapDialogRect(HWND hDlg, RECT* lpRect);

// A direct child with the id; NULL when there is none.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
int GetDlgCtrlID(HWND hWnd);
LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);

inline INT_PTR DialogBoxParam(HINSTANCE i, LPCSTR t, HWND p, DLGPROC f, LPARAM l) {
    return DialogBoxParamA(i, t, p, f, l);
}
inline HWND CreateDialogParam(HINSTANCE i, LPCSTR t, HWND p, DLGPROC f, LPARAM l) {
    return CreateDialogParamA(i, t, p, f, l);
}
inline INT_PTR DialogBox(HINSTANCE i, LPCSTR t, HWND p, DLGPROC f) { return DialogBoxParamA(i, t, p, f, 0); }
inline HWND CreateDialog(HINSTANCE i, LPCSTR t, HWND p, DLGPROC f) { return CreateDialogParamA(i, t, p, f, 0); }
inline LRESULT DefDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(h, m, w, l); }
inline BOOL IsDialogMessage(HWND h, LPMSG m) { return IsDialogMessageA(h, m); }
inline LRESULT SendDlgItemMessage(HWND h, int id, UINT m, WPARAM w, LPARAM l) {
    return SendDlgItemMessageA(h, id, m, w, l);
}
inline BOOL SetDlgItemText(HWND h, int id, LPCSTR s) { return SetDlgItemTextA(h, id, s); }
inline UINT GetDlgItemText(HWND h, int id, LPSTR s, int n) { return GetDlgItemTextA(h, id, s, n); }
