// The context's strings and extension lists as the OpenGL renderers read
// them.
#include <GL/glew.h>

#include "engine/render/opengl/tsg_opengl_renderer.h"
#include "platform/gl_context.h"

// Like the three getters below, this needs a current context, without which glGetString returns
// null. The text belongs to OpenGL and must not be freed.
const char* TsgOpenGLRenderer::GetExtensionsString() const
{
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}
const char* TsgOpenGLRenderer::GetVersionString() const
{
    return reinterpret_cast<const char*>(glGetString(GL_VERSION));
}
const char* TsgOpenGLRenderer::GetRendererString() const
{
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}
const char* TsgOpenGLRenderer::GetVendorString() const
{
    return reinterpret_cast<const char*>(glGetString(GL_VENDOR));
}

bool TsgOpenGLRenderer::HasGLOrWGLExtension(const char* sName) const
{
    if (HasGLExtension(sName)) {
        return true;
    }
    using ExtensionsString = const char* (*)(HDC);
    // The window system keeps a list of its own, whose getter must be looked up at run time. A
    // null result means the list cannot be read and counts as not found.
    auto pGet = reinterpret_cast<ExtensionsString>(wglGetProcAddress("wglGetExtensionsStringARB"));
    return pGet != nullptr && HasExtensionWord(pGet(wglGetCurrentDC()), sName);
}
