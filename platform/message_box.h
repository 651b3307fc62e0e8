#pragma once
// Message boxes. Every box first writes the line "caption: text" to
// standard error. With DUSK_NONINTERACTIVE=1 in the environment, or without
// a display, it then answers its default button at once; otherwise it shows
// a window with the caption, the text and its buttons, and runs the
// thread's messages until a button is chosen: Enter or Space presses the
// focused button (the default one first), Tab and the arrow keys move the
// focus, Esc and closing answer Cancel where there is one and OK in a box
// that has only OK. A WM_QUIT ends the box with its default answer and is
// posted again for the caller's loop.
#include "platform/win_types.h"

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// A null caption is "Error". Returns the id of the chosen button.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

inline int MessageBox(HWND h, LPCSTR text, LPCSTR caption, UINT type) { return MessageBoxA(h, text, caption, type); }

namespace platform {
// The class of the box windows, for FindWindow.
constexpr const char* kMessageBoxClass = "DuskMessageBox";
}  // namespace platform
