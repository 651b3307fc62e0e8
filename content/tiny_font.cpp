/*
 * Turns characters into pixels from a table of 5 by 7 patterns. Drawing puts each cell of a glyph
 * through the same pixel test that callers can use, and hands set pixels to a callback, so
 * clipping and colour are left to the caller. A character without a pattern, such as the space,
 * still takes up its advance.
 */
#include "content/tiny_font.h"

#include <cstring>

namespace {

struct GlyphS {
    char c;
    // Top row first. Each string must hold TINY_FONT_WIDTH characters, as the pixel test indexes
    // it without checking its length.
    const char* rows[TINY_FONT_HEIGHT];
};

const GlyphS GLYPHS[] = {
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};

const GlyphS* find_glyph(char c)
{
    for (const GlyphS& glyph : GLYPHS)
        if (glyph.c == c)
            return &glyph;
    return nullptr;
}

}  // namespace

bool tiny_font_pixel(char c, int column, int row)
{
    if (column < 0 || column >= TINY_FONT_WIDTH || row < 0 || row >= TINY_FONT_HEIGHT)
        return false;
    const GlyphS* glyph = find_glyph(c);
    return glyph && glyph->rows[row][column] == '#';
}

int tiny_font_text_width(const char* text)
{
    const int count = text ? static_cast<int>(std::strlen(text)) : 0;
    // The last glyph drops its gap of one column: 14 characters give 14 * 6 - 1 = 83. Empty text
    // gives 0 here, not -1.
    return count > 0 ? count * TINY_FONT_ADVANCE - (TINY_FONT_ADVANCE - TINY_FONT_WIDTH) : 0;
}

void tiny_font_draw(const char* text, int x, int y, int scale, const std::function<void(int, int)>& plot)
{
    if (!text)
        return;
    for (int i = 0; text[i]; ++i) {
        for (int row = 0; row < TINY_FONT_HEIGHT; ++row) {
            for (int column = 0; column < TINY_FONT_WIDTH; ++column) {
                if (!tiny_font_pixel(text[i], column, row))
                    continue;
                // The advance is scaled too: at scale 4 the second glyph starts 24 pixels right of
                // x.
                const int left = x + (i * TINY_FONT_ADVANCE + column) * scale;
                const int top = y + row * scale;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        plot(left + dx, top + dy);
            }
        }
    }
}
