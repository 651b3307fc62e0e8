/*
 * Answers window-metric queries from fixed sizes, except for the screen size, which is read from
 * the current display mode at each call. The rectangle functions grow a client rectangle by the
 * same constants that the queries return, so both give the same frame. Nothing here keeps state.
 */
#include "platform/system_metrics.h"

#include "platform/display_modes.h"
#include "platform/window.h"

namespace {

constexpr int kBorder = 1;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kCaption = 19;

}  // namespace

// A result of 0 means either an index not handled here or a display mode that could not be read.
int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            DEVMODEA mode{};
            mode.dmSize = sizeof mode;
            if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
                return 0;
            }
            return static_cast<int>(nIndex == SM_CXSCREEN ? mode.dmPelsWidth : mode.dmPelsHeight);
        }
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 16;
        case SM_CYCAPTION:
            return kCaption;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return kBorder;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kDialogFrame;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return kSizingFrame;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CMONITORS:
            return 1;
        default:
            return 0;
    }
}

BOOL AdjustWindowRectEx(RECT* lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!lpRect || bMenu) {
        return FALSE;
    }
    int frame = 0;
    // One frame applies even if several style bits are set, so the widest is tested first.
    if (dwStyle & WS_THICKFRAME) {
        frame = kSizingFrame;
    } else if ((dwStyle & WS_DLGFRAME) || (dwExStyle & WS_EX_DLGMODALFRAME)) {
        frame = kDialogFrame;
    } else if (dwStyle & WS_BORDER) {
        frame = kBorder;
    }
    lpRect->left -= frame;
    lpRect->right += frame;
    lpRect->top -= frame;
    lpRect->bottom += frame;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. With that style
    // alone, a client rectangle (0, 0, 100, 100) becomes (-3, -22, 103, 103).
    if ((dwStyle & WS_CAPTION) == WS_CAPTION) {
        lpRect->top -= kCaption;
    }
    return TRUE;
}

BOOL AdjustWindowRect(RECT* lpRect, DWORD dwStyle, BOOL bMenu) { return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0); }
