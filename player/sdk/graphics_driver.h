#pragma once
#include "platform/win_types.h"
#include "player/sdk/color.h"
#include "player/sdk/device_part.h"

class RenderTargetC;
class SceneInitializerC;

// How init_device makes the device window.
enum DeviceWindowMode : int {
    DEVICE_MODE_CHILD = 1,
    DEVICE_MODE_WINDOW = 2,
    DEVICE_MODE_FULLSCREEN = 3,
    DEVICE_MODE_CHILD_ALT = 4,  // also a child window
};

// What clear clears.
enum DeviceClearFlags : int {
    DEVICE_CLEAR_COLOR = 1,
    DEVICE_CLEAR_DEPTH = 2,
    DEVICE_CLEAR_STENCIL = 4,
};

// The abstract graphics device: window, rendering context, frames. Its
// operations follow those of DevicePartC in this fixed order.
class GraphicsDriverC : public DevicePartC {
public:
    SuperClassIdC get_super_class_id() override { return SUPER_CLASS_GRAPHICS_DRIVER; }
    bool is_driver() override { return true; }

    // Creates the device window and its context. `color_bits` 0 takes the
    // desktop's; `initializer` initialises the effects once the context exists.
    virtual bool init_device(HINSTANCE instance, HWND parent, int control_id, int mode, int width,
                             int height, int color_bits, SceneInitializerC* initializer) = 0;
    // Restores the display mode and destroys the window.
    virtual void destroy() = 0;
    // Ends a frame: shows the back buffer, or flushes the active render buffer.
    virtual void flush() = 0;
    // Makes the context current and applies the viewport.
    virtual void activate() = 0;
    virtual HWND get_hwnd() = 0;
    // Shows the device's information dialog.
    virtual bool configure() = 0;
    virtual bool set_fullscreen(int width, int height, int color_bits) = 0;
    virtual bool set_windowed() = 0;
    // `flags` of DeviceClearFlags.
    virtual void clear(int flags, const ColorC* color, float depth, int stencil) = 0;
    virtual void begin_frame() = 0;
    virtual void end_frame() = 0;
    // Saves the drawing state before effects draw; end_draw restores it.
    virtual void begin_draw() = 0;
    virtual void end_draw() = 0;
    // Window pixels.
    virtual void set_size(int x, int y, int width, int height) = 0;
    // A new render buffer owned by the caller, not yet initialised.
    virtual RenderTargetC* create_buffer() = 0;
    // Makes `target` (or, with null, the device itself) the place frames
    // draw to; returns the buffer active before (null when null was given).
    virtual RenderTargetC* set_render_target(RenderTargetC* target) = 0;
};
