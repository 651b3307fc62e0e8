/*
 * Drives off-screen pixel buffers through the WGL extension functions: choosing a format, creating
 * the buffer, drawing in it, sharing textures with a window's context, and destroying it. The
 * fixture supplies a window with a current OpenGL context, and Ext fetches the entry points from
 * there, so load() has to succeed before its pointers are called. Faults are switched on to make
 * single steps fail, and the fixture clears them before and after each test so that none carries
 * over. The live buffer count must return to 0 once the buffers are destroyed.
 */
#include "platform/pbuffer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "platform/window.h"
#include "platform_test_support.h"

using namespace platform_test;

namespace {

struct Ext {
    PFNWGLCHOOSEPIXELFORMATARBPROC choose = nullptr;
    PFNWGLCREATEPBUFFERARBPROC create = nullptr;
    PFNWGLGETPBUFFERDCARBPROC get_dc = nullptr;
    PFNWGLRELEASEPBUFFERDCARBPROC release_dc = nullptr;
    PFNWGLDESTROYPBUFFERARBPROC destroy = nullptr;
    PFNWGLQUERYPBUFFERARBPROC query = nullptr;
    PFNWGLGETPIXELFORMATATTRIBIVARBPROC attribs = nullptr;
    PFNWGLGETEXTENSIONSSTRINGARBPROC extensions = nullptr;

    // wglGetProcAddress returns a generic pointer, so each cast must match the function named
    // beside it. All names are fetched before the check, and one missing name makes the result
    // false.
    bool load() {
        choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(wglGetProcAddress("wglChoosePixelFormatARB"));
        create = reinterpret_cast<PFNWGLCREATEPBUFFERARBPROC>(wglGetProcAddress("wglCreatePbufferARB"));
        get_dc = reinterpret_cast<PFNWGLGETPBUFFERDCARBPROC>(wglGetProcAddress("wglGetPbufferDCARB"));
        release_dc = reinterpret_cast<PFNWGLRELEASEPBUFFERDCARBPROC>(wglGetProcAddress("wglReleasePbufferDCARB"));
        destroy = reinterpret_cast<PFNWGLDESTROYPBUFFERARBPROC>(wglGetProcAddress("wglDestroyPbufferARB"));
        query = reinterpret_cast<PFNWGLQUERYPBUFFERARBPROC>(wglGetProcAddress("wglQueryPbufferARB"));
        attribs =
            reinterpret_cast<PFNWGLGETPIXELFORMATATTRIBIVARBPROC>(wglGetProcAddress("wglGetPixelFormatAttribivARB"));
        extensions = reinterpret_cast<PFNWGLGETEXTENSIONSSTRINGARBPROC>(wglGetProcAddress("wglGetExtensionsStringARB"));
        return choose && create && get_dc && release_dc && destroy && query && attribs && extensions;
    }
};

// The attributes the render buffer asks with.
const int kBufferAttribs[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                              WGL_DEPTH_BITS_ARB,      1, WGL_STENCIL_BITS_ARB, 1,
                              WGL_SUPPORT_OPENGL_ARB,  1, 0};

class PbufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_pbuffer_fault(platform::PbufferFault::none);
        m_hWnd = make_window(WS_POPUP, 32, 32);
        // The window class has CS_OWNDC, so this device context belongs to the window and TearDown
        // does not release it.
        m_hDC = GetDC(m_hWnd);
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 24;
        pfd.cStencilBits = 8;
        // The device context needs its pixel format before wglCreateContext can make a context for
        // it.
        ASSERT_TRUE(SetPixelFormat(m_hDC, ChoosePixelFormat(m_hDC, &pfd), &pfd));
        m_hRC = wglCreateContext(m_hDC);
        ASSERT_TRUE(wglMakeCurrent(m_hDC, m_hRC));
    }
    void TearDown() override {
        platform::set_pbuffer_fault(platform::PbufferFault::none);
        // The order matters: the context is detached before it is deleted, and the window that
        // owns the device context goes last.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hRC);
        DestroyWindow(m_hWnd);
    }
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    HGLRC m_hRC = nullptr;
};

TEST_F(PbufferTest, RendersOffScreenAndSharesWithTheWindowContext) {
    Ext ext;
    ASSERT_TRUE(ext.load());
    GLuint window_tex = 0;
    glGenTextures(1, &window_tex);
    glBindTexture(GL_TEXTURE_2D, window_tex);
    // Null data reserves storage without filling it. The size equals the buffer's 64 by 32, so the
    // whole picture fits later.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 32, 0, GL_RGB, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture has to be complete before another context uses it.
    glFinish();

    int formats[256];
    UINT count = 0;
    ASSERT_TRUE(ext.choose(m_hDC, kBufferAttribs, nullptr, 256, formats, &count));
    ASSERT_GE(count, 1u);
    int values[2] = {0, 0};
    const int names[2] = {WGL_DRAW_TO_PBUFFER_ARB, WGL_DOUBLE_BUFFER_ARB};
    ASSERT_TRUE(ext.attribs(m_hDC, formats[0], 0, 2, names, values));
    EXPECT_EQ(values[0], 1);
    HPBUFFERARB pb = ext.create(m_hDC, formats[0], 64, 32, nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(platform::live_pbuffer_count(), 1);
    HDC pdc = ext.get_dc(pb);
    ASSERT_NE(pdc, nullptr);
    HGLRC prc = wglCreateContext(pdc);
    ASSERT_NE(prc, nullptr);
    // The lists are shared while prc is still new, since the second context must not own objects
    // of its own at that point.
    ASSERT_TRUE(wglShareLists(m_hRC, prc));
    int width = 0;
    int height = 0;
    // Starts at 1 so that a query that succeeds without writing a value fails the check for 0.
    int lost = 1;
    ASSERT_TRUE(ext.query(pb, WGL_PBUFFER_WIDTH_ARB, &width));
    ASSERT_TRUE(ext.query(pb, WGL_PBUFFER_HEIGHT_ARB, &height));
    ASSERT_TRUE(ext.query(pb, WGL_PBUFFER_LOST_ARB, &lost));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(lost, 0);

    ASSERT_TRUE(wglMakeCurrent(pdc, prc));
    glViewport(0, 0, 64, 32);
    // Green 0.5 is 127.5 on the 0 to 255 scale and may be stored as 127 or 128, hence the
    // tolerance of 1 in the checks.
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    // What readers of the buffer take: its front buffer.
    unsigned char px[3] = {0, 0, 0};
    // No buffers are swapped between the clear and this read, so the picture must already be in
    // the front buffer after glFlush.
    glReadBuffer(GL_FRONT_LEFT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(5, 5, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    // The window context's texture receives the picture here...
    ASSERT_TRUE(glIsTexture(window_tex));
    glBindTexture(GL_TEXTURE_2D, window_tex);
    // Copies from the read buffer selected above, so the texture gets the same front buffer.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 64, 32);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The copy must be finished before the window context reads the shared texture.
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // ...and the window context reads it there.
    ASSERT_TRUE(wglMakeCurrent(m_hDC, m_hRC));
    glBindTexture(GL_TEXTURE_2D, window_tex);
    std::vector<unsigned char> texels(64 * 32 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Four bytes per texel: row 10, column 40 starts at (10 * 64 + 40) * 4 = 2720, its red byte,
    // and 2721 is green.
    EXPECT_EQ(texels[(10 * 64 + 40) * 4 + 0], 255);
    EXPECT_NEAR(texels[(10 * 64 + 40) * 4 + 1], 128, 1);

    // The buffer is made current again on purpose, so that it is destroyed while the thread is
    // using it.
    ASSERT_TRUE(wglMakeCurrent(pdc, prc));
    EXPECT_EQ(ext.release_dc(pb, pdc), 1);
    ASSERT_TRUE(ext.destroy(pb));
    // Its surface gone, the thread is current to nothing.
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(platform::live_pbuffer_count(), 0);
    // The handle is no longer valid after the first call, so destroying it again fails.
    EXPECT_FALSE(ext.destroy(pb));
    // The context outlives its buffer and has to be deleted separately.
    EXPECT_TRUE(wglDeleteContext(prc));
}

TEST_F(PbufferTest, ChoosingChecksTheAttributes) {
    Ext ext;
    ASSERT_TRUE(ext.load());
    int formats[4];
    // Starts at 99 so that the calls below have to write the 0 themselves.
    UINT count = 99;
    const int window_single[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 0, 0};
    // Finding no match is not an error: the call succeeds and reports zero formats.
    ASSERT_TRUE(ext.choose(m_hDC, window_single, nullptr, 4, formats, &count));
    EXPECT_EQ(count, 0u);
    const int too_deep[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_DEPTH_BITS_ARB, 64, 0};
    ASSERT_TRUE(ext.choose(m_hDC, too_deep, nullptr, 4, formats, &count));
    EXPECT_EQ(count, 0u);
    const int unknown[] = {0x7777, 1, 0};
    // An unknown attribute name, unlike a request nothing meets, makes the call itself fail.
    EXPECT_FALSE(ext.choose(m_hDC, unknown, nullptr, 4, formats, &count));
    // The float list holds the same name and value pairs, converted to float and ended by 0.
    const FLOAT floats[] = {static_cast<FLOAT>(WGL_DRAW_TO_PBUFFER_ARB), 1.0f, 0.0f};
    ASSERT_TRUE(ext.choose(m_hDC, nullptr, floats, 1, formats, &count));
    EXPECT_EQ(count, 1u);
    // A window-only format cannot make a pbuffer.
    const int window_only[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DRAW_TO_PBUFFER_ARB, 0, 0};
    // There may be no window-only format; in that case there is nothing to try.
    if (ext.choose(m_hDC, window_only, nullptr, 4, formats, &count) && count > 0) {
        EXPECT_EQ(ext.create(m_hDC, formats[0], 8, 8, nullptr), nullptr);
    }
    EXPECT_EQ(ext.create(m_hDC, 1000, 8, 8, nullptr), nullptr);
    EXPECT_NE(std::string(ext.extensions(m_hDC)).find("WGL_ARB_pbuffer"), std::string::npos);
}

TEST_F(PbufferTest, FaultSwitchMakesEachStepFail) {
    using platform::PbufferFault;
    {
        platform::set_pbuffer_fault(PbufferFault::no_entry_points);
        for (const char* name : {"wglChoosePixelFormatARB", "wglCreatePbufferARB", "wglDestroyPbufferARB",
                                 "wglGetPbufferDCARB", "wglReleasePbufferDCARB", "wglQueryPbufferARB",
                                 "wglGetPixelFormatAttribivARB"}) {
            EXPECT_EQ(wglGetProcAddress(name), nullptr) << name;
        }
        platform::set_pbuffer_fault(PbufferFault::none);
    }
    Ext ext;
    // The pointers are fetched once the fault is cleared and stay in use through the faults below,
    // which act on the calls rather than on the lookup.
    ASSERT_TRUE(ext.load());
    int format = 0;
    UINT count = 0;
    platform::set_pbuffer_fault(PbufferFault::choose_fails);
    EXPECT_FALSE(ext.choose(m_hDC, kBufferAttribs, nullptr, 1, &format, &count));
    platform::set_pbuffer_fault(PbufferFault::none);
    ASSERT_TRUE(ext.choose(m_hDC, kBufferAttribs, nullptr, 1, &format, &count));
    platform::set_pbuffer_fault(PbufferFault::create_fails);
    EXPECT_EQ(ext.create(m_hDC, format, 16, 16, nullptr), nullptr);
    platform::set_pbuffer_fault(PbufferFault::dc_fails);
    // The device context fault is already on here, yet creating must still succeed; only get_dc is
    // affected.
    HPBUFFERARB pb = ext.create(m_hDC, format, 16, 16, nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(ext.get_dc(pb), nullptr);
    platform::set_pbuffer_fault(PbufferFault::none);
    int lost = 0;
    platform::set_pbuffer_lost(pb, true);
    ASSERT_TRUE(ext.query(pb, WGL_PBUFFER_LOST_ARB, &lost));
    EXPECT_EQ(lost, 1);
    // A buffer that is marked lost and never gave out a device context can still be destroyed.
    EXPECT_TRUE(ext.destroy(pb));
    EXPECT_EQ(platform::live_pbuffer_count(), 0);
}

}  // namespace
