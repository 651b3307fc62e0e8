/*
 * Reads and writes window attributes through one routine that serves all four Get and Set calls.
 * Named indexes lead to fields of the window record; any other index is taken as a byte offset
 * into the window's extra storage. The former value is handed back in both cases, so Set returns
 * what was there before. A failure gives 0, which callers cannot tell from a stored 0.
 */
#include "platform/window.h"

#include <cstring>

#include "platform/state_internal.h"
#include "platform/window_internal.h"

// The window longs: the record's fields by index and the class's extra bytes.
using namespace platform;

namespace {

// Checks that a whole T fits: with 12 extra bytes, an 8-byte value fits at offset 4 but not at 5.
// The negative test must come first, since -4 cast to size_t plus 8 would wrap round to 4 and
// pass. The slot points into the record, so it is used only under the lock.
template <class T>
bool extra_slot(WindowData& w, int offset, T** slot) {
    if (offset < 0 || static_cast<size_t>(offset) + sizeof(T) > w.extra.size()) {
        return false;
    }
    *slot = reinterpret_cast<T*>(w.extra.data() + offset);
    return true;
}

// Reads or writes one window long; `set` null reads.
bool window_long(HWND hwnd, int index, const LONG_PTR* set, LONG_PTR* old, size_t width) {
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    if (!w) {
        return false;
    }
    switch (index) {
        case GWLP_WNDPROC:
            *old = reinterpret_cast<LONG_PTR>(w->proc);
            if (set) {
                w->proc = reinterpret_cast<WNDPROC>(*set);
            }
            return true;
        case GWLP_HINSTANCE:
            *old = reinterpret_cast<LONG_PTR>(w->instance);
            if (set) {
                w->instance = reinterpret_cast<HINSTANCE>(*set);
            }
            return true;
        case GWLP_HWNDPARENT:
            *old = reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
            // For a child the parent is reported and a write changes nothing, though the call
            // still succeeds.
            if (set && !(w->style & WS_CHILD)) {
                w->owner = reinterpret_cast<HWND>(*set);
            }
            return true;
        case GWLP_ID:
            *old = reinterpret_cast<LONG_PTR>(w->menu);
            if (set) {
                w->menu = reinterpret_cast<HMENU>(*set);
            }
            return true;
        // Going through LONG extends the sign, so a style of 0x80000000 reads back as a negative
        // number.
        case GWL_STYLE:
            *old = static_cast<LONG_PTR>(static_cast<LONG>(w->style));
            if (set) {
                // The visible bit follows ShowWindow only.
                DWORD visible = w->style & WS_VISIBLE;
                w->style = (static_cast<DWORD>(*set) & ~static_cast<DWORD>(WS_VISIBLE)) | visible;
                x11_apply_styles(*w);
            }
            return true;
        case GWL_EXSTYLE:
            *old = static_cast<LONG_PTR>(static_cast<LONG>(w->ex_style));
            if (set) {
                w->ex_style = static_cast<DWORD>(*set);
                x11_apply_styles(*w);
            }
            return true;
        case GWLP_USERDATA:
            *old = w->user_data;
            if (set) {
                w->user_data = *set;
            }
            return true;
        default:
            break;
    }
    if (width == sizeof(LONG_PTR)) {
        LONG_PTR* slot;
        if (!extra_slot(*w, index, &slot)) {
            return false;
        }
        // The offset need not be aligned for the type, hence a byte copy instead of a plain load.
        std::memcpy(old, slot, sizeof *old);
        if (set) {
            std::memcpy(slot, set, sizeof *set);
        }
        return true;
    }
    LONG* slot;
    if (!extra_slot(*w, index, &slot)) {
        return false;
    }
    LONG value;
    std::memcpy(&value, slot, sizeof value);
    *old = value;
    if (set) {
        value = static_cast<LONG>(*set);
        std::memcpy(slot, &value, sizeof value);
    }
    return true;
}

}  // namespace

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
    LONG_PTR old = 0;
    return window_long(hWnd, nIndex, nullptr, &old, sizeof(LONG_PTR)) ? old : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    LONG_PTR old = 0;
    return window_long(hWnd, nIndex, &dwNewLong, &old, sizeof(LONG_PTR)) ? old : 0;
}

LONG GetWindowLongA(HWND hWnd, int nIndex) {
    LONG_PTR old = 0;
    return window_long(hWnd, nIndex, nullptr, &old, sizeof(LONG)) ? static_cast<LONG>(old) : 0;
}

LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    LONG_PTR old = 0;
    LONG_PTR value = dwNewLong;
    return window_long(hWnd, nIndex, &value, &old, sizeof(LONG)) ? static_cast<LONG>(old) : 0;
}
