#pragma once
// Internal to platform/: the fonts of dialogs and controls, as HFONT
// handles over X core fonts.
#include <X11/Xlib.h>

#include <string>

#include "platform/dialog_units.h"
#include "platform/win_types.h"

namespace platform {

struct DialogFont {
    HFONT handle = nullptr;
    // Null when the server has no font at all; text is then measured as
    // 6 x 13 cells and not drawn.
    XFontStruct* xfont = nullptr;
    int ascent = 11;
    int descent = 2;
    DialogBaseUnits base{6, 13};

    int height() const { return ascent + descent; }
    int text_width(const std::string& text) const;
};

// The font of that face and point size (at 96 dots per inch), loaded once
// per process: the face itself, else "helvetica" of that pixel size, else
// "fixed". Never null.
const DialogFont* load_dialog_font(const char* face, int point_size);
// The font of dialogs without DS_SETFONT and of controls without WM_SETFONT.
const DialogFont* default_dialog_font();
// The font of a handle, or the default font for an unknown one.
const DialogFont* dialog_font_of(HFONT font);

}  // namespace platform
