// Fuzz target: arbitrary bytes through the PNG and JPEG decoders. The first
// byte picks the decoder; the rest is the picture (for PNG, what follows the
// 8-byte signature). Aborts when a decoded picture's pixels do not match
// its stated size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "plugins/images/jpeg_decode.h"
#include "plugins/images/png_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (4u << 20))
        return 0;
    DecodedImage image;
    const bool decoded = (data[0] & 1) ? decode_jpeg(data + 1, size - 1, image) : decode_png(data + 1, size - 1, image);
    if (!decoded)
        return 0;
    if (image.m_iWidth <= 0 || image.m_iHeight <= 0 || image.m_iWidth > MAX_IMAGE_SIDE ||
        image.m_iHeight > MAX_IMAGE_SIDE || image.m_iBytesPerPixel <= 0 ||
        image.m_aPixels.size() != size_t(image.m_iWidth) * size_t(image.m_iHeight) * size_t(image.m_iBytesPerPixel)) {
        std::fprintf(stderr, "fuzz_image_decoders: pixels do not fit the picture's size\n");
        std::abort();
    }
    return 0;
}
