#pragma once
// The setup dialog (102): full screen or not, the screen size, run or exit.
#include <string>

#include "platform/dialogs.h"

// The window title of both dialogs.
constexpr char LAUNCHER_TITLE[] = "Dusk over Tide";

// On "run" stores the fullscreen flag and the list's selection in
// launcher_state() and ends with IDOK; "exit" ends with IDCANCEL.
INT_PTR CALLBACK setup_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Runs the dialog modally: IDOK when the viewer chose "run", IDCANCEL for
// "exit" or a closed dialog, -1 when it could not be made.
INT_PTR run_setup_dialog(HINSTANCE instance);

// The text of the "Fatal Error" box after run_setup_dialog gave -1: why the
// dialog could not be made, with the display that could not be opened.
std::string setup_dialog_failure_text();
