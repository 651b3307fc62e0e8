/*
 * Stands in for the player's devices by writing text instead of drawing. A SceneDevicesC holds the
 * log and a registry with one driver; that driver, its painter and the buffers it creates append
 * to the same log through a shared pointer. Setting a render target moves the driver's current
 * view between the window and a buffer, and painter, clear and probe entries all take their boxes
 * from that view. Tests then compare the entries as exact strings, so a change to any format here
 * changes what they must expect.
 */
#pragma once
// A graphics driver with a viewport, a GUI painter and render buffers that
// record what the Scene classes ask of them, for tests without a display.
#include <cstdio>
#include <string>
#include <vector>

#include "player/sdk/device_registry.h"
#include "player/sdk/graphics_driver.h"
#include "player/sdk/gui_painter.h"
#include "player/sdk/render_target.h"
#include "player/sdk/view_area.h"
#include "tests/player/document/document_fakes.h"

// What the devices saw, in order; outlives the devices.
struct SceneDeviceLogC {
    std::vector<std::string> m_aCalls;
    int m_iBuffersMade = 0;
    int m_iBuffersReleased = 0;
    // Read at each init of a buffer, so a test sets it before the initialisation that is to fail.
    bool m_bFailInit = false;

    void add(const std::string& call) { m_aCalls.push_back(call); }
};

// The %g format drops trailing zeros, so a box of 800 by 600 at the origin reads "(0, 0)-(800,
// 600)".
inline std::string box_text(const Box2fC& box)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%g, %g)-(%g, %g)", box.min.x, box.min.y, box.max.x, box.max.y);
    return text;
}

// Alpha is left out, so colours that differ only in alpha give the same text.
inline std::string color_text(const ColorC& color)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g %g %g", color.r, color.g, color.b);
    return text;
}

// Keeps the two boxes exactly as they were set. Points convert to themselves and projection calls
// are ignored, so a scale between layout and viewport shows only in the boxes.
class RecordingViewC : public ViewAreaC {
public:
    DataObjectI* create() override { return new RecordingViewC(); }
    ClassIdC get_class_id() override { return ClassIdC(0x60, 2); }
    const char* get_class_name() override { return "Recording View"; }
    bool set_perspective(const Box2fC&, float, float, float, float) override { return true; }
    void set_ortho(const Box2fC&, float, float, float, float, float, float) override {}
    void set_pixel_ortho(const Box2fC&, float, float) override {}
    Vec2fC client_to_layout(const Vec2fC& p) override { return p; }
    Vec2fC layout_to_client(const Vec2fC& p) override { return p; }
    Vec2fC delta_client_to_layout(const Vec2fC& p) override { return p; }
    Vec2fC delta_layout_to_client(const Vec2fC& p) override { return p; }
    // The pointer leads to the live member: after a later set_layout it reads the new box. A
    // caller that wants to restore the old box has to copy it first.
    const Box2fC* get_layout() override { return &m_oLayout; }
    const Box2fC* get_viewport() override { return &m_oViewport; }
    // Zero whatever the viewport is, so sizes have to come from the boxes.
    int get_width() override { return 0; }
    int get_height() override { return 0; }
    float get_pixel_aspect() override { return 1.0f; }
    void set_pixel_aspect(float) override {}
    void set_dimension(int, int, int, int) override {}
    void set_layout(const Box2fC& box) override { m_oLayout = box; }
    void set_viewport(const Box2fC& box) override { m_oViewport = box; }
    void apply() override {}

    Box2fC m_oLayout;
    Box2fC m_oViewport;
};

// Holds the address of the driver's view pointer rather than a view, so a fill after a change of
// target logs the new target's viewport without the painter being told.
class RecordingPainterC : public GuiPainterC {
public:
    RecordingPainterC(SceneDeviceLogC* log, RecordingViewC** view) : m_pLog(log), m_ppView(view) {}
    DataObjectI* create() override { return nullptr; }
    ClassIdC get_class_id() override { return ClassIdC(0x60, 3); }
    const char* get_class_name() override { return "Recording Painter"; }
    // Logs the colour with the viewport box it fills.
    void fill_rect(const ColorC* color) override
    {
        m_pLog->add("fill " + color_text(*color) + " " + box_text(*(*m_ppView)->get_viewport()));
    }
    void begin_draw() override { m_pLog->add("painter begin"); }
    void end_draw() override { m_pLog->add("painter end"); }
    HFONT set_font(HFONT font) override { return font; }
    void draw_text(const Vec2fC&, const char*) override {}
    void set_color(const ColorC*) override {}
    void set_point_size(float) override {}
    void draw_line(const Vec2fC&, const Vec2fC&) override {}
    void draw_point(const Vec2fC&) override {}
    void draw_grid(float, float, float) override {}
    void draw_selection_rect(const Vec2fC&, const Vec2fC&) override {}
    void draw_rect(const Vec2fC&, const Vec2fC&) override {}
    void draw_marker(const Vec2fC&, float) override {}

private:
    SceneDeviceLogC* m_pLog;
    RecordingViewC** m_ppView;
};

// Counts itself in the log when made and when destroyed, so the difference of the two counters is
// the number of buffers alive. The log must therefore outlive it.
class RecordingBufferC : public RenderTargetC {
public:
    explicit RecordingBufferC(SceneDeviceLogC* log) : m_pLog(log)
    {
        // State 1 means that initialisation is still due; only a successful init sets it to 0.
        m_uState = 1;
        ++m_pLog->m_iBuffersMade;
    }
    ~RecordingBufferC() override { ++m_pLog->m_iBuffersReleased; }
    DataObjectI* create() override { return nullptr; }
    ClassIdC get_class_id() override { return ClassIdC(0x60, 4); }
    const char* get_class_name() override { return "Recording Buffer"; }
    DevicePartC* query_interface(SuperClassIdC id) override
    {
        return id == SUPER_CLASS_VIEW_AREA ? &m_oView : nullptr;
    }
    void set_render_device(GraphicsDriverC*) override {}
    // Logs the call and keeps the size before looking at the failure flag, so a failed attempt
    // still appears, as in "init 1 1024 x 512", while the state stays 1.
    bool init(int kind, int width, int height) override
    {
        m_pLog->add("init " + std::to_string(kind) + " " + std::to_string(width) + " x " + std::to_string(height));
        m_iWidth = width;
        m_iHeight = height;
        if (m_pLog->m_bFailInit)
            return false;
        m_uState = 0;
        return true;
    }
    void flush() override {}
    void bind_texture(GraphicsDriverC*, int flags) override
    {
        // Flags are written in decimal: 0x30 appears as 48. The size is that of the last init, or
        // 0 x 0 before one.
        m_pLog->add("bind " + std::to_string(m_iWidth) + " x " + std::to_string(m_iHeight) + " " +
                    std::to_string(flags));
    }
    void read_pixels(int, void*) override {}

    RecordingViewC m_oView;
    int m_iWidth = 0;
    int m_iHeight = 0;

private:
    SceneDeviceLogC* m_pLog;
};

class RecordingDriverC : public GraphicsDriverC {
public:
    // The painter gets the address of m_pCurrentView, not its value, and so follows every later
    // change of target.
    explicit RecordingDriverC(SceneDeviceLogC* log) : m_pLog(log), m_oPainter(log, &m_pCurrentView) {}
    DataObjectI* create() override { return nullptr; }
    ClassIdC get_class_id() override { return ClassIdC(0x60, 1); }
    const char* get_class_name() override { return "Recording Driver"; }
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
    // The viewport of the active buffer while one is active, as a device does.
    DevicePartC* query_interface(SuperClassIdC id) override
    {
        if (id == SUPER_CLASS_VIEW_AREA)
            return m_pCurrentView;
        if (id == SUPER_CLASS_GUI_PAINTER)
            return m_bHasPainter ? &m_oPainter : nullptr;
        return nullptr;
    }
    bool init_device(HINSTANCE, HWND, int, int, int, int, int, SceneInitializerC*) override { return true; }
    void destroy() override {}
    void flush() override { m_pLog->add("flush"); }
    void activate() override {}
    HWND get_hwnd() override { return nullptr; }
    bool configure() override { return true; }
    bool set_fullscreen(int, int, int) override { return true; }
    bool set_windowed() override { return true; }
    void clear(int flags, const ColorC* color, float depth, int stencil) override
    {
        // std::to_string prints the depth with six decimals while the colour and box use %g, which
        // gives "clear 15 0.5 0.25 1 1.000000 0 (0, 0)-(800, 600)".
        m_pLog->add("clear " + std::to_string(flags) + " " + color_text(*color) + " " + std::to_string(depth) + " " +
                    std::to_string(stencil) + " " + box_text(*m_pCurrentView->get_viewport()));
    }
    void begin_frame() override { m_pLog->add("begin frame"); }
    void end_frame() override { m_pLog->add("end frame"); }
    void begin_draw() override { m_pLog->add("begin draw"); }
    void end_draw() override { m_pLog->add("end draw"); }
    void set_size(int, int, int, int) override {}
    // The new buffer has no size and is in state 1 until the caller runs init on it. The driver
    // keeps no pointer to it unless it becomes the target.
    RenderTargetC* create_buffer() override { return new RecordingBufferC(m_pLog); }
    // Null selects the window again. The earlier target is returned so that the caller can put it
    // back.
    RenderTargetC* set_render_target(RenderTargetC* target) override
    {
        RenderTargetC* previous = m_pTarget;
        m_pTarget = target;
        // The cast holds only for buffers made by create_buffer; a target of another class must
        // not be passed in.
        m_pCurrentView = target ? &static_cast<RecordingBufferC*>(target)->m_oView : &m_oView;
        m_pLog->add(target ? "target buffer" : "target window");
        return previous;
    }

    RecordingViewC m_oView;
    // Set to false, it makes the driver answer like one that offers no GUI painter.
    bool m_bHasPainter = true;

private:
    SceneDeviceLogC* m_pLog;
    RecordingViewC* m_pCurrentView = &m_oView;
    RecordingPainterC m_oPainter;
    RenderTargetC* m_pTarget = nullptr;
};

// A device registry holding one recording driver whose viewport and layout
// are (0, 0)-(width, height).
class SceneDevicesC {
public:
    explicit SceneDevicesC(float width = 800.0f, float height = 600.0f)
    {
        m_pDriver = new RecordingDriverC(&m_oLog);
        const Box2fC box(Vec2fC(0.0f, 0.0f), Vec2fC(width, height));
        m_pDriver->m_oView.set_layout(box);
        m_pDriver->m_oView.set_viewport(box);
        m_oRegistry.add_device(m_pDriver);
    }

    // Declared before the registry and so destroyed after it, which lets devices write to the log
    // while they go.
    SceneDeviceLogC m_oLog;
    DeviceRegistryC m_oRegistry;
    RecordingDriverC* m_pDriver = nullptr;
};

// An effect that logs, for every frame, its time and the layout and
// viewport boxes of the driver's current viewport.
class CountingProbeEffectC : public FakeEffectC {
public:
    explicit CountingProbeEffectC(SceneDevicesC* devices) : m_pDevices(devices) {}
    void do_frame(int time, DeviceRegistryC* registry, TickClockC*) override
    {
        // The driver is found through the registry, as an ordinary effect would find it, and
        // neither lookup is checked: a registry without a driver must not be passed in. While a
        // buffer is the target, the view is the buffer's, so the entry shows the boxes in force at
        // that moment.
        auto* driver = static_cast<GraphicsDriverC*>(registry->get_by_super_class(SUPER_CLASS_GRAPHICS_DRIVER));
        auto* view = static_cast<ViewAreaC*>(driver->query_interface(SUPER_CLASS_VIEW_AREA));
        m_pDevices->m_oLog.add("probe " + std::to_string(time) + " layout " + box_text(*view->get_layout()) +
                               " viewport " + box_text(*view->get_viewport()));
    }

private:
    SceneDevicesC* m_pDevices;
};
