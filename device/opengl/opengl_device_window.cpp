// The device window: its class, creation by mode, the window procedure and
// the per-window GL contexts that share lists with one main context.
#include <cstdio>

#include "device/opengl/opengl_driver.h"
#include "platform/cursor.h"
#include "platform/debug_output.h"
#include "platform/gl_context.h"
#include "platform/message_queue.h"
#include "platform/paint.h"
#include "platform/system_metrics.h"
#include "platform/window.h"

namespace {

constexpr char DEVICE_CLASS_NAME[] = "VestrandOpenGLDevice";

// Both failure paths leave this false, so a later init_device tries the registration again; a
// second registration of the same name would fail.
bool g_bClassRegistered = false;
// Successful init_device calls, for the window titles.
int g_iDeviceCounter = 0;
HGLRC g_hMainGLRC = nullptr;
// Counts the windows whose on_create reached wglShareLists. The main context lives while this is
// above zero: with two windows open, closing one leaves 1 and keeps it, closing the other deletes
// it.
int g_iSharingContexts = 0;

bool register_device_class(HINSTANCE instance)
{
    if (g_bClassRegistered)
        return true;
    WNDCLASSA wc{};
    // CS_OWNDC gives each window one device context for its whole life, so the DC that on_create
    // stores keeps its pixel format and can serve every later wglMakeCurrent and SwapBuffers.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = OpenGLDriverC::device_wnd_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = DEVICE_CLASS_NAME;
    if (!RegisterClassA(&wc))
        return false;
    g_bClassRegistered = true;
    OutputDebugStringA("class ok\n");
    return true;
}

PIXELFORMATDESCRIPTOR device_pixel_format()
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    return pfd;
}

bool is_child_mode(int mode) { return mode == DEVICE_MODE_CHILD || mode == DEVICE_MODE_CHILD_ALT; }

}  // namespace

HGLRC OpenGLDriverC::get_main_gl_context() { return g_hMainGLRC; }

HWND OpenGLDriverC::create_window(HINSTANCE instance, HWND parent, int control_id, int mode,
                                  int width, int height)
{
    // A child starts with zero size and gets its real one from a later set_size, which moves the
    // window. For a child window the menu argument carries the control id. The last argument,
    // this, comes back as lpCreateParams in WM_CREATE.
    if (is_child_mode(mode)) {
        return CreateWindowExA(WS_EX_TRANSPARENT, DEVICE_CLASS_NAME, "",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                               parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(control_id)),
                               instance, this);
    }
    char title[64];
    std::snprintf(title, sizeof title, "Vestrand Player %d", g_iDeviceCounter);
    if (mode == DEVICE_MODE_WINDOW) {
        // Sized from the frame of the style, so the client area is what was asked.
        DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        // With a frame of 8 pixels at the sides and bottom and 31 at the top, a request for 800 x
        // 600 becomes (-8, -31, 808, 608), so the window is made 816 x 639.
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        return CreateWindowExA(0, DEVICE_CLASS_NAME, title, style, 0, 0, frame.right - frame.left,
                               frame.bottom - frame.top, nullptr, nullptr, instance, this);
    }
    return CreateWindowExA(WS_EX_TOPMOST, DEVICE_CLASS_NAME, title,
                           WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width, height,
                           nullptr, nullptr, instance, this);
}

bool OpenGLDriverC::init_device(HINSTANCE instance, HWND parent, int control_id, int mode,
                                int width, int height, int color_bits,
                                SceneInitializerC* initializer)
{
    if (!register_device_class(instance))
        return false;
    // Known before creation: the window procedure acts by mode from WM_CREATE on.
    m_iMode = mode;
    // A mode outside these four makes no window or context, yet the call still succeeds and stores
    // the initializer.
    if (is_child_mode(mode) || mode == DEVICE_MODE_WINDOW || mode == DEVICE_MODE_FULLSCREEN) {
        HWND hwnd = create_window(instance, parent, control_id, mode, width, height);
        if (!hwnd) {
            OutputDebugStringA("OpenGL device: the device window could not be made\n");
            m_iMode = 0;
            return false;
        }
        m_hWnd = hwnd;
        if (mode == DEVICE_MODE_WINDOW) {
            ShowWindow(hwnd, SW_SHOW);
            RECT client{};
            GetClientRect(hwnd, &client);
            set_size(0, 0, client.right, client.bottom);
        } else if (mode == DEVICE_MODE_FULLSCREEN && !enter_fullscreen_mode(width, height, color_bits)) {
            // This sends WM_DESTROY before it returns, so on_destroy has already freed the
            // contexts and cleared m_hWnd when false is returned.
            DestroyWindow(hwnd);
            m_iMode = 0;
            return false;
        }
    }
    ++g_iDeviceCounter;
    m_pInitializer = initializer;
    return true;
}

void OpenGLDriverC::destroy()
{
    // The desktop mode comes back before the window goes. on_destroy clears m_hWnd during
    // DestroyWindow, so calling destroy again does nothing.
    restore_display_mode();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

LRESULT OpenGLDriverC::on_create(HWND hwnd)
{
    // CreateWindowExA has not returned yet, so init_device has no handle to store; on_destroy
    // needs this one for ReleaseDC if a step below fails.
    m_hWnd = hwnd;
    m_hDC = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd = device_pixel_format();
    int format = ChoosePixelFormat(m_hDC, &pfd);
    // A GL context can only be made on a DC that has its pixel format set. Returning -1 from
    // WM_CREATE makes Windows destroy the window and CreateWindowExA return null; the WM_DESTROY
    // on that path lets on_destroy free whatever was already made.
    if (!format || !SetPixelFormat(m_hDC, format, &pfd)) {
        OutputDebugStringA("set pixel format failed.");
        return -1;
    }
    m_hGLRC = wglCreateContext(m_hDC);
    if (!m_hGLRC) {
        OutputDebugStringA("wglCreateContext failed.");
        return -1;
    }
    // The first window's DC also serves to make the main context. Belonging to no single window,
    // it keeps shared lists and textures alive when that first window closes before the others.
    if (!g_hMainGLRC) {
        g_hMainGLRC = wglCreateContext(m_hDC);
        if (!g_hMainGLRC) {
            OutputDebugStringA("m_rMainGLRC wglCreateContext failed.");
            return -1;
        }
    }
    // Sharing has to come before the new context makes any lists of its own, so it is done before
    // the context is first made current.
    wglShareLists(g_hMainGLRC, m_hGLRC);
    ++g_iSharingContexts;
    m_bSharesMain = true;
    wglMakeCurrent(nullptr, nullptr);
    if (!wglMakeCurrent(m_hDC, m_hGLRC)) {
        OutputDebugStringA("wglMakeCurrent failed");
        return -1;
    }
    OutputDebugStringA("Device Create\n");
    return 0;
}

void OpenGLDriverC::on_destroy()
{
    // Unbinds whatever context is current on this thread, even another window's or a buffer's, so
    // the next drawing needs an activate first.
    wglMakeCurrent(nullptr, nullptr);
    if (m_hGLRC) {
        wglDeleteContext(m_hGLRC);
        m_hGLRC = nullptr;
    }
    if (m_hDC) {
        ReleaseDC(m_hWnd, m_hDC);
        m_hDC = nullptr;
    }
    // Only a context that was counted gives its share back: a window whose
    // creation failed early must not take the main context from the others.
    if (m_bSharesMain) {
        m_bSharesMain = false;
        if (--g_iSharingContexts <= 0) {
            g_iSharingContexts = 0;
            if (g_hMainGLRC) {
                wglDeleteContext(g_hMainGLRC);
                g_hMainGLRC = nullptr;
            }
        }
    }
    m_hWnd = nullptr;
    OutputDebugStringA("Device Destroy\n");
}

LRESULT CALLBACK OpenGLDriverC::device_wnd_proc(HWND hwnd, UINT message, WPARAM wparam,
                                                LPARAM lparam)
{
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        auto* driver = static_cast<OpenGLDriverC*>(create ? create->lpCreateParams : nullptr);
        if (!driver)
            return -1;
        // Stored before on_create runs, so that a failed creation still finds its driver when
        // WM_DESTROY arrives.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(driver));
        return driver->on_create(hwnd);
    }
    // Null for messages sent before WM_CREATE, such as WM_NCCREATE, and for those after
    // WM_DESTROY; these get the default handling.
    auto* driver = reinterpret_cast<OpenGLDriverC*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!driver)
        return DefWindowProcA(hwnd, message, wparam, lparam);
    // Only DEVICE_MODE_CHILD counts here; a DEVICE_MODE_CHILD_ALT window takes the same paths as a
    // top-level one.
    bool child = driver->m_iMode == DEVICE_MODE_CHILD;
    switch (message) {
    case WM_ERASEBKGND:
        // Any nonzero result tells Windows the background is done, so it does not paint over the
        // GL picture.
        return -1;
    case WM_DESTROY:
        driver->on_destroy();
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return 0;
    case WM_SIZE:
        // In child mode set_size itself calls MoveWindow, which sends WM_SIZE; passing that on
        // would enter set_size again, at position 0, 0. Minimising reports a zero size, which
        // set_size ignores.
        if (!child)
            driver->set_size(0, 0, LOWORD(lparam), HIWORD(lparam));
        return 0;
    case PLAYER_QUIT_MESSAGE:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn here, but the pair marks the window as valid; without it Windows would
        // keep sending WM_PAINT.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETCURSOR:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // The host window receives the input instead. Mouse positions are passed on unchanged,
        // still relative to this child window.
        if (child)
            return PostMessageA(GetParent(hwnd), message, wparam, lparam);
        break;
    case WM_CHAR:
        if (!child && wparam == 27) {
            PostMessageA(hwnd, PLAYER_QUIT_MESSAGE, 0, 0);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (!child) {
            // Returning without the default handling keeps the window open, as DefWindowProcA
            // would destroy it at once; destroy does that later.
            PostMessageA(hwnd, PLAYER_QUIT_MESSAGE, 0, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}
