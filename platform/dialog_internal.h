#pragma once
// Internal to platform/: the state of a dialog window.
#include <vector>

#include "platform/dialog_font_internal.h"
#include "platform/dialogs.h"

namespace platform {

// Where DialogBoxParamA waits for its dialog's end.
struct ModalRecord {
    bool m_bEnded = false;
    INT_PTR m_iResult = 0;
};

struct DialogState {
    const DialogFont* m_pFont = nullptr;
    // The controls in template order, which is the Tab order.
    std::vector<HWND> m_aControls;
    WORD m_uDefaultId = IDOK;
    // The control that had the focus last.
    HWND m_hFocus = nullptr;
    bool m_bEnded = false;
    INT_PTR m_iResult = 0;
    ModalRecord* m_pModal = nullptr;
};

// The state of a dialog window, null for any other window.
DialogState* dialog_state(HWND hwnd);
// Registers the dialog class "#32770" once per process.
bool register_dialog_class();
// The next (or previous) enabled, visible WS_TABSTOP control after `from`
// (null: from the start), wrapping around; null when there is none.
HWND next_tab_control(HWND dialog, HWND from, bool backwards);
// Makes the dialog of a template; shows it when `show` (or WS_VISIBLE).
HWND create_dialog(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc, LPARAM param,
                   bool show);

}  // namespace platform
