#pragma once
#include "platform/display_modes.h"

// The fullscreen mode for a request: the first enumerated mode after mode 0
// with exactly `bits` colour bits and at least `width` x `height`. Mode 0
// only starts the enumeration and is never taken. False when none fits.
bool find_display_mode(int bits, int width, int height, DEVMODEA* found);

// The colour depth of the desktop (BITSPIXEL of the screen).
int desktop_color_bits();
