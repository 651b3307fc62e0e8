#pragma once
// Our own description of a dialog resource: the dialog's style, caption,
// font and size, and its controls with class, id, text, style and
// rectangle. Sizes and positions are in dialog units (a quarter of the
// font's average character width across, an eighth of its height down).
//
// Programs register their templates under resource ids before they open
// dialogs; DialogBoxParamA and CreateDialogParamA find them by id.
#include <cstddef>

#include "platform/win_types.h"

namespace platform {

struct DialogControlTemplate {
    // A registered window class: "Button", "ComboBox", "Static",
    // "msctls_progress32", or one of the program's own.
    const char* class_name;
    WORD id;
    // The window text; for a bitmap static "#<n>" names bitmap resource n.
    const char* text;
    DWORD style;  // WS_CHILD is implied
    DWORD ex_style;
    short x;
    short y;
    short cx;
    short cy;
};

struct DialogTemplate {
    DWORD style;  // DS_* and WS_* bits
    DWORD ex_style;
    short x;
    short y;
    short cx;
    short cy;
    const char* caption;
    // Used when DS_SETFONT is set; otherwise the system's dialog font.
    const char* font_name;
    WORD point_size;
    const DialogControlTemplate* controls;
    size_t control_count;
};

// Keeps the pointer (templates are static data). A second registration of
// an id replaces the first. False for a null template.
bool register_dialog_template(WORD id, const DialogTemplate* dialog);
// By MAKEINTRESOURCE(id) or a name "#<id>"; null when none is registered.
const DialogTemplate* find_dialog_template(LPCSTR name);
// The id of MAKEINTRESOURCE(id) or "#<id>" (1 to 65535); false otherwise.
bool resource_id_of(LPCSTR name, WORD* id);

}  // namespace platform
