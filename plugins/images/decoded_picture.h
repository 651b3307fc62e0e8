#pragma once
// What the three picture decoders (PNG, JPEG, JPEG-2000) share: the picture
// they decode into, and the size limit every one of them applies. The limit
// is checked by picture_size_accepted alone; each decoder calls it as soon
// as it knows the sides, before it allocates for them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded picture, rows bottom first, at its decoded size.
struct DecodedImage {
    std::vector<std::uint8_t> m_aPixels;
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iBytesPerPixel = 0;
    int m_iBitDepth = 0;
    int m_iColorType = 0;
    // Why the decode failed, as the decoder or its library tells it; the
    // first reason found is kept. Empty after a decode that did not fail.
    std::string m_sFailure;
};

// Largest side and largest pixel count accepted from a file.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr std::uint64_t MAX_IMAGE_PIXELS = std::uint64_t{1} << 24;

// Whether a picture of these sides may be decoded: neither is 0, neither is
// beyond MAX_IMAGE_SIDE and they hold at most MAX_IMAGE_PIXELS. A refusal is
// given as the reason in `out`.
bool picture_size_accepted(std::uint64_t uWidth, std::uint64_t uHeight, DecodedImage& out);

// Records `reason` as the decode's failure unless one was found before;
// returns false, so that a decoder can return it.
bool picture_failed(DecodedImage& out, const std::string& reason);
