#pragma once
// Internal to platform/: device contexts. Guarded by state_mutex().
#include <memory>

#include "platform/win_types.h"

namespace platform {

struct DeviceContext {
    enum class Kind { screen, window, pbuffer };
    HDC hdc = nullptr;
    Kind kind = Kind::screen;
    HWND hwnd = nullptr;
    // The X window or GLX pbuffer drawn into; 0 for the screen.
    unsigned long drawable = 0;
    // Pixel format index, 0 while none is set.
    int pixel_format = 0;
};

HDC create_dc(DeviceContext::Kind kind, HWND hwnd, unsigned long drawable, int pixel_format);
void destroy_dc(HDC hdc);
std::shared_ptr<DeviceContext> find_dc(HDC hdc);
HDC screen_dc();

}  // namespace platform
