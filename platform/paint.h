#pragma once
// Painting: a window needs painting after it was exposed or invalidated,
// and gets WM_PAINT when its thread's queue has nothing else to take, until
// it is validated (BeginPaint, ValidateRect, DefWindowProc's WM_PAINT).
#include "platform/win_types.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Validates the whole window and returns its device context.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// The whole client area counts; the rectangle is not kept.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
