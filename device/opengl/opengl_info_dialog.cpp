/*
 * Holds the constant layout of the driver's information dialog, a text field above two buttons,
 * and hands it out by reference.
 */
#include "device/opengl/opengl_info_dialog.h"

#include <array>

#include "platform/dialogs.h"

namespace {

using platform::DialogControlTemplate;
using platform::DialogTemplate;

constexpr DWORD style(long bits) { return static_cast<DWORD>(bits); }

// The text fills the dialog above a row of OK and Cancel, in dialog units.
constexpr std::array<DialogControlTemplate, 3> kControls = {{
    {"Static", IDC_OPENGL_INFO_TEXT, "", style(SS_LEFT | WS_VISIBLE), 0, 7, 7, 246, 190},
    {"Button", IDOK, "OK", style(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE), 0, 149, 203, 50, 14},
    {"Button", IDCANCEL, "Cancel", style(BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE), 0, 203, 203, 50, 14},
}};

// Points at kControls instead of copying it, and takes the count from the array, so a new control
// needs no second edit here. The text and Cancel both end at 253 of 260 units across, which leaves
// the same margin of 7 as on the left.
const DialogTemplate kInfo = {style(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU),
                              0,
                              0,
                              0,
                              260,
                              224,
                              "OpenGL Device Driver",
                              "Arial",
                              8,
                              kControls.data(),
                              kControls.size()};

}  // namespace

const platform::DialogTemplate& opengl_info_dialog_template() { return kInfo; }
