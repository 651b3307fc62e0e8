#include "plugins/images/png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;
constexpr png_alloc_size_t MAX_CHUNK_BYTES = 8u << 20;

struct MemoryCursor {
    const std::uint8_t* m_pBytes;
    std::size_t m_uSize;
    std::size_t m_uOffset;
};

// Offsets in reasons count from the start of the file, signature included.
constexpr std::size_t SIGNATURE_SIZE = 8;

void png_read_from_memory(png_structp pPng, png_bytep pOut, png_size_t uCount)
{
    auto* pCursor = static_cast<MemoryCursor*>(png_get_io_ptr(pPng));
    if (uCount > pCursor->m_uSize - pCursor->m_uOffset) {
        // A plain buffer: png_error does not return through this frame.
        char aReason[80];
        std::snprintf(aReason, sizeof(aReason), "the data ends at byte %zu, inside the picture",
                      SIGNATURE_SIZE + pCursor->m_uSize);
        png_error(pPng, aReason);
    }
    std::memcpy(pOut, pCursor->m_pBytes + pCursor->m_uOffset, uCount);
    pCursor->m_uOffset += uCount;
}

void png_warn_silently(png_structp, png_const_charp) {}

// libpng's reason kept (its own handler prints it); the handler must not
// return to libpng.
void png_fail(png_structp pPng, png_const_charp pMessage)
{
    picture_failed(*static_cast<DecodedImage*>(png_get_error_ptr(pPng)), pMessage ? pMessage : "");
    png_longjmp(pPng, 1);
}

std::string chunk_name(const std::uint8_t* pType)
{
    for (int i = 0; i < 4; ++i) {
        const bool bLetter = (pType[i] >= 'A' && pType[i] <= 'Z') || (pType[i] >= 'a' && pType[i] <= 'z');
        if (!bLetter) {
            return "a chunk";
        }
    }
    return "chunk '" + std::string(reinterpret_cast<const char*>(pType), 4) + "'";
}

// libpng allocates a chunk's stored length before it reads the chunk, so
// every chunk up to the end marker must fit in the bytes there first.
bool chunks_fit(const std::uint8_t* pBytes, std::size_t uSize, DecodedImage& out)
{
    std::size_t uAt = 0;
    // A length and type with no room for the data and CRC count too: libpng
    // reads the header and allocates before it finds the bytes missing.
    while (uSize - uAt >= 8) {
        const std::uint32_t uLength = std::uint32_t(pBytes[uAt]) << 24 | std::uint32_t(pBytes[uAt + 1]) << 16 |
                                      std::uint32_t(pBytes[uAt + 2]) << 8 | pBytes[uAt + 3];
        if (uSize - uAt < 12 || uLength > uSize - uAt - 12) {
            const std::string sChunk =
                chunk_name(pBytes + uAt + 4) + " at byte " + std::to_string(SIGNATURE_SIZE + uAt);
            const std::string sEnd = "the end of the data at byte " + std::to_string(SIGNATURE_SIZE + uSize);
            return picture_failed(out, uSize - uAt < 12 ? sChunk + " is cut by " + sEnd
                                                        : sChunk + " declares " + std::to_string(uLength) +
                                                              " bytes of data, past " + sEnd);
        }
        if (std::memcmp(pBytes + uAt + 4, "IEND", 4) == 0) {
            return true;
        }
        uAt += 12 + std::size_t(uLength);
    }
    // Cut short: libpng reports where.
    return true;
}

}  // namespace

bool decode_png(const std::uint8_t* pBytes, std::size_t uSize, DecodedImage& out)
{
    out = DecodedImage{};
    if (pBytes == nullptr || uSize == 0) {
        return picture_failed(out, "no bytes follow the signature");
    }
    if (!chunks_fit(pBytes, uSize, out)) {
        return false;
    }
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, png_fail, png_warn_silently);
    if (pPng == nullptr) {
        return picture_failed(out, "the decoder could not be made");
    }
    png_infop pInfo = png_create_info_struct(pPng);
    png_infop pEnd = png_create_info_struct(pPng);
    if (pInfo == nullptr || pEnd == nullptr) {
        png_destroy_read_struct(&pPng, &pInfo, &pEnd);
        return picture_failed(out, "the decoder could not be made");
    }
    MemoryCursor cursor{pBytes, uSize, 0};
    // Kept outside the setjmp frame so that a libpng error frees them.
    std::vector<std::uint8_t>* pPixels = &out.m_aPixels;
    std::vector<png_bytep> aRows;
    if (setjmp(png_jmpbuf(pPng))) {
        png_destroy_read_struct(&pPng, &pInfo, &pEnd);
        pPixels->clear();
        return false;
    }
    png_set_read_fn(pPng, &cursor, png_read_from_memory);
    png_set_sig_bytes(pPng, 8);
    // Text and profile chunks inflate on their own; bound what one may take.
    png_set_chunk_malloc_max(pPng, MAX_CHUNK_BYTES);
    png_read_info(pPng, pInfo);
    const png_uint_32 uWidth = png_get_image_width(pPng, pInfo);
    const png_uint_32 uHeight = png_get_image_height(pPng, pInfo);
    const std::uint64_t uStoredChannels = png_get_channels(pPng, pInfo);
    out.m_iBitDepth = png_get_bit_depth(pPng, pInfo);
    out.m_iColorType = png_get_color_type(pPng, pInfo);
    if (!picture_size_accepted(uWidth, uHeight, out)) {
        png_error(pPng, "picture size refused");
    }
    // Deflate expands a byte to at most MAX_DEFLATE_RATIO, so a header whose
    // rows (each with its filter byte) could not come out of the stored bytes
    // is a lie; refused before anything is allocated.
    const std::uint64_t uStoredRow =
        (std::uint64_t(uWidth) * uStoredChannels * std::uint64_t(out.m_iBitDepth) + 7) / 8 + 1;
    if (uStoredRow * uHeight > MAX_DEFLATE_RATIO * std::uint64_t(uSize) + 1024) {
        char aReason[120];
        std::snprintf(aReason, sizeof(aReason), "%u x %u pixels cannot come out of %zu stored bytes",
                      unsigned(uWidth), unsigned(uHeight), uSize);
        png_error(pPng, aReason);
    }
    // Textures take 8 bits a channel.
    png_set_strip_16(pPng);
    png_set_interlace_handling(pPng);
    if (out.m_iColorType == PNG_COLOR_TYPE_GRAY || out.m_iColorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(pPng);
    }
    if (out.m_iColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_expand(pPng);
    }
    png_read_update_info(pPng, pInfo);
    const std::size_t uRowBytes = png_get_rowbytes(pPng, pInfo);
    if (uWidth == 0 || uHeight == 0 || uRowBytes == 0 || uRowBytes % uWidth != 0) {
        png_error(pPng, "empty image");
    }
    pPixels->resize(uRowBytes * uHeight);
    aRows.resize(uHeight);
    for (png_uint_32 r = 0; r < uHeight; ++r) {
        aRows[r] = pPixels->data() + (uHeight - 1 - r) * uRowBytes;
    }
    png_read_image(pPng, aRows.data());
    png_read_end(pPng, pEnd);
    png_destroy_read_struct(&pPng, &pInfo, &pEnd);
    out.m_iWidth = static_cast<int>(uWidth);
    out.m_iHeight = static_cast<int>(uHeight);
    out.m_iBytesPerPixel = static_cast<int>(uRowBytes / uWidth);
    return true;
}
