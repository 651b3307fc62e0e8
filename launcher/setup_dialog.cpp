/*
 * Runs the modal setup dialog and carries the viewer's choices into launcher_state().
 * Initialisation fills the size list from SIZE_TABLE and selects the stored index. The run button
 * reads both controls back before it ends the dialog, while the exit button stores nothing. The
 * code given to EndDialog becomes the result of run_setup_dialog.
 */
#include "launcher/setup_dialog.h"

#include "launcher/dialog_resources.h"
#include "launcher/launcher_state.h"
#include "launcher/web_link.h"
#include "platform/display.h"
#include "platform/window_enable.h"

namespace {

// The size list can be used only while the fullscreen box is checked, so this runs again on every
// click of that box.
void enable_size_list(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDC_SIZE_LIST), IsDlgButtonChecked(dialog, IDC_FULLSCREEN) == BST_CHECKED);
}

}  // namespace

INT_PTR CALLBACK setup_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    LauncherState& state = launcher_state();
    if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, IDC_FULLSCREEN, BST_CHECKED);
        SetWindowTextA(dialog, LAUNCHER_TITLE);
        for (int i = 0; i < SIZE_COUNT; ++i) {
            // Inserting at position i keeps list positions equal to SIZE_TABLE indices;
            // m_iSizeIndex is stored and restored on that basis.
            SendDlgItemMessageA(dialog, IDC_SIZE_LIST, CB_INSERTSTRING, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(SIZE_TABLE[i].m_sText));
        }
        SendDlgItemMessageA(dialog, IDC_SIZE_LIST, CB_SETCURSEL, static_cast<WPARAM>(state.m_iSizeIndex), 0);
        return TRUE;
    }
    // The high word is the notification code, 0 for a button click. Other notifications, such as a
    // changed list selection, are left to the default handling.
    if (message != WM_COMMAND || HIWORD(wparam) != 0)
        return FALSE;
    switch (LOWORD(wparam)) {
    case IDC_RUN:
        state.m_bFullscreen = IsDlgButtonChecked(dialog, IDC_FULLSCREEN) == BST_CHECKED ? 1 : 0;
        state.m_iSizeIndex = static_cast<int>(SendDlgItemMessageA(dialog, IDC_SIZE_LIST, CB_GETCURSEL, 0, 0));
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDC_EXIT:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_FULLSCREEN:
        enable_size_list(dialog);
        return TRUE;
    case IDC_WWW:
        open_web_page(SW_HIDE, DEMO_WEB_ADDRESS);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR run_setup_dialog(HINSTANCE instance)
{
    return DialogBoxParamA(instance, MAKEINTRESOURCE(IDD_SETUP), nullptr, setup_dialog_proc, 0);
}

std::string setup_dialog_failure_text()
{
    const std::string why = platform::display_failure();
    return why.empty() ? "The setup dialog could not be opened." : "The setup dialog could not be opened: " + why + ".";
}
