#pragma once
// Internal to platform/: the GLX configurations behind pixel format indexes.
//
// Format 1: windows, double-buffered RGBA8, depth 24 (at least 16), stencil
// 8, on a depth-24 TrueColor visual. Format 2: the same for pbuffers,
// single-buffered, so what is drawn is at once in the front buffer that
// readers of a pbuffer take.
#include <GL/glx.h>

#include <vector>

namespace platform {

struct PixelFormat {
    GLXFBConfig config = nullptr;
    XVisualInfo* visual = nullptr;  // null for a pbuffer-only format
    bool window = false;
    bool pbuffer = false;
    bool double_buffer = false;
    int red = 0, green = 0, blue = 0, alpha = 0;
    int red_shift = 0, green_shift = 0, blue_shift = 0, alpha_shift = 0;
    int depth = 0;
    int stencil = 0;
};

// Empty without a display or GLX 1.3.
const std::vector<PixelFormat>& pixel_formats();
// Index from 1; null when out of range.
const PixelFormat* pixel_format(int index);
// The visual and colormap every window is made with (format 1's, else the
// screen's default); the colormap is 0 for the default visual.
Visual* window_visual(int* depth, Colormap* colormap);

}  // namespace platform
