#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded picture, rows bottom first, at its decoded size.
struct DecodedImage {
    std::vector<std::uint8_t> m_aPixels;
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iBytesPerPixel = 0;
    int m_iBitDepth = 0;
    int m_iColorType = 0;
};

// Decodes PNG bytes that follow the 8-byte signature. Grey becomes RGB, a
// palette becomes RGB or RGBA, 16-bit channels become 8-bit, an interlaced
// file decodes whole. False for corrupt or truncated data or sides
// beyond the limit.
bool decode_png(const std::uint8_t* pBytes, std::size_t uSize, DecodedImage& out);

// Largest side and largest pixel count accepted from a file.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr std::uint64_t MAX_IMAGE_PIXELS = std::uint64_t{1} << 24;
