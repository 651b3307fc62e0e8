#pragma once
// Device capabilities. A window's or the screen's context answers for the
// display in its current mode; a pbuffer's for its pixel format.
#include "platform/win_types.h"

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define VREFRESH 116

// 0 for an unknown context or index.
int GetDeviceCaps(HDC hdc, int index);
