#pragma once
// The dialog controls: push buttons and check boxes ("Button"), drop-down
// lists ("ComboBox"), static text and bitmaps ("Static") and progress bars
// ("msctls_progress32"). All are drawn with Xlib by this layer; a disabled
// control takes no mouse or keyboard input.
//
// What is supported of each class:
// - Button: BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_CHECKBOX, BS_AUTOCHECKBOX;
//   BN_CLICKED on a mouse click or Space; BM_GETCHECK, BM_SETCHECK, BM_CLICK.
// - ComboBox: CBS_DROPDOWNLIST only (items in insertion order); the arrow
//   keys change the selection, F4 or Alt+Down opens the list, a click opens
//   it and a click on an item picks it; CBN_SELCHANGE on a change by the user.
// - Static: SS_LEFT text and SS_BITMAP (scaled to the control with
//   SS_REALSIZECONTROL, else the control takes the bitmap's size); nothing is
//   drawn over the background while no bitmap is set.
// - Progress bar: PBM_SETRANGE, PBM_SETPOS (clamped to the range), PBM_GETPOS.
#include "platform/win_messages.h"

#define WC_BUTTONA "Button"
#define WC_COMBOBOXA "ComboBox"
#define WC_STATICA "Static"
#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA

#define WM_CANCELMODE 0x001F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031

// Buttons.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_TYPEMASK 0x0000000FL
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_CLICKED 0

// Combo boxes.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_TYPEMASK 0x0003L
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETDROPPEDSTATE 0x0157
#define CBN_SELCHANGE 1
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8

// Statics.
#define SS_LEFT 0x00000000L
#define SS_BITMAP 0x0000000EL
#define SS_TYPEMASK 0x0000001FL
#define SS_REALSIZECONTROL 0x00000040L
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define IMAGE_BITMAP 0

// Progress bars.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_GETPOS (WM_USER + 8)
