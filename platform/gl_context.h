#pragma once
// Pixel formats and GL contexts of device contexts.
//
// Formats: 1 is for windows: double-buffered RGBA8, depth 24, stencil 8; 2
// is for pbuffers, single-buffered, otherwise the same.
// Contexts are legacy (compatibility) contexts, so fixed function and ARB
// programs work.
//
// Sharing: wglShareLists(a, b) puts b into a's share group. As the shared
// objects must be known when a context is made, b is made anew in a's group;
// this works while b has never been current (before that it holds nothing),
// which is the order callers use: create, share, make current. Sharing into a
// context that has been current fails unless it is already in that group.
#include "platform/win_types.h"

#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_GENERIC_FORMAT 0x00000040
#define PFD_NEED_PALETTE 0x00000080
#define PFD_SWAP_EXCHANGE 0x00000200
#define PFD_SWAP_COPY 0x00000400
#define PFD_GENERIC_ACCELERATED 0x00001000
#define PFD_DEPTH_DONTCARE 0x20000000
#define PFD_DOUBLEBUFFER_DONTCARE 0x40000000
#define PFD_STEREO_DONTCARE 0x80000000
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
typedef PIXELFORMATDESCRIPTOR* LPPIXELFORMATDESCRIPTOR;
typedef const PIXELFORMATDESCRIPTOR* LPCPIXELFORMATDESCRIPTOR;

// void() so that casts to the real function types pass -Wcast-function-type.
typedef void(WINAPI* PROC)();

// The format best matching the request: it must offer every surface the
// flags ask for (window, bitmap, OpenGL, GDI) and the pixel type; depth,
// stencil and buffering are matched as closely as the formats allow.
// 0 when none does (or without a display).
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd);
// A device context takes one format for its life: setting another fails,
// setting the same again succeeds. A window takes only formats that draw to
// windows, a pbuffer's context keeps its own.
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* ppfd);
int GetPixelFormat(HDC hdc);
// Fills the descriptor of a format (when ppfd is given) and returns the
// number of formats; 0 for a bad index.
int DescribePixelFormat(HDC hdc, int iPixelFormat, UINT nBytes, LPPIXELFORMATDESCRIPTOR ppfd);
// Shows the back buffer of a double-buffered window; no effect (TRUE) for a
// single-buffered surface; FALSE without a pixel format.
BOOL SwapBuffers(HDC hdc);

// Needs a device context with a pixel format.
HGLRC wglCreateContext(HDC hdc);
// Fails for a context current on another thread; makes the calling thread
// current to none when it was current there.
BOOL wglDeleteContext(HGLRC hglrc);
// A null context makes none current (the device context is ignored). The
// device context must have the context's pixel format, and the context must
// not be current on another thread.
BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
BOOL wglShareLists(HGLRC hglrc1, HGLRC hglrc2);
// GL functions ("gl..." names, answered by GLX, which also answers names no
// driver has) and the WGL extension functions of pbuffer.h; NULL while no
// context is current, and for other names.
PROC wglGetProcAddress(LPCSTR lpszProc);
