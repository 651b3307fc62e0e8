/*
 * Implements the WGL calls for pixel formats and contexts on top of GLX. A format is set on a
 * device context first, wglCreateContext then makes a GLX context of that format, and
 * wglMakeCurrent binds the two on the calling thread. What is current is recorded twice: in
 * thread-local variables for the thread itself, and in the shared context table so that other
 * threads can see it. Both records must change together, and the table is used only under the
 * state lock.
 */
#include "platform/gl_context.h"

#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/dc_internal.h"
#include "platform/gl_context_internal.h"
#include "platform/gl_formats_internal.h"
#include "platform/state_internal.h"
#include "platform/threads_internal.h"
#include "platform/x11_display.h"

namespace platform {
namespace {

// A context behind a WGL handle. current_tid and current_dc are 0 and null while no thread has it
// current. group is the handle value of the context that began the share group, so equal values
// mean shared objects. ever_current is never reset, because it decides whether wglShareLists may
// still replace glx.
struct GLContext {
    HGLRC handle = nullptr;
    GLXContext glx = nullptr;
    int format = 0;
    uintptr_t group = 0;
    bool ever_current = false;
    DWORD current_tid = 0;
    HDC current_dc = nullptr;
    // Device contexts and drawables bound before with errors trapped: a
    // bind that once went through needs no round trip to check it again.
    std::vector<std::pair<HDC, unsigned long>> checked;
};

// Allocated once and never freed, so the table stays usable by threads still running while static
// objects are destroyed at exit.
std::map<uintptr_t, std::shared_ptr<GLContext>>& contexts() {
    static auto* table = new std::map<uintptr_t, std::shared_ptr<GLContext>>;
    return *table;
}

thread_local HGLRC t_current = nullptr;
thread_local HDC t_current_dc = nullptr;
// Kept beside the device context so that wglMakeCurrent notices when the same context gets a
// different drawable and binds again.
thread_local unsigned long t_current_drawable = 0;

std::shared_ptr<GLContext> find_context(HGLRC h) {
    auto it = contexts().find(handle_value(h));
    return it == contexts().end() ? nullptr : it->second;
}

GLXContext create_glx(const PixelFormat& f, GLXContext share) {
    Display* dpy = x11::display();
    if (!dpy) {
        return nullptr;
    }
    // X errors arrive asynchronously, so a non-null context proves nothing until the trap has
    // synced with the server. A context that came with an error is destroyed and reported as null.
    x11::ErrorTrap trap;
    GLXContext c = glXCreateNewContext(dpy, f.config, GLX_RGBA_TYPE, share, True);
    if (trap.sync_and_check() != 0 && c) {
        glXDestroyContext(dpy, c);
        c = nullptr;
    }
    return c;
}

// Unbinds the thread's context in GLX, then clears the table's record and the thread's own. The
// caller holds the state lock. t_current goes last because it is the key for finding the record.
void release_current() {
    if (!t_current) {
        return;
    }
    if (Display* dpy = x11::display()) {
        glXMakeContextCurrent(dpy, None, None, nullptr);
    }
    if (auto c = find_context(t_current)) {
        c->current_tid = 0;
        c->current_dc = nullptr;
    }
    t_current = nullptr;
    t_current_dc = nullptr;
    t_current_drawable = 0;
}

}  // namespace

bool release_current_on_dc(HDC hdc) {
    StateLock lock(state_mutex());
    if (t_current_dc == hdc) {
        release_current();
    }
    // A release above has already cleared this thread's entry, so a match left here belongs to
    // another thread, whose binding cannot be undone from this one.
    for (auto& [value, c] : contexts()) {
        (void)value;
        if (c->current_dc == hdc) {
            return false;
        }
    }
    return true;
}

bool describe_format(int index, PIXELFORMATDESCRIPTOR* out) {
    const PixelFormat* f = pixel_format(index);
    if (!f) {
        return false;
    }
    // Fields not set below, such as the accumulation bits and the layer masks, stay zero.
    PIXELFORMATDESCRIPTOR d{};
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = PFD_SUPPORT_OPENGL | (f->window ? PFD_DRAW_TO_WINDOW : 0) |
                (f->double_buffer ? PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE : 0);
    d.iPixelType = PFD_TYPE_RGBA;
    // Alpha counts towards the total: four channels of 8 bits give 32.
    d.cColorBits = static_cast<BYTE>(f->red + f->green + f->blue + f->alpha);
    d.cRedBits = static_cast<BYTE>(f->red);
    d.cRedShift = static_cast<BYTE>(f->red_shift);
    d.cGreenBits = static_cast<BYTE>(f->green);
    d.cGreenShift = static_cast<BYTE>(f->green_shift);
    d.cBlueBits = static_cast<BYTE>(f->blue);
    d.cBlueShift = static_cast<BYTE>(f->blue_shift);
    d.cAlphaBits = static_cast<BYTE>(f->alpha);
    d.cAlphaShift = static_cast<BYTE>(f->alpha_shift);
    d.cDepthBits = static_cast<BYTE>(f->depth);
    d.cStencilBits = static_cast<BYTE>(f->stencil);
    d.iLayerType = PFD_MAIN_PLANE;
    *out = d;
    return true;
}

}  // namespace platform

using namespace platform;

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd) {
    if (!ppfd || !find_dc(hdc) || ppfd->iPixelType != PFD_TYPE_RGBA) {
        return 0;
    }
    // These flags are requirements, the rest only preferences. describe_format never reports
    // bitmap or GDI drawing, so a request for either finds no format and returns 0.
    const DWORD hard = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI;
    int best = 0;
    // Starting below zero lets a format that meets the hard flags win even when it scores 0.
    int best_score = -1;
    for (int i = 1; pixel_format(i); ++i) {
        PIXELFORMATDESCRIPTOR d;
        describe_format(i, &d);
        if ((ppfd->dwFlags & hard) & ~d.dwFlags) {
            continue;
        }
        // The weights 4, 2 and 1 rank buffering over depth and stencil together: a format matching
        // only the buffering gets 4 and beats one matching only depth and stencil, with 3.
        int score = 0;
        if ((ppfd->dwFlags & PFD_DOUBLEBUFFER_DONTCARE) ||
            ((ppfd->dwFlags & PFD_DOUBLEBUFFER) == (d.dwFlags & PFD_DOUBLEBUFFER))) {
            score += 4;
        }
        if ((ppfd->dwFlags & PFD_DEPTH_DONTCARE) || d.cDepthBits >= ppfd->cDepthBits) {
            score += 2;
        }
        if (d.cStencilBits >= ppfd->cStencilBits) {
            score += 1;
        }
        // Strictly greater, so among equal scores the lowest index wins.
        if (score > best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*) {
    StateLock lock(state_mutex());
    auto dc = find_dc(hdc);
    const PixelFormat* f = pixel_format(format);
    if (!dc || !f || dc->kind == DeviceContext::Kind::screen) {
        return FALSE;
    }
    // 0 means no format yet. Once set it never changes here, because wglMakeCurrent compares it
    // with the format the context was made for.
    if (dc->pixel_format) {
        return dc->pixel_format == format ? TRUE : FALSE;
    }
    if (dc->kind == DeviceContext::Kind::window && !f->window) {
        return FALSE;
    }
    dc->pixel_format = format;
    return TRUE;
}

int GetPixelFormat(HDC hdc) {
    auto dc = find_dc(hdc);
    return dc ? dc->pixel_format : 0;
}

int DescribePixelFormat(HDC hdc, int iPixelFormat, UINT nBytes, LPPIXELFORMATDESCRIPTOR ppfd) {
    if (!find_dc(hdc)) {
        return 0;
    }
    int count = static_cast<int>(pixel_formats().size());
    // Without a descriptor only the count is wanted, and the index is not looked at.
    if (!ppfd) {
        return count;
    }
    PIXELFORMATDESCRIPTOR d;
    if (!describe_format(iPixelFormat, &d)) {
        return 0;
    }
    // Copies no more than the caller has room for, so a smaller nBytes gets just the leading
    // fields.
    std::memcpy(ppfd, &d, std::min<size_t>(nBytes, sizeof d));
    return count;
}

BOOL SwapBuffers(HDC hdc) {
    unsigned long drawable;
    // What the swap needs is copied out under the lock and the swap runs after it is released,
    // since glXSwapBuffers can wait for the display and would hold up other threads.
    bool swap;
    {
        StateLock lock(state_mutex());
        auto dc = find_dc(hdc);
        const PixelFormat* f = dc ? pixel_format(dc->pixel_format) : nullptr;
        if (!f) {
            return FALSE;
        }
        drawable = dc->drawable;
        swap = dc->kind == DeviceContext::Kind::window && f->double_buffer;
    }
    Display* dpy = x11::display();
    if (swap && dpy) {
        glXSwapBuffers(dpy, drawable);
    }
    return TRUE;
}

HGLRC wglCreateContext(HDC hdc) {
    StateLock lock(state_mutex());
    auto dc = find_dc(hdc);
    const PixelFormat* f = dc ? pixel_format(dc->pixel_format) : nullptr;
    if (!f) {
        return nullptr;
    }
    GLXContext glx = create_glx(*f, nullptr);
    if (!glx) {
        return nullptr;
    }
    auto c = std::make_shared<GLContext>();
    uintptr_t value = next_handle_value();
    c->handle = handle_from_value<HGLRC>(value);
    c->glx = glx;
    c->format = dc->pixel_format;
    // A new context forms a group of its own, named by its own handle value.
    c->group = value;
    contexts()[value] = c;
    return c->handle;
}

BOOL wglDeleteContext(HGLRC hglrc) {
    StateLock lock(state_mutex());
    auto c = find_context(hglrc);
    if (!c) {
        return FALSE;
    }
    // GLX can unbind a context only from the thread that has it, so one current elsewhere is
    // refused before anything is changed.
    if (c->current_tid && c->current_tid != current_thread_id()) {
        return FALSE;
    }
    if (t_current == hglrc) {
        release_current();
    }
    if (Display* dpy = x11::display()) {
        glXDestroyContext(dpy, c->glx);
    }
    contexts().erase(handle_value(hglrc));
    return TRUE;
}

BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc) {
    StateLock lock(state_mutex());
    if (!hglrc) {
        release_current();
        return TRUE;
    }
    auto c = find_context(hglrc);
    auto dc = find_dc(hdc);
    Display* dpy = x11::display();
    // Failures up to the GLX call leave the thread's previous context current; a failure of the
    // call itself leaves none.
    if (!c || !dc || !dpy || dc->pixel_format != c->format || !dc->drawable) {
        return FALSE;
    }
    DWORD me = current_thread_id();
    if (c->current_tid && c->current_tid != me) {
        return FALSE;
    }
    // Already current here on this drawable: nothing for GLX to do.
    if (t_current == hglrc && t_current_dc == hdc && t_current_drawable == dc->drawable && c->current_tid == me) {
        return TRUE;
    }
    const std::pair<HDC, unsigned long> target{hdc, dc->drawable};
    const bool checked = std::find(c->checked.begin(), c->checked.end(), target) != c->checked.end();
    Bool ok;
    if (checked) {
        ok = glXMakeContextCurrent(dpy, dc->drawable, dc->drawable, c->glx);
    } else {
        x11::ErrorTrap trap;
        ok = glXMakeContextCurrent(dpy, dc->drawable, dc->drawable, c->glx);
        // GLX may report success before the server has answered, so the first bind of a pair waits
        // for a possible error. Only pairs that pass are remembered, and later binds skip that
        // wait.
        if (ok && trap.sync_and_check() != 0) {
            ok = False;
        }
        if (ok) {
            c->checked.push_back(target);
        }
    }
    if (!ok) {
        // What was current before may be no longer.
        if (auto old = find_context(t_current)) {
            old->current_tid = 0;
            old->current_dc = nullptr;
        }
        // The old binding can't be relied on after a failure, so GLX and both records are all
        // brought to "none current".
        glXMakeContextCurrent(dpy, None, None, nullptr);
        t_current = nullptr;
        t_current_dc = nullptr;
        t_current_drawable = 0;
        return FALSE;
    }
    // The context being replaced is freed for other threads. When only the drawable changes, the
    // same record is simply overwritten below.
    if (t_current && t_current != hglrc) {
        if (auto old = find_context(t_current)) {
            old->current_tid = 0;
            old->current_dc = nullptr;
        }
    }
    c->current_tid = me;
    c->current_dc = hdc;
    c->ever_current = true;
    t_current = hglrc;
    t_current_dc = hdc;
    t_current_drawable = dc->drawable;
    return TRUE;
}

HGLRC wglGetCurrentContext() { return t_current; }

HDC wglGetCurrentDC() { return t_current_dc; }

BOOL wglShareLists(HGLRC hglrc1, HGLRC hglrc2) {
    StateLock lock(state_mutex());
    auto source = find_context(hglrc1);
    auto target = find_context(hglrc2);
    if (!source || !target || source == target) {
        return FALSE;
    }
    if (target->group == source->group) {
        return TRUE;
    }
    // A target that was never current also has an empty checked list, so no remembered bind can
    // refer to the GLX context replaced below.
    if (target->ever_current || target->current_tid) {
        return FALSE;
    }
    const PixelFormat* f = pixel_format(target->format);
    // The replacement is made before the old context is destroyed, so a failure leaves the target
    // usable. Its handle stays the same and callers notice no change.
    GLXContext glx = f ? create_glx(*f, source->glx) : nullptr;
    if (!glx) {
        return FALSE;
    }
    glXDestroyContext(x11::display(), target->glx);
    target->glx = glx;
    target->group = source->group;
    return TRUE;
}

PROC wglGetProcAddress(LPCSTR lpszProc) {
    // t_current belongs to the calling thread, so a context current on another thread does not
    // count.
    if (!lpszProc || !t_current) {
        return nullptr;
    }
    if (std::strncmp(lpszProc, "wgl", 3) == 0) {
        return pbuffer_proc_address(lpszProc);
    }
    if (std::strncmp(lpszProc, "gl", 2) == 0) {
        return reinterpret_cast<PROC>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(lpszProc)));
    }
    return nullptr;
}
