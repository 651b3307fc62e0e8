/*
 * Gives each test its own 64 x 64 window with a GL context that is current before the body starts,
 * and takes both down afterwards. SetUp is a chain in which each step needs the result of the one
 * before, so it stops at the first failure and TearDown allows for handles still null. integer and
 * real read the state of that current context.
 */
#pragma once
// A window with a current legacy GL context and GLEW resolved, for the
// tests that read back real GL state (needs a display).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "platform/gl_context.h"
#include "platform/window.h"

class GLContextTest : public ::testing::Test {
protected:
    static LRESULT CALLBACK plainProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcA(hWnd, uMessage, wParam, lParam);
    }
    void SetUp() override
    {
        // A static, so the class is registered once per process: registering the same name again
        // would fail. CS_OWNDC gives the window one device context for life, which keeps its pixel
        // format.
        static const bool s_bRegistered = [] {
            WNDCLASSA wc{};
            wc.style = CS_OWNDC;
            wc.lpfnWndProc = plainProc;
            wc.lpszClassName = "TsgRendererTest";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(s_bRegistered);
        m_hWnd = CreateWindowExA(0, "TsgRendererTest", "renderer", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        m_hDc = GetDC(m_hWnd);
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 24;
        pfd.cStencilBits = 8;
        const int iFormat = ChoosePixelFormat(m_hDc, &pfd);
        ASSERT_NE(iFormat, 0) << "no display";
        // wglCreateContext needs the pixel format set first.
        ASSERT_TRUE(SetPixelFormat(m_hDc, iFormat, &pfd));
        m_hGlrc = wglCreateContext(m_hDc);
        ASSERT_NE(m_hGlrc, nullptr);
        ASSERT_TRUE(wglMakeCurrent(m_hDc, m_hGlrc));
        // GLEW looks its entry points up through the current context, so this comes last.
        ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    }
    void TearDown() override
    {
        // The context is released before it is deleted, and deleted before its window goes.
        wglMakeCurrent(nullptr, nullptr);
        if (m_hGlrc != nullptr) {
            wglDeleteContext(m_hGlrc);
        }
        if (m_hWnd != nullptr) {
            DestroyWindow(m_hWnd);
        }
    }
    static GLint integer(GLenum e)
    {
        // Room for one value, so e must name single-valued state. A failed query leaves the 0.
        GLint i = 0;
        glGetIntegerv(e, &i);
        return i;
    }
    static float real(GLenum e)
    {
        GLfloat f = 0.0f;
        glGetFloatv(e, &f);
        return f;
    }

    HWND m_hWnd = nullptr;
    HDC m_hDc = nullptr;
    HGLRC m_hGlrc = nullptr;
};
