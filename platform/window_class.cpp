/*
 * Keeps the process-wide list of window classes and finds them by name or atom. Registration
 * checks the description, refuses a name already taken and stores a shared record; unregistering
 * drops the record only while no window is counted on it. find_class walks the list without
 * locking, so its callers here hold state_mutex() around the search and any change.
 */
#include "platform/window.h"

#include <strings.h>

#include "platform/state_internal.h"
#include "platform/window_internal.h"

// The registered window classes, by name or atom.
namespace platform {
namespace {

struct ClassTable {
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM next_atom = 0xC000;
};

ClassTable& class_table() {
    static auto* t = new ClassTable;
    return *t;
}

// Values below 0x10000 are numbers carried in the pointer: 0xC001 is an atom and must not be read
// as a string.
bool is_atom(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

}  // namespace

std::shared_ptr<WindowClass> find_class(LPCSTR name) {
    if (!name) {
        return nullptr;
    }
    for (auto& c : class_table().classes) {
        // Names compare without regard to case, so "Panel" and "PANEL" are one class.
        if (is_atom(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                          : strcasecmp(c->name.c_str(), name) == 0) {
            return c;
        }
    }
    return nullptr;
}

}  // namespace platform

using namespace platform;

ATOM platform::register_class_without_gl(const WNDCLASSA* wc) {
    const ATOM atom = RegisterClassA(wc);
    if (atom) {
        StateLock lock(state_mutex());
        if (auto cls = find_class(wc->lpszClassName)) {
            cls->default_visual = true;
        }
    }
    return atom;
}

ATOM RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName || is_atom(lpWndClass->lpszClassName) ||
        !lpWndClass->lpfnWndProc || lpWndClass->cbClsExtra < 0 || lpWndClass->cbWndExtra < 0 ||
        lpWndClass->cbClsExtra > 4096 || lpWndClass->cbWndExtra > 4096) {
        return 0;
    }
    StateLock lock(state_mutex());
    if (find_class(lpWndClass->lpszClassName)) {
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->atom = class_table().next_atom++;
    c->name = lpWndClass->lpszClassName;
    c->info = *lpWndClass;
    if (lpWndClass->lpszMenuName && !is_atom(lpWndClass->lpszMenuName)) {
        c->menu_name = lpWndClass->lpszMenuName;
    }
    // The copied info must point at the record's own strings, because the caller's buffers may be
    // gone once registration returns.
    c->info.lpszClassName = c->name.c_str();
    c->info.lpszMenuName = c->menu_name.empty() ? nullptr : c->menu_name.c_str();
    c->extra.assign(static_cast<size_t>(lpWndClass->cbClsExtra), 0);
    class_table().classes.push_back(c);
    return c->atom;
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
    StateLock lock(state_mutex());
    auto c = find_class(lpClassName);
    if (!c || c->window_count > 0) {
        return FALSE;
    }
    std::erase(class_table().classes, c);
    return TRUE;
}
