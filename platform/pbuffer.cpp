/*
 * Implements the WGL pbuffer and pixel-format calls on GLX and hands them out by name through
 * pbuffer_proc_address. choose_pixel_format matches attribute lists against the pixel-format
 * table, the index it gives goes to create_pbuffer, and the handle from there leads to the device
 * context, the queries and the destruction. The handle map and the test fault are shared state
 * under state_mutex(); find_pbuffer and pstate take no lock themselves, so their callers must hold
 * it.
 */
#include "platform/pbuffer.h"

#include <GL/glx.h>

#include <cstring>
#include <map>

#include "platform/dc_internal.h"
#include "platform/gl_context_internal.h"
#include "platform/gl_formats_internal.h"
#include "platform/state_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

// One live pbuffer. The GLX surface and its single device context are made together in
// create_pbuffer and released together in destroy_pbuffer. `lost` changes only through
// set_pbuffer_lost.
struct Pbuffer {
    HPBUFFERARB handle = nullptr;
    GLXPbuffer glx = 0;
    int format = 0;
    HDC dc = nullptr;
    bool lost = false;
};

// Buffers are keyed by the numeric handle value, so a stale or made-up handle is just not found
// and is never dereferenced.
struct PbufferState {
    std::map<uintptr_t, std::shared_ptr<Pbuffer>> buffers;
    PbufferFault fault = PbufferFault::none;
};

PbufferState& pstate() {
    // Allocated once and never deleted, so it stays usable while static objects are destroyed at
    // exit.
    static auto* s = new PbufferState;
    return *s;
}

std::shared_ptr<Pbuffer> find_pbuffer(HPBUFFERARB h) {
    auto it = pstate().buffers.find(handle_value(h));
    return it == pstate().buffers.end() ? nullptr : it->second;
}

int config_attrib(GLXFBConfig c, int name) {
    int value = 0;
    glXGetFBConfigAttrib(x11::display(), c, name, &value);
    return value;
}

// How a requested value is compared with the format's: equal, at least as large, or accepted
// without ruling any format out.
enum class Match { exact, minimum, ignored };

// A format's value of a pixel-format attribute; false for unknown names.
bool format_attribute(int index, int name, int* value, Match* match) {
    // An index without a format answers false just like an unknown name, so callers cannot tell
    // the two apart.
    const PixelFormat* f = pixel_format(index);
    if (!f) {
        return false;
    }
    *match = Match::exact;
    switch (name) {
        // The table's size is the same for every format, so it cannot help to choose one and is
        // not compared.
        case WGL_NUMBER_PIXEL_FORMATS_ARB:
            *value = static_cast<int>(pixel_formats().size());
            *match = Match::ignored;
            return true;
        case WGL_DRAW_TO_WINDOW_ARB:
            *value = f->window ? 1 : 0;
            return true;
        case WGL_DRAW_TO_PBUFFER_ARB:
            *value = f->pbuffer ? 1 : 0;
            return true;
        case WGL_SUPPORT_OPENGL_ARB:
            *value = 1;
            return true;
        case WGL_DOUBLE_BUFFER_ARB:
            *value = f->double_buffer ? 1 : 0;
            return true;
        case WGL_PIXEL_TYPE_ARB:
            *value = WGL_TYPE_RGBA_ARB;
            return true;
        case WGL_ACCELERATION_ARB:
            *value = WGL_FULL_ACCELERATION_ARB;
            return true;
        // Compared for equality: a request for WGL_SWAP_COPY_ARB matches no format.
        case WGL_SWAP_METHOD_ARB:
            *value = f->double_buffer ? WGL_SWAP_EXCHANGE_ARB : WGL_SWAP_UNDEFINED_ARB;
            return true;
        // Features reported as absent. The match is exact, so asking for WGL_STEREO_ARB with 1
        // rules out every format, while asking with 0 changes nothing.
        case WGL_DRAW_TO_BITMAP_ARB:
        case WGL_NEED_PALETTE_ARB:
        case WGL_NEED_SYSTEM_PALETTE_ARB:
        case WGL_SWAP_LAYER_BUFFERS_ARB:
        case WGL_TRANSPARENT_ARB:
        case WGL_SHARE_DEPTH_ARB:
        case WGL_SHARE_STENCIL_ARB:
        case WGL_SHARE_ACCUM_ARB:
        case WGL_SUPPORT_GDI_ARB:
        case WGL_STEREO_ARB:
            *value = 0;
            return true;
        default:
            break;
    }
    *match = Match::minimum;
    switch (name) {
        // Alpha is not part of the sum. A request for 24 accepts 8 + 8 + 8 and rejects 5 + 6 + 5 =
        // 16.
        case WGL_COLOR_BITS_ARB:
            *value = f->red + f->green + f->blue;
            return true;
        case WGL_RED_BITS_ARB:
            *value = f->red;
            return true;
        case WGL_GREEN_BITS_ARB:
            *value = f->green;
            return true;
        case WGL_BLUE_BITS_ARB:
            *value = f->blue;
            return true;
        case WGL_ALPHA_BITS_ARB:
            *value = f->alpha;
            return true;
        case WGL_DEPTH_BITS_ARB:
            *value = f->depth;
            return true;
        case WGL_STENCIL_BITS_ARB:
            *value = f->stencil;
            return true;
        // No format has these, so a request passes only with a value of 0 or less.
        case WGL_NUMBER_OVERLAYS_ARB:
        case WGL_NUMBER_UNDERLAYS_ARB:
        case WGL_ACCUM_BITS_ARB:
        case WGL_ACCUM_RED_BITS_ARB:
        case WGL_ACCUM_GREEN_BITS_ARB:
        case WGL_ACCUM_BLUE_BITS_ARB:
        case WGL_ACCUM_ALPHA_BITS_ARB:
        case WGL_AUX_BUFFERS_ARB:
            *value = 0;
            return true;
        // Formats that cannot draw to pbuffers report limits of 0 without GLX being asked.
        case WGL_MAX_PBUFFER_PIXELS_ARB:
            *value = f->pbuffer ? config_attrib(f->config, GLX_MAX_PBUFFER_PIXELS) : 0;
            return true;
        case WGL_MAX_PBUFFER_WIDTH_ARB:
            *value = f->pbuffer ? config_attrib(f->config, GLX_MAX_PBUFFER_WIDTH) : 0;
            return true;
        case WGL_MAX_PBUFFER_HEIGHT_ARB:
            *value = f->pbuffer ? config_attrib(f->config, GLX_MAX_PBUFFER_HEIGHT) : 0;
            return true;
        default:
            break;
    }
    *match = Match::ignored;
    switch (name) {
        // Shifts can be read back but never reject a format.
        case WGL_RED_SHIFT_ARB:
            *value = f->red_shift;
            return true;
        case WGL_GREEN_SHIFT_ARB:
            *value = f->green_shift;
            return true;
        case WGL_BLUE_SHIFT_ARB:
            *value = f->blue_shift;
            return true;
        case WGL_ALPHA_SHIFT_ARB:
            *value = f->alpha_shift;
            return true;
        default:
            return false;
    }
}

// 1 matches, 0 does not, -1 unknown attribute.
int format_matches(int index, const int* ints, const FLOAT* floats) {
    bool ok = true;
    auto check = [&](int name, int wanted) {
        int value = 0;
        Match match;
        if (!format_attribute(index, name, &value, &match)) {
            return false;
        }
        // A mismatch only clears `ok` and the walk goes on, because an unknown name later in the
        // list must still turn the answer into -1.
        if ((match == Match::exact && value != wanted) || (match == Match::minimum && value < wanted)) {
            ok = false;
        }
        return true;
    };
    // Only the name position is tested for the closing 0, so a pair with value 0 does not end the
    // list. A null list asks for nothing.
    for (const int* a = ints; a && a[0]; a += 2) {
        if (!check(a[0], a[1])) {
            return -1;
        }
    }
    // Names and values are cut to integers, so a wanted 23.9 counts as 23. The attribute names are
    // small enough for a float to hold exactly.
    for (const FLOAT* a = floats; a && a[0] != 0.0f; a += 2) {
        if (!check(static_cast<int>(a[0]), static_cast<int>(a[1]))) {
            return -1;
        }
    }
    return ok ? 1 : 0;
}

BOOL WINAPI choose_pixel_format(HDC hdc, const int* piAttribIList, const FLOAT* pfAttribFList, UINT nMaxFormats,
                                int* piFormats, UINT* nNumFormats) {
    StateLock lock(state_mutex());
    if (pstate().fault == PbufferFault::choose_fails || !find_dc(hdc) || !piFormats || !nNumFormats) {
        return FALSE;
    }
    UINT n = 0;
    // Format indices start at 1 and the first index without a format ends the loop.
    for (int i = 1; pixel_format(i); ++i) {
        int m = format_matches(i, piAttribIList, pfAttribFList);
        // Whether a name is known does not depend on the format, so this happens at i = 1, before
        // anything is written to piFormats.
        if (m < 0) {
            return FALSE;
        }
        // Counts the formats stored, not all that match: with five matches and nMaxFormats of 1
        // the caller gets 1. No match at all is still TRUE with a count of 0, so callers must look
        // at the count.
        if (m == 1 && n < nMaxFormats) {
            piFormats[n++] = i;
        }
    }
    *nNumFormats = n;
    return TRUE;
}

BOOL WINAPI get_pixel_format_attribiv(HDC hdc, int iPixelFormat, int iLayerPlane, UINT nAttributes,
                                      const int* piAttributes, int* piValues) {
    StateLock lock(state_mutex());
    if (!find_dc(hdc) || iLayerPlane != 0 || !piAttributes || !piValues) {
        return FALSE;
    }
    for (UINT i = 0; i < nAttributes; ++i) {
        Match match;
        // The number of formats is asked of format 1, so a caller can learn it before it has a
        // valid index of its own.
        int format = piAttributes[i] == WGL_NUMBER_PIXEL_FORMATS_ARB ? 1 : iPixelFormat;
        // Values go straight into the caller's array; when the third name is unknown, the first
        // two values have already been written.
        if (!format_attribute(format, piAttributes[i], &piValues[i], &match)) {
            return FALSE;
        }
    }
    return TRUE;
}

// Programs look for an extension here before they ask for its calls, so the list has to agree with
// the table in pbuffer_proc_address.
const char* WINAPI get_extensions_string(HDC) {
    return "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_pbuffer";
}

HPBUFFERARB WINAPI create_pbuffer(HDC hDC, int iPixelFormat, int iWidth, int iHeight, const int* piAttribList) {
    StateLock lock(state_mutex());
    const PixelFormat* f = pixel_format(iPixelFormat);
    Display* dpy = x11::display();
    if (pstate().fault == PbufferFault::create_fails || !find_dc(hDC) || !f || !f->pbuffer || !dpy || iWidth < 0 ||
        iHeight < 0) {
        return nullptr;
    }
    int largest = 0;
    for (const int* a = piAttribList; a && a[0]; a += 2) {
        // The one attribute accepted; another name fails the call before GLX is asked for
        // anything. Any nonzero value counts as 1.
        if (a[0] != WGL_PBUFFER_LARGEST_ARB) {
            return nullptr;
        }
        largest = a[1] ? 1 : 0;
    }
    // Preserved contents ask the server to keep the image instead of dropping it when memory runs
    // short.
    const int attribs[] = {GLX_PBUFFER_WIDTH,    iWidth, GLX_PBUFFER_HEIGHT,     iHeight,
                           GLX_LARGEST_PBUFFER, largest, GLX_PRESERVED_CONTENTS, True,
                           None};
    // X errors arrive asynchronously and the id is chosen on the client's side, so a nonzero glx
    // proves nothing until sync_and_check has collected the server's answer.
    x11::ErrorTrap trap;
    GLXPbuffer glx = glXCreatePbuffer(dpy, f->config, attribs);
    if (trap.sync_and_check() != 0) {
        if (glx) {
            glXDestroyPbuffer(dpy, glx);
        }
        return nullptr;
    }
    if (!glx) {
        return nullptr;
    }
    auto p = std::make_shared<Pbuffer>();
    // The same number is the handle given out and the key in the map, which is how find_pbuffer
    // gets back from one to the other.
    uintptr_t value = next_handle_value();
    p->handle = handle_from_value<HPBUFFERARB>(value);
    p->glx = glx;
    p->format = iPixelFormat;
    p->dc = create_dc(DeviceContext::Kind::pbuffer, nullptr, glx, iPixelFormat);
    pstate().buffers[value] = p;
    return p->handle;
}

// Each call returns the same context and nothing is counted, so two gets do not need two releases.
HDC WINAPI get_pbuffer_dc(HPBUFFERARB hPbuffer) {
    StateLock lock(state_mutex());
    auto p = find_pbuffer(hPbuffer);
    if (!p || pstate().fault == PbufferFault::dc_fails) {
        return nullptr;
    }
    return p->dc;
}

// Only confirms that the context belongs to this pbuffer; it stays valid until destroy_pbuffer.
int WINAPI release_pbuffer_dc(HPBUFFERARB hPbuffer, HDC hDC) {
    StateLock lock(state_mutex());
    auto p = find_pbuffer(hPbuffer);
    return p && p->dc == hDC ? 1 : 0;
}

BOOL WINAPI destroy_pbuffer(HPBUFFERARB hPbuffer) {
    StateLock lock(state_mutex());
    auto p = find_pbuffer(hPbuffer);
    if (!p) {
        return FALSE;
    }
    // Never pull the surface from under another thread's context.
    if (!release_current_on_dc(p->dc)) {
        // The pbuffer is still in the map, so the same handle can be destroyed later, once the
        // other thread has let go.
        return FALSE;
    }
    if (Display* dpy = x11::display()) {
        glXDestroyPbuffer(dpy, p->glx);
    }
    destroy_dc(p->dc);
    // From here on the handle is unknown and a second destroy returns FALSE. `p` keeps the record
    // itself alive until the return.
    pstate().buffers.erase(handle_value(hPbuffer));
    return TRUE;
}

BOOL WINAPI query_pbuffer(HPBUFFERARB hPbuffer, int iAttribute, int* piValue) {
    StateLock lock(state_mutex());
    auto p = find_pbuffer(hPbuffer);
    Display* dpy = x11::display();
    if (!p || !piValue || !dpy) {
        return FALSE;
    }
    unsigned int value = 0;
    switch (iAttribute) {
        case WGL_PBUFFER_WIDTH_ARB:
            // The size is read from GLX and not from the request, since a pbuffer made with the
            // largest attribute may come out smaller than asked.
            glXQueryDrawable(dpy, p->glx, GLX_WIDTH, &value);
            *piValue = static_cast<int>(value);
            return TRUE;
        case WGL_PBUFFER_HEIGHT_ARB:
            glXQueryDrawable(dpy, p->glx, GLX_HEIGHT, &value);
            *piValue = static_cast<int>(value);
            return TRUE;
        case WGL_PBUFFER_LOST_ARB:
            *piValue = p->lost ? 1 : 0;
            return TRUE;
        default:
            return FALSE;
    }
}

struct Entry {
    const char* name;
    PROC proc;
};

// Brings entry points of different signatures to one type for the table. Callers must cast back to
// the matching PFNWGL type before calling.
template <class F>
PROC as_proc(F f) {
    return reinterpret_cast<PROC>(f);
}

}  // namespace

// Finds an entry point by its exact, case-sensitive name; null for names not in the table. `name`
// must not be null, since strcmp reads it.
PROC pbuffer_proc_address(const char* name) {
    static const Entry entries[] = {
        {"wglChoosePixelFormatARB", as_proc(&choose_pixel_format)},
        {"wglGetPixelFormatAttribivARB", as_proc(&get_pixel_format_attribiv)},
        {"wglGetExtensionsStringARB", as_proc(&get_extensions_string)},
        {"wglCreatePbufferARB", as_proc(&create_pbuffer)},
        {"wglGetPbufferDCARB", as_proc(&get_pbuffer_dc)},
        {"wglReleasePbufferDCARB", as_proc(&release_pbuffer_dc)},
        {"wglDestroyPbufferARB", as_proc(&destroy_pbuffer)},
        {"wglQueryPbufferARB", as_proc(&query_pbuffer)},
    };
    {
        StateLock lock(state_mutex());
        if (pstate().fault == PbufferFault::no_entry_points) {
            return nullptr;
        }
    }
    for (const Entry& e : entries) {
        if (std::strcmp(e.name, name) == 0) {
            return e.proc;
        }
    }
    return nullptr;
}

// One fault is active at a time and stays until it is replaced; `none` ends it.
void set_pbuffer_fault(PbufferFault fault) {
    StateLock lock(state_mutex());
    pstate().fault = fault;
}

void set_pbuffer_lost(HPBUFFERARB pbuffer, bool lost) {
    StateLock lock(state_mutex());
    // An unknown handle is ignored.
    if (auto p = find_pbuffer(pbuffer)) {
        p->lost = lost;
    }
}

int live_pbuffer_count() {
    StateLock lock(state_mutex());
    return static_cast<int>(pstate().buffers.size());
}

}  // namespace platform
