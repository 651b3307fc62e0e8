#pragma once
#include "platform/win_types.h"
#include "player/sdk/gui_painter.h"

class OpenGLDriverC;
class ViewAreaC;

// Simple 2D drawing in layout coordinates for effects and editing aids:
// rectangles, lines, points, grids, markers and bitmap text. Draws into
// whatever the driver's viewport currently shows (the window, or the active
// render buffer).
class OpenGLGuiPainterC : public GuiPainterC {
public:
    // Characters 0 to 254 get a display list each.
    static constexpr int FONT_LIST_COUNT = 255;

    explicit OpenGLGuiPainterC(OpenGLDriverC* driver = nullptr) : m_pDriver(driver) {}

    DataObjectI* create() override { return new OpenGLGuiPainterC(); }
    ClassIdC get_class_id() override { return CLASS_ID_OPENGL_GUI_PAINTER; }
    const char* get_class_name() override { return "OpenGL GUIDI"; }

    // Without a driver, the operations that need its viewport or device
    // context do nothing (set_font returns null).
    void fill_rect(const ColorC* color) override;
    void begin_draw() override;
    void end_draw() override {}
    // Returns the given font once its lists are made.
    HFONT set_font(HFONT font) override;
    // Nothing until a font is set.
    void draw_text(const Vec2fC& position, const char* text) override;
    void set_color(const ColorC* color) override;
    void set_point_size(float size) override;
    void draw_line(const Vec2fC& from, const Vec2fC& to) override;
    void draw_point(const Vec2fC& position) override;
    // Points at every inner crossing of a grid from (0, 0); nothing for a
    // spacing that is not positive.
    void draw_grid(float width, float height, float spacing) override;
    // A dotted outline that inverts the colours below it.
    void draw_selection_rect(const Vec2fC& corner, const Vec2fC& opposite) override;
    void draw_rect(const Vec2fC& corner, const Vec2fC& opposite) override;
    // A circle of 16 points crossed by two diagonals.
    void draw_marker(const Vec2fC& centre, float radius) override;

    unsigned int get_font_list_base() const { return m_uFontBase; }

private:
    ViewAreaC* view_area();

    OpenGLDriverC* m_pDriver = nullptr;
    unsigned int m_uFontBase = 0;
};
