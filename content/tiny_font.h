#pragma once
#include <cstdint>
#include <functional>

// A 5 × 7 pixel font of the glyphs the titles use; other characters are
// drawn blank. Each glyph advances by TINY_FONT_ADVANCE columns.
constexpr int TINY_FONT_WIDTH = 5;
constexpr int TINY_FONT_HEIGHT = 7;
constexpr int TINY_FONT_ADVANCE = 6;

// Whether the glyph of `c` has its pixel (column, row) set; row 0 is the top.
bool tiny_font_pixel(char c, int column, int row);
// Width of a text in font columns (the last glyph without its gap).
int tiny_font_text_width(const char* text);
// Calls plot(x, y) for every set pixel of the text at `scale` pixels a font
// pixel, its top left corner at (x, y).
void tiny_font_draw(const char* text, int x, int y, int scale, const std::function<void(int, int)>& plot);
