/*
 * Drives the wgl calls against real X11 windows and confirms the results by reading pixels,
 * textures and GL state back. The order is fixed: a window's device context gets a pixel format,
 * then a context can be created, and GL calls work once that context is current on the calling
 * thread. The fixture tests do these steps one by one and leave cleanup to the fixture. The last
 * test goes through a window procedure instead, which makes its contexts during WM_CREATE and
 * deletes them during WM_DESTROY, while a message loop draws frames in between.
 */
#include "platform/gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel_handle.h"
#include "platform/test_input.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "platform/x11_display.h"
#include "platform_test_support.h"

using namespace platform_test;

namespace {

// The descriptor the device asks for.
PIXELFORMATDESCRIPTOR device_descriptor() {
    // Value-initialised, so fields not set here, cAlphaBits among them, are zero; the format test
    // still expects 8 alpha bits from the format chosen.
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

// Keeps the windows and contexts a test makes, so that they are freed even when an ASSERT leaves
// the test early. Anything a test deletes itself should stay out of these lists.
class GLContextTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Released first so that no context is current when the deletions start; the contexts then
        // go before the windows they were made for.
        wglMakeCurrent(nullptr, nullptr);
        for (HGLRC c : m_aContexts) {
            wglDeleteContext(c);
        }
        for (HWND h : m_aWindows) {
            DestroyWindow(h);
        }
    }
    // A window whose context has the pixel format set.
    HDC window_dc(int width = 64, int height = 48) {
        HWND hwnd = make_window(WS_POPUP, width, height);
        m_aWindows.push_back(hwnd);
        HDC dc = GetDC(hwnd);
        PIXELFORMATDESCRIPTOR pfd = device_descriptor();
        int format = ChoosePixelFormat(dc, &pfd);
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, so a failure here is recorded and the test goes on.
        EXPECT_NE(format, 0);
        EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));
        return dc;
    }
    HGLRC context(HDC dc) {
        // A failed creation is passed on as null and not recorded; the caller has to check it.
        HGLRC c = wglCreateContext(dc);
        if (c) {
            m_aContexts.push_back(c);
        }
        return c;
    }
    std::vector<HWND> m_aWindows;
    std::vector<HGLRC> m_aContexts;
};

TEST_F(GLContextTest, DeviceFormatIsDoubleBufferedRgba8Depth24Stencil8) {
    HWND hwnd = make_window(WS_POPUP, 32, 32);
    m_aWindows.push_back(hwnd);
    HDC dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR want = device_descriptor();
    int format = ChoosePixelFormat(dc, &want);
    ASSERT_NE(format, 0);
    PIXELFORMATDESCRIPTOR got{};
    // The return value is the highest format index, not a plain success flag, so it can't be below
    // the index just described.
    EXPECT_GE(DescribePixelFormat(dc, format, sizeof got, &got), format);
    EXPECT_EQ(got.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER),
              static_cast<DWORD>(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER));
    EXPECT_EQ(got.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(got.cRedBits, 8);
    EXPECT_EQ(got.cGreenBits, 8);
    EXPECT_EQ(got.cBlueBits, 8);
    EXPECT_EQ(got.cAlphaBits, 8);
    // The request was for 24 bits of depth, but a format with 16 is accepted too.
    EXPECT_GE(got.cDepthBits, 16);
    EXPECT_EQ(got.cStencilBits, 8);
    // Choosing a format does not set it: the index stays 0 until SetPixelFormat succeeds.
    EXPECT_EQ(GetPixelFormat(dc), 0);
    ASSERT_TRUE(SetPixelFormat(dc, format, &want));
    EXPECT_EQ(GetPixelFormat(dc), format);
    // A window's format is fixed once set. Repeating the same index succeeds, and the loop below
    // tries the others from 1 to count and expects a refusal.
    EXPECT_TRUE(SetPixelFormat(dc, format, &want));
    // With no descriptor to fill, the call just answers the number of formats.
    int count = DescribePixelFormat(dc, format, 0, nullptr);
    for (int other = 1; other <= count; ++other) {
        if (other != format) {
            EXPECT_FALSE(SetPixelFormat(dc, other, &want));
        }
    }
    EXPECT_EQ(DescribePixelFormat(dc, count + 1, sizeof got, &got), 0);
}

TEST_F(GLContextTest, RequestsNoFormatOffersFindNone) {
    HWND hwnd = make_window(WS_POPUP, 32, 32);
    m_aWindows.push_back(hwnd);
    HDC dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR pfd = device_descriptor();
    pfd.iPixelType = PFD_TYPE_COLORINDEX;
    EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 0);
    pfd = device_descriptor();
    pfd.dwFlags |= PFD_DRAW_TO_BITMAP;
    EXPECT_EQ(ChoosePixelFormat(dc, &pfd), 0);
    EXPECT_EQ(ChoosePixelFormat(nullptr, &pfd), 0);
    // No context without a pixel format.
    EXPECT_EQ(wglCreateContext(dc), nullptr);
}

TEST_F(GLContextTest, ClearColourIsReadBack) {
    HDC dc = window_dc();
    HGLRC rc = context(dc);
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    EXPECT_EQ(wglGetCurrentContext(), rc);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    glViewport(0, 0, 64, 48);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {0, 0, 0, 0};
    // Reading has to come before SwapBuffers, after which the contents of the back buffer are
    // undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // 0.25 * 255 is 63.75, 0.5 * 255 is 127.5 and 0.75 * 255 is 191.25. The tolerance of 1 allows
    // for either way of rounding the middle one.
    EXPECT_NEAR(px[0], 64, 1);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_NEAR(px[2], 191, 1);
    EXPECT_TRUE(SwapBuffers(dc));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLContextTest, LegacyContextDrawsFixedFunctionAndHasArbPrograms) {
    HDC dc = window_dc(32, 32);
    HGLRC rc = context(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    // A core profile context answers null to this query, so a non-null string already shows that
    // the old interface is there.
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(ext, nullptr);
    EXPECT_NE(std::strstr(ext, "GL_ARB_vertex_program"), nullptr);
    EXPECT_NE(std::strstr(ext, "GL_ARB_fragment_program"), nullptr);
    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.0f, 1.0f, 0.0f);
    // With both matrices at identity, x from -1 to 0 is the left half of the viewport, pixels 0 to
    // 15. The sample at x = 8 is therefore green and the one at x = 24 keeps the clear colour.
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(0, -1);
    glVertex2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    unsigned char left[4];
    unsigned char right[4];
    glReadPixels(8, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(24, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    EXPECT_EQ(left[1], 255);
    EXPECT_EQ(right[1], 0);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(stencil, 8);
}

// Makes a 1x1 texture of one colour in the current context.
GLuint make_texture(unsigned char r, unsigned char g, unsigned char b) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    unsigned char texel[4] = {r, g, b, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // Changes to a shared object have to be complete before another context can count on seeing
    // them, so the upload is finished here.
    glFinish();
    return tex;
}

TEST_F(GLContextTest, MakingTheCurrentContextCurrentAgainSendsTheServerNothing) {
    // The frame loop activates its context every frame.
    HDC dc = window_dc();
    HGLRC rc = context(dc);
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    Display* dpy = platform::x11::display();
    // Xlib numbers its requests, and this is the number the next one will get. If it is unchanged
    // after the loop, nothing was queued or sent on this connection.
    const unsigned long before = XNextRequest(dpy);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(wglMakeCurrent(dc, rc));
    }
    EXPECT_EQ(XNextRequest(dpy), before);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    // Another window's first bind goes to the server, and is checked there.
    HDC other = window_dc();
    const unsigned long before_other = XNextRequest(dpy);
    ASSERT_TRUE(wglMakeCurrent(other, rc));
    // The counter moving here shows that the shortcut depends on the window as well as the
    // context.
    EXPECT_GT(XNextRequest(dpy), before_other);
    EXPECT_EQ(wglGetCurrentDC(), other);
}

TEST_F(GLContextTest, ContextsSharingAMainContextSeeEachOthersTextures) {
    // The device's order: the window's context first, the main one second,
    // then the sharing, then making the window's context current.
    HDC dc1 = window_dc();
    HGLRC w1 = context(dc1);
    HGLRC main = context(dc1);
    // Sharing has to be set up before w1 is first made current, since a context that has been used
    // is refused, as the end of this test shows.
    ASSERT_TRUE(wglShareLists(main, w1));
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ASSERT_TRUE(wglMakeCurrent(dc1, w1));
    GLuint tex = make_texture(200, 10, 20);

    HDC dc2 = window_dc();
    HGLRC w2 = context(dc2);
    // w2 is joined to main and not to w1 directly, yet it sees the texture made in w1, so sharing
    // passes through the whole group.
    ASSERT_TRUE(wglShareLists(main, w2));
    ASSERT_TRUE(wglMakeCurrent(dc2, w2));
    EXPECT_TRUE(glIsTexture(tex));
    glBindTexture(GL_TEXTURE_2D, tex);
    unsigned char texel[4] = {0, 0, 0, 0};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[0], 200);
    EXPECT_EQ(texel[1], 10);
    EXPECT_EQ(texel[2], 20);

    // A context outside the group does not see it.
    HGLRC alone = context(dc2);
    ASSERT_TRUE(wglMakeCurrent(dc2, alone));
    EXPECT_FALSE(glIsTexture(tex));
    // Once used, a context can no longer join a group.
    EXPECT_FALSE(wglShareLists(main, alone));
    // w2 has been used as well, but it is already in main's group, so asking again succeeds.
    EXPECT_TRUE(wglShareLists(main, w2));
}

TEST_F(GLContextTest, DeletingACurrentContextLeavesNoneCurrent) {
    HDC dc = window_dc();
    // Created directly rather than through context(), because the test deletes it and TearDown
    // must not try the same handle again.
    HGLRC rc = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    EXPECT_TRUE(wglDeleteContext(rc));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // The handle stays dead after the first deletion: deleting it again and making it current both
    // fail.
    EXPECT_FALSE(wglDeleteContext(rc));
    EXPECT_FALSE(wglMakeCurrent(dc, rc));
}

// Carries the handles to the second thread and its results back. The results start as the opposite
// of what is expected, so a thread that did not run would fail the test.
struct ThreadArgs {
    HDC dc;
    HGLRC rc;
    BOOL made;
    BOOL deleted;
    BOOL stolen;
};

TEST_F(GLContextTest, AContextIsCurrentOnOneThreadOnly) {
    HDC dc = window_dc();
    HGLRC rc = context(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    ThreadArgs args{dc, rc, TRUE, TRUE, FALSE};
    HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<ThreadArgs*>(p);
            a->made = wglMakeCurrent(a->dc, a->rc);
            a->deleted = wglDeleteContext(a->rc);
            return 0;
        },
        &args, 0, nullptr);
    // args lives on this stack and the thread writes to it, so the wait is needed both before
    // reading the results and before leaving.
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    EXPECT_FALSE(args.made);
    EXPECT_FALSE(args.deleted);
    // Released here, the other thread may take it.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    h = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<ThreadArgs*>(p);
            a->stolen = wglMakeCurrent(a->dc, a->rc);
            // Given up before the thread ends, so that TearDown can delete the context from the
            // main thread.
            wglMakeCurrent(nullptr, nullptr);
            return 0;
        },
        &args, 0, nullptr);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    EXPECT_TRUE(args.stolen);
}

TEST_F(GLContextTest, GetProcAddressNeedsACurrentContext) {
    EXPECT_EQ(wglGetProcAddress("glGenBuffers"), nullptr);
    HDC dc = window_dc();
    HGLRC rc = context(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    EXPECT_NE(wglGetProcAddress("glGenBuffers"), nullptr);
    // Names with the wgl prefix are looked up as well; an unknown one gives null, whether it has
    // the prefix or not.
    EXPECT_NE(wglGetProcAddress("wglCreatePbufferARB"), nullptr);
    EXPECT_EQ(wglGetProcAddress("wglNoSuchCall"), nullptr);
    EXPECT_EQ(wglGetProcAddress("somethingElse"), nullptr);
    EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
}

}  // namespace

namespace {

// A window procedure in the device's manner: the context is made inside
// WM_CREATE, ESC and closing post a private quit message.
constexpr UINT kQuit = 0x806E;
// Both handles are set in WM_CREATE and cleared in WM_DESTROY, so they suit one window of this
// class at a time.
HGLRC g_main = nullptr;
HGLRC g_window_rc = nullptr;

// Runs on the thread that created the window, so the context made current in WM_CREATE is the one
// the later messages and the test's own GL calls use. A result of -1 from WM_CREATE makes
// CreateWindowExA return null.
LRESULT CALLBACK device_like_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE: {
            HDC dc = GetDC(hwnd);
            PIXELFORMATDESCRIPTOR pfd = device_descriptor();
            if (!SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd)) {
                return -1;
            }
            g_window_rc = wglCreateContext(dc);
            g_main = wglCreateContext(dc);
            // The sharing is done before either context is made current, while both can still join
            // a group.
            if (!g_window_rc || !g_main || !wglShareLists(g_main, g_window_rc)) {
                return -1;
            }
            wglMakeCurrent(nullptr, nullptr);
            return wglMakeCurrent(dc, g_window_rc) ? 0 : -1;
        }
        case WM_SIZE:
            // Needs the context from WM_CREATE to be current. The new client width is in the low
            // word and the height in the high word.
            glViewport(0, 0, LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_CHAR:
            // 27 is the character code of Escape. It arrives as WM_CHAR because the loop calls
            // TranslateMessage on the key press.
            if (wparam == 27) {
                PostMessageA(hwnd, kQuit, 0, 0);
                return 0;
            }
            break;
        case WM_CLOSE:
            // Returning without DefWindowProcA keeps the window alive, as the default handling of
            // WM_CLOSE would destroy it. The loop ends on the posted message and the test destroys
            // the window afterwards.
            PostMessageA(hwnd, kQuit, 0, 0);
            return 0;
        case WM_DESTROY:
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(g_window_rc);
            wglDeleteContext(g_main);
            g_window_rc = g_main = nullptr;
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST(DeviceLikeWindow, ContextMadeInCreateDrawsAndEscapeEndsTheLoop) {
    WNDCLASSA wc{};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = device_like_proc;
    wc.hIcon = nullptr;
    wc.lpszClassName = "DeviceLikeWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "DeviceLikeWindow", "Vestrand Player 0",
                                WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 200, 150, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    ShowWindow(hwnd, SW_SHOW);
    RECT client;
    GetClientRect(hwnd, &client);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport was set by WM_SIZE, so it matches the client area and not the 200 by 150 asked
    // for the whole window.
    EXPECT_EQ(viewport[2], client.right);
    EXPECT_EQ(viewport[3], client.bottom);

    // The main loop's shape: one message, else one frame, until the quit.
    int frames = 0;
    // Zeroed because the loop condition reads the message before anything has been fetched.
    MSG m{};
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps. The limit of 5 seconds ends
    // the loop if the quit message does not come.
    while (m.message != kQuit && GetTickCount() - start < 5000) {
        if (PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
            continue;
        }
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char px[4];
        glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[1], 255);
        SwapBuffers(GetDC(hwnd));
        // Compared for equality so that Escape is pressed once. The key becomes WM_CHAR, which
        // posts kQuit, and a few more frames may be drawn before it arrives.
        if (++frames == 3) {
            platform::test_press_key(hwnd, VK_ESCAPE);
        }
    }
    EXPECT_EQ(m.message, kQuit);
    EXPECT_GE(frames, 3);
    // Sends WM_DESTROY before returning, which is why the context and g_main can be checked right
    // after.
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(g_main, nullptr);
    EXPECT_TRUE(UnregisterClassA("DeviceLikeWindow", nullptr));
}

}  // namespace
