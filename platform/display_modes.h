#pragma once
// Display modes through XRandR: the screen sizes and rates of the server,
// at the pixel depth of its default visual (32 bits for depth 24). The list
// is ordered as the system we mirror orders it (bits, width, height, rate);
// a test may put its own list in place of the server's.
#include <cstddef>

#include "platform/win_types.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#define DM_POSITION 0x00000020L
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFLAGS 0x00200000L
#define DM_DISPLAYFREQUENCY 0x00400000L

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define ENUM_REGISTRY_SETTINGS (static_cast<DWORD>(-2))

#define CDS_UPDATEREGISTRY 0x00000001
#define CDS_TEST 0x00000002
#define CDS_FULLSCREEN 0x00000004
#define CDS_RESET 0x40000000

#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DISP_CHANGE_NOTUPDATED (-3)
#define DISP_CHANGE_BADFLAGS (-4)
#define DISP_CHANGE_BADPARAM (-5)

struct POINTL {
    LONG x;
    LONG y;
};

// The display part of the mode record.
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    POINTL dmPosition;
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};
typedef DEVMODEA DEVMODE;
typedef DEVMODEA* LPDEVMODEA;

// Index 0, 1, ... walk the list (FALSE after its end); ENUM_CURRENT_SETTINGS
// and ENUM_REGISTRY_SETTINGS give the mode now in use and the one the
// process started with. Only the primary display (device name null).
BOOL EnumDisplaySettingsA(LPCSTR lpszDeviceName, DWORD iModeNum, DEVMODEA* lpDevMode);
// Changes to the listed mode that matches the fields named in dmFields
// (others keep their current values); a null mode goes back to the mode the
// process started with. DISP_CHANGE_BADMODE for a mode not in the list.
// CDS_TEST only checks. A CDS_FULLSCREEN change is undone when the process
// ends.
LONG ChangeDisplaySettingsA(DEVMODEA* lpDevMode, DWORD dwFlags);

inline BOOL EnumDisplaySettings(LPCSTR d, DWORD i, DEVMODEA* m) { return EnumDisplaySettingsA(d, i, m); }
inline LONG ChangeDisplaySettings(DEVMODEA* m, DWORD f) { return ChangeDisplaySettingsA(m, f); }

namespace platform {

struct DisplayMode {
    DWORD width;
    DWORD height;
    DWORD bits;
    DWORD frequency;
};

// Puts `count` modes in place of the server's (in the given order, which is
// the enumeration order) with mode `current` in use; changes then only
// switch the current mode of the list. Both the start and current mode are
// that entry.
void set_test_display_modes(const DisplayMode* modes, size_t count, size_t current);
// Makes every later change through ChangeDisplaySettings answer `result`
// without changing anything (DISP_CHANGE_SUCCESSFUL restores the normal
// behaviour).
void set_test_display_change_result(LONG result);
// Back to the server's modes.
void clear_test_display_modes();

}  // namespace platform
