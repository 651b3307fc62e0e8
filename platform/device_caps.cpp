/*
 * Answers capability queries from the current display mode, after checking that the handle names a
 * live context. An unknown handle, a failed mode query and an unlisted index all give 0.
 */
#include "platform/device_caps.h"

#include "platform/dc_internal.h"
#include "platform/display_modes.h"

using namespace platform;

int GetDeviceCaps(HDC hdc, int index) {
    if (!find_dc(hdc)) {
        return 0;
    }
    DEVMODEA mode{};
    // The size has to be filled in before the call, as the API uses it to identify the structure's
    // layout.
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        return 0;
    }
    // Millimetres at 96 dots per inch.
    auto millimetres = [](DWORD pixels) { return static_cast<int>(pixels * 254 / 960); };
    switch (index) {
        case BITSPIXEL:
            return static_cast<int>(mode.dmBitsPerPel);
        case PLANES:
            return 1;
        case HORZRES:
            return static_cast<int>(mode.dmPelsWidth);
        case VERTRES:
            return static_cast<int>(mode.dmPelsHeight);
        case HORZSIZE:
            // Integer division drops the fraction: 1920 pixels give 508, and 1080 give 285 rather
            // than 285.75.
            return millimetres(mode.dmPelsWidth);
        case VERTSIZE:
            return millimetres(mode.dmPelsHeight);
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case VREFRESH:
            return static_cast<int>(mode.dmDisplayFrequency);
        default:
            return 0;
    }
}
