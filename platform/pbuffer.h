#pragma once
// Off-screen pixel buffers with the WGL pbuffer and pixel-format extension
// calls, reached as on the system we mirror: through wglGetProcAddress
// ("wglChoosePixelFormatARB", "wglCreatePbufferARB", "wglGetPbufferDCARB",
// "wglReleasePbufferDCARB", "wglDestroyPbufferARB", "wglQueryPbufferARB",
// "wglGetPixelFormatAttribivARB", "wglGetExtensionsStringARB"). They are
// GLX 1.3 pbuffers underneath.
#include "platform/gl_context.h"

struct HPBUFFERARB__;
typedef HPBUFFERARB__* HPBUFFERARB;
typedef float FLOAT;

#define WGL_NUMBER_PIXEL_FORMATS_ARB 0x2000
#define WGL_DRAW_TO_WINDOW_ARB 0x2001
#define WGL_DRAW_TO_BITMAP_ARB 0x2002
#define WGL_ACCELERATION_ARB 0x2003
#define WGL_NEED_PALETTE_ARB 0x2004
#define WGL_NEED_SYSTEM_PALETTE_ARB 0x2005
#define WGL_SWAP_LAYER_BUFFERS_ARB 0x2006
#define WGL_SWAP_METHOD_ARB 0x2007
#define WGL_NUMBER_OVERLAYS_ARB 0x2008
#define WGL_NUMBER_UNDERLAYS_ARB 0x2009
#define WGL_TRANSPARENT_ARB 0x200A
#define WGL_SHARE_DEPTH_ARB 0x200C
#define WGL_SHARE_STENCIL_ARB 0x200D
#define WGL_SHARE_ACCUM_ARB 0x200E
#define WGL_SUPPORT_GDI_ARB 0x200F
#define WGL_SUPPORT_OPENGL_ARB 0x2010
#define WGL_DOUBLE_BUFFER_ARB 0x2011
#define WGL_STEREO_ARB 0x2012
#define WGL_PIXEL_TYPE_ARB 0x2013
#define WGL_COLOR_BITS_ARB 0x2014
#define WGL_RED_BITS_ARB 0x2015
#define WGL_RED_SHIFT_ARB 0x2016
#define WGL_GREEN_BITS_ARB 0x2017
#define WGL_GREEN_SHIFT_ARB 0x2018
#define WGL_BLUE_BITS_ARB 0x2019
#define WGL_BLUE_SHIFT_ARB 0x201A
#define WGL_ALPHA_BITS_ARB 0x201B
#define WGL_ALPHA_SHIFT_ARB 0x201C
#define WGL_ACCUM_BITS_ARB 0x201D
#define WGL_ACCUM_RED_BITS_ARB 0x201E
#define WGL_ACCUM_GREEN_BITS_ARB 0x201F
#define WGL_ACCUM_BLUE_BITS_ARB 0x2020
#define WGL_ACCUM_ALPHA_BITS_ARB 0x2021
#define WGL_DEPTH_BITS_ARB 0x2022
#define WGL_STENCIL_BITS_ARB 0x2023
#define WGL_AUX_BUFFERS_ARB 0x2024
#define WGL_NO_ACCELERATION_ARB 0x2025
#define WGL_GENERIC_ACCELERATION_ARB 0x2026
#define WGL_FULL_ACCELERATION_ARB 0x2027
#define WGL_SWAP_EXCHANGE_ARB 0x2028
#define WGL_SWAP_COPY_ARB 0x2029
#define WGL_SWAP_UNDEFINED_ARB 0x202A
#define WGL_TYPE_RGBA_ARB 0x202B
#define WGL_TYPE_COLORINDEX_ARB 0x202C
#define WGL_DRAW_TO_PBUFFER_ARB 0x202D
#define WGL_MAX_PBUFFER_PIXELS_ARB 0x202E
#define WGL_MAX_PBUFFER_WIDTH_ARB 0x202F
#define WGL_MAX_PBUFFER_HEIGHT_ARB 0x2030
#define WGL_PBUFFER_LARGEST_ARB 0x2033
#define WGL_PBUFFER_WIDTH_ARB 0x2034
#define WGL_PBUFFER_HEIGHT_ARB 0x2035
#define WGL_PBUFFER_LOST_ARB 0x2036

// Integer attributes are (name, value) pairs ending with 0; float lists may
// be null. Booleans and the pixel type must be equal, bit counts at least
// the value; an unknown name fails the call. Matching formats come in index
// order, at most nMaxFormats of them.
typedef BOOL(WINAPI* PFNWGLCHOOSEPIXELFORMATARBPROC)(HDC hdc, const int* piAttribIList, const FLOAT* pfAttribFList,
                                                     UINT nMaxFormats, int* piFormats, UINT* nNumFormats);
typedef BOOL(WINAPI* PFNWGLGETPIXELFORMATATTRIBIVARBPROC)(HDC hdc, int iPixelFormat, int iLayerPlane,
                                                          UINT nAttributes, const int* piAttributes, int* piValues);
// A pbuffer of a format that draws to pbuffers; width and height of 0 or
// more; attributes: WGL_PBUFFER_LARGEST_ARB. NULL on failure.
typedef HPBUFFERARB(WINAPI* PFNWGLCREATEPBUFFERARBPROC)(HDC hDC, int iPixelFormat, int iWidth, int iHeight,
                                                        const int* piAttribList);
// The pbuffer's one device context (its format set).
typedef HDC(WINAPI* PFNWGLGETPBUFFERDCARBPROC)(HPBUFFERARB hPbuffer);
typedef int(WINAPI* PFNWGLRELEASEPBUFFERDCARBPROC)(HPBUFFERARB hPbuffer, HDC hDC);
// Also releases its device context; contexts current on it become current
// to none.
typedef BOOL(WINAPI* PFNWGLDESTROYPBUFFERARBPROC)(HPBUFFERARB hPbuffer);
// WGL_PBUFFER_WIDTH_ARB, WGL_PBUFFER_HEIGHT_ARB, WGL_PBUFFER_LOST_ARB.
typedef BOOL(WINAPI* PFNWGLQUERYPBUFFERARBPROC)(HPBUFFERARB hPbuffer, int iAttribute, int* piValue);
typedef const char*(WINAPI* PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC hdc);

namespace platform {

// Test switch: the faults the pbuffer calls show.
enum class PbufferFault {
    none,
    // wglGetProcAddress answers NULL for every name of the family.
    no_entry_points,
    // wglChoosePixelFormatARB fails.
    choose_fails,
    // wglCreatePbufferARB returns NULL.
    create_fails,
    // wglGetPbufferDCARB returns NULL.
    dc_fails,
};
void set_pbuffer_fault(PbufferFault fault);
// Test switch: makes WGL_PBUFFER_LOST_ARB report 1 for this pbuffer.
void set_pbuffer_lost(HPBUFFERARB pbuffer, bool lost);
// How many pbuffers exist (to see that nothing is left over).
int live_pbuffer_count();

}  // namespace platform
