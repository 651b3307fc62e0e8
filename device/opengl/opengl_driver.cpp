/*
 * Carries out the driver's frame, clearing, sizing and render-target operations. While a render
 * target is set, flush and the view-area query go to it; otherwise the window's DC and the
 * driver's own view area serve. The GL calls act on whichever context is current, so activate, or
 * set_render_target with an OpenGL buffer, has to come before clearing and drawing. begin_draw and
 * end_draw must be called in pairs, because they push and pop GL stacks.
 */
#include "device/opengl/opengl_driver.h"

#include <GL/gl.h>

#include "device/opengl/opengl_buffer.h"
#include "device/opengl/opengl_gui_painter.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "player/sdk/render_target.h"

OpenGLDriverC::OpenGLDriverC()
    : m_pViewArea(new OpenGLViewAreaC()), m_pGuiPainter(new OpenGLGuiPainterC(this))
{
}

OpenGLDriverC::~OpenGLDriverC()
{
    if (m_hWnd || m_bDisplayModeChanged)
        destroy();
    // Released after destroy, since window messages sent during destruction can still reach
    // set_size, which uses the view area. The active buffer is not released: the driver does not
    // own it.
    DataObjectI::release(m_pViewArea);
    DataObjectI::release(m_pGuiPainter);
}

DevicePartC* OpenGLDriverC::query_interface(SuperClassIdC id)
{
    if (id == SUPER_CLASS_VIEW_AREA)
        return m_pActiveBuffer ? m_pActiveBuffer->query_interface(SUPER_CLASS_VIEW_AREA) : m_pViewArea;
    if (id == SUPER_CLASS_GUI_PAINTER)
        return m_pGuiPainter;
    return nullptr;
}

void OpenGLDriverC::flush()
{
    if (m_pActiveBuffer)
        m_pActiveBuffer->flush();
    else
        SwapBuffers(m_hDC);
}

void OpenGLDriverC::activate()
{
    // Releasing the context only to bind it again would cost the frame a
    // round trip to the X server and change nothing.
    if (wglGetCurrentContext() != m_hGLRC || wglGetCurrentDC() != m_hDC) {
        wglMakeCurrent(nullptr, nullptr);
        wglMakeCurrent(m_hDC, m_hGLRC);
    }
    // Set on every call, because set_size may have run while a buffer's context was current and so
    // changed that context's viewport instead.
    glViewport(0, 0, m_pViewArea->get_width(), m_pViewArea->get_height());
    m_pViewArea->apply();
}

void OpenGLDriverC::clear(int flags, const ColorC* color, float depth, int stencil)
{
    GLbitfield bits = 0;
    if ((flags & DEVICE_CLEAR_COLOR) && color) {
        glClearColor(color->r, color->g, color->b, color->a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & DEVICE_CLEAR_DEPTH) {
        glClearDepth(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & DEVICE_CLEAR_STENCIL) {
        glClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // The whole surface is cleared, whatever box the last effect clipped to.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClear(bits);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void OpenGLDriverC::begin_draw()
{
    // Set before the push, so the pop in end_draw brings depth writes back; glClear leaves the
    // depth buffer alone while they are off.
    glDepthMask(GL_TRUE);
    glPushAttrib(0xFFFFF);
    // Attribute pushes do not cover the matrices, so both stacks are saved separately. GL
    // guarantees only two projection entries, so these calls should not be nested.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void OpenGLDriverC::end_draw()
{
    glDepthMask(GL_FALSE);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void OpenGLDriverC::set_size(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    if (m_iMode == DEVICE_MODE_CHILD) {
        MoveWindow(m_hWnd, x, y, width, height, TRUE);
        // Growing from 400 to 500 pixels wide gives 50 per side, converted to layout units, so the
        // picture keeps its scale and centre. The old dimension is needed here, hence
        // set_dimension comes last.
        Vec2fC growth(static_cast<float>((width - m_pViewArea->get_width()) * 0.5),
                      static_cast<float>((height - m_pViewArea->get_height()) * 0.5));
        growth = m_pViewArea->delta_client_to_layout(growth);
        const Box2fC* layout = m_pViewArea->get_layout();
        m_pViewArea->set_layout(Box2fC(layout->min - growth, layout->max + growth));
    } else {
        Vec2fC box = m_pViewArea->get_viewport()->size();
        if (!(box.x > 0.0f) || !(box.y > 0.0f))
            return;
        double wv = box.x;
        double hv = box.y;
        double shown_w;
        double shown_h;
        // The tighter direction sets the scale and the other shows more. An 800 x 600 box in a
        // 1000 x 600 window has ratios 1.25 and 1, so 1000 x 600 is shown, mx is 100 and the
        // layout runs from (-100, 0) to (900, 600).
        if (width / wv < height / hv) {
            shown_w = wv;
            shown_h = height * wv / width;
        } else {
            shown_w = width * hv / height;
            shown_h = hv;
        }
        double mx = (shown_w - wv) * 0.5;
        double my = (shown_h - hv) * 0.5;
        m_pViewArea->set_layout(Box2fC(Vec2fC(static_cast<float>(-mx), static_cast<float>(-my)),
                                       Vec2fC(static_cast<float>(shown_w - mx),
                                              static_cast<float>(shown_h - my))));
    }
    glViewport(0, 0, width, height);
    m_pViewArea->set_dimension(x, y, width, height);
}

RenderTargetC* OpenGLDriverC::create_buffer()
{
    return new OpenGLBufferC(this);
}

RenderTargetC* OpenGLDriverC::set_render_target(RenderTargetC* target)
{
    RenderTargetC* previous = m_pActiveBuffer;
    m_pActiveBuffer = target;
    // Going back to the window returns null, not the former target, so a caller that still needs
    // that one must keep its own pointer.
    if (!target) {
        activate();
        return nullptr;
    }
    if (target->get_class_id() == CLASS_ID_OPENGL_BUFFER)
        static_cast<OpenGLBufferC*>(target)->activate();
    return previous;
}
