/*
 * Keeps a record for each window and answers questions about it, its parent chain and its thread.
 * Creation enters the record in two maps, by handle and by X window id, before it sends the first
 * message, and destruction removes it after the last one. The state lock guards the maps and is
 * taken again by nested calls, so it must allow repeated locking by one thread. Creation and
 * destruction release their own hold on it before calling a window procedure, and since a
 * procedure may destroy windows, handles are looked up again afterwards.
 */
#include "platform/window.h"

#include <algorithm>
#include <map>
#include <strings.h>

#include "platform/dc_internal.h"
#include "platform/message_queue_internal.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"

// The window records: lookup, the parent tree, creation and destruction.
namespace platform {
namespace {

// Both maps must change together: by_xid leads to a handle, which is then looked up in windows.
// The maps share ownership of a record with whoever has fetched it.
struct Tables {
    std::map<uintptr_t, std::shared_ptr<WindowData>> windows;
    std::map<unsigned long, HWND> by_xid;
};

// Never deleted, so the maps still exist for code that runs during static destruction at exit.
Tables& tables() {
    static auto* t = new Tables;
    return *t;
}

// The window and its descendants, parents before children.
void collect_tree(HWND hwnd, std::vector<HWND>& out) {
    out.push_back(hwnd);
    for (auto& [value, w] : tables().windows) {
        (void)value;
        // A parent alone is not enough: SetParent can give one to a window without WS_CHILD, which
        // is then not counted as a descendant.
        if (w->parent == hwnd && (w->style & WS_CHILD)) {
            collect_tree(w->hwnd, out);
        }
    }
}

// The caller holds the lock. Handles whose records have already gone are skipped, since a window
// procedure may have destroyed them in the meantime.
void destroy_records(const std::vector<HWND>& tree) {
    Tables& t = tables();
    for (HWND h : tree) {
        auto it = t.windows.find(handle_value(h));
        if (it == t.windows.end()) {
            continue;
        }
        // This copy keeps the record alive until the end of the pass, beyond its removal from the
        // map.
        auto w = it->second;
        if (w->cls) {
            // UnregisterClassA refuses a class that still has windows, so each record removed has
            // to be counted off.
            --w->cls->window_count;
        }
        if (w->dc) {
            destroy_dc(w->dc);
        }
        t.by_xid.erase(w->xwin);
        forget_focus(h);
        t.windows.erase(it);
    }
}

}  // namespace

// The result shares ownership, so it stays usable after the window is destroyed; holding one does
// not prove that the window still exists.
std::shared_ptr<WindowData> find_window(HWND hwnd) {
    StateLock lock(state_mutex());
    auto it = tables().windows.find(handle_value(hwnd));
    return it == tables().windows.end() ? nullptr : it->second;
}

std::shared_ptr<WindowData> find_window_by_xid(unsigned long xwin) {
    StateLock lock(state_mutex());
    auto it = tables().by_xid.find(xwin);
    return it == tables().by_xid.end() ? nullptr : find_window(it->second);
}

// Climbs from hwnd towards the top, and a window counts as its own descendant. The climb ends at
// the first window without WS_CHILD, so owners are not followed, and the limit of 256 steps ends
// it even if the parents formed a loop.
bool is_same_or_descendant(HWND ancestor, HWND hwnd) {
    StateLock lock(state_mutex());
    for (int depth = 0; hwnd && depth < 256; ++depth) {
        if (hwnd == ancestor) {
            return true;
        }
        auto w = find_window(hwnd);
        if (!w || !(w->style & WS_CHILD)) {
            return false;
        }
        hwnd = w->parent;
    }
    return false;
}

// Returns the first match in handle order and leaves need_paint set, so the same window comes back
// until the flag is cleared elsewhere.
HWND window_needing_paint(DWORD tid, HWND filter) {
    // As in the Win32 message calls, -1 asks for messages that belong to no window, so there is
    // nothing to paint.
    if (filter == reinterpret_cast<HWND>(-1)) {
        return nullptr;
    }
    StateLock lock(state_mutex());
    for (auto& [value, w] : tables().windows) {
        (void)value;
        if (w->tid == tid && w->need_paint && IsWindowVisible(w->hwnd) && !w->destroying &&
            (!filter || is_same_or_descendant(filter, w->hwnd))) {
            return w->hwnd;
        }
    }
    return nullptr;
}

std::vector<HWND> top_level_windows_of(DWORD tid) {
    StateLock lock(state_mutex());
    std::vector<HWND> out;
    for (auto& [value, w] : tables().windows) {
        (void)value;
        if (w->tid == tid && !(w->style & WS_CHILD)) {
            out.push_back(w->hwnd);
        }
    }
    return out;
}

// Returns a copy of the list, so the caller can walk it without the lock while windows come and
// go.
std::vector<std::shared_ptr<WindowData>> all_windows() {
    StateLock lock(state_mutex());
    std::vector<std::shared_ptr<WindowData>> out;
    for (auto& [value, w] : tables().windows) {
        (void)value;
        out.push_back(w);
    }
    return out;
}

DWORD window_thread(HWND hwnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    return w ? w->tid : 0;
}

}  // namespace platform

using namespace platform;

// Builds and registers the record under the lock, then runs the creation messages without it. Each
// stage can end the creation, and null is returned if the window did not survive its own handlers.
HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    DWORD tid = current_queue()->tid;
    HWND hwnd = nullptr;
    {
        StateLock lock(state_mutex());
        auto cls = find_class(lpClassName);
        if (!cls) {
            return nullptr;
        }
        auto parent = hWndParent ? find_window(hWndParent) : nullptr;
        if (hWndParent && !parent) {
            return nullptr;
        }
        if ((dwStyle & WS_CHILD) && !parent) {
            return nullptr;
        }
        // The default in X decides for both coordinates, whatever Y holds; nWidth does the same
        // for the size below.
        if (X == CW_USEDEFAULT) {
            X = 0;
            Y = 0;
        }
        if (nWidth == CW_USEDEFAULT) {
            nWidth = 640;
            nHeight = 480;
        }
        auto w = std::make_shared<WindowData>();
        w->hwnd = hwnd = handle_from_value<HWND>(next_handle_value());
        w->tid = tid;
        w->cls = cls;
        w->proc = cls->info.lpfnWndProc;
        // Shown at the end of the creation, as the style asks.
        w->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
        w->ex_style = dwExStyle;
        // The same argument is a parent for a child window but an owner for any other.
        // DestroyWindow treats the two differently, and GetParent returns whichever applies.
        if (dwStyle & WS_CHILD) {
            w->parent = hWndParent;
        } else {
            w->owner = hWndParent;
        }
        w->menu = hMenu;
        w->instance = hInstance;
        w->extra.assign(static_cast<size_t>(cls->info.cbWndExtra), 0);
        if (lpWindowName) {
            w->text = lpWindowName;
        }
        // Negative sizes count as 0: X = 10 with nWidth = -5 gives left and right both 10.
        w->rect = RECT{X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
        w->insets = frame_insets(w->style, w->ex_style);
        // The record is not in the maps yet, so a failure here leaves nothing to undo.
        if (!x11_create_window(*w)) {
            return nullptr;
        }
        // Registered before any message is sent, so that calls made by the window procedure can
        // find the window.
        tables().windows[handle_value(hwnd)] = w;
        tables().by_xid[w->xwin] = hwnd;
        ++cls->window_count;
        w->dc = create_dc(DeviceContext::Kind::window, hwnd, w->xwin, 0);
    }

    CREATESTRUCTA cs{};
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cy = nHeight;
    cs.cx = nWidth;
    cs.y = Y;
    cs.x = X;
    // The procedure sees the requested style including WS_VISIBLE, although the record does not
    // carry that bit yet.
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;
    // A refusal here is answered with WM_NCDESTROY alone, without WM_DESTROY. The lookup that
    // follows covers a procedure that has already destroyed the window.
    if (!call_window_procedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        call_window_procedure(hwnd, WM_NCDESTROY, 0, 0);
        StateLock lock(state_mutex());
        if (auto w = find_window(hwnd)) {
            x11_destroy_window(*w);
            destroy_records({hwnd});
        }
        return nullptr;
    }
    if (call_window_procedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // WM_CREATE may have destroyed the window without returning -1.
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    send_size(hwnd);
    send_move(hwnd);
    if (dwStyle & WS_VISIBLE) {
        set_visible(hwnd, true);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Works in stages: hide the window, destroy the windows it owns, send the messages to its tree,
// then remove the X window, the records and the queued messages.
BOOL DestroyWindow(HWND hWnd) {
    std::vector<HWND> tree;
    std::vector<HWND> owned;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w || w->tid != current_queue()->tid) {
            return FALSE;
        }
        // A handler that calls DestroyWindow again for the same window ends here instead of
        // starting a second round.
        if (w->destroying) {
            return TRUE;
        }
        w->destroying = true;
        x11_show_window(*w, false);
        // Only collects the handles; destroying inside the loop would erase entries from the map
        // being walked.
        for (auto& [value, o] : tables().windows) {
            (void)value;
            if (o->owner == hWnd && !(o->style & WS_CHILD)) {
                owned.push_back(o->hwnd);
            }
        }
    }
    for (HWND o : owned) {
        DestroyWindow(o);
    }
    {
        StateLock lock(state_mutex());
        // Collected after the owned windows have gone, as their procedures may have changed the
        // tree.
        collect_tree(hWnd, tree);
        for (HWND h : tree) {
            if (auto w = find_window(h)) {
                w->destroying = true;
            }
        }
    }
    for (HWND h : tree) {
        call_window_procedure(h, WM_DESTROY, 0, 0);
    }
    // Reverse order puts children before parents. For a window A with child B and grandchild C,
    // WM_DESTROY goes to A, B, C and WM_NCDESTROY to C, B, A.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        call_window_procedure(*it, WM_NCDESTROY, 0, 0);
    }
    {
        StateLock lock(state_mutex());
        if (auto w = find_window(hWnd)) {
            // Only the top of the tree is destroyed explicitly, because X destroys subwindows
            // along with their parent.
            x11_destroy_window(*w);
        }
        destroy_records(tree);
    }
    // Done last, so messages posted by the handlers above are dropped as well.
    for (HWND h : tree) {
        forget_window_messages(h);
    }
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return find_window(hWnd) ? TRUE : FALSE; }

BOOL IsChild(HWND hWndParent, HWND hWnd) {
    return hWndParent && hWnd != hWndParent && IsWindow(hWnd) && is_same_or_descendant(hWndParent, hWnd) ? TRUE
                                                                                                       : FALSE;
}

// Every window up to the first one without WS_CHILD must have WS_VISIBLE, so a visible child of a
// hidden parent counts as hidden.
BOOL IsWindowVisible(HWND hWnd) {
    StateLock lock(state_mutex());
    for (int depth = 0; hWnd && depth < 256; ++depth) {
        auto w = find_window(hWnd);
        if (!w || !(w->style & WS_VISIBLE)) {
            return FALSE;
        }
        if (!(w->style & WS_CHILD)) {
            return TRUE;
        }
        hWnd = w->parent;
    }
    return FALSE;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    StateLock lock(state_mutex());
    auto w = find_window(hWndChild);
    // Refuses the window itself or one of its descendants as the new parent, which would close a
    // loop. Null therefore means either a failure or that there was no parent before.
    if (!w || (hWndNewParent && (!find_window(hWndNewParent) || is_same_or_descendant(hWndChild, hWndNewParent)))) {
        return nullptr;
    }
    HWND old = w->parent;
    w->parent = hWndNewParent;
    x11_reparent_window(*w);
    return old;
}

HWND GetParent(HWND hWnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    if (!w) {
        return nullptr;
    }
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    StateLock lock(state_mutex());
    std::shared_ptr<WindowClass> cls;
    if (lpClassName) {
        cls = find_class(lpClassName);
        if (!cls) {
            return nullptr;
        }
    }
    // Newest first: the one most likely on top.
    for (auto it = tables().windows.rbegin(); it != tables().windows.rend(); ++it) {
        const auto& w = it->second;
        // Windows being destroyed are passed over, so a search made from a WM_DESTROY handler does
        // not return them.
        if ((w->style & WS_CHILD) || w->destroying || (cls && w->cls != cls)) {
            continue;
        }
        // The whole title has to match, but without regard to case.
        if (lpWindowName && strcasecmp(w->text.c_str(), lpWindowName) != 0) {
            continue;
        }
        return w->hwnd;
    }
    return nullptr;
}
