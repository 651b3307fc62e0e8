#pragma once
// Internal to platform/: window and class records. Guarded by state_mutex().
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"

namespace platform {

struct WindowClass {
    ATOM atom = 0;
    std::string name;
    WNDCLASSA info{};
    std::string menu_name;
    std::vector<unsigned char> extra;
    int window_count = 0;
    // Windows of the class never draw with GL: made with the default visual,
    // they need no GL driver.
    bool default_visual = false;
};

struct WindowData {
    HWND hwnd = nullptr;
    DWORD tid = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    // A child window has a parent, a top-level one may have an owner.
    HWND parent = nullptr;
    HWND owner = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR user_data = 0;
    std::vector<unsigned char> extra;
    std::string text;
    // Window rectangle (screen or parent-client coordinates) and the frame
    // insets of the style it was last placed with.
    RECT rect{};
    RECT insets{};
    RECT restore_rect{};
    bool maximized = false;
    bool minimized = false;
    unsigned long xwin = 0;
    // The X window's size as last asked for (X sizes are at least 1).
    int x_width = 0;
    int x_height = 0;
    bool viewable = false;
    bool focus_pending = false;
    bool need_paint = false;
    bool destroying = false;
    HDC dc = nullptr;
    // Client sizes we asked X for; their configure events are not news.
    std::deque<std::pair<int, int>> requested_sizes;

    LONG client_width() const { return rect.right - rect.left - insets.left - insets.right; }
    LONG client_height() const { return rect.bottom - rect.top - insets.top - insets.bottom; }
};

std::shared_ptr<WindowData> find_window(HWND hwnd);
std::shared_ptr<WindowData> find_window_by_xid(unsigned long xwin);
// True when `hwnd` is `ancestor` or lies below it.
bool is_same_or_descendant(HWND ancestor, HWND hwnd);
// A window of the thread that needs painting and passes the filter, or null.
HWND window_needing_paint(DWORD tid, HWND filter);
// Top-level windows of a thread, for its end.
std::vector<HWND> top_level_windows_of(DWORD tid);
std::vector<std::shared_ptr<WindowData>> all_windows();
// Client origin in screen coordinates.
POINT client_origin_on_screen(const WindowData& w);
// Frame insets of a style (the amounts AdjustWindowRectEx adds).
RECT frame_insets(DWORD style, DWORD ex_style);
// WM_SIZE and WM_MOVE from the record's placement, sent outside the lock.
void send_size(HWND hwnd);
void send_move(HWND hwnd);
// Marks it visible or hidden and maps or unmaps it; whether it was visible.
bool set_visible(HWND hwnd, bool visible);
// A window on its way out no longer holds the focus.
void forget_focus(HWND hwnd);

// The class registered under a name or atom, or null.
std::shared_ptr<WindowClass> find_class(LPCSTR name);
// RegisterClassA for the classes of dialogs, controls and message boxes.
ATOM register_class_without_gl(const WNDCLASSA* wc);

// The X side, called with the lock held. Creation fails without a display.
bool x11_create_window(WindowData& w);
void x11_destroy_window(WindowData& w);
void x11_show_window(WindowData& w, bool show);
// Moves and sizes the X window to the record's client area.
void x11_place_window(WindowData& w);
void x11_reparent_window(WindowData& w);
void x11_set_title(WindowData& w);
// Decorations and stacking hints from the styles.
void x11_apply_styles(WindowData& w);
void x11_raise_window(WindowData& w, bool raise);
void x11_iconify_window(WindowData& w);
void x11_focus_window(WindowData& w);
// The blank cursor while the display count is below 0, else the class's.
void x11_apply_cursor(WindowData& w);

}  // namespace platform

namespace platform {

// Calls the window's procedure outside the lock; 0 for a window that is gone.
LRESULT call_window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The owning thread of a window, 0 when it does not exist.
DWORD window_thread(HWND hwnd);

}  // namespace platform
