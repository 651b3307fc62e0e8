// "Static": text and bitmaps.
#include <string>

#include "platform/bitmaps.h"
#include "platform/controls_internal.h"
#include "platform/window_internal.h"
#include "platform/dialogs.h"
#include "platform/paint.h"

namespace platform {
namespace {

// Shows lines of text or a bitmap, chosen by the type bits of the window style. static_proc keeps
// a StaticState per window; a bitmap comes either from the resource named by the window text or
// from STM_SETIMAGE. The resource is looked for at creation and again before each paint and image
// message until it is found or an image is set. paint_static only draws what is in the state, so
// the lookup has to run before it. Bitmap handles are borrowed: nothing here deletes them.
struct StaticState {
    const DialogFont* m_pFont = nullptr;
    HINSTANCE m_hInstance = nullptr;
    HBITMAP m_hBitmap = nullptr;
    // The bitmap resource named by the window text, until it is found or an
    // image is set.
    bool m_bLookUpResource = false;
};

// The type is a number in the low bits, not a flag, so it has to be masked before comparing: 0x4E
// is SS_BITMAP (0x0E) with SS_REALSIZECONTROL (0x40) added.
DWORD type_of(HWND hwnd) { return window_style(hwnd) & SS_TYPEMASK; }

// Without SS_REALSIZECONTROL a bitmap static takes its bitmap's size.
void fit_to_bitmap(HWND hwnd, HBITMAP bitmap) {
    BitmapPixels px;
    // When the pixels can't be had, the window keeps its size.
    if (!(window_style(hwnd) & SS_REALSIZECONTROL) && bitmap_pixels(bitmap, &px)) {
        SetWindowPos(hwnd, nullptr, 0, 0, px.width, px.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The source of bitmap resources may be set after the dialog was made.
void look_up_resource(HWND hwnd, StaticState* s) {
    if (!s->m_bLookUpResource) {
        return;
    }
    std::string name = window_text(hwnd);
    HBITMAP found = LoadBitmapA(s->m_hInstance, name.c_str());
    if (found) {
        // Cleared before the resize, so that messages sent during SetWindowPos don't start the
        // lookup again.
        s->m_bLookUpResource = false;
        s->m_hBitmap = found;
        fit_to_bitmap(hwnd, found);
    }
}

void paint_static(HWND hwnd, Canvas& c) {
    StaticState* s = control_state<StaticState>(hwnd);
    RECT all{0, 0, c.width(), c.height()};
    c.fill(all, kFaceColour);
    if (!s) {
        return;
    }
    if (type_of(hwnd) == SS_BITMAP) {
        BitmapPixels px;
        if (s->m_hBitmap && bitmap_pixels(s->m_hBitmap, &px)) {
            // Either the whole window is the target, or the bitmap's own size at the top left
            // corner.
            RECT dst = (window_style(hwnd) & SS_REALSIZECONTROL) ? all : RECT{0, 0, px.width, px.height};
            c.image(dst, px);
        }
        return;
    }
    const DialogFont& font = s->m_pFont ? *s->m_pFont : *default_dialog_font();
    std::string text = window_text(hwnd);
    bool disabled = !window_enabled(hwnd);
    int baseline = font.ascent;
    size_t start = 0;
    // The <= lets an empty last line through: for "a\n" the second round starts at 2, the size of
    // the text, where substr still gives an empty string. Lines whose top is below the canvas are
    // skipped.
    while (start <= text.size() && baseline - font.ascent < c.height()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        RECT r{0, baseline - font.ascent, c.width(), baseline - font.ascent + font.height()};
        c.text_in(r, line, font, false, disabled);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
        baseline += font.height();
    }
}

LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* s = new StaticState;
        // Kept for later, as LoadBitmapA needs the module and the create structure is at hand only
        // now.
        s->m_hInstance = reinterpret_cast<CREATESTRUCTA*>(lparam)->hInstance;
        attach_control_state(hwnd, s);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    StaticState* s = control_state<StaticState>(hwnd);
    if (!s) {
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    switch (message) {
        case WM_CREATE:
            // Other types leave the flag false, which makes look_up_resource return at once for
            // them.
            s->m_bLookUpResource = type_of(hwnd) == SS_BITMAP;
            look_up_resource(hwnd, s);
            return 0;
        case WM_NCDESTROY:
            free_control_state<StaticState>(hwnd);
            return 0;
        case WM_PAINT:
            look_up_resource(hwnd, s);
            paint_window(hwnd, paint_static);
            return 0;
        case kPaintIntoDrawable:
            look_up_resource(hwnd, s);
            return paint_into_drawable(hwnd, wparam, paint_static);
        case WM_ERASEBKGND:
            return 1;
        case WM_SETFONT:
            s->m_pFont = dialog_font_of(reinterpret_cast<HFONT>(wparam));
            // For WM_SETFONT lparam says whether to redraw now.
            if (lparam) {
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_GETFONT:
            return s->m_pFont ? reinterpret_cast<LRESULT>(s->m_pFont->handle) : 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_SETTEXT: {
            // The text is stored first and painted from there later. A lookup still pending will
            // use the new text as its name; a bitmap already found stays.
            LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return r;
        }
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case STM_SETIMAGE: {
            if (wparam != IMAGE_BITMAP || type_of(hwnd) != SS_BITMAP) {
                return 0;
            }
            // Looked up first, so that the caller gets the resource's bitmap back as the old one
            // even if the control was not painted yet.
            look_up_resource(hwnd, s);
            HBITMAP old = s->m_hBitmap;
            s->m_hBitmap = reinterpret_cast<HBITMAP>(lparam);
            // Ends the lookup even when the new image is null; otherwise the next paint would
            // bring the resource's bitmap back.
            s->m_bLookUpResource = false;
            fit_to_bitmap(hwnd, s->m_hBitmap);
            InvalidateRect(hwnd, nullptr, FALSE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETIMAGE:
            look_up_resource(hwnd, s);
            return wparam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(s->m_hBitmap) : 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

bool register_static_class() {
    WNDCLASSA wc{};
    wc.style = CS_PARENTDC;
    wc.lpfnWndProc = static_proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = WC_STATICA;
    return register_class_without_gl(&wc) != 0;
}

}  // namespace platform
