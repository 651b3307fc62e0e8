/*
 * Draws dialog controls with Xlib: lines, edges, text and scaled images on any drawable, with
 * colours given as 0xRRGGBB and converted to the default visual's pixel layout. A Canvas owns a
 * graphics context for one drawable and sets the foreground before each shape. paint_window lets a
 * paint function draw into an off-screen pixmap and copies the result to the window, while
 * paint_into_drawable runs the same kind of function straight on a drawable supplied by the
 * caller.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/control_canvas_internal.h"
#include "platform/gl_formats_internal.h"
#include "platform/paint.h"
#include "platform/state_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

struct Channel {
    int shift = 0;
    int bits = 0;
};

// Splits a colour mask into the position and width of its run of ones: 0xF800 gives shift 11 and 5
// bits. A zero mask gives 0 for both.
Channel channel_of(unsigned long mask) {
    Channel c;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

struct VisualInfo {
    Visual* visual = nullptr;
    int depth = 0;
    Channel red, green, blue;
};

const VisualInfo& visual_info() {
    // Worked out once, on first use, and kept for the process.
    static VisualInfo info = [] {
        VisualInfo v;
        v.visual = x11::default_visual(&v.depth);
        if (v.visual) {
            v.red = channel_of(v.visual->red_mask);
            v.green = channel_of(v.visual->green_mask);
            v.blue = channel_of(v.visual->blue_mask);
        }
        return v;
    }();
    return info;
}

// Fits an 8-bit value to the channel's width, dropping or adding low bits: 255 becomes 31 in 5
// bits and 1020 in 10 bits.
unsigned long to_channel(unsigned value, const Channel& c) {
    unsigned long v = c.bits >= 8 ? static_cast<unsigned long>(value) << (c.bits - 8) : value >> (8 - c.bits);
    return v << c.shift;
}

unsigned from_channel(unsigned long pixel, const Channel& c) {
    if (c.bits == 0) {
        return 0;
    }
    unsigned long v = (pixel >> c.shift) & ((1ul << c.bits) - 1);
    if (c.bits >= 8) {
        return static_cast<unsigned>(v >> (c.bits - 8));
    }
    // Narrow channels are stretched over the full range, so that 31 of 31 returns 255; a plain
    // shift would stop at 248.
    return static_cast<unsigned>(v * 255 / ((1ul << c.bits) - 1));
}

GC gc_of(void* p) { return static_cast<GC>(p); }

}  // namespace

// On a 5-6-5 visual 0xFF8000 becomes red 31, green 32 and blue 0, which is pixel 0xFC00.
unsigned long pixel_of_rgb(uint32_t rgb) {
    const VisualInfo& v = visual_info();
    return to_channel((rgb >> 16) & 0xFF, v.red) | to_channel((rgb >> 8) & 0xFF, v.green) |
           to_channel(rgb & 0xFF, v.blue);
}

uint32_t rgb_of_pixel(unsigned long pixel) {
    const VisualInfo& v = visual_info();
    return (from_channel(pixel, v.red) << 16) | (from_channel(pixel, v.green) << 8) | from_channel(pixel, v.blue);
}

Canvas::Canvas(unsigned long drawable, int width, int height)
    : m_uDrawable(drawable), m_iWidth(width), m_iHeight(height), m_pGc(nullptr) {
    Display* dpy = x11::display();
    // Without a display, a drawable or a positive size the context stays null, and the drawing
    // methods then do nothing.
    if (dpy && drawable && width > 0 && height > 0) {
        m_pGc = XCreateGC(dpy, drawable, 0, nullptr);
    }
}

Canvas::~Canvas() {
    if (m_pGc) {
        XFreeGC(x11::display(), gc_of(m_pGc));
    }
}

// Does not check the context itself; its callers do so first.
void Canvas::colour(uint32_t rgb) { XSetForeground(x11::display(), gc_of(m_pGc), pixel_of_rgb(rgb)); }

void Canvas::fill(const RECT& r, uint32_t rgb) {
    if (!m_pGc || r.right <= r.left || r.bottom <= r.top) {
        return;
    }
    colour(rgb);
    XFillRectangle(x11::display(), m_uDrawable, gc_of(m_pGc), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                   static_cast<unsigned>(r.bottom - r.top));
}

void Canvas::line(int x0, int y0, int x1, int y1, uint32_t rgb) {
    if (!m_pGc) {
        return;
    }
    colour(rgb);
    XDrawLine(x11::display(), m_uDrawable, gc_of(m_pGc), x0, y0, x1, y1);
}

void Canvas::frame(const RECT& r, uint32_t rgb) {
    if (r.right - r.left < 1 || r.bottom - r.top < 1) {
        return;
    }
    // Right and bottom lie just outside the rectangle, while XDrawLine includes its end point,
    // hence the -1 on both.
    line(r.left, r.top, r.right - 1, r.top, rgb);
    line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, rgb);
    line(r.left, r.top, r.left, r.bottom - 1, rgb);
    line(r.right - 1, r.top, r.right - 1, r.bottom - 1, rgb);
}

namespace {

// The bottom and right lines come last, so the two corners shared with the top and left lines take
// the bottom_right colour.
void bevel(Canvas& c, const RECT& r, uint32_t top_left, uint32_t bottom_right) {
    if (r.right - r.left < 1 || r.bottom - r.top < 1) {
        return;
    }
    c.line(r.left, r.top, r.right - 1, r.top, top_left);
    c.line(r.left, r.top, r.left, r.bottom - 1, top_left);
    c.line(r.left, r.bottom - 1, r.right - 1, r.bottom - 1, bottom_right);
    c.line(r.right - 1, r.top, r.right - 1, r.bottom - 1, bottom_right);
}

RECT inset(const RECT& r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

}  // namespace

// Two nested rings, each one pixel wide, with light at the top left make the box stand out;
// sunken_edge puts the dark colours there.
void Canvas::raised_edge(const RECT& r) {
    bevel(*this, r, kHighlightColour, kDarkShadowColour);
    bevel(*this, inset(r, 1), kFaceColour, kShadowColour);
}

void Canvas::sunken_edge(const RECT& r) {
    bevel(*this, r, kShadowColour, kHighlightColour);
    bevel(*this, inset(r, 1), kDarkShadowColour, kFaceColour);
}

void Canvas::focus_frame(const RECT& r) {
    if (!m_pGc) {
        return;
    }
    colour(kTextColour);
    Display* dpy = x11::display();
    // Every second pixel is set: a side from 0 to 10 gets points at 0, 2, 4, 6 and 8.
    for (int x = r.left; x < r.right; x += 2) {
        XDrawPoint(dpy, m_uDrawable, gc_of(m_pGc), x, r.top);
        XDrawPoint(dpy, m_uDrawable, gc_of(m_pGc), x, r.bottom - 1);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        XDrawPoint(dpy, m_uDrawable, gc_of(m_pGc), r.left, y);
        XDrawPoint(dpy, m_uDrawable, gc_of(m_pGc), r.right - 1, y);
    }
}

void Canvas::triangle_down(int centre_x, int top, int half_width, uint32_t rgb) {
    // Each row loses one pixel at both ends: a half width of 3 gives rows of 7, 5, 3 and 1 pixels.
    for (int i = 0; i <= half_width; ++i) {
        line(centre_x - half_width + i, top + i, centre_x + half_width - i, top + i, rgb);
    }
}

void Canvas::check_mark(const RECT& box, uint32_t rgb) {
    // A tick of three-pixel strokes, sized to the box.
    int w = box.right - box.left;
    int h = box.bottom - box.top;
    // In a 13-pixel box the stroke starts at (3,5), falls to (5,7) and rises to (9,3), and is
    // repeated one and two pixels lower. The minimum leg lengths keep the tick recognisable in
    // small boxes.
    int x0 = box.left + w * 3 / 13;
    int y0 = box.top + h * 5 / 13;
    int short_leg = std::max(2, w * 2 / 13);
    int long_leg = std::max(3, w * 4 / 13);
    for (int d = 0; d < 3; ++d) {
        line(x0, y0 + d, x0 + short_leg, y0 + short_leg + d, rgb);
        line(x0 + short_leg, y0 + short_leg + d, x0 + short_leg + long_leg, y0 + short_leg - long_leg + d, rgb);
    }
}

void Canvas::text(int x, int baseline, const std::string& s, const DialogFont& font, uint32_t rgb) {
    if (!m_pGc || !font.xfont || s.empty()) {
        return;
    }
    colour(rgb);
    XSetFont(x11::display(), gc_of(m_pGc), font.xfont->fid);
    XDrawString(x11::display(), m_uDrawable, gc_of(m_pGc), x, baseline, s.c_str(), static_cast<int>(s.size()));
}

void Canvas::text_in(const RECT& r, const std::string& s, const DialogFont& font, bool centred, bool disabled,
                     uint32_t rgb) {
    // Text 40 wide in a box 100 wide starts 30 from the left. Text wider than the box sticks out
    // on both sides, as nothing clips it.
    int x = centred ? r.left + (r.right - r.left - font.text_width(s)) / 2 : r.left;
    // XDrawString places text by its baseline, so the ascent is added to the top of the centred
    // line.
    int baseline = r.top + (r.bottom - r.top - font.height()) / 2 + font.ascent;
    if (disabled) {
        // The light copy goes first, one pixel down and right, so the grey text lies over it and
        // looks engraved.
        text(x + 1, baseline + 1, s, font, kHighlightColour);
        text(x, baseline, s, font, kGreyTextColour);
    } else {
        text(x, baseline, s, font, rgb);
    }
}

void Canvas::image(const RECT& dst, const BitmapPixels& bitmap) {
    Display* dpy = x11::display();
    const VisualInfo& v = visual_info();
    // Only the part inside the canvas is built and sent. The scale below still uses the full size
    // of dst, so clipping does not shift or stretch the picture.
    int left = std::max<int>(dst.left, 0);
    int top = std::max<int>(dst.top, 0);
    int right = std::min<int>(dst.right, m_iWidth);
    int bottom = std::min<int>(dst.bottom, m_iHeight);
    int dw = dst.right - dst.left;
    int dh = dst.bottom - dst.top;
    if (!m_pGc || !v.visual || !bitmap.pixels || right <= left || bottom <= top || dw <= 0 || dh <= 0) {
        return;
    }
    unsigned w = static_cast<unsigned>(right - left);
    unsigned h = static_cast<unsigned>(bottom - top);
    // Created without data so that Xlib works out bytes_per_line, which the allocation below
    // needs.
    XImage* img = XCreateImage(dpy, v.visual, static_cast<unsigned>(v.depth), ZPixmap, 0, nullptr, w, h, 32, 0);
    if (!img) {
        return;
    }
    // Has to come from malloc, because XDestroyImage releases it with free.
    img->data = static_cast<char*>(std::malloc(static_cast<size_t>(img->bytes_per_line) * h));
    if (!img->data) {
        XDestroyImage(img);
        return;
    }
    for (int y = top; y < bottom; ++y) {
        // Nearest-neighbour scaling: row 150 of a target 200 high reads row 75 of a bitmap 100
        // high. The offset is below dh, so the result stays below the bitmap's height; 64 bits
        // keep the product from overflowing.
        int sy = static_cast<int>(static_cast<int64_t>(y - dst.top) * bitmap.height / dh);
        const uint32_t* row = bitmap.pixels + static_cast<size_t>(sy) * bitmap.width;
        for (int x = left; x < right; ++x) {
            int sx = static_cast<int>(static_cast<int64_t>(x - dst.left) * bitmap.width / dw);
            XPutPixel(img, x - left, y - top, pixel_of_rgb(row[sx] & 0xFFFFFF));
        }
    }
    XPutImage(dpy, m_uDrawable, gc_of(m_pGc), img, 0, 0, left, top, w, h);
    XDestroyImage(img);
}

namespace {

// Copies the values under the state lock and releases it on return, so the paint function runs
// without this lock.
bool client_size(HWND hwnd, int* width, int* height, unsigned long* xwin) {
    StateLock lock(state_mutex());
    auto w = find_window(hwnd);
    if (!w) {
        return false;
    }
    *width = std::max<LONG>(w->client_width(), 0);
    *height = std::max<LONG>(w->client_height(), 0);
    *xwin = w->xwin;
    return true;
}

}  // namespace

void paint_window(HWND hwnd, PaintFunction paint) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint are paired on every path, even when there is nothing to draw.
    BeginPaint(hwnd, &ps);
    int width = 0;
    int height = 0;
    unsigned long xwin = 0;
    Display* dpy = x11::display();
    const VisualInfo& v = visual_info();
    if (dpy && client_size(hwnd, &width, &height, &xwin) && xwin && width > 0 && height > 0) {
        Pixmap pixmap = XCreatePixmap(dpy, xwin, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      static_cast<unsigned>(v.depth));
        {
            // The inner block ends the canvas, and with it its graphics context, before the pixmap
            // is copied and freed. Drawing off screen first keeps half-painted states from
            // showing.
            Canvas canvas(pixmap, width, height);
            if (canvas.ok()) {
                paint(hwnd, canvas);
            }
        }
        GC gc = XCreateGC(dpy, xwin, 0, nullptr);
        XCopyArea(dpy, pixmap, xwin, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0);
        XFreeGC(dpy, gc);
        XFreePixmap(dpy, pixmap);
        XFlush(dpy);
    }
    EndPaint(hwnd, &ps);
}

// Returns 1 when the paint function ran, and 0 for a null drawable, an unknown window or an empty
// client area.
LRESULT paint_into_drawable(HWND hwnd, WPARAM drawable, PaintFunction paint) {
    int width = 0;
    int height = 0;
    unsigned long xwin = 0;
    if (!drawable || !client_size(hwnd, &width, &height, &xwin)) {
        return 0;
    }
    Canvas canvas(static_cast<unsigned long>(drawable), width, height);
    if (!canvas.ok()) {
        return 0;
    }
    paint(hwnd, canvas);
    // Waits until the server has handled the drawing, so the caller can use the drawable's
    // contents at once, even over another connection.
    XSync(x11::display(), False);
    return 1;
}

}  // namespace platform
