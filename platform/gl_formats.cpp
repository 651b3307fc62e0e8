/*
 * Picks at most two GLX framebuffer configurations at first use and serves them by one-based index
 * for the rest of the process. The choosing step asks the server for candidates and filters them,
 * and the describing step copies the winner's attributes into a PixelFormat. The window visual,
 * its depth and its colormap are derived from entry 1, so windows made with them match that
 * format. Both results are computed once and kept even when they are empty, so the X display must
 * be reachable before the first call.
 */
#include <mutex>

#include "platform/gl_formats_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

// A query that stores nothing reads as 0, which the callers take as a missing feature.
int attrib(Display* dpy, GLXFBConfig c, int name) {
    int value = 0;
    glXGetFBConfigAttrib(dpy, c, name, &value);
    return value;
}

// Counts the zero bits below the lowest set bit: 0xFF0000 gives 16. A zero mask gives 0, since the
// loop tests the mask first and so cannot run forever.
int shift_of(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The first configuration of the asked kind, preferring depth 24.
GLXFBConfig choose(Display* dpy, int drawable_bits, bool double_buffer, bool need_visual) {
    for (int depth : {24, 16}) {
        const int attribs[] = {GLX_DRAWABLE_TYPE, drawable_bits,
                               GLX_RENDER_TYPE, GLX_RGBA_BIT,
                               GLX_RED_SIZE, 8,
                               GLX_GREEN_SIZE, 8,
                               GLX_BLUE_SIZE, 8,
                               GLX_ALPHA_SIZE, 8,
                               GLX_DEPTH_SIZE, depth,
                               GLX_STENCIL_SIZE, 8,
                               GLX_DOUBLEBUFFER, double_buffer ? True : False,
                               GLX_CONFIG_CAVEAT, GLX_NONE,
                               GLX_SAMPLE_BUFFERS, 0,
                               None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(dpy, x11::screen(), attribs, &count);
        GLXFBConfig found = nullptr;
        for (int i = 0; i < count && !found; ++i) {
            // The sizes in the attribute list are minimums, so the server may also offer deeper
            // channels. This keeps exactly 8 bits for colour and stencil; alpha and depth may
            // still be larger than asked.
            if (attrib(dpy, configs[i], GLX_RED_SIZE) != 8 || attrib(dpy, configs[i], GLX_GREEN_SIZE) != 8 ||
                attrib(dpy, configs[i], GLX_BLUE_SIZE) != 8 || attrib(dpy, configs[i], GLX_STENCIL_SIZE) != 8) {
                continue;
            }
            if (need_visual) {
                // The visual info is a fresh allocation on each call, so it is freed before the
                // verdict is acted on, whichever way that goes.
                XVisualInfo* vi = glXGetVisualFromFBConfig(dpy, configs[i]);
                bool plain = vi && vi->depth == 24 && vi->c_class == TrueColor;
                if (vi) {
                    XFree(vi);
                }
                if (!plain) {
                    continue;
                }
            }
            found = configs[i];
        }
        if (configs) {
            // Frees only the array; the configuration handle copied out of it stays usable.
            XFree(configs);
        }
        if (found) {
            return found;
        }
    }
    return nullptr;
}

PixelFormat describe(Display* dpy, GLXFBConfig c, bool window, bool pbuffer) {
    PixelFormat f;
    f.config = c;
    f.window = window;
    f.pbuffer = pbuffer;
    f.double_buffer = attrib(dpy, c, GLX_DOUBLEBUFFER) != 0;
    f.red = attrib(dpy, c, GLX_RED_SIZE);
    f.green = attrib(dpy, c, GLX_GREEN_SIZE);
    f.blue = attrib(dpy, c, GLX_BLUE_SIZE);
    f.alpha = attrib(dpy, c, GLX_ALPHA_SIZE);
    f.depth = attrib(dpy, c, GLX_DEPTH_SIZE);
    f.stencil = attrib(dpy, c, GLX_STENCIL_SIZE);
    // Without a visual to ask, the layout is 0xAARRGGBB. A window format replaces the three colour
    // shifts with those of its visual masks, while alpha keeps 24.
    f.red_shift = 16;
    f.green_shift = 8;
    f.blue_shift = 0;
    f.alpha_shift = 24;
    if (window) {
        // Not freed here: the format holds it for the life of the process, and window_visual reads
        // it later.
        f.visual = glXGetVisualFromFBConfig(dpy, c);
        if (f.visual) {
            f.red_shift = shift_of(f.visual->red_mask);
            f.green_shift = shift_of(f.visual->green_mask);
            f.blue_shift = shift_of(f.visual->blue_mask);
        }
    }
    return f;
}

}  // namespace

const std::vector<PixelFormat>& pixel_formats() {
    // The static initialiser runs once even when threads race for it. The vector is never freed or
    // changed afterwards, so pointers handed out by pixel_format stay valid.
    static std::vector<PixelFormat>* formats = [] {
        auto* v = new std::vector<PixelFormat>;
        Display* dpy = x11::display();
        int major = 0;
        int minor = 0;
        if (!dpy || !glXQueryVersion(dpy, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
            return v;
        }
        GLXFBConfig window = choose(dpy, GLX_WINDOW_BIT, true, true);
        if (!window) {
            // Stopping here keeps the numbering fixed: a pbuffer format never slides into index 1.
            return v;
        }
        // Pbuffers take format 2 alone, so the first format a pbuffer
        // request finds is the single-buffered one.
        v->push_back(describe(dpy, window, true, false));
        GLXFBConfig single = choose(dpy, GLX_PBUFFER_BIT, false, true);
        if (!single) {
            // Second choice: double-buffered and with no demand on the visual. The double_buffer
            // field tells which kind was found.
            single = choose(dpy, GLX_PBUFFER_BIT, true, false);
        }
        if (single) {
            v->push_back(describe(dpy, single, false, true));
        }
        return v;
    }();
    return *formats;
}

const PixelFormat* pixel_format(int index) {
    const auto& formats = pixel_formats();
    // The lower bound is tested before the cast, as a negative index would turn into a huge
    // unsigned one.
    if (index < 1 || static_cast<size_t>(index) > formats.size()) {
        return nullptr;
    }
    return &formats[static_cast<size_t>(index - 1)];
}

Visual* window_visual(int* depth, Colormap* colormap) {
    static std::once_flag once;
    static Visual* visual = nullptr;
    static int visual_depth = 0;
    static Colormap map = 0;
    std::call_once(once, [] {
        Display* dpy = x11::display();
        if (!dpy) {
            return;
        }
        const PixelFormat* f = pixel_format(1);
        if (f && f->visual) {
            visual = f->visual->visual;
            visual_depth = f->visual->depth;
            // X refuses a window whose colormap belongs to another visual, so this visual gets its
            // own map, made once and shared by all callers.
            map = XCreateColormap(dpy, x11::root(), visual, AllocNone);
        } else {
            visual = DefaultVisual(dpy, x11::screen());
            visual_depth = DefaultDepth(dpy, x11::screen());
        }
    });
    *depth = visual_depth;
    *colormap = map;
    return visual;
}

}  // namespace platform
