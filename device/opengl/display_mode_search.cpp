/*
 * Walks the display modes Windows lists and takes the first one that fits, in the system's order,
 * so it need not be the smallest. It also reads the desktop's colour depth.
 */
#include "device/opengl/display_mode_search.h"

#include <cstring>

#include "platform/device_caps.h"
#include "platform/window.h"

namespace {

void reset(DEVMODEA* mode)
{
    std::memset(mode, 0, sizeof *mode);
    // Windows requires dmSize to be set before the call.
    mode->dmSize = sizeof *mode;
}

}  // namespace

bool find_display_mode(int bits, int width, int height, DEVMODEA* found)
{
    DEVMODEA mode;
    reset(&mode);
    if (!EnumDisplaySettingsA(nullptr, 0, &mode))
        return false;
    for (DWORD index = 1;; ++index) {
        reset(&mode);
        // Running out of modes ends the loop; `found` is then left unwritten.
        if (!EnumDisplaySettingsA(nullptr, index, &mode))
            return false;
        if (static_cast<long long>(mode.dmBitsPerPel) == bits &&
            static_cast<long long>(mode.dmPelsWidth) >= width &&
            static_cast<long long>(mode.dmPelsHeight) >= height) {
            *found = mode;
            return true;
        }
    }
}

int desktop_color_bits()
{
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}
