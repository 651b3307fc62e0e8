/*
 * Copies a window's pixels through a private X connection, opened and closed within each call,
 * into rows of 0xRRGGBB values. A missing display, an unreadable or zero-sized window and a
 * refused image read all give an empty result.
 */
#include "tests/launcher/e2e/window_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {

namespace {

// A window that closes while it is read (the show ended) is an error of the
// request, not the end of the test process.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<WindowPictureS> capture_window(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    // Xlib keeps one error handler for the whole process, and its default one exits. The swap
    // covers the window requests, and the old handler returns once the connection is closed.
    const auto previous = XSetErrorHandler(ignore_error);
    std::optional<WindowPictureS> picture;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.width > 0 && attributes.height > 0) {
        if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
            WindowPictureS out;
            out.width = attributes.width;
            out.height = attributes.height;
            out.pixels.resize(static_cast<size_t>(out.width) * out.height);
            for (int y = 0; y < out.height; ++y) {
                for (int x = 0; x < out.width; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    // Shifting by the mask's trailing zeros brings a channel down to bit 0: with a
                    // red mask of 0xFF0000 the shift is 16, so 0x0A246A gives 0x0A.
                    const uint32_t r = static_cast<uint32_t>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
                    const uint32_t g =
                        static_cast<uint32_t>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
                    const uint32_t b = static_cast<uint32_t>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
                    out.pixels[static_cast<size_t>(y) * out.width + x] = (r << 16) | (g << 8) | b;
                }
            }
            XDestroyImage(image);
            picture = std::move(out);
        }
    }
    // Errors still on their way arrive here, while ignore_error is installed.
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return picture;
}

}  // namespace e2e
