/*
 * Sends made-up X events to the X window behind an HWND, and resizes or queries that window
 * directly at the server. The event senders share one pattern: look up the X window, fill a zeroed
 * XEvent, send it under an error trap, and report success only if the send worked and the trap saw
 * no error. The state lock covers just the lookup, so the window can vanish at any later step.
 */
#include "platform/test_input.h"

#include <X11/Xlib.h>

#include "platform/state_internal.h"
#include "platform/window_internal.h"
#include "platform/x11_display.h"
#include "platform/x11_keys_internal.h"

namespace platform {
namespace {

// Returns 0 for an unknown HWND, which the callers treat as failure. The id is a copy taken under
// the lock and may be stale once the lock is released.
Window xwin_of(HWND hwnd) {
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    return w ? w->xwin : 0;
}

// Turns window coordinates into root coordinates by a round trip to the server. A window that has
// gone raises an X error here, so callers set up their ErrorTrap first. The child window is a
// required output that nobody needs.
void fill_position(Display* dpy, Window win, int x, int y, int* x_root, int* y_root) {
    Window child;
    XTranslateCoordinates(dpy, win, x11::root(), x, y, x_root, y_root, &child);
}

}  // namespace

bool test_send_key(HWND hwnd, WORD vk, bool press) {
    Display* dpy = x11::display();
    Window win = xwin_of(hwnd);
    unsigned long sym = keysym_from_vk(vk);
    if (!dpy || !win || !sym) {
        return false;
    }
    // The keycode is 0 when no key of the server's current keyboard map produces the keysym.
    KeyCode code = XKeysymToKeycode(dpy, sym);
    if (!code) {
        return false;
    }
    XEvent e{};
    e.xkey.type = press ? KeyPress : KeyRelease;
    e.xkey.display = dpy;
    e.xkey.window = win;
    e.xkey.root = x11::root();
    e.xkey.subwindow = None;
    e.xkey.time = CurrentTime;
    e.xkey.keycode = code;
    e.xkey.same_screen = True;
    // The window may be gone by now (a box that closed at the press).
    x11::ErrorTrap trap;
    fill_position(dpy, win, 1, 1, &e.xkey.x_root, &e.xkey.y_root);
    e.xkey.x = 1;
    e.xkey.y = 1;
    Status ok = XSendEvent(dpy, win, False, press ? KeyPressMask : KeyReleaseMask, &e);
    // XSendEvent only queues the request, and a bad window is reported later, so the trap has to
    // sync before its error count means anything.
    return ok != 0 && trap.sync_and_check() == 0;
}

// If the press fails, no release is sent. A window that closes at the press can make the release
// fail, and the result is then false although the press arrived.
bool test_press_key(HWND hwnd, WORD vk) { return test_send_key(hwnd, vk, true) && test_send_key(hwnd, vk, false); }

bool test_send_close_request(HWND hwnd) {
    Display* dpy = x11::display();
    Window win = xwin_of(hwnd);
    if (!dpy || !win) {
        return false;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = x11::wm_protocols();
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(x11::wm_delete_window());
    e.xclient.data.l[1] = CurrentTime;
    x11::ErrorTrap trap;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it selected.
    Status ok = XSendEvent(dpy, win, False, NoEventMask, &e);
    // The window may be gone by now (a box that closed at the press).
    return ok != 0 && trap.sync_and_check() == 0;
}

bool test_send_button(HWND hwnd, int button, int x, int y, bool press) {
    Display* dpy = x11::display();
    Window win = xwin_of(hwnd);
    // X has state masks for buttons 1 to 5 only, and the shift for a release below relies on this
    // range.
    if (!dpy || !win || button < 1 || button > 5) {
        return false;
    }
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.display = dpy;
    e.xbutton.window = win;
    e.xbutton.root = x11::root();
    e.xbutton.time = CurrentTime;
    e.xbutton.x = x;
    e.xbutton.y = y;
    // The window may be gone by now (a box that closed at the press).
    x11::ErrorTrap trap;
    fill_position(dpy, win, x, y, &e.xbutton.x_root, &e.xbutton.y_root);
    e.xbutton.button = static_cast<unsigned>(button);
    e.xbutton.same_screen = True;
    if (!press) {
        // The state holds the buttons down just before the event, so a release includes its own
        // button and a press leaves it out. For button 3, Button1Mask (1 << 8) shifted by 2 gives
        // 1 << 10, which is Button3Mask.
        e.xbutton.state = Button1Mask << (button - 1);
    }
    Status ok = XSendEvent(dpy, win, False, press ? ButtonPressMask : ButtonReleaseMask, &e);
    return ok != 0 && trap.sync_and_check() == 0;
}

bool test_send_motion(HWND hwnd, int x, int y) {
    Display* dpy = x11::display();
    Window win = xwin_of(hwnd);
    if (!dpy || !win) {
        return false;
    }
    // The state field stays zero, so the motion reports no held button, even between a press and
    // its release.
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = dpy;
    e.xmotion.window = win;
    e.xmotion.root = x11::root();
    e.xmotion.time = CurrentTime;
    e.xmotion.x = x;
    e.xmotion.y = y;
    // The window may be gone by now (a box that closed at the press).
    x11::ErrorTrap trap;
    fill_position(dpy, win, x, y, &e.xmotion.x_root, &e.xmotion.y_root);
    e.xmotion.same_screen = True;
    Status ok = XSendEvent(dpy, win, False, PointerMotionMask, &e);
    return ok != 0 && trap.sync_and_check() == 0;
}

bool test_resize_x_window(HWND hwnd, int width, int height) {
    Display* dpy = x11::display();
    Window win = xwin_of(hwnd);
    if (!dpy || !win || width < 1 || height < 1) {
        return false;
    }
    XResizeWindow(dpy, win, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Flushing sends the request without waiting for it. True therefore means sent, not resized;
    // test_sync_display waits until the server has handled it.
    XFlush(dpy);
    return true;
}

bool test_x_window_viewable(HWND hwnd) {
    Display* dpy = x11::display();
    Window win = xwin_of(hwnd);
    XWindowAttributes attrs;
    // The order matters: attrs is filled only when XGetWindowAttributes succeeds. A window covered
    // by others still counts as viewable.
    return dpy && win && XGetWindowAttributes(dpy, win, &attrs) && attrs.map_state == IsViewable;
}

bool test_x_window_size(HWND hwnd, int* width, int* height) {
    Display* dpy = x11::display();
    Window win = xwin_of(hwnd);
    XWindowAttributes attrs;
    if (!dpy || !win || !XGetWindowAttributes(dpy, win, &attrs)) {
        return false;
    }
    *width = attrs.width;
    *height = attrs.height;
    return true;
}

void test_sync_display() {
    if (Display* dpy = x11::display()) {
        // False keeps the events already received in the queue; True would discard them.
        XSync(dpy, False);
    }
}

}  // namespace platform
