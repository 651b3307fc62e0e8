#pragma once
#include "platform/win_types.h"
#include "player/sdk/color.h"
#include "player/sdk/device_part.h"
#include "player/sdk/vec2f.h"

// The abstract GUI drawing interface, in layout coordinates. Its operations
// follow those of DevicePartC in this fixed order.
class GuiPainterC : public DevicePartC {
public:
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_GUI_PAINTER; }
    int save(ChunkWriterI* /*writer*/) override { return 0; }
    int load(ChunkFileReaderC* /*reader*/) override { return 0; }

    // Fills the viewport box.
    virtual void fill_rect(const ColorC* color) = 0;
    virtual void begin_draw() = 0;
    virtual void end_draw() = 0;
    virtual HFONT set_font(HFONT font) = 0;
    virtual void draw_text(const Vec2fC& position, const char* text) = 0;
    virtual void set_color(const ColorC* color) = 0;
    virtual void set_point_size(float size) = 0;
    virtual void draw_line(const Vec2fC& from, const Vec2fC& to) = 0;
    virtual void draw_point(const Vec2fC& position) = 0;
    virtual void draw_grid(float width, float height, float spacing) = 0;
    virtual void draw_selection_rect(const Vec2fC& corner, const Vec2fC& opposite) = 0;
    virtual void draw_rect(const Vec2fC& corner, const Vec2fC& opposite) = 0;
    virtual void draw_marker(const Vec2fC& centre, float radius) = 0;
};
