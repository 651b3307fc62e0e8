#include "launcher/dialog_resources.h"

#include <array>

#include "platform/dialogs.h"

namespace {

using platform::DialogControlTemplate;
using platform::DialogTemplate;

// Style constants are long; the templates hold DWORDs.
constexpr DWORD style(long bits) { return static_cast<DWORD>(bits); }

constexpr DWORD kDialogStyle = style(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);

// Layout in dialog units: the picture on top; below it one row with the
// check box, the size list and the three buttons; the progress bar at the
// bottom. `off` is WS_DISABLED for the progress dialog.
constexpr std::array<DialogControlTemplate, 7> dialog_controls(WORD picture_id, const char* picture, DWORD off) {
    constexpr DWORD on = style(WS_VISIBLE);
    return {{
        {"Static", picture_id, picture, style(SS_BITMAP | SS_REALSIZECONTROL) | on | off, 0, 0, 0, 265, 160},
        {"Button", IDC_FULLSCREEN, "Fullscreen", style(BS_AUTOCHECKBOX | WS_TABSTOP) | on | off, 0, 7, 164, 53, 10},
        {"ComboBox", IDC_SIZE_LIST, "", style(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP) | on | off, 0, 62, 162, 54, 100},
        {"Button", IDC_WWW, "www", style(BS_PUSHBUTTON | WS_TABSTOP) | on | off, 0, 122, 162, 32, 13},
        {"Button", IDC_RUN, "run", style(BS_DEFPUSHBUTTON | WS_TABSTOP) | on | off, 0, 163, 162, 46, 13},
        {"Button", IDC_EXIT, "exit", style(BS_PUSHBUTTON | WS_TABSTOP) | on | off, 0, 212, 162, 46, 13},
        {PROGRESS_CLASSA, IDC_PROGRESS, "", on, 0, 7, 177, 251, 6},
    }};
}

constexpr auto kSetupControls = dialog_controls(IDC_SETUP_PICTURE, "#211", 0);
constexpr auto kProgressControls = dialog_controls(IDC_PROGRESS_PICTURE, "#210", WS_DISABLED);

const DialogTemplate kSetup = {
    kDialogStyle, 0, 0, 0, 265, 184, "Dusk over Tide", "Arial", 8, kSetupControls.data(), kSetupControls.size()};
const DialogTemplate kProgress = {kDialogStyle, 0, 0, 0, 265, 184, "Dusk over Tide", "Arial", 8,
                                  kProgressControls.data(), kProgressControls.size()};

}  // namespace

void register_dialog_resources() {
    platform::register_dialog_template(IDD_SETUP, &kSetup);
    platform::register_dialog_template(IDD_PROGRESS, &kProgress);
}

const platform::DialogTemplate& setup_dialog_template() { return kSetup; }
const platform::DialogTemplate& progress_dialog_template() { return kProgress; }
