#pragma once
// The shell's "open": hands a file or an address to the desktop's opener
// (xdg-open), started directly with the text as its one argument (no shell
// reads it). The opener runs on; its end is collected in the background.
#include "platform/win_types.h"

#define SE_ERR_FNF 2
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// `operation` null or "open"; `parameters` must be null or empty. Returns a
// value above 32 once the opener has started, or an SE_ERR_ code: SE_ERR_FNF
// when no opener is found, SE_ERR_NOASSOC for another operation, parameters
// or no file.
HINSTANCE WINAPI ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                               LPCSTR directory, int show_command);
