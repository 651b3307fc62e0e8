// X events into the messages of the windows' threads.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bitset>

#include "platform/message_queue_internal.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"
#include "platform/x11_display.h"
#include "platform/x11_events_internal.h"
#include "platform/x11_keys_internal.h"

namespace platform {
namespace {

// One bit for each of the 256 X key codes, shared by all windows and kept between events, so that
// on_key can tell a held key's repeated press from its first one. It is touched only below
// pump_x11_events, which holds the state mutex.
std::bitset<256>& keys_down() {
    static std::bitset<256> keys;
    return keys;
}

// Stamps the message with the pointer position as last stored, which is why the handlers call
// set_last_pointer_position before they post. Only key presses pass a character; it stays 0 for
// every other message.
void post(const WindowData& w, UINT message, WPARAM wparam, LPARAM lparam, DWORD character = 0) {
    MSG m{};
    m.hwnd = w.hwnd;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = message_time();
    m.pt = last_pointer_position();
    m.lPrivate = character;
    post_to_thread(w.tid, m);
}

// X numbers the middle button 2 and the right one 3. Button1Mask with ShiftMask gives MK_LBUTTON |
// MK_SHIFT.
WPARAM mouse_keys(unsigned int state) {
    WPARAM keys = 0;
    if (state & Button1Mask) keys |= MK_LBUTTON;
    if (state & Button2Mask) keys |= MK_MBUTTON;
    if (state & Button3Mask) keys |= MK_RBUTTON;
    if (state & ShiftMask) keys |= MK_SHIFT;
    if (state & ControlMask) keys |= MK_CONTROL;
    return keys;
}

void on_key(WindowData& w, XKeyEvent& e, bool press) {
    set_last_pointer_position(e.x_root, e.y_root);
    // Index 0 asks for the unshifted symbol, so a key gives the same virtual key with and without
    // Shift. A key that has none posts nothing and leaves its bit in keys_down alone.
    WORD vk = vk_from_keysym(XLookupKeysym(&e, 0));
    if (!vk) {
        return;
    }
    // Key code 38 becomes scan code 30 (0x1E) in bits 16 to 23; with the repeat count of 1 in the
    // low word, a first press has the lparam 0x001E0001.
    unsigned code = e.keycode & 0xFF;
    bool was_down = keys_down()[code];
    keys_down()[code] = press;
    // Scan codes: X key codes are the hardware codes plus 8.
    LPARAM lparam = 1 | (static_cast<LPARAM>((code - 8) & 0xFF) << 16);
    bool alt = (e.state & Mod1Mask) != 0;
    if (press) {
        if (was_down) {
            // Bit 30 tells that the key was already down, so the receiver can recognise
            // auto-repeat.
            lparam |= 1L << 30;
        }
        char text[8] = {0};
        KeySym sym = 0;
        int n = XLookupString(&e, text, sizeof text, &sym, nullptr);
        // The top bit keeps a press without text apart from messages that carry no character at
        // all: "a" gives 0x80000061, an arrow key 0x80000000. Text of more than one byte counts as
        // none.
        DWORD character = 0x80000000u | (n == 1 ? static_cast<unsigned char>(text[0]) : 0u);
        post(w, alt || vk == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lparam, character);
    } else {
        // A release has both the previous-state bit and the transition bit set, whatever keys_down
        // held.
        lparam |= (1L << 30) | (1L << 31);
        post(w, alt || vk == VK_F10 ? WM_SYSKEYUP : WM_KEYUP, vk, lparam);
    }
}

void on_button(WindowData& w, XButtonEvent& e, bool press) {
    set_last_pointer_position(e.x_root, e.y_root);
    WPARAM keys = mouse_keys(e.state);
    LPARAM at = MAKELPARAM(e.x, e.y);
    UINT message = 0;
    WPARAM bit = 0;
    switch (e.button) {
        case Button1:
            message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            bit = MK_LBUTTON;
            break;
        case Button2:
            message = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            bit = MK_MBUTTON;
            break;
        case Button3:
            message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            bit = MK_RBUTTON;
            break;
        case Button4:
        case Button5:
            // X reports a wheel notch as a press and a release of button 4 or 5. Only the press
            // posts, or each notch would scroll twice. The position is in root coordinates here,
            // unlike the other button messages.
            if (press) {
                short delta = e.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
                post(w, WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), MAKELPARAM(e.x_root, e.y_root));
            }
            return;
        default:
            return;
    }
    // The state X reports is the one before this button changed.
    keys = press ? (keys | bit) : (keys & ~bit);
    // A left press with nothing else held arrives with state 0 and is posted with MK_LBUTTON; its
    // release arrives with Button1Mask set and is posted with 0.
    post(w, message, keys, at);
}

// Tells the server's answers to our own resizes from resizes made by others. x11_place_window puts
// each new size into requested_sizes; with 800x600 and 640x480 waiting, an event of 640x480
// removes both, since answers come in order and an older one may have been skipped, and nothing is
// posted.
void on_configure(WindowData& w, XConfigureEvent& e) {
    auto& asked = w.requested_sizes;
    for (auto it = asked.begin(); it != asked.end(); ++it) {
        if (it->first == e.width && it->second == e.height) {
            asked.erase(asked.begin(), it + 1);
            return;
        }
    }
    // The size matches no request, so the waiting ones are forgotten and the reported size becomes
    // the one that remember_size compares with.
    asked.clear();
    w.x_width = e.width;
    w.x_height = e.height;
    if (e.width == w.client_width() && e.height == w.client_height()) {
        return;
    }
    // Someone else (a window manager, a user) resized the window.
    w.rect.right = w.rect.left + w.insets.left + e.width + w.insets.right;
    // Top 50, insets of 20 and 5 and a height of 300 give a bottom of 375. The left and top edges
    // stay as they were.
    w.rect.bottom = w.rect.top + w.insets.top + e.height + w.insets.bottom;
    w.need_paint = true;
    post(w, WM_SIZE, w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(e.width, e.height));
}

void handle(XEvent& e) {
    // Events may still be queued for a window that is gone or on its way out; they are dropped.
    auto w = find_window_by_xid(e.xany.window);
    if (!w || w->destroying) {
        return;
    }
    switch (e.type) {
        case KeyPress:
        case KeyRelease:
            on_key(*w, e.xkey, e.type == KeyPress);
            break;
        case ButtonPress:
        case ButtonRelease:
            on_button(*w, e.xbutton, e.type == ButtonPress);
            break;
        case MotionNotify:
            set_last_pointer_position(e.xmotion.x_root, e.xmotion.y_root);
            post(*w, WM_MOUSEMOVE, mouse_keys(e.xmotion.state), MAKELPARAM(e.xmotion.x, e.xmotion.y));
            break;
        case Expose:
            // count is the number of expose events still to come in the series, so only the last
            // one asks for painting. The flag is not a message, so the queue is woken for its
            // thread to notice it.
            if (e.xexpose.count == 0 && !w->need_paint) {
                w->need_paint = true;
                if (auto q = find_queue(w->tid)) {
                    q->wake();
                }
            }
            break;
        case ConfigureNotify:
            if (e.xconfigure.window == w->xwin) {
                on_configure(*w, e.xconfigure);
            }
            break;
        case MapNotify:
            if (e.xmap.window == w->xwin) {
                w->viewable = true;
                // x11_focus_window put the request aside while the window was unmapped; it can be
                // carried out now.
                if (w->focus_pending) {
                    x11_focus_window(*w);
                }
            }
            break;
        case UnmapNotify:
            if (e.xunmap.window == w->xwin) {
                w->viewable = false;
            }
            break;
        case ClientMessage:
            if (e.xclient.message_type == x11::wm_protocols() &&
                static_cast<Atom>(e.xclient.data.l[0]) == x11::wm_delete_window()) {
                // The window manager only asks: the X window stays until the owning thread acts on
                // WM_CLOSE.
                post(*w, WM_CLOSE, 0, 0);
            }
            break;
        default:
            break;
    }
}

}  // namespace

void pump_x11_events() {
    Display* dpy = x11::display_if_open();
    if (!dpy) {
        return;
    }
    // Held for the whole drain: the handlers change window data and keys_down, and no other pump
    // can take an event between XPending and XNextEvent, which would then block.
    StateLock lock(state_mutex());
    while (XPending(dpy) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
        handle(e);
    }
}

int x11_connection_fd() {
    Display* dpy = x11::display_if_open();
    return dpy ? ConnectionNumber(dpy) : -1;
}

}  // namespace platform
