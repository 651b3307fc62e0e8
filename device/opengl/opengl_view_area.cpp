/*
 * Converts between layout units and pixels, and loads GL projections for a box inside the layout.
 * set_dimension and set_layout feed update_scales, whose factors serve the conversions, the
 * perspective planes and the scissor. set_perspective and set_ortho widen the requested planes
 * from the box to the whole area, then clip drawing to the box. Planes, projection kind and
 * scissor are kept in members so that apply can load them into GL again.
 */
#include "device/opengl/opengl_view_area.h"

#include <GL/gl.h>

#include <cmath>
#include <limits>

namespace {

constexpr double DEG_TO_RAD = 0.01745329252;

// v + 0.5 truncated towards zero, kept inside the int range.
int round_pixel(double v)
{
    // 2.7 becomes 3.2 and then 3; -2.7 becomes -2.2 and then -2.
    double r = std::trunc(v + 0.5);
    // Only NaN differs from itself. It must be caught here because converting it to int is
    // undefined, as it is for the out-of-range values handled below.
    if (!(r == r))
        return 0;
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// GL rejects equal opposite planes and leaves the matrix alone, which after load_identity would be
// the identity. Callers therefore test before touching GL. Reversed planes pass and give a
// mirrored picture.
bool usable_planes(double left, double right, double bottom, double top)
{
    return std::isfinite(left) && std::isfinite(right) && std::isfinite(bottom) &&
           std::isfinite(top) && left != right && bottom != top;
}

void load_identity(GLenum mode)
{
    glMatrixMode(mode);
    glLoadIdentity();
}

}  // namespace

void OpenGLViewAreaC::update_scales()
{
    double lw = static_cast<double>(m_oLayout.max.x) - m_oLayout.min.x;
    double lh = static_cast<double>(m_oLayout.max.y) - m_oLayout.min.y;
    // A layout 2 units wide on 800 pixels gives 400 pixels per unit and 0.0025 units per pixel.
    // Otherwise all four factors become 0, so layout_to_client answers (0, 0) and client_to_layout
    // answers the layout's minimum instead of dividing by zero.
    if (m_iWidth > 1 && m_iHeight > 1 && lw != 0.0 && lh != 0.0) {
        m_dPixelsPerUnitX = m_iWidth / lw;
        m_dPixelsPerUnitY = m_iHeight / lh;
        m_dUnitsPerPixelX = lw / m_iWidth;
        m_dUnitsPerPixelY = lh / m_iHeight;
    } else {
        m_dPixelsPerUnitX = m_dPixelsPerUnitY = 0.0;
        m_dUnitsPerPixelX = m_dUnitsPerPixelY = 0.0;
    }
}

Vec2fC OpenGLViewAreaC::client_to_layout(const Vec2fC& p)
{
    return Vec2fC(static_cast<float>(m_dUnitsPerPixelX * p.x + m_oLayout.min.x),
                  static_cast<float>(m_dUnitsPerPixelY * p.y + m_oLayout.min.y));
}

Vec2fC OpenGLViewAreaC::layout_to_client(const Vec2fC& p)
{
    return Vec2fC(static_cast<float>((p.x - static_cast<double>(m_oLayout.min.x)) * m_dPixelsPerUnitX),
                  static_cast<float>((p.y - static_cast<double>(m_oLayout.min.y)) * m_dPixelsPerUnitY));
}

// Distances are only scaled; adding the layout's minimum, as for positions, would shift them.
Vec2fC OpenGLViewAreaC::delta_client_to_layout(const Vec2fC& p)
{
    return Vec2fC(static_cast<float>(m_dUnitsPerPixelX * p.x),
                  static_cast<float>(m_dUnitsPerPixelY * p.y));
}

Vec2fC OpenGLViewAreaC::delta_layout_to_client(const Vec2fC& p)
{
    return Vec2fC(static_cast<float>(m_dPixelsPerUnitX * p.x),
                  static_cast<float>(m_dPixelsPerUnitY * p.y));
}

bool OpenGLViewAreaC::set_perspective(const Box2fC& box, float fov, float aspect, float znear,
                                      float zfar)
{
    Vec2fC cp = layout_to_client(box.center());
    Vec2fC sp = delta_layout_to_client(box.size());
    bool loaded = false;
    // glFrustum refuses a near or far plane at or behind the eye, or both
    // at one distance.
    const bool depths = std::isfinite(znear) && std::isfinite(zfar) && znear > 0.0f && zfar > 0.0f &&
                        znear != zfar;
    if (depths && m_iWidth > 1 && m_iHeight > 1 && sp.x != 0.0f) {
        double w1 = m_iWidth - 1.0;
        double h1 = m_iHeight - 1.0;
        // Half the near plane's width for the whole area, chosen so that the box alone spans fov.
        // With w1 = 800, a box 400 pixels wide, fov 90 and znear 1, m is 1 * 800 / 400 = 2.
        double m = std::tan(fov * 0.5 * DEG_TO_RAD) * znear * w1 / sp.x;
        double k = static_cast<double>(m_iHeight) / m_iWidth * m_fPixelAspect * aspect;
        // Shifts the planes so that the view axis passes through the box's centre. Continuing with
        // m = 2 and a centre at pixel 200, u is (1 - 0.5) * 2 = 1, so the planes run from -1 to 3
        // and 0 falls a quarter of the way across.
        double u = (1.0 - 2.0 * cp.x / w1) * m;
        double t = (1.0 - 2.0 * cp.y / h1) * k * m;
        double left = -m + u;
        double right = m + u;
        double bottom = -k * m + t;
        double top = k * m + t;
        // Members change only after this test, so a refused call leaves apply with the last usable
        // projection.
        if (usable_planes(left, right, bottom, top)) {
            m_dLeft = left;
            m_dRight = right;
            m_dBottom = bottom;
            m_dTop = top;
            m_dNear = znear;
            m_dFar = zfar;
            load_identity(GL_PROJECTION);
            glFrustum(m_dLeft, m_dRight, m_dBottom, m_dTop, m_dNear, m_dFar);
            load_identity(GL_MODELVIEW);
            m_iProjectionKind = PROJECTION_PERSPECTIVE;
            loaded = true;
        }
    }
    clip_to(box);
    return loaded;
}

void OpenGLViewAreaC::set_ortho(const Box2fC& box, float left, float right, float top, float bottom,
                                float znear, float zfar)
{
    double bw = std::fabs(static_cast<double>(box.max.x) - box.min.x);
    double bh = std::fabs(static_cast<double>(box.max.y) - box.min.y);
    if (bw != 0.0 && bh != 0.0) {
        // Planes per layout unit, used to extend the box's planes to the layout's edges. For a
        // layout from 0 to 10, a box from 2 to 6 and planes 0 to 8, fx is 2, l is 0 + 2 * (0 - 2)
        // = -4 and r is 8 + 2 * (10 - 6) = 16.
        double fx = (static_cast<double>(right) - left) / bw;
        double fy = (static_cast<double>(top) - bottom) / bh;
        double l = left + fx * (static_cast<double>(m_oLayout.min.x) - box.min.x);
        double r = right + fx * (static_cast<double>(m_oLayout.max.x) - box.max.x);
        double b = bottom + fy * (static_cast<double>(m_oLayout.min.y) - box.min.y);
        double t = top + fy * (static_cast<double>(m_oLayout.max.y) - box.max.y);
        if (usable_planes(l, r, b, t)) {
            m_dLeft = l;
            m_dRight = r;
            m_dBottom = b;
            m_dTop = t;
            m_dNear = znear;
            m_dFar = zfar;
            load_identity(GL_PROJECTION);
            glOrtho(m_dLeft, m_dRight, m_dBottom, m_dTop, m_dNear, m_dFar);
            load_identity(GL_MODELVIEW);
            m_iProjectionKind = PROJECTION_ORTHO;
        }
    }
    clip_to(box);
}

// One unit is one pixel, counted from the area's bottom-left corner; the box only sets the
// clipping. The stored planes are not touched, because apply rebuilds this projection from the
// current width and height.
void OpenGLViewAreaC::set_pixel_ortho(const Box2fC& box, float znear, float zfar)
{
    m_dNear = znear;
    m_dFar = zfar;
    load_identity(GL_PROJECTION);
    glOrtho(0.0, m_iWidth, 0.0, m_iHeight, m_dNear, m_dFar);
    load_identity(GL_MODELVIEW);
    clip_to(box);
    m_iProjectionKind = PROJECTION_PIXEL_ORTHO;
}

void OpenGLViewAreaC::clip_to(const Box2fC& box)
{
    Box2fC r = box.intersect(m_oViewport);
    Vec2fC p = layout_to_client(r.min);
    Vec2fC q = delta_layout_to_client(r.size());
    // glScissor counts in window pixels, so the area's origin is added to the position but not to
    // the size. A box starting at pixel 200 of an area placed at x = 100 gets scissor x 300.
    m_iScissorX = round_pixel(p.x) + m_iX;
    m_iScissorY = round_pixel(p.y) + m_iY;
    m_iScissorWidth = round_pixel(q.x);
    m_iScissorHeight = round_pixel(q.y);
    glScissor(m_iScissorX, m_iScissorY, m_iScissorWidth, m_iScissorHeight);
    glEnable(GL_SCISSOR_TEST);
}

void OpenGLViewAreaC::apply()
{
    load_identity(GL_PROJECTION);
    if (m_iProjectionKind == PROJECTION_PERSPECTIVE)
        glFrustum(m_dLeft, m_dRight, m_dBottom, m_dTop, m_dNear, m_dFar);
    else if (m_iProjectionKind == PROJECTION_ORTHO)
        glOrtho(m_dLeft, m_dRight, m_dBottom, m_dTop, m_dNear, m_dFar);
    else if (m_iProjectionKind == PROJECTION_PIXEL_ORTHO)
        glOrtho(0.0, m_iWidth, 0.0, m_iHeight, m_dNear, m_dFar);
    load_identity(GL_MODELVIEW);
    // Reuses the rectangle from the last clip_to. Changes to dimension, layout or viewport since
    // then reach the scissor only through the next projection setter.
    glScissor(m_iScissorX, m_iScissorY, m_iScissorWidth, m_iScissorHeight);
    glEnable(GL_SCISSOR_TEST);
}

void OpenGLViewAreaC::set_dimension(int x, int y, int width, int height)
{
    m_iX = x;
    m_iY = y;
    m_iWidth = width;
    m_iHeight = height;
    update_scales();
}

void OpenGLViewAreaC::set_layout(const Box2fC& box)
{
    m_oLayout.min.assign(box.min);
    m_oLayout.max.assign(box.max);
    update_scales();
}

// The viewport does not enter the scales; here it only limits the box in clip_to.
void OpenGLViewAreaC::set_viewport(const Box2fC& box)
{
    m_oViewport.min.assign(box.min);
    m_oViewport.max.assign(box.max);
}

void OpenGLViewAreaC::get_scissor(int out[4]) const
{
    out[0] = m_iScissorX;
    out[1] = m_iScissorY;
    out[2] = m_iScissorWidth;
    out[3] = m_iScissorHeight;
}
