#pragma once
// Internal to platform/: the control classes and what they share.
#include <string>

#include "platform/control_canvas_internal.h"
#include "platform/controls.h"
#include "platform/dialog_font_internal.h"
#include "platform/window.h"

namespace platform {

// Registers "Button", "ComboBox", "Static", "msctls_progress32" and the
// drop-down list's class once per process; false when one is missing.
bool register_control_classes();
bool register_button_class();
bool register_combo_class();
bool register_static_class();
bool register_progress_class();
bool register_tree_class();

// Each control keeps its state object behind the first window long.
template <class T>
T* control_state(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}
template <class T>
void attach_control_state(HWND hwnd, T* state) {
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
}
template <class T>
void free_control_state(HWND hwnd) {
    delete control_state<T>(hwnd);
    SetWindowLongPtrA(hwnd, 0, 0);
}

bool window_enabled(HWND hwnd);
DWORD window_style(HWND hwnd);
std::string window_text(HWND hwnd);
// WM_COMMAND with the control's id and the code to its parent.
void notify_parent(HWND control, WORD code);
// The control's focus went to it: the dialog remembers it, and the push
// buttons of the dialog are drawn again (one of them looks default).
void note_control_focus(HWND control);
// The push buttons among the control's siblings, drawn again.
void invalidate_push_buttons(HWND parent);

}  // namespace platform
