#pragma once
// Internal to platform/: drawing of dialogs and controls with Xlib. Every
// paint goes into a pixmap first and is then copied to the window, so a
// window never shows half a paint, and tests can read what a window paints
// (kPaintIntoDrawable) whatever covers it on the screen.
#include <cstdint>
#include <string>

#include "platform/bitmaps.h"
#include "platform/dialog_font_internal.h"
#include "platform/win_messages.h"

namespace platform {

// Colours, 0xRRGGBB.
constexpr uint32_t kFaceColour = 0xD4D0C8;
constexpr uint32_t kHighlightColour = 0xFFFFFF;
constexpr uint32_t kShadowColour = 0x808080;
constexpr uint32_t kDarkShadowColour = 0x404040;
constexpr uint32_t kFieldColour = 0xFFFFFF;
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kGreyTextColour = 0x808080;
constexpr uint32_t kSelectionColour = 0x0A246A;
constexpr uint32_t kSelectionTextColour = 0xFFFFFF;

// Private message of this layer's dialog and control windows: paint the
// client area into the X drawable in wParam (of the window's depth and at
// least its size); answers 1 when painted.
constexpr UINT kPaintIntoDrawable = 0x03F0;

class Canvas {
public:
    Canvas(unsigned long drawable, int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const { return m_pGc != nullptr; }
    int width() const { return m_iWidth; }
    int height() const { return m_iHeight; }

    void fill(const RECT& r, uint32_t rgb);
    void line(int x0, int y0, int x1, int y1, uint32_t rgb);
    // A 1-pixel outline inside the rectangle.
    void frame(const RECT& r, uint32_t rgb);
    // Two-pixel three-dimensional edges, as around buttons and fields.
    void raised_edge(const RECT& r);
    void sunken_edge(const RECT& r);
    // A dotted 1-pixel outline inside the rectangle.
    void focus_frame(const RECT& r);
    void triangle_down(int centre_x, int top, int half_width, uint32_t rgb);
    void check_mark(const RECT& box, uint32_t rgb);
    // Text with its baseline at y.
    void text(int x, int baseline, const std::string& s, const DialogFont& font, uint32_t rgb);
    // One line centred (or left-aligned) vertically in the rectangle; a
    // disabled look is grey with a white shadow.
    void text_in(const RECT& r, const std::string& s, const DialogFont& font, bool centred, bool disabled,
                 uint32_t rgb = kTextColour);
    // The bitmap scaled (nearest pixel) into the rectangle.
    void image(const RECT& dst, const BitmapPixels& bitmap);

private:
    void colour(uint32_t rgb);

    unsigned long m_uDrawable;
    int m_iWidth;
    int m_iHeight;
    void* m_pGc;
};

// The paint function of a window class.
using PaintFunction = void (*)(HWND hwnd, Canvas& canvas);

// WM_PAINT: validates the window and paints it through a pixmap.
void paint_window(HWND hwnd, PaintFunction paint);
// kPaintIntoDrawable: paints into the drawable of the message.
LRESULT paint_into_drawable(HWND hwnd, WPARAM drawable, PaintFunction paint);

// The X pixel value of a colour in the windows' visual, and back.
unsigned long pixel_of_rgb(uint32_t rgb);
uint32_t rgb_of_pixel(unsigned long pixel);

}  // namespace platform
