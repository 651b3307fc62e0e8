/*
 * Builds a hidden window with a current OpenGL context and takes it down again. Creation goes
 * through window class, window, device context, pixel format and rendering context, each step
 * needing the one before, and stores the handles in launcher_state() as it gets them. A failure
 * after the class is registered runs destroy_test_window, which tells from the non-null handles
 * what there is to release. m_hTestInstance is only read here, so it must be set beforehand.
 */
#include "launcher/test_window.h"

#include "launcher/launcher_state.h"
#include "platform/cursor.h"
#include "platform/gl_context.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/system_metrics.h"
#include "platform/window.h"

namespace {

int creation_failed(const char* text)
{
    MessageBoxA(nullptr, text, "ERROR", MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

// For failures once the class is registered. It cleans up before showing the box, and its 0 is
// passed straight on as the result of create_test_window.
int release_and_fail(const char* text)
{
    destroy_test_window();
    return creation_failed(text);
}

void shutdown_error(const char* text) { MessageBoxA(nullptr, text, "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION); }

}  // namespace

LRESULT CALLBACK test_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // WM_CLOSE only posts a quit message. The default handling would destroy the window and leave
    // a stale handle in launcher_state().
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    // No screen saver and no monitor power-down while the window lives.
    if (message == WM_SYSCOMMAND && (wparam == SC_SCREENSAVE || wparam == SC_MONITORPOWER))
        return 0;
    return DefWindowProcA(window, message, wparam, lparam);
}

int create_test_window(int width, int height, const char* title, int color_bits)
{
    LauncherState& state = launcher_state();
    WNDCLASSA window_class{};
    // CS_OWNDC gives the window a device context of its own, so the one fetched below can stay
    // bound to the GL context for the window's whole life.
    window_class.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = test_window_proc;
    window_class.hInstance = state.m_hTestInstance;
    window_class.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.lpszClassName = TEST_WINDOW_CLASS;
    // Nothing has been made yet at this point, so this failure skips the release.
    if (!RegisterClassA(&window_class))
        return creation_failed("Failed To Register The Window Class.");

    const DWORD ex_style = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT rect{0, 0, width, height};
    // width and height mean the client area. The call grows the rectangle outwards, which makes
    // left and top negative, so the window size is taken as differences: with 8-pixel side borders
    // a width of 800 becomes -8 to 808, that is 816.
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
    state.m_hTestWindow = CreateWindowExA(ex_style, TEST_WINDOW_CLASS, title, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                          0, 0, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                          state.m_hTestInstance, nullptr);
    if (!state.m_hTestWindow)
        return release_and_fail("Window Creation Error.");

    state.m_hTestDC = GetDC(state.m_hTestWindow);
    if (!state.m_hTestDC)
        return release_and_fail("Can't Create A GL Device Context.");

    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<BYTE>(color_bits);
    descriptor.cAlphaBits = 8;
    descriptor.cAlphaShift = 24;
    descriptor.cDepthBits = 16;
    descriptor.cStencilBits = 8;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    // This picks the closest format on offer, which may differ from the one described. It must be
    // set on the device context before wglCreateContext is called.
    const int format = ChoosePixelFormat(state.m_hTestDC, &descriptor);
    if (!format)
        return release_and_fail("Can't Find A Suitable PixelFormat.");
    if (!SetPixelFormat(state.m_hTestDC, format, &descriptor))
        return release_and_fail("Can't Set The PixelFormat.");

    state.m_hTestRC = wglCreateContext(state.m_hTestDC);
    if (!state.m_hTestRC)
        return release_and_fail("Can't Create A GL Rendering Context.");
    if (!wglMakeCurrent(state.m_hTestDC, state.m_hTestRC))
        return release_and_fail("Can't Activate The GL Rendering Context.");

    ShowWindow(state.m_hTestWindow, SW_HIDE);
    return 1;
}

void destroy_test_window()
{
    LauncherState& state = launcher_state();
    // The order matters: the context is unbound before it is deleted, the device context is given
    // back while its window exists, and the window goes before its class.
    if (state.m_hTestRC) {
        if (!wglMakeCurrent(nullptr, nullptr))
            shutdown_error("Release Of DC And RC Failed.");
        if (!wglDeleteContext(state.m_hTestRC))
            shutdown_error("Release Rendering Context Failed.");
        state.m_hTestRC = nullptr;
    }
    if (state.m_hTestDC && !ReleaseDC(state.m_hTestWindow, state.m_hTestDC))
        shutdown_error("Release Device Context Failed.");
    // Handles are cleared even when their release failed, so a later call does not try to release
    // them again.
    state.m_hTestDC = nullptr;
    if (state.m_hTestWindow && !DestroyWindow(state.m_hTestWindow))
        shutdown_error("Could Not Release hWnd.");
    state.m_hTestWindow = nullptr;
    if (!UnregisterClassA(TEST_WINDOW_CLASS, state.m_hTestInstance))
        shutdown_error("Could Not Unregister Class.");
}
