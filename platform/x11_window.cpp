// The X side of windows: one X window per window, sized to its client area.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>

#include "platform/cursor.h"
#include "platform/gl_formats_internal.h"
#include "platform/window_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

// StructureNotifyMask brings the configure, map and unmap events. Without it, viewable would not
// be set by MapNotify and a pending focus request would keep waiting.
constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;

// Only WS_CHILD windows are nested in another X window. All others, and a child whose parent is
// not found, are placed under the root.
Window parent_xwin(const WindowData& w) {
    if ((w.style & WS_CHILD) && w.parent) {
        if (auto p = find_window(w.parent)) {
            return p->xwin;
        }
    }
    return x11::root();
}

// Client origin within the X parent.
POINT x_position(const WindowData& w) {
    // The rectangle includes the insets while the X window covers the client area only: a left
    // edge of 100 with an inset of 4 gives x = 104.
    return POINT{w.rect.left + w.insets.left, w.rect.top + w.insets.top};
}

// Notes a size about to be requested, so that on_configure can recognise the server's answer. A
// size equal to the last known one adds no entry. The list is capped at 32, oldest first out, so
// requests that never get a matching event cannot pile up.
void remember_size(WindowData& w, int width, int height) {
    if (width == w.x_width && height == w.x_height) {
        return;
    }
    w.x_width = width;
    w.x_height = height;
    w.requested_sizes.emplace_back(width, height);
    if (w.requested_sizes.size() > 32) {
        w.requested_sizes.pop_front();
    }
}

Cursor blank_cursor(Display* dpy) {
    static Cursor cursor = 0;
    if (!cursor) {
        static const char bits[1] = {0};
        // An all-zero bitmap serves as both shape and mask, so no pixel of the cursor is drawn.
        // The pixmap can be freed right after, while the cursor is kept for later calls.
        Pixmap pixmap = XCreateBitmapFromData(dpy, x11::root(), bits, 1, 1);
        XColor black{};
        cursor = XCreatePixmapCursor(dpy, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(dpy, pixmap);
    }
    return cursor;
}

Cursor arrow_cursor(Display* dpy) {
    static Cursor cursor = 0;
    if (!cursor) {
        cursor = XCreateFontCursor(dpy, XC_left_ptr);
    }
    return cursor;
}

}  // namespace

// Creates the X window unmapped; x11_show_window makes it appear. On false, w.xwin is left as it
// was: either there is no display or the server refused the window.
bool x11_create_window(WindowData& w) {
    Display* dpy = x11::display();
    if (!dpy) {
        return false;
    }
    int depth = 0;
    Colormap colormap = 0;
    Visual* visual = nullptr;
    if (w.cls && w.cls->default_visual) {
        visual = x11::default_visual(&depth);
        // Stated, since a GL window's child does not share its parent's.
        colormap = DefaultColormap(dpy, x11::screen());
    } else {
        visual = window_visual(&depth, &colormap);
    }
    XSetWindowAttributes attrs{};
    // The border pixel has to be given: by default the border is copied from the parent, which the
    // server rejects with BadMatch when the depths differ.
    unsigned long mask = CWEventMask | CWBorderPixel | CWBackPixel;
    attrs.event_mask = kEventMask;
    attrs.border_pixel = 0;
    attrs.background_pixel = 0;
    if (colormap) {
        attrs.colormap = colormap;
        mask |= CWColormap;
    }
    POINT p = x_position(w);
    // X refuses windows of zero width or height, so an empty client area still gets one pixel each
    // way.
    int width = std::max<LONG>(w.client_width(), 1);
    int height = std::max<LONG>(w.client_height(), 1);
    x11::ErrorTrap trap;
    Window xwin = XCreateWindow(dpy, parent_xwin(w), p.x, p.y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, depth, InputOutput, visual, mask, &attrs);
    // XCreateWindow returns an id before the server has seen the request, so a refusal only shows
    // after the sync.
    if (!xwin || trap.sync_and_check() != 0) {
        return false;
    }
    w.xwin = xwin;
    w.x_width = width;
    w.x_height = height;
    // Child windows are not handled by the window manager, so the close protocol, the owner hint
    // and the size hints are for the others only.
    if (!(w.style & WS_CHILD)) {
        Atom protocols[] = {x11::wm_delete_window()};
        XSetWMProtocols(dpy, xwin, protocols, 1);
        if (w.owner) {
            if (auto o = find_window(w.owner)) {
                XSetTransientForHint(dpy, xwin, o->xwin);
            }
        }
        XSizeHints hints{};
        hints.flags = PPosition | PSize;
        hints.x = p.x;
        hints.y = p.y;
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(dpy, xwin, &hints);
    }
    // These three return early while w.xwin is 0, so they have to come after it is stored.
    x11_set_title(w);
    x11_apply_styles(w);
    x11_apply_cursor(w);
    return true;
}

void x11_destroy_window(WindowData& w) {
    Display* dpy = x11::display();
    if (dpy && w.xwin) {
        // The server destroys the X windows nested in this one along with it.
        XDestroyWindow(dpy, w.xwin);
        XFlush(dpy);
    }
}

void x11_show_window(WindowData& w, bool show) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin) {
        return;
    }
    if (show) {
        XMapWindow(dpy, w.xwin);
    } else {
        XUnmapWindow(dpy, w.xwin);
        // Cleared at once, without waiting for UnmapNotify, so a focus request that follows is put
        // aside. Showing sets nothing here, since the window counts as viewable only once
        // MapNotify arrives.
        w.viewable = false;
    }
    XFlush(dpy);
}

void x11_place_window(WindowData& w) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin) {
        return;
    }
    POINT p = x_position(w);
    int width = std::max<LONG>(w.client_width(), 1);
    int height = std::max<LONG>(w.client_height(), 1);
    // Noted before the request goes out, so the size is already listed when its ConfigureNotify is
    // handled; otherwise it would be taken for somebody else's resize.
    remember_size(w, width, height);
    XMoveResizeWindow(dpy, w.xwin, p.x, p.y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(dpy);
}

// Reads the parent and the position from w, so the new parent, style and rectangle have to be
// stored there before the call.
void x11_reparent_window(WindowData& w) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin) {
        return;
    }
    POINT p = x_position(w);
    XReparentWindow(dpy, w.xwin, parent_xwin(w), p.x, p.y);
    XFlush(dpy);
}

void x11_set_title(WindowData& w) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin || (w.style & WS_CHILD)) {
        return;
    }
    XStoreName(dpy, w.xwin, w.text.c_str());
    XFlush(dpy);
}

void x11_apply_styles(WindowData& w) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin || (w.style & WS_CHILD)) {
        return;
    }
    // Popups have no frame; the window manager draws one for the others.
    struct {
        // Xlib takes format 32 data as an array of long, even where long has 64 bits. Each field
        // is therefore as wide as a long, and the five of them match the count of 5 passed below.
        unsigned long flags, functions, decorations;
        long input_mode;
        unsigned long status;
    } motif{2, 0, (w.style & WS_POPUP) ? 0ul : 1ul, 0, 0};
    Atom motif_atom = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    XChangeProperty(dpy, w.xwin, motif_atom, motif_atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&motif),
                    5);
    Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    Atom above = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
    if (w.ex_style & WS_EX_TOPMOST) {
        XChangeProperty(dpy, w.xwin, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&above), 1);
    } else {
        XDeleteProperty(dpy, w.xwin, state);
    }
    XFlush(dpy);
}

void x11_raise_window(WindowData& w, bool raise) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin) {
        return;
    }
    if (raise) {
        XRaiseWindow(dpy, w.xwin);
    } else {
        XLowerWindow(dpy, w.xwin);
    }
    XFlush(dpy);
}

void x11_iconify_window(WindowData& w) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin || (w.style & WS_CHILD)) {
        return;
    }
    XIconifyWindow(dpy, w.xwin, x11::screen());
    XFlush(dpy);
}

// Gives the window the keyboard focus, or remembers the wish until it can be met. Handling
// MapNotify calls this again when focus_pending is set.
void x11_focus_window(WindowData& w) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin) {
        return;
    }
    // The server answers a focus request for an unviewable window with an error, so the request
    // waits.
    if (!w.viewable) {
        w.focus_pending = true;
        return;
    }
    w.focus_pending = false;
    // The window may have gone unviewable since; the error is harmless.
    x11::ErrorTrap trap;
    XSetInputFocus(dpy, w.xwin, RevertToParent, CurrentTime);
    // The destructor does not sync, so without this the error could arrive after the trap is gone.
    trap.sync_and_check();
}

// A negative display count hides the cursor whatever the class asks for. Next comes the arrow,
// recognised by comparing the handle with the IDC_ARROW constant itself. Any other class cursor is
// not set, and the X window shows its parent's.
void x11_apply_cursor(WindowData& w) {
    Display* dpy = x11::display();
    if (!dpy || !w.xwin) {
        return;
    }
    if (cursor_display_count() < 0) {
        XDefineCursor(dpy, w.xwin, blank_cursor(dpy));
    } else if (w.cls && w.cls->info.hCursor == reinterpret_cast<HCURSOR>(const_cast<char*>(IDC_ARROW))) {
        XDefineCursor(dpy, w.xwin, arrow_cursor(dpy));
    } else {
        XUndefineCursor(dpy, w.xwin);
    }
    XFlush(dpy);
}

}  // namespace platform
