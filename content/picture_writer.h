#pragma once
#include <cstdint>
#include <vector>

// A picture the content tool paints: rows from the top, `channels` bytes a
// pixel (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA).
struct PaintedPictureS {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};

// Whole files through the same libraries the importers read them with;
// empty when the library refuses.
std::vector<std::uint8_t> write_png(const PaintedPictureS& picture);
std::vector<std::uint8_t> write_jpeg(const PaintedPictureS& picture, bool progressive);
// A lossless JPEG-2000 file in the JP2 box format.
std::vector<std::uint8_t> write_jp2(const PaintedPictureS& picture);
