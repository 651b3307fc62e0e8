#pragma once
// The launcher's dialog resources: the progress dialog (101) and the setup
// dialog (102), with the same controls; in the progress dialog every
// control but the progress bar is disabled.

// Dialogs.
#define IDD_PROGRESS 101
#define IDD_SETUP 102
// Controls.
#define IDC_RUN 1
#define IDC_EXIT 2
#define IDC_FULLSCREEN 1000
#define IDC_SIZE_LIST 1003
#define IDC_WWW 1008
#define IDC_PROGRESS 1009
#define IDC_SETUP_PICTURE 1010
#define IDC_PROGRESS_PICTURE 103
// Bitmaps.
#define IDB_PROGRESS_PICTURE 210
#define IDB_SETUP_PICTURE 211

namespace platform {
struct DialogTemplate;
}

// Registers both templates with the platform's dialog table; call once
// before the first dialog opens.
void register_dialog_resources();

const platform::DialogTemplate& setup_dialog_template();
const platform::DialogTemplate& progress_dialog_template();
