/*
 * Keeps vertex and index data in OpenGL buffers for the data containers, which see only the
 * TsgBufferObjects interface. Create makes and fills a buffer and leaves none bound; Bind then
 * selects one by handle, and Refill writes to whichever is bound. One stateless instance serves
 * the program, so the calls need a current context with the extension that Offered reports.
 */
#include "engine/render/opengl/tsg_opengl_buffer_objects.h"

#include <GL/glew.h>

namespace {

GLenum targetOf(TsgBufferObjects::Target eTarget)
{
    return eTarget == TsgBufferObjects::ELEMENT_ARRAY ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
}

class GLBufferObjects final : public TsgBufferObjects {
public:
    bool Offered() const override { return GLEW_ARB_vertex_buffer_object != GL_FALSE; }

    bool Create(Target eTarget, const void* pData, std::size_t uBytes, bool bStatic, std::uint32_t& uHandle) override
    {
        const GLenum eGLTarget = targetOf(eTarget);
        GLuint uName = 0;
        glGenBuffersARB(1, &uName);
        // The handle is written before the outcome is known, so after false the caller still holds
        // a name to Delete.
        uHandle = uName;
        glBindBufferARB(eGLTarget, uName);
        glBufferDataARB(eGLTarget, static_cast<GLsizeiptrARB>(uBytes), pData,
                        bStatic ? GL_STATIC_DRAW_ARB : GL_STREAM_DRAW_ARB);
        // A store that could not be made has no size.
        GLint iStored = 0;
        glGetBufferParameterivARB(eGLTarget, GL_BUFFER_SIZE_ARB, &iStored);
        glBindBufferARB(eGLTarget, 0);
        return iStored >= 0 && static_cast<std::size_t>(iStored) == uBytes;
    }

    void Delete(std::uint32_t uHandle) override
    {
        GLuint uName = uHandle;
        glDeleteBuffersARB(1, &uName);
    }

    void Bind(Target eTarget, std::uint32_t uHandle) override { glBindBufferARB(targetOf(eTarget), uHandle); }

    // Takes no handle: Bind the buffer to the same target first. The whole store is replaced, so
    // uBytes may differ from before.
    void Refill(Target eTarget, const void* pData, std::size_t uBytes) override
    {
        glBufferDataARB(targetOf(eTarget), static_cast<GLsizeiptrARB>(uBytes), pData, GL_STREAM_DRAW_ARB);
    }
};

GLBufferObjects s_kBufferObjects;

}  // namespace

TsgBufferObjects* TsgOpenGLBufferObjects() { return &s_kBufferObjects; }
