// The device's information text: what the GL context in use reports.
// Platform headers first: gl.h keeps an APIENTRY that is already defined.
#include "device/opengl/opengl_driver.h"
#include "platform/debug_output.h"

#include <GL/gl.h>

namespace {

std::string gl_text(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::string OpenGLDriverC::info_text()
{
    std::string text = "VENDOR:\r\n" + gl_text(GL_VENDOR) + "\r\n\r\nRENDERER:\r\n" +
                       gl_text(GL_RENDERER) + "\r\n\r\nVERSION:\r\n" + gl_text(GL_VERSION) +
                       "\r\n\r\nEXTENSIONS:\r\n";
    for (char c : gl_text(GL_EXTENSIONS)) {
        if (c == ' ')
            text += "\r\n";
        else
            text += c;
    }
    return text;
}

bool OpenGLDriverC::configure()
{
    // The platform has no dialogs yet to show the text in.
    OutputDebugStringA("OpenGL device: no information dialog on this platform\n");
    return false;
}
