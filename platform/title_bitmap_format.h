#pragma once
// The title pictures of the launcher's dialogs (bitmap resources 210 and
// 211), as the content tool writes them and the launcher embeds them:
//
//   offset 0   u32 width  (little-endian, 1 to TITLE_BITMAP_MAX_SIDE)
//   offset 4   u32 height (little-endian, 1 to TITLE_BITMAP_MAX_SIDE)
//   offset 8   width × height u32 pixels 0xAARRGGBB (little-endian, alpha
//              0xFF), rows from the top, `width` pixels a row
//
// and nothing after the pixels: what the platform layer's bitmap source
// hands out.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bitmaps.h"

static_assert(std::endian::native == std::endian::little, "title bitmaps are read in place");

constexpr int TITLE_BITMAP_HEADER_SIZE = 8;
constexpr uint32_t TITLE_BITMAP_MAX_SIDE = 4096;

// Resource ids of the two pictures.
constexpr int TITLE_BITMAP_PROGRESS_ID = 210;
constexpr int TITLE_BITMAP_SETUP_ID = 211;

// The picture of a title bitmap of `size` bytes at `data`, its pixels read in
// place. False, with `out` untouched, when the header is out of range, the
// size is not exactly header and pixels, or the pixels are not 4-byte
// aligned (embedded resources are aligned to 16 bytes).
inline bool read_title_bitmap(const void* data, size_t size, platform::BitmapPixels* out)
{
    if (!data || !out || size < TITLE_BITMAP_HEADER_SIZE)
        return false;
    uint32_t w = 0;
    uint32_t h = 0;
    std::memcpy(&w, data, 4);
    std::memcpy(&h, static_cast<const unsigned char*>(data) + 4, 4);
    if (w == 0 || h == 0 || w > TITLE_BITMAP_MAX_SIDE || h > TITLE_BITMAP_MAX_SIDE)
        return false;
    if (size - TITLE_BITMAP_HEADER_SIZE != static_cast<size_t>(w) * h * 4)
        return false;
    const unsigned char* first = static_cast<const unsigned char*>(data) + TITLE_BITMAP_HEADER_SIZE;
    if (reinterpret_cast<uintptr_t>(first) % alignof(uint32_t) != 0)
        return false;
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    out->pixels = reinterpret_cast<const uint32_t*>(first);
    return true;
}
