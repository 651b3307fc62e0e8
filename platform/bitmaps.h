#pragma once
// Bitmap resources. The program hands the layer a source that answers a
// bitmap resource id with its pixels; LoadBitmapA asks it once per id and
// keeps a copy for the rest of the process (bitmaps of resources are never
// freed).
#include <cstdint>

#include "platform/win_types.h"

namespace platform {

// 32-bit pixels 0xAARRGGBB (alpha is ignored), rows from the top, each row
// `width` pixels.
struct BitmapPixels {
    int width;
    int height;
    const uint32_t* pixels;
};

// Answers true with the pixels of a bitmap resource; they need to stay valid
// only during the call. A null source (the default) has no bitmaps.
using BitmapSource = bool (*)(WORD id, BitmapPixels* out);
void set_bitmap_source(BitmapSource source);

// The pixels of a bitmap from LoadBitmapA; false for an unknown handle.
bool bitmap_pixels(HBITMAP bitmap, BitmapPixels* out);

}  // namespace platform

// MAKEINTRESOURCE(id) or "#<id>"; NULL when the source has no such bitmap or
// its pixels are not a valid image.
HBITMAP LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
inline HBITMAP LoadBitmap(HINSTANCE i, LPCSTR n) { return LoadBitmapA(i, n); }
