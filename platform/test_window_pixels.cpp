/*
 * Has a window paint itself into an off-screen pixmap the size of its client area, then reads the
 * pixmap back as RGB values. The X window and size are copied under the state lock, which is
 * released before the message goes out, because no window procedure may run while it is held. The
 * outputs are written only on success.
 */
#include "platform/test_window_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/control_canvas_internal.h"
#include "platform/gl_formats_internal.h"
#include "platform/message_queue.h"
#include "platform/state_internal.h"
#include "platform/window_internal.h"
#include "platform/x11_display.h"

namespace platform {

bool test_window_painting(HWND hwnd, int* width, int* height, std::vector<uint32_t>* pixels) {
    Display* dpy = x11::display();
    if (!dpy || !width || !height || !pixels) {
        return false;
    }
    unsigned long xwin = 0;
    int w = 0;
    int h = 0;
    {
        StateLock lock(state_mutex());
        auto data = find_window(hwnd);
        if (!data) {
            return false;
        }
        xwin = data->xwin;
        w = std::max<LONG>(data->client_width(), 0);
        h = std::max<LONG>(data->client_height(), 0);
    }
    if (!xwin || w <= 0 || h <= 0) {
        return false;
    }
    int depth = 0;
    x11::default_visual(&depth);
    Pixmap pixmap = XCreatePixmap(dpy, xwin, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                  static_cast<unsigned>(depth));
    // Only an answer of 1 counts as painted; after any other answer the pixmap is not read.
    bool painted = SendMessageA(hwnd, kPaintIntoDrawable, static_cast<WPARAM>(pixmap), 0) == 1;
    XImage* image = painted ? XGetImage(dpy, pixmap, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                        AllPlanes, ZPixmap)
                            : nullptr;
    if (image) {
        // The width is widened to size_t before multiplying, so the product is not computed in
        // int. In a window 10 pixels wide, pixel (2, 1) lands at index 12.
        pixels->assign(static_cast<size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                (*pixels)[static_cast<size_t>(y) * w + x] = rgb_of_pixel(XGetPixel(image, x, y));
            }
        }
        XDestroyImage(image);
        *width = w;
        *height = h;
    }
    XFreePixmap(dpy, pixmap);
    return image != nullptr;
}

}  // namespace platform
