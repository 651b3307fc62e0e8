#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The dialogs' title pictures span 265 × 160 dialog units; with the dialogs'
// 8-point font (about 6 × 13 pixels a character) that is about 398 × 260
// pixels.
constexpr int TITLE_BITMAP_WIDTH = 398;
constexpr int TITLE_BITMAP_HEIGHT = 260;

constexpr char SHOW_TITLE[] = "Dusk over Tide";

struct TitleBitmapS {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top
};

// A dusk sky over the sea with the sun `sun_height` (0 on the horizon, 1 a
// sun's width above it) and the title on top.
TitleBitmapS draw_title_bitmap(int width, int height, float sun_height);

// Writes the picture in the format of platform/title_bitmap_format.h, through
// a file beside `path` moved into place when complete. Empty on success,
// else what failed.
std::string write_title_bitmap(const TitleBitmapS& bitmap, const std::string& path);
