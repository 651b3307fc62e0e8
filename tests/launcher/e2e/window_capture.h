#pragma once
// What an X window shows, read back through the server as a screenshot.
#include <cstdint>
#include <optional>
#include <vector>

namespace e2e {

struct WindowPictureS {
    int width = 0;
    int height = 0;
    // 0xRRGGBB, rows from the top.
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// None when the window cannot be read (or is gone).
std::optional<WindowPictureS> capture_window(unsigned long window);

}  // namespace e2e
