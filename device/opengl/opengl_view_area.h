#pragma once
#include "player/sdk/view_area.h"

// The viewport of the OpenGL driver and of its render buffers: maps layout
// coordinates (y up, the layout box's minimum at the bottom-left pixel) onto
// the pixels of the area and sets projections and clipping for a box.
class OpenGLViewAreaC : public ViewAreaC {
public:
    enum ProjectionKind : int {
        PROJECTION_ORTHO = 0,
        PROJECTION_PERSPECTIVE = 1,
        PROJECTION_PIXEL_ORTHO = 2,
    };

    OpenGLViewAreaC() = default;

    DataObjectI* create() override { return new OpenGLViewAreaC(); }
    ClassIdC get_class_id() override { return CLASS_ID_OPENGL_VIEW_AREA; }
    const char* get_class_name() override { return "OpenGL Viewport"; }

    // A box of no size on screen, or planes GL would refuse, keep the
    // projection before it (and answer false); the scissor is still set, so
    // nothing is drawn for a box of no size.
    bool set_perspective(const Box2fC& box, float fov, float aspect, float znear, float zfar) override;
    void set_ortho(const Box2fC& box, float left, float right, float top, float bottom, float znear,
                   float zfar) override;
    void set_pixel_ortho(const Box2fC& box, float znear, float zfar) override;
    // Window positions count from the area's bottom-left corner.
    Vec2fC client_to_layout(const Vec2fC& position) override;
    Vec2fC layout_to_client(const Vec2fC& position) override;
    Vec2fC delta_client_to_layout(const Vec2fC& distance) override;
    Vec2fC delta_layout_to_client(const Vec2fC& distance) override;
    const Box2fC* get_layout() override { return &m_oLayout; }
    const Box2fC* get_viewport() override { return &m_oViewport; }
    int get_width() override { return m_iWidth; }
    int get_height() override { return m_iHeight; }
    float get_pixel_aspect() override { return m_fPixelAspect; }
    void set_pixel_aspect(float aspect) override { m_fPixelAspect = aspect; }
    void set_dimension(int x, int y, int width, int height) override;
    void set_layout(const Box2fC& box) override;
    void set_viewport(const Box2fC& box) override;
    void apply() override;

    int get_projection_kind() const { return m_iProjectionKind; }
    // The last clipping rectangle in window pixels: x, y, width, height.
    void get_scissor(int out[4]) const;

private:
    void update_scales();
    void clip_to(const Box2fC& box);

    Box2fC m_oLayout;
    Box2fC m_oViewport;
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iX = 0;
    int m_iY = 0;
    double m_dUnitsPerPixelX = 0.0;
    double m_dUnitsPerPixelY = 0.0;
    double m_dPixelsPerUnitX = 0.0;
    double m_dPixelsPerUnitY = 0.0;
    float m_fPixelAspect = 1.0f;
    int m_iProjectionKind = PROJECTION_ORTHO;
    int m_iScissorX = 0;
    int m_iScissorY = 0;
    int m_iScissorWidth = 1;
    int m_iScissorHeight = 1;
    double m_dLeft = -1.0;
    double m_dRight = 1.0;
    double m_dBottom = -1.0;
    double m_dTop = 1.0;
    double m_dNear = -1.0;
    double m_dFar = 1.0;
};
