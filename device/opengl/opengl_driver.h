#pragma once
#include <string>

#include "device/opengl/opengl_view_area.h"
#include "platform/win_types.h"
#include "player/sdk/box2f.h"
#include "player/sdk/graphics_driver.h"

class OpenGLGuiPainterC;
class SceneInitializerC;

// The quit message the device window posts to itself on ESC or a close
// request; the player's main loop ends on it.
constexpr unsigned int PLAYER_QUIT_MESSAGE = 0x806E;

// The player's OpenGL graphics device: the device window (child, ordinary or
// fullscreen), its own GL context sharing lists with one process-wide main
// context, display modes and the frame operations of the main loop.
class OpenGLDriverC : public GraphicsDriverC {
public:
    OpenGLDriverC();
    ~OpenGLDriverC() override;
    OpenGLDriverC(const OpenGLDriverC&) = delete;
    OpenGLDriverC& operator=(const OpenGLDriverC&) = delete;

    DataObjectI* create() override { return new OpenGLDriverC(); }
    ClassIdC get_class_id() override { return CLASS_ID_OPENGL_DRIVER; }
    const char* get_class_name() override { return "OpenGL Device Driver"; }
    DevicePartC* query_interface(SuperClassIdC id) override;
    int save(ChunkWriterI* /*writer*/) override { return 0; }
    int load(ChunkFileReaderC* /*reader*/) override { return 0; }

    // False when the window class, the window or its GL context could not be
    // made, or when no fullscreen mode fits; a window made before the failure
    // is destroyed again.
    bool init_device(HINSTANCE instance, HWND parent, int control_id, int mode, int width,
                     int height, int color_bits, SceneInitializerC* initializer) override;
    void destroy() override;
    void flush() override;
    void activate() override;
    HWND get_hwnd() override { return m_hWnd; }
    // The modal information dialog of the GL context current on this
    // thread, owned by the device window; true when it ends with OK.
    bool configure() override;
    bool set_fullscreen(int width, int height, int color_bits) override;
    bool set_windowed() override;
    void clear(int flags, const ColorC* color, float depth, int stencil) override;
    void begin_frame() override {}
    void end_frame() override {}
    void begin_draw() override;
    void end_draw() override;
    // A zero size, or an empty viewport box outside child mode, changes
    // nothing.
    void set_size(int x, int y, int width, int height) override;
    RenderTargetC* create_buffer() override;
    RenderTargetC* set_render_target(RenderTargetC* target) override;

    virtual HDC get_dc() { return m_hDC; }
    virtual HGLRC get_gl_context() { return m_hGLRC; }

    int get_mode() const { return m_iMode; }
    SceneInitializerC* get_initializer() const { return m_pInitializer; }
    OpenGLViewAreaC* get_view_area() { return m_pViewArea; }
    OpenGLGuiPainterC* get_gui_painter() { return m_pGuiPainter; }

    // The process-wide context every device context shares lists with; null
    // while no device window exists.
    static HGLRC get_main_gl_context();
    // The text of the information dialog for the current GL context.
    static std::string info_text();

    static LRESULT CALLBACK device_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    LRESULT on_create(HWND hwnd);
    void on_destroy();
    HWND create_window(HINSTANCE instance, HWND parent, int control_id, int mode, int width,
                       int height);
    bool enter_fullscreen_mode(int width, int height, int color_bits);
    void restore_display_mode();

    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    HGLRC m_hGLRC = nullptr;
    LONG m_iSavedStyle = 0;
    LONG m_iSavedExStyle = 0;
    int m_iSavedMode = 0;
    HWND m_hSavedParent = nullptr;
    RECT m_oSavedRect{};
    Box2fC m_oSavedLayout;
    int m_iMode = 0;
    bool m_bDisplayModeChanged = false;
    OpenGLViewAreaC* m_pViewArea = nullptr;
    OpenGLGuiPainterC* m_pGuiPainter = nullptr;
    SceneInitializerC* m_pInitializer = nullptr;
    RenderTargetC* m_pActiveBuffer = nullptr;
    // This window's context counts among those sharing the main context.
    bool m_bSharesMain = false;
    // set_fullscreen saved the windowed state that set_windowed restores.
    bool m_bHasSavedWindow = false;
};
