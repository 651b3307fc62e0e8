// What the control classes share.
#include <vector>

#include "platform/controls_internal.h"
#include "platform/dialog_internal.h"
#include "platform/dialogs.h"
#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/window_enable.h"
#include "platform/window_internal.h"

namespace platform {

// Holds what the controls share: one-time class registration, readers of window state, and the
// notices a control sends its dialog. A control that gains the focus calls note_control_focus,
// which records it in the dialog's state and repaints the push buttons beside it. Registration
// stops at the first class that fails, and the static keeps that result, so later calls return it
// without trying again.
bool register_control_classes() {
    static bool registered =
        register_button_class() && register_combo_class() && register_static_class() && register_progress_class() &&
                            register_tree_class();
    return registered;
}

bool window_enabled(HWND hwnd) { return IsWindowEnabled(hwnd) != FALSE; }

DWORD window_style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

std::string window_text(HWND hwnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    return w ? w->text : std::string();
}

// Returns after the parent has handled the code, so a handler that queries the control sees its
// state as of this call. Id 5 with code 1 gives wParam 0x00010005.
void notify_parent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) {
        return;
    }
    WORD id = static_cast<WORD>(GetWindowLongPtrA(control, GWLP_ID));
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

void note_control_focus(HWND control) {
    HWND parent = GetParent(control);
    if (DialogState* state = dialog_state(parent)) {
        state->m_hFocus = control;
    }
    invalidate_push_buttons(parent);
}

void invalidate_push_buttons(HWND parent) {
    // Handles are gathered first, so the window list is not being walked while InvalidateRect
    // runs.
    std::vector<HWND> buttons;
    StateLock lock(state_mutex());
    for (auto& w : all_windows()) {
        if (w->parent == parent && (w->style & WS_CHILD) && w->cls && w->cls->name == WC_BUTTONA) {
            DWORD type = w->style & BS_TYPEMASK;
            if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
                buttons.push_back(w->hwnd);
            }
        }
    }
    for (HWND b : buttons) {
        InvalidateRect(b, nullptr, FALSE);
    }
}

}  // namespace platform
