#pragma once
// Enabling and disabling windows (WS_DISABLED). A disabled window is drawn
// greyed by the controls of this layer and takes no input from them.
#include "platform/window.h"

// Sends WM_ENABLE when the state changes; disabling the window with the
// focus (or an ancestor of it) takes the focus away. Returns nonzero when
// the window was disabled before.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
