#pragma once
// System metrics and the frame sizes of window styles. The frame sizes are
// fixed values of this platform: a border of 1, a dialog frame of 3, a
// sizing frame of 4 and a caption of 19 pixels.
#include "platform/win_types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CMONITORS 80

// Screen sizes follow the current display mode (display_modes.h).
int GetSystemMetrics(int nIndex);
// Grows the client rectangle by the frame of the style: a caption for
// WS_CAPTION, a sizing frame for WS_THICKFRAME, else a dialog frame for
// WS_DLGFRAME or WS_EX_DLGMODALFRAME, else a border for WS_BORDER. Menus are
// not supported (bMenu must be FALSE).
BOOL AdjustWindowRectEx(RECT* lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
BOOL AdjustWindowRect(RECT* lpRect, DWORD dwStyle, BOOL bMenu);
