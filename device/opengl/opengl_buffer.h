#pragma once
#include "device/opengl/opengl_view_area.h"
#include "platform/pbuffer.h"
#include "player/sdk/render_target.h"

class OpenGLDriverC;

// An off-screen pixel buffer with its own GL context (sharing lists and
// textures with the driver's), its own viewport and, for kind 1, a texture
// that receives the buffer's picture at every flush. The state word is 1
// while the buffer needs initialisation, 0 once it is ready.
class OpenGLBufferC : public RenderTargetC {
public:
    explicit OpenGLBufferC(OpenGLDriverC* device = nullptr);
    ~OpenGLBufferC() override;
    OpenGLBufferC(const OpenGLBufferC&) = delete;
    OpenGLBufferC& operator=(const OpenGLBufferC&) = delete;

    DataObjectI* create() override { return new OpenGLBufferC(); }
    ClassIdC get_class_id() override { return CLASS_ID_OPENGL_BUFFER; }
    const char* get_class_name() override { return "OpenGLBuffer"; }
    // The own viewport for the viewport super-class, otherwise null.
    DevicePartC* query_interface(SuperClassIdC id) override;

    // A driver that is no OpenGL driver leaves the buffer without one, and
    // init then fails.
    void set_render_device(GraphicsDriverC* driver) override;
    // Needs the driver's window; the pixel-buffer calls are looked up in the
    // context current at the call.
    bool init(int kind, int width, int height) override;
    void flush() override;
    // Only for the OpenGL driver, and only with a texture.
    void bind_texture(GraphicsDriverC* driver, int unused) override;
    // Reads the viewport's width x height pixels of the current context.
    void read_pixels(int kind, void* destination) override;

    // Makes the buffer current; a lost buffer is made again first, at the
    // same kind and size.
    virtual void activate();

    HPBUFFERARB get_pbuffer() const { return m_hPbuffer; }
    HGLRC get_gl_context() const { return m_hGLRC; }
    unsigned int get_texture() const { return m_uTexture; }
    int get_kind() const { return m_iKind; }
    OpenGLViewAreaC* get_view_area() { return m_pViewArea; }

    // Whether the pixel-buffer calls have been found (they are looked up
    // until they are).
    static bool extensions_loaded();

private:
    void release_buffer();
    void delete_texture();

    OpenGLDriverC* m_pDevice = nullptr;
    OpenGLViewAreaC* m_pViewArea = nullptr;
    HPBUFFERARB m_hPbuffer = nullptr;
    HDC m_hDC = nullptr;
    HGLRC m_hGLRC = nullptr;
    int m_iKind = 0;
    unsigned int m_uTexture = 0;
};
