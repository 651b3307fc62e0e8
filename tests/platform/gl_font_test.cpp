/*
 * Tests font handles and the display lists that wglUseFontBitmaps builds from them. Fonts are
 * selected into the window's device context, lists are made from the selection, and the letter A
 * is drawn and its lit pixels counted to see what the lists hold. The fixture needs a current GL
 * context for this, so SetUp sets the pixel format, creates the context and makes it current in
 * that order.
 */
#include "platform/gl_font.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "platform/gl_context.h"
#include "platform/window.h"
#include "platform_test_support.h"

using namespace platform_test;

namespace {

// A negative height asks for the height of the characters, a positive one for that of the cell.
// The face may be null, which leaves the choice to the font mapper.
HFONT make_font(const char* face, int height = -13, int weight = FW_NORMAL)
{
    return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// A popup window with a current GL context, ortho over its pixels.
class FontWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hWnd = make_window(WS_POPUP, 64, 32);
        ASSERT_NE(m_hWnd, nullptr);
        m_hDC = GetDC(m_hWnd);
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        int format = ChoosePixelFormat(m_hDC, &pfd);
        ASSERT_TRUE(SetPixelFormat(m_hDC, format, &pfd));
        m_hGLRC = wglCreateContext(m_hDC);
        ASSERT_TRUE(wglMakeCurrent(m_hDC, m_hGLRC));
        glViewport(0, 0, 64, 32);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel, so raster positions can be given in pixels from the lower left
        // corner.
        glOrtho(0, 64, 0, 32, -1, 1);
    }
    void TearDown() override
    {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hGLRC);
        DestroyWindow(m_hWnd);
    }
    // Pixels lit by the list of character 'A' drawn at (2, 8).
    int lit_by_list(GLuint base)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The raster position takes the current colour when it is set, so a colour set after
        // glRasterPos2f would not reach the glyph.
        glColor3f(1, 1, 1);
        glRasterPos2f(2, 8);
        // The lists start at character 0, so 'A' is found at base + 65.
        glCallList(base + 'A');
        std::vector<unsigned char> p(64 * 32 * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        int n = 0;
        // Steps over RGBA pixels and looks at red alone, which is enough for white on black.
        for (size_t i = 0; i < p.size(); i += 4)
            n += p[i] > 128 ? 1 : 0;
        return n;
    }

    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    HGLRC m_hGLRC = nullptr;
};

TEST_F(FontWindow, SelectObjectAnswersWhatWasSelectedBefore)
{
    HFONT a = make_font("Arial");
    HFONT b = make_font(nullptr, 0, FW_BOLD);
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), system);
    // A new device context starts with the system font selected.
    EXPECT_EQ(SelectObject(m_hDC, a), system);
    EXPECT_EQ(SelectObject(m_hDC, b), a);
    EXPECT_EQ(SelectObject(m_hDC, system), b);
    // Bad device context, an object that is no font: nothing changes.
    EXPECT_EQ(SelectObject(nullptr, a), nullptr);
    EXPECT_EQ(SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(m_hWnd)), nullptr);
    EXPECT_EQ(SelectObject(m_hDC, a), system);
    EXPECT_EQ(SelectObject(m_hDC, system), a);
    EXPECT_EQ(GetStockObject(9999), nullptr);
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_FALSE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    // Deleting a stock object reports success but leaves it usable; the next line finds it still
    // selected.
    EXPECT_TRUE(DeleteObject(system));
    EXPECT_EQ(SelectObject(m_hDC, system), system);
}

TEST_F(FontWindow, BitmapsComeFromTheSelectedFontOrTheSystemFont)
{
    GLuint base = glGenLists(256);
    ASSERT_NE(base, 0u);
    // Lists that were just reserved are empty and draw nothing, so lit pixels after this come from
    // wglUseFontBitmaps.
    EXPECT_EQ(lit_by_list(base), 0);
    ASSERT_TRUE(wglUseFontBitmaps(m_hDC, 0, 256, base));
    int system_lit = lit_by_list(base);
    EXPECT_GT(system_lit, 5);

    // A face the server lacks still gives a font of that size.
    HFONT font = make_font("No Such Face 9", -13);
    HGDIOBJ previous = SelectObject(m_hDC, font);
    glDeleteLists(base, 256);
    base = glGenLists(256);
    ASSERT_TRUE(wglUseFontBitmaps(m_hDC, 0, 256, base));
    EXPECT_GT(lit_by_list(base), 5);
    SelectObject(m_hDC, previous);

    // A deleted selection draws with the system font.
    SelectObject(m_hDC, font);
    DeleteObject(font);
    glDeleteLists(base, 256);
    base = glGenLists(256);
    ASSERT_TRUE(wglUseFontBitmaps(m_hDC, 0, 256, base));
    // An exact match with the earlier count, where the other checks just ask for more than 5
    // pixels.
    EXPECT_EQ(lit_by_list(base), system_lit);
    glDeleteLists(base, 256);
}

TEST_F(FontWindow, NoBitmapsWithoutAContextOrADeviceContext)
{
    EXPECT_FALSE(wglUseFontBitmaps(nullptr, 0, 10, 1000));
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_FALSE(wglUseFontBitmaps(m_hDC, 0, 10, 1000));
}

}  // namespace
