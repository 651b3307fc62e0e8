/*
 * Draws 2D shapes and bitmap text with immediate-mode GL in layout coordinates. begin_draw loads a
 * projection spanning the whole layout, and the drawing calls after it rely on that projection and
 * on GL's current colour. That colour is shared state: fill_rect and draw_selection_rect replace
 * it just as set_color does, so set it again after them. Text needs set_font first, because
 * draw_text calls the display lists built there.
 */
#include "device/opengl/opengl_gui_painter.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <string>

#include "device/opengl/opengl_driver.h"
#include "platform/gl_font.h"
#include "player/sdk/view_area.h"

ViewAreaC* OpenGLGuiPainterC::view_area()
{
    if (!m_pDriver)
        return nullptr;
    // While a render buffer is active the driver answers with its viewport.
    return static_cast<ViewAreaC*>(m_pDriver->query_interface(SUPER_CLASS_VIEW_AREA));
}

void OpenGLGuiPainterC::begin_draw()
{
    ViewAreaC* area = view_area();
    if (!area)
        return;
    const Box2fC* layout = area->get_layout();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // gluOrtho2D multiplies the current matrix, hence the identity load just before. The matrix
    // mode stays at GL_PROJECTION afterwards.
    gluOrtho2D(layout->min.x, layout->max.x, layout->min.y, layout->max.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // The view area's projection setters leave the scissor test on for their own box, which would
    // cut off drawing elsewhere in the layout.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
}

void OpenGLGuiPainterC::fill_rect(const ColorC* color)
{
    ViewAreaC* area = view_area();
    if (!area || !color)
        return;
    const Box2fC* box = area->get_viewport();
    // Keeps the fill out of the depth buffer even if depth testing is on. The mask then goes back
    // to GL_TRUE, not to its earlier value.
    glDepthMask(GL_FALSE);
    glColor3f(color->r, color->g, color->b);
    glBegin(GL_QUADS);
    glVertex2f(box->min.x, box->min.y);
    glVertex2f(box->max.x, box->min.y);
    glVertex2f(box->max.x, box->max.y);
    glVertex2f(box->min.x, box->max.y);
    glEnd();
    glDepthMask(GL_TRUE);
}

HFONT OpenGLGuiPainterC::set_font(HFONT font)
{
    if (!m_pDriver)
        return nullptr;
    HDC dc = m_pDriver->get_dc();
    // wglUseFontBitmaps reads the font selected into the device context, so the font must be
    // selected before the lists are made.
    HGDIOBJ previous = SelectObject(dc, font);
    // The list range is reserved once and later fonts overwrite the same lists. glGenLists answers
    // 0 on failure, so the next call tries again.
    if (!m_uFontBase)
        m_uFontBase = glGenLists(FONT_LIST_COUNT);
    if (m_uFontBase)
        wglUseFontBitmaps(dc, 0, FONT_LIST_COUNT, m_uFontBase);
    return static_cast<HFONT>(SelectObject(dc, previous));
}

void OpenGLGuiPainterC::draw_text(const Vec2fC& position, const char* text)
{
    if (!m_uFontBase || !text)
        return;
    // Byte 255 has no list of ours; base + 255 may be anyone's.
    std::string bytes;
    for (const char* p = text; *p; ++p) {
        // The cast matters where char is signed: byte 255 would read as -1 and pass the test.
        if (static_cast<unsigned char>(*p) < FONT_LIST_COUNT)
            bytes += *p;
    }
    // GL latches the current colour here, so set_color must come before draw_text to affect the
    // glyphs.
    glRasterPos2f(position.x, position.y);
    glListBase(m_uFontBase);
    // Each byte is added to the list base: 'A' (65) calls list base + 65.
    glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
}

void OpenGLGuiPainterC::set_color(const ColorC* color)
{
    if (color)
        glColor4f(color->r, color->g, color->b, color->a);
}

void OpenGLGuiPainterC::set_point_size(float size) { glPointSize(size); }

void OpenGLGuiPainterC::draw_line(const Vec2fC& from, const Vec2fC& to)
{
    glBegin(GL_LINES);
    glVertex2f(from.x, from.y);
    glVertex2f(to.x, to.y);
    glEnd();
}

void OpenGLGuiPainterC::draw_point(const Vec2fC& position)
{
    glBegin(GL_POINTS);
    glVertex2f(position.x, position.y);
    glEnd();
}

namespace {

// Inner grid lines along an axis of `length`: trunc(length / spacing) - 1,
// and 0 where that count is not a number an int holds.
int inner_lines(float length, float spacing)
{
    // Length 10 with spacing 2.5 gives 4 - 1 = 3 lines, at 2.5, 5 and 7.5.
    double count = std::trunc(static_cast<double>(length) / spacing) - 1.0;
    // Written as a negation so that NaN also gives 0; the upper bound keeps the cast to int
    // defined.
    if (!(count >= 1.0) || count > 2147483647.0)
        return 0;
    return static_cast<int>(count);
}

}  // namespace

void OpenGLGuiPainterC::draw_grid(float width, float height, float spacing)
{
    if (!(spacing > 0.0f))
        return;
    int columns = inner_lines(width, spacing);
    int rows = inner_lines(height, spacing);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Overrides any earlier set_point_size, and the size stays at 1 afterwards.
    glPointSize(1.0f);
    if (columns > 0 && rows > 0) {
        glBegin(GL_POINTS);
        for (int i = 1; i <= columns; ++i) {
            for (int j = 1; j <= rows; ++j)
                glVertex2f(i * spacing, j * spacing);
        }
        glEnd();
    }
    glDisable(GL_BLEND);
}

void OpenGLGuiPainterC::draw_rect(const Vec2fC& corner, const Vec2fC& opposite)
{
    glBegin(GL_LINE_LOOP);
    glVertex2f(corner.x, corner.y);
    glVertex2f(opposite.x, corner.y);
    glVertex2f(opposite.x, opposite.y);
    glVertex2f(corner.x, opposite.y);
    glEnd();
}

void OpenGLGuiPainterC::draw_selection_rect(const Vec2fC& corner, const Vec2fC& opposite)
{
    glLineStipple(1, 0x5555);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_BLEND);
    // With a white source this writes 1 - destination, so 0.25 becomes 0.75. White stays the
    // current colour afterwards.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    glColor3ub(255, 255, 255);
    draw_rect(corner, opposite);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_BLEND);
}

void OpenGLGuiPainterC::draw_marker(const Vec2fC& centre, float radius)
{
    Vec2fC p[16];
    for (int k = 0; k < 16; ++k) {
        // The step is a sixteenth of a turn. Point 0 lies straight above the centre, so points 2,
        // 6, 10 and 14 fall on the diagonals.
        float angle = k * 0.3926991f;
        p[k] = Vec2fC(centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle));
    }
    draw_line(p[2], p[10]);
    draw_line(p[6], p[14]);
    glBegin(GL_LINE_LOOP);
    for (const Vec2fC& v : p)
        glVertex2f(v.x, v.y);
    glEnd();
}
