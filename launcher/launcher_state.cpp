/*
 * Holds the table of screen sizes and the one LauncherState that its callers share.
 */
#include "launcher/launcher_state.h"

// m_iSizeIndex picks the row: the default 3 gives 800x600.
const ScreenSize SIZE_TABLE[SIZE_COUNT] = {
    {"400x300", 400, 300},     {"512x384", 512, 384},    {"640x480", 640, 480},
    {"800x600", 800, 600},     {"1024x768", 1024, 768},  {"1152x864", 1152, 864},
    {"1280x960", 1280, 960},   {"1280x1024", 1280, 1024}, {"1600x1200", 1600, 1200},
};

LauncherState& launcher_state()
{
    static LauncherState state;
    return state;
}
