/*
 * Keeps one process-wide show count for the mouse cursor and turns predefined ids into cursor and
 * icon handles. The count changes and is read under the state mutex, and windows are touched only
 * when its sign changes.
 */
#include "platform/cursor.h"

#include "platform/state_internal.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

int g_display_count = 0;

bool predefined(HINSTANCE instance, LPCSTR name, uintptr_t first, uintptr_t last) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    // The name is compared as a number and not read as a string, so any other name or a non-null
    // instance yields null from both loaders.
    return !instance && id >= first && id <= last;
}

}  // namespace

int cursor_display_count() {
    StateLock lock(state_mutex());
    return g_display_count;
}

}  // namespace platform

using namespace platform;

int ShowCursor(BOOL bShow) {
    StateLock lock(state_mutex());
    bool shown_before = g_display_count >= 0;
    g_display_count += bShow ? 1 : -1;
    // Starting at 0, one hide gives -1 and updates every window; a second gives -2 and updates
    // none, and two shows are then needed.
    if (shown_before != (g_display_count >= 0)) {
        for (auto& w : all_windows()) {
            x11_apply_cursor(*w);
        }
    }
    return g_display_count;
}

// The id itself is the handle: these are shared system objects.
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    return predefined(hInstance, lpCursorName, 32512, 32515) ? reinterpret_cast<HCURSOR>(const_cast<char*>(lpCursorName))
                                                           : nullptr;
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    return predefined(hInstance, lpIconName, 32512, 32517) ? reinterpret_cast<HICON>(const_cast<char*>(lpIconName))
                                                         : nullptr;
}
