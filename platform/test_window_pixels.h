#pragma once
// Test helper: what a dialog or control window paints, read back from the
// X server whatever covers the window on the screen.
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

namespace platform {

// The client area as 0xRRGGBB pixels, rows from the top. False for a window
// that is not one of this layer's dialogs or controls, or without a display.
// May be called from any thread.
bool test_window_painting(HWND hwnd, int* width, int* height, std::vector<uint32_t>* pixels);

}  // namespace platform
