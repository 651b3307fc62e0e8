#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

#include "platform/dc_internal.h"
#include "platform/message_queue.h"
#include "platform/message_queue_internal.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/system_metrics.h"
#include "platform/threads_internal.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

struct Tables {
    std::map<uintptr_t, std::shared_ptr<WindowData>> windows;
    std::map<unsigned long, HWND> by_xid;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM next_atom = 0xC000;
    HWND focus = nullptr;
};

Tables& tables() {
    static auto* t = new Tables;
    return *t;
}

bool is_atom(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

std::shared_ptr<WindowClass> find_class(LPCSTR name) {
    if (!name) {
        return nullptr;
    }
    for (auto& c : tables().classes) {
        if (is_atom(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                          : strcasecmp(c->name.c_str(), name) == 0) {
            return c;
        }
    }
    return nullptr;
}

// The window and its descendants, parents before children.
void collect_tree(HWND hwnd, std::vector<HWND>& out) {
    out.push_back(hwnd);
    for (auto& [value, w] : tables().windows) {
        (void)value;
        if (w->parent == hwnd && (w->style & WS_CHILD)) {
            collect_tree(w->hwnd, out);
        }
    }
}

void send_size(HWND hwnd) {
    LONG width = 0;
    LONG height = 0;
    WPARAM kind = SIZE_RESTORED;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return;
        }
        width = w->minimized ? 0 : w->client_width();
        height = w->minimized ? 0 : w->client_height();
        kind = w->minimized ? SIZE_MINIMIZED : (w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    }
    SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(width, height));
}

void send_move(HWND hwnd) {
    LONG x = 0;
    LONG y = 0;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return;
        }
        x = w->rect.left + w->insets.left;
        y = w->rect.top + w->insets.top;
    }
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
}

// Marks it visible and maps it; returns whether it was visible before.
bool show(HWND hwnd, bool visible) {
    bool was;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return false;
        }
        was = (w->style & WS_VISIBLE) != 0;
        if (was == visible) {
            return was;
        }
    }
    SendMessageA(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    if (!w) {
        return was;
    }
    if (visible) {
        w->style |= WS_VISIBLE;
        w->need_paint = true;
    } else {
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    x11_show_window(*w, visible);
    return was;
}

// The rectangle a maximised window takes.
RECT maximized_rect(const WindowData& w) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if ((w.style & WS_CHILD) && w.parent) {
        if (auto p = find_window(w.parent)) {
            area = RECT{0, 0, p->client_width(), p->client_height()};
        }
    }
    RECT insets = frame_insets(w.style, w.ex_style);
    // The frame goes past the screen's edges; the caption stays on it.
    LONG caption = ((w.style & WS_CAPTION) == WS_CAPTION) ? GetSystemMetrics(SM_CYCAPTION) : 0;
    return RECT{area.left - insets.left, area.top - (insets.top - caption), area.right + insets.right,
                area.bottom + insets.bottom};
}

void destroy_records(const std::vector<HWND>& tree) {
    Tables& t = tables();
    for (HWND h : tree) {
        auto it = t.windows.find(handle_value(h));
        if (it == t.windows.end()) {
            continue;
        }
        auto w = it->second;
        if (w->cls) {
            --w->cls->window_count;
        }
        if (w->dc) {
            destroy_dc(w->dc);
        }
        t.by_xid.erase(w->xwin);
        if (t.focus == h) {
            t.focus = nullptr;
        }
        t.windows.erase(it);
    }
}

}  // namespace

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

HWND window_needing_paint(DWORD tid, HWND filter) {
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

std::vector<std::shared_ptr<WindowData>> all_windows() {
    StateLock lock(state_mutex());
    std::vector<std::shared_ptr<WindowData>> out;
    for (auto& [value, w] : tables().windows) {
        (void)value;
        out.push_back(w);
    }
    return out;
}

POINT client_origin_on_screen(const WindowData& w) {
    StateLock lock(state_mutex());
    POINT p{w.rect.left + w.insets.left, w.rect.top + w.insets.top};
    if ((w.style & WS_CHILD) && w.parent) {
        if (auto parent = find_window(w.parent)) {
            POINT o = client_origin_on_screen(*parent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

RECT frame_insets(DWORD style, DWORD ex_style) {
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
    return RECT{-r.left, -r.top, r.right, r.bottom};
}

LRESULT call_window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC proc = nullptr;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hwnd);
        if (!w) {
            return 0;
        }
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wparam, lparam) : DefWindowProcA(hwnd, message, wparam, lparam);
}

DWORD window_thread(HWND hwnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    return w ? w->tid : 0;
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
    c->atom = tables().next_atom++;
    c->name = lpWndClass->lpszClassName;
    c->info = *lpWndClass;
    if (lpWndClass->lpszMenuName && !is_atom(lpWndClass->lpszMenuName)) {
        c->menu_name = lpWndClass->lpszMenuName;
    }
    c->info.lpszClassName = c->name.c_str();
    c->info.lpszMenuName = c->menu_name.empty() ? nullptr : c->menu_name.c_str();
    c->extra.assign(static_cast<size_t>(lpWndClass->cbClsExtra), 0);
    tables().classes.push_back(c);
    return c->atom;
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
    StateLock lock(state_mutex());
    auto c = find_class(lpClassName);
    if (!c || c->window_count > 0) {
        return FALSE;
    }
    std::erase(tables().classes, c);
    return TRUE;
}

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
        w->rect = RECT{X, Y, X + std::max(nWidth, 0), Y + std::max(nHeight, 0)};
        w->insets = frame_insets(w->style, w->ex_style);
        if (!x11_create_window(*w)) {
            return nullptr;
        }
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
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;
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
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    send_size(hwnd);
    send_move(hwnd);
    if (dwStyle & WS_VISIBLE) {
        show(hwnd, true);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hWnd) {
    std::vector<HWND> tree;
    std::vector<HWND> owned;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w || w->tid != current_queue()->tid) {
            return FALSE;
        }
        if (w->destroying) {
            return TRUE;
        }
        w->destroying = true;
        x11_show_window(*w, false);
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
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        call_window_procedure(*it, WM_NCDESTROY, 0, 0);
    }
    {
        StateLock lock(state_mutex());
        if (auto w = find_window(hWnd)) {
            x11_destroy_window(*w);
        }
        destroy_records(tree);
    }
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

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                SendMessageA(hWnd, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_SETTEXT: {
            StateLock lock(state_mutex());
            auto w = find_window(hWnd);
            if (!w) {
                return FALSE;
            }
            const char* text = reinterpret_cast<const char*>(lParam);
            w->text = text ? text : "";
            x11_set_title(*w);
            return TRUE;
        }
        case WM_GETTEXT: {
            StateLock lock(state_mutex());
            auto w = find_window(hWnd);
            char* out = reinterpret_cast<char*>(lParam);
            if (!w || !out || wParam == 0) {
                return 0;
            }
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(out, w->text.data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: {
            StateLock lock(state_mutex());
            auto w = find_window(hWnd);
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        default:
            return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

namespace {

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

BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    if (!w || !lpRect) {
        return FALSE;
    }
    *lpRect = RECT{0, 0, std::max<LONG>(w->client_width(), 0), std::max<LONG>(w->client_height(), 0)};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    if (!w || !lpRect) {
        return FALSE;
    }
    POINT o = client_origin_on_screen(*w);
    LONG left = o.x - w->insets.left;
    LONG top = o.y - w->insets.top;
    *lpRect = RECT{left, top, left + (w->rect.right - w->rect.left), top + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    bool was_visible;
    bool resized = false;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        was_visible = (w->style & WS_VISIBLE) != 0;
        switch (nCmdShow) {
            case SW_SHOWMAXIMIZED:
                if (!w->maximized) {
                    if (!w->minimized) {
                        w->restore_rect = w->rect;
                    }
                    w->maximized = true;
                    w->minimized = false;
                    w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
                    w->rect = maximized_rect(*w);
                    w->insets = frame_insets(w->style, w->ex_style);
                    x11_place_window(*w);
                    resized = true;
                }
                break;
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
            case SW_SHOWMINNOACTIVE:
                if (!w->minimized) {
                    if (!w->maximized) {
                        w->restore_rect = w->rect;
                    }
                    w->minimized = true;
                    w->style |= WS_MINIMIZE;
                    resized = true;
                }
                break;
            case SW_RESTORE:
            case SW_SHOWNORMAL:
                if (w->maximized || w->minimized) {
                    w->maximized = false;
                    w->minimized = false;
                    w->style &= ~static_cast<DWORD>(WS_MAXIMIZE | WS_MINIMIZE);
                    w->rect = w->restore_rect;
                    w->insets = frame_insets(w->style, w->ex_style);
                    x11_place_window(*w);
                    resized = true;
                }
                break;
            default:
                break;
        }
    }
    if (resized) {
        send_size(hWnd);
    }
    bool minimized = nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE;
    show(hWnd, nCmdShow != SW_HIDE);
    if (minimized) {
        StateLock lock(state_mutex());
        if (auto w = find_window(hWnd)) {
            x11_iconify_window(*w);
        }
    }
    if (nCmdShow == SW_SHOWMAXIMIZED || nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_SHOW ||
        nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWDEFAULT) {
        StateLock lock(state_mutex());
        if (auto w = find_window(hWnd)) {
            x11_raise_window(*w, true);
        }
    }
    return was_visible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd) {
    bool paint;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        paint = w->need_paint && IsWindowVisible(hWnd);
    }
    if (paint) {
        SendMessageA(hWnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    bool resized;
    bool moved;
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        LONG old_width = w->client_width();
        LONG old_height = w->client_height();
        RECT old_rect = w->rect;
        RECT old_insets = w->insets;
        RECT r = w->rect;
        if (!(uFlags & SWP_NOMOVE)) {
            r.right = X + (r.right - r.left);
            r.bottom = Y + (r.bottom - r.top);
            r.left = X;
            r.top = Y;
        }
        if (!(uFlags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        w->rect = r;
        // The client area follows the current styles.
        w->insets = frame_insets(w->style, w->ex_style);
        if (uFlags & SWP_FRAMECHANGED) {
            x11_apply_styles(*w);
        }
        x11_place_window(*w);
        if (!(uFlags & SWP_NOZORDER)) {
            if (hWndInsertAfter == HWND_TOPMOST) {
                w->ex_style |= WS_EX_TOPMOST;
                x11_apply_styles(*w);
                x11_raise_window(*w, true);
            } else if (hWndInsertAfter == HWND_NOTOPMOST) {
                w->ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
                x11_apply_styles(*w);
            } else if (hWndInsertAfter == HWND_BOTTOM) {
                x11_raise_window(*w, false);
            } else if (hWndInsertAfter == HWND_TOP) {
                x11_raise_window(*w, true);
            }
        }
        resized = w->client_width() != old_width || w->client_height() != old_height;
        moved = w->rect.left + w->insets.left != old_rect.left + old_insets.left ||
                w->rect.top + w->insets.top != old_rect.top + old_insets.top;
        if (resized && !(uFlags & SWP_NOREDRAW)) {
            w->need_paint = true;
        }
    }
    if (uFlags & SWP_SHOWWINDOW) {
        show(hWnd, true);
    } else if (uFlags & SWP_HIDEWINDOW) {
        show(hWnd, false);
    }
    if (resized) {
        send_size(hWnd);
    }
    if (moved) {
        send_move(hWnd);
    }
    return TRUE;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    StateLock lock(state_mutex());
    auto w = find_window(hWndChild);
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

HWND SetFocus(HWND hWnd) {
    HWND old;
    {
        StateLock lock(state_mutex());
        if (hWnd && !find_window(hWnd)) {
            return nullptr;
        }
        old = tables().focus;
        if (old == hWnd) {
            return old;
        }
        tables().focus = hWnd;
        if (auto w = find_window(hWnd)) {
            x11_focus_window(*w);
        }
    }
    if (old && IsWindow(old)) {
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    }
    if (hWnd) {
        SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    StateLock lock(state_mutex());
    HWND f = tables().focus;
    auto w = find_window(f);
    return w && w->tid == current_queue()->tid ? f : nullptr;
}

BOOL SetForegroundWindow(HWND hWnd) {
    {
        StateLock lock(state_mutex());
        auto w = find_window(hWnd);
        if (!w) {
            return FALSE;
        }
        x11_raise_window(*w, true);
    }
    SetFocus(hWnd);
    return TRUE;
}

BOOL BringWindowToTop(HWND hWnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hWnd);
    if (!w) {
        return FALSE;
    }
    x11_raise_window(*w, true);
    return TRUE;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    if (!IsWindow(hWnd)) {
        return FALSE;
    }
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (!lpString || nMaxCount <= 0) {
        return 0;
    }
    lpString[0] = '\0';
    return static_cast<int>(
        SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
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
        if ((w->style & WS_CHILD) || w->destroying || (cls && w->cls != cls)) {
            continue;
        }
        if (lpWindowName && strcasecmp(w->text.c_str(), lpWindowName) != 0) {
            continue;
        }
        return w->hwnd;
    }
    return nullptr;
}
