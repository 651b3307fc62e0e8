#pragma once
// The driver's own dialog resource: the information dialog that
// OpenGLDriverC::configure shows. The driver keeps it with itself rather than
// in the process-wide table, where the launcher's dialog of the same id lives.

// Dialogs.
#define IDD_OPENGL_INFO 101
// Controls.
#define IDC_OPENGL_INFO_TEXT 1000

namespace platform {
struct DialogTemplate;
}

const platform::DialogTemplate& opengl_info_dialog_template();
