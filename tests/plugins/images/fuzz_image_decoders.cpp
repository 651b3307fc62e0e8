// Fuzz target: arbitrary bytes through the PNG and JPEG decoders. The first
// byte picks the decoder; the rest is the picture (for PNG, what follows the
// 8-byte signature). Aborts when a decoded picture's pixels do not match
// its stated size, or when a decode that fails gives no reason (or one that
// succeeds gives one).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "plugins/images/jpeg_decode.h"
#include "plugins/images/png_decode.h"

namespace {

// A JPEG may declare sides up to the decoder's limit and then fill 768 MB of
// picture from a few bytes (a file cut short decodes grey); such runs only
// measure the allocator and, one after another, exhaust the fuzzer's memory.
// Their header checks are kept; the decode is skipped past 16 megapixels.
bool declares_huge_frame(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 9 <= size; ++i) {
        const uint8_t marker = data[i + 1];
        if (data[i] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
            continue;
        const uint64_t height = uint64_t(data[i + 5]) << 8 | data[i + 6];
        const uint64_t width = uint64_t(data[i + 7]) << 8 | data[i + 8];
        if (width * height > (uint64_t(1) << 24))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (4u << 20))
        return 0;
    if ((data[0] & 1) && declares_huge_frame(data + 1, size - 1))
        return 0;
    DecodedImage image;
    const bool decoded = (data[0] & 1) ? decode_jpeg(data + 1, size - 1, image) : decode_png(data + 1, size - 1, image);
    if (image.m_sFailure.empty() == !decoded || image.m_sFailure == "the decoder gave no reason") {
        std::fprintf(stderr, "fuzz_image_decoders: the reason does not fit the result: '%s'\n",
                     image.m_sFailure.c_str());
        std::abort();
    }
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
