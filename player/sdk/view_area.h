#pragma once
#include "player/sdk/box2f.h"
#include "player/sdk/device_part.h"
#include "player/sdk/vec2f.h"

// The abstract viewport: maps layout coordinates onto the pixels of a window
// or buffer and sets projections for a box. Its operations follow those of
// DevicePartC in this fixed order.
class ViewAreaC : public DevicePartC {
public:
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_VIEW_AREA; }
    int save(ChunkWriterI* /*writer*/) override { return 0; }
    int load(ChunkFileReaderC* /*reader*/) override { return 0; }

    // Field of view in degrees. False when the values give no usable
    // frustum: nothing was loaded and the matrices are those of before.
    virtual bool set_perspective(const Box2fC& box, float fov, float aspect, float znear,
                                 float zfar) = 0;
    // The values wanted at the box's min-x, max-x, max-y and min-y edges.
    virtual void set_ortho(const Box2fC& box, float left, float right, float top, float bottom,
                           float znear, float zfar) = 0;
    virtual void set_pixel_ortho(const Box2fC& box, float znear, float zfar) = 0;
    virtual Vec2fC client_to_layout(const Vec2fC& position) = 0;
    virtual Vec2fC layout_to_client(const Vec2fC& position) = 0;
    virtual Vec2fC delta_client_to_layout(const Vec2fC& distance) = 0;
    virtual Vec2fC delta_layout_to_client(const Vec2fC& distance) = 0;
    virtual const Box2fC* get_layout() = 0;
    virtual const Box2fC* get_viewport() = 0;
    virtual int get_width() = 0;
    virtual int get_height() = 0;
    virtual float get_pixel_aspect() = 0;
    virtual void set_pixel_aspect(float aspect) = 0;
    // Window pixels.
    virtual void set_dimension(int x, int y, int width, int height) = 0;
    virtual void set_layout(const Box2fC& box) = 0;
    virtual void set_viewport(const Box2fC& box) = 0;
    // Re-applies the stored projection and clipping.
    virtual void apply() = 0;
};
