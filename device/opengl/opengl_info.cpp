// The device's information text: what the GL context in use reports.
// Platform headers first: gl.h keeps an APIENTRY that is already defined.
#include "device/opengl/opengl_driver.h"
#include "device/opengl/opengl_info_dialog.h"
#include "platform/dialogs.h"

#include <GL/gl.h>

namespace {

std::string gl_text(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

INT_PTR CALLBACK info_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetDlgItemTextA(dialog, IDC_OPENGL_INFO_TEXT, OpenGLDriverC::info_text().c_str());
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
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
    // The text is read from the context current on this thread.
    INT_PTR result = DialogBoxIndirectParamA(nullptr, &opengl_info_dialog_template(), m_hWnd,
                                             info_dialog_proc, 0);
    return result == IDOK;
}
