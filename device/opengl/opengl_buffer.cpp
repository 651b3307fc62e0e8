/*
 * Renders off screen into a WGL pbuffer with its own context, which shares textures with the
 * driver's context. init builds the pbuffer, context and, for a texture target, a texture of the
 * same size. A frame then runs activate, drawing, flush; flush copies the image into the texture,
 * which bind_texture offers to the driver's context. Pixels can also be read back to memory. The
 * buffer is ready only while m_uState is 0.
 */
#include "device/opengl/opengl_buffer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

#include "device/opengl/opengl_driver.h"
#include "platform/debug_output.h"

namespace {

struct PbufferCalls {
    PFNWGLCHOOSEPIXELFORMATARBPROC choose_pixel_format = nullptr;
    PFNWGLCREATEPBUFFERARBPROC create_pbuffer = nullptr;
    PFNWGLDESTROYPBUFFERARBPROC destroy_pbuffer = nullptr;
    PFNWGLGETPBUFFERDCARBPROC get_pbuffer_dc = nullptr;
    PFNWGLRELEASEPBUFFERDCARBPROC release_pbuffer_dc = nullptr;
    PFNWGLQUERYPBUFFERARBPROC query_pbuffer = nullptr;
    PFNWGLGETPIXELFORMATATTRIBIVARBPROC get_pixel_format_attribiv = nullptr;
    PFNWGLGETEXTENSIONSSTRINGARBPROC get_extensions_string = nullptr;
    bool loaded = false;
};

PbufferCalls& calls()
{
    // One table serves all buffers, so the entry points are looked up once they have loaded
    // successfully.
    static PbufferCalls c;
    return c;
}

template <class F>
void look_up(F& out, const char* name)
{
    // wglGetProcAddress needs a current OpenGL context and returns null without one.
    out = reinterpret_cast<F>(wglGetProcAddress(name));
}

bool load_pbuffer_ext()
{
    PbufferCalls& c = calls();
    if (c.loaded)
        return true;
    look_up(c.choose_pixel_format, "wglChoosePixelFormatARB");
    look_up(c.create_pbuffer, "wglCreatePbufferARB");
    look_up(c.destroy_pbuffer, "wglDestroyPbufferARB");
    look_up(c.get_pbuffer_dc, "wglGetPbufferDCARB");
    look_up(c.release_pbuffer_dc, "wglReleasePbufferDCARB");
    look_up(c.query_pbuffer, "wglQueryPbufferARB");
    look_up(c.get_pixel_format_attribiv, "wglGetPixelFormatAttribivARB");
    look_up(c.get_extensions_string, "wglGetExtensionsStringARB");
    if (c.get_extensions_string)
        c.get_extensions_string(wglGetCurrentDC());
    // The extension string call is optional and not counted here. After a failure `loaded` stays
    // false, so the next init tries again.
    c.loaded = c.choose_pixel_format && c.create_pbuffer && c.destroy_pbuffer && c.get_pbuffer_dc &&
               c.release_pbuffer_dc && c.query_pbuffer && c.get_pixel_format_attribiv;
    return c.loaded;
}

void debug_check(const char* what)
{
    GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    // glGetError hands back one recorded error and clears it, so an error reported here may stem
    // from an earlier call than `what` names.
    const GLubyte* text = gluErrorString(error);
    std::string line = std::string(what) + " " + (text ? reinterpret_cast<const char*>(text) : "?") + "\n";
    OutputDebugStringA(line.c_str());
}

void unbind_textures()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_1D, 0);
}

void set_texture_parameters(GLint wrap)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

OpenGLBufferC::OpenGLBufferC(OpenGLDriverC* device)
    : m_pDevice(device), m_pViewArea(new OpenGLViewAreaC())
{
    m_uState = 1;
}

OpenGLBufferC::~OpenGLBufferC()
{
    release_buffer();
    DataObjectI::release(m_pViewArea);
}

bool OpenGLBufferC::extensions_loaded() { return calls().loaded; }

DevicePartC* OpenGLBufferC::query_interface(SuperClassIdC id)
{
    // The buffer keeps its own reference to the view area and releases it in the destructor.
    return id == SUPER_CLASS_VIEW_AREA ? m_pViewArea : nullptr;
}

void OpenGLBufferC::set_render_device(GraphicsDriverC* driver)
{
    // The class id is checked before the cast; any other driver leaves the pointer null, and init
    // then fails.
    bool opengl = driver && driver->get_class_id() == CLASS_ID_OPENGL_DRIVER;
    m_pDevice = opengl ? static_cast<OpenGLDriverC*>(driver) : nullptr;
}

void OpenGLBufferC::delete_texture()
{
    if (!m_uTexture)
        return;
    // The name belongs to our share group; delete it there, whatever is
    // current now (a name of another group must not be hit).
    HDC previous_dc = wglGetCurrentDC();
    HGLRC previous = wglGetCurrentContext();
    // When our context is already current there is nothing to switch or restore.
    bool swap = previous != m_hGLRC;
    if (m_hGLRC && (!swap || wglMakeCurrent(m_hDC, m_hGLRC))) {
        glDeleteTextures(1, &m_uTexture);
        if (swap)
            wglMakeCurrent(previous_dc, previous);
    }
    m_uTexture = 0;
}

void OpenGLBufferC::release_buffer()
{
    // The order matters: deleting the texture needs the context, the context must go before its
    // DC, and the DC must be released before the pbuffer is destroyed.
    delete_texture();
    if (m_hGLRC) {
        if (wglGetCurrentContext() == m_hGLRC)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hGLRC);
        m_hGLRC = nullptr;
    }
    if (m_hPbuffer) {
        if (m_hDC)
            calls().release_pbuffer_dc(m_hPbuffer, m_hDC);
        calls().destroy_pbuffer(m_hPbuffer);
        m_hPbuffer = nullptr;
    }
    m_hDC = nullptr;
    m_uState = 1;
}

bool OpenGLBufferC::init(int kind, int width, int height)
{
    m_uState = 1;
    if (!load_pbuffer_ext())
        return false;
    // Clears what an earlier init left, including one that failed halfway: the failure returns
    // below keep their handles for this call or the destructor to free.
    release_buffer();
    if (!m_pDevice)
        return false;
    m_pDevice->activate();

    HDC device_dc = m_pDevice->get_dc();
    // Pairs of attribute and value, ended by 0. The 1s for depth and stencil are minimum bit
    // counts.
    const int attributes[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                              WGL_DEPTH_BITS_ARB,      1, WGL_STENCIL_BITS_ARB, 1,
                              WGL_SUPPORT_OPENGL_ARB,  1, 0};
    int formats[256] = {};
    UINT count = 0;
    if (!calls().choose_pixel_format(device_dc, attributes, nullptr, 256, formats, &count) || count == 0)
        return false;
    // Only the first matching format is tried.
    m_hPbuffer = calls().create_pbuffer(device_dc, formats[0], width, height, nullptr);
    if (!m_hPbuffer)
        return false;
    m_hDC = calls().get_pbuffer_dc(m_hPbuffer);
    if (!m_hDC)
        return false;
    m_hGLRC = wglCreateContext(m_hDC);
    if (!m_hGLRC)
        return false;
    // Sharing must be set up before the new context owns any objects, so it precedes
    // glGenTextures.
    if (!wglShareLists(m_pDevice->get_gl_context(), m_hGLRC))
        return false;

    int real_width = 0;
    int real_height = 0;
    // The size is read back from the pbuffer, and the view area and texture follow that rather
    // than the requested numbers.
    calls().query_pbuffer(m_hPbuffer, WGL_PBUFFER_WIDTH_ARB, &real_width);
    calls().query_pbuffer(m_hPbuffer, WGL_PBUFFER_HEIGHT_ARB, &real_height);
    if (real_width && real_height) {
        m_pViewArea->set_dimension(0, 0, real_width, real_height);
        if (kind == RENDER_TARGET_TEXTURE) {
            HDC previous_dc = wglGetCurrentDC();
            HGLRC previous = wglGetCurrentContext();
            unbind_textures();
            wglMakeCurrent(m_hDC, m_hGLRC);
            glGenTextures(1, &m_uTexture);
            glBindTexture(GL_TEXTURE_2D, m_uTexture);
            set_texture_parameters(GL_CLAMP);
            // The null data pointer only reserves storage; flush fills it.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, real_width, real_height, 0, GL_RGB, GL_FLOAT, nullptr);
            wglMakeCurrent(previous_dc, previous);
        }
    }
    debug_check("OpenGLBufferC::init() [done]");
    // Set only on success, so a failed rebuild in activate leaves the earlier kind in place.
    m_iKind = kind;
    m_uState = 0;
    return true;
}

void OpenGLBufferC::activate()
{
    if (!m_hPbuffer || !m_hGLRC)
        return;
    // Bindings belong to a context, so this clears those of the outgoing one before the switch.
    unbind_textures();
    if (!wglMakeCurrent(m_hDC, m_hGLRC))
        return;
    int lost = 0;
    // Windows can discard a pbuffer's memory, for instance on a display mode change. The buffer is
    // then rebuilt at the same size and kind, but its former image is gone.
    if (calls().query_pbuffer(m_hPbuffer, WGL_PBUFFER_LOST_ARB, &lost) && lost) {
        int kind = m_iKind;
        int width = m_pViewArea->get_width();
        int height = m_pViewArea->get_height();
        release_buffer();
        // A buffer that cannot be made again stays unready; what is current
        // then is the driver's, which must keep its own viewport.
        if (!init(kind, width, height))
            return;
        // init leaves the driver's context current.
        if (!wglMakeCurrent(m_hDC, m_hGLRC))
            return;
    }
    glViewport(0, 0, m_pViewArea->get_width(), m_pViewArea->get_height());
    m_pViewArea->apply();
}

void OpenGLBufferC::flush()
{
    if (!m_hPbuffer)
        return;
    // Works on whatever context is current, so activate must have come first and nothing else been
    // made current since.
    glFlush();
    if (m_iKind == RENDER_TARGET_TEXTURE && m_uTexture) {
        glBindTexture(GL_TEXTURE_2D, m_uTexture);
        debug_check("OpenGLBufferC::flush() [bind]");
        // Copies from the lower left corner over the full view area, which has the size init gave
        // the texture.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_pViewArea->get_width(), m_pViewArea->get_height());
        debug_check("OpenGLBufferC::flush() [copy]");
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void OpenGLBufferC::bind_texture(GraphicsDriverC* driver, int /*unused*/)
{
    if (!driver || driver->get_class_id() != CLASS_ID_OPENGL_DRIVER || !m_uTexture)
        return;
    debug_check("OpenGLBufferC::bind_texture [has tex ID]");
    glBindTexture(GL_TEXTURE_2D, m_uTexture);
    debug_check("OpenGLBufferC::bind_texture [bind]");
    // Wrap mode is stored in the texture object, so this replaces the GL_CLAMP set in init.
    set_texture_parameters(GL_REPEAT);
}

void OpenGLBufferC::read_pixels(int kind, void* destination)
{
    if (!m_hPbuffer || !destination)
        return;
    GLenum format = 0;
    GLenum type = GL_UNSIGNED_BYTE;
    // `destination` must hold width * height pixels of the view area: 3 bytes each for RGB, 4 for
    // RGBA, one float for depth, 1 byte for alpha or stencil. An unknown kind leaves it untouched.
    switch (kind) {
    case READ_PIXELS_RGB:
        format = GL_RGB;
        break;
    case READ_PIXELS_RGBA:
        format = GL_RGBA;
        break;
    case READ_PIXELS_ALPHA:
        format = GL_ALPHA;
        break;
    case READ_PIXELS_DEPTH:
        format = GL_DEPTH_COMPONENT;
        type = GL_FLOAT;
        break;
    case READ_PIXELS_STENCIL:
        format = GL_STENCIL_INDEX;
        break;
    default:
        return;
    }
    GLint previous = GL_FRONT;
    glGetIntegerv(GL_READ_BUFFER, &previous);
    glReadBuffer(GL_FRONT_LEFT);
    glPixelStorei(GL_PACK_SWAP_BYTES, 0);
    glPixelStorei(GL_PACK_LSB_FIRST, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Rows are packed without padding: 101 RGB pixels take 303 bytes, where the default alignment
    // of 4 would make it 304. These pack settings stay in force afterwards; only the read buffer
    // is restored.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_pViewArea->get_width(), m_pViewArea->get_height(), format, type, destination);
    glReadBuffer(static_cast<GLenum>(previous));
}
