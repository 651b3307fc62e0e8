#pragma once
// Fonts for GL bitmap text: font objects selected into device contexts and
// wglUseFontBitmaps, which makes one display list per character of the
// selected font. Fonts are X core fonts underneath (glXUseXFont); a face or
// size the server lacks falls back to any face of that size, then to
// "fixed". A device context starts with the system font selected.
#include "platform/win_types.h"

typedef void* HGDIOBJ;

#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_SEMIBOLD 600
#define FW_BOLD 700

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

// A height below 0 is the character height in pixels, above 0 the cell
// height, 0 any size. Weight, italics and the face name choose among the
// server's fonts; the other arguments are accepted and not used. The font
// itself is opened at its first use.
HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
// The stock fonts above; NULL for other indexes.
HGDIOBJ GetStockObject(int i);
// Returns the object selected before, NULL for a bad device context or an
// object that is no font.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Stock objects are never deleted (TRUE). A device context whose font was
// deleted draws with the system font.
BOOL DeleteObject(HGDIOBJ ho);
// Display lists listBase + i for characters first + i, i < count, from the
// font selected into hdc, in the calling thread's current context. FALSE
// without a current context, for a bad device context, or when the server
// has no font at all.
BOOL wglUseFontBitmapsA(HDC hdc, DWORD first, DWORD count, DWORD listBase);
#define wglUseFontBitmaps wglUseFontBitmapsA
