#include "plugins/images/png_decode.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <png.h>

#include <vector>

namespace {

void appendBytes(png_structp pPng, png_bytep pData, png_size_t uSize)
{
    auto* pOut = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(pPng));
    pOut->insert(pOut->end(), pData, pData + uSize);
}

// A PNG file of the colour type whose row r is filled with the byte r + 1
// on every sample; a palette file gets four entries and transparency.
std::vector<std::uint8_t> writePng(int iWidth, int iHeight, int iColorType, int iChannels, bool bTrns = false)
{
    std::vector<std::uint8_t> aFile;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    if (setjmp(png_jmpbuf(pPng))) {
        png_destroy_write_struct(&pPng, &pInfo);
        return {};
    }
    png_set_write_fn(pPng, &aFile, appendBytes, nullptr);
    png_set_IHDR(pPng, pInfo, iWidth, iHeight, 8, iColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color aPalette[4] = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    png_byte aAlpha[4] = {0, 128, 255, 255};
    if (iColorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(pPng, pInfo, aPalette, 4);
        if (bTrns) {
            png_set_tRNS(pPng, pInfo, aAlpha, 4, nullptr);
        }
    }
    png_write_info(pPng, pInfo);
    std::vector<std::uint8_t> aRow(static_cast<std::size_t>(iWidth) * iChannels);
    for (int r = 0; r < iHeight; ++r) {
        std::fill(aRow.begin(), aRow.end(), static_cast<std::uint8_t>((r + 1) % 4));
        png_write_row(pPng, aRow.data());
    }
    png_write_end(pPng, pInfo);
    png_destroy_write_struct(&pPng, &pInfo);
    return aFile;
}

bool decodeFile(const std::vector<std::uint8_t>& aFile, DecodedImage& out)
{
    return aFile.size() >= 8 && decode_png(aFile.data() + 8, aFile.size() - 8, out);
}

TEST(PngDecode, EachColourTypeDecodesBottomRowFirst)
{
    struct Case {
        int m_iColorType, m_iChannels;
        bool m_bTrns;
        int m_iBytesPerPixel;
    };
    const Case aCases[] = {{PNG_COLOR_TYPE_GRAY, 1, false, 3},       {PNG_COLOR_TYPE_RGB, 3, false, 3},
                           {PNG_COLOR_TYPE_PALETTE, 1, false, 3},    {PNG_COLOR_TYPE_PALETTE, 1, true, 4},
                           {PNG_COLOR_TYPE_GRAY_ALPHA, 2, false, 4}, {PNG_COLOR_TYPE_RGB_ALPHA, 4, false, 4}};
    for (const Case& c : aCases) {
        DecodedImage image;
        ASSERT_TRUE(decodeFile(writePng(5, 3, c.m_iColorType, c.m_iChannels, c.m_bTrns), image)) << c.m_iColorType;
        EXPECT_EQ(image.m_iColorType, c.m_iColorType);
        EXPECT_EQ(image.m_iWidth, 5);
        EXPECT_EQ(image.m_iHeight, 3);
        EXPECT_EQ(image.m_iBytesPerPixel, c.m_iBytesPerPixel) << c.m_iColorType;
        ASSERT_EQ(image.m_aPixels.size(), 5u * 3 * c.m_iBytesPerPixel);
        // File row 0 (value 1) is the buffer's last row; row 2 (value 3) its first.
        const std::size_t uLast = 2u * 5 * c.m_iBytesPerPixel;
        if (c.m_iColorType == PNG_COLOR_TYPE_PALETTE) {
            EXPECT_EQ(image.m_aPixels[uLast], 10) << "palette entry 1";
            EXPECT_EQ(image.m_aPixels[0], 70) << "palette entry 3";
            if (c.m_bTrns) {
                EXPECT_EQ(image.m_aPixels[uLast + 3], 128) << "transparency becomes alpha";
            }
        } else {
            EXPECT_EQ(image.m_aPixels[uLast], 1) << c.m_iColorType;
            EXPECT_EQ(image.m_aPixels[0], 3) << c.m_iColorType;
        }
    }
}

TEST(PngDecode, CorruptAndTruncatedDataFailCleanly)
{
    const std::vector<std::uint8_t> aFile = writePng(16, 16, PNG_COLOR_TYPE_RGB, 3);
    DecodedImage image;
    ASSERT_TRUE(decodeFile(aFile, image));
    for (std::size_t uCut : {std::size_t{9}, std::size_t{20}, std::size_t{40}, aFile.size() - 13}) {
        std::vector<std::uint8_t> aShort(aFile.begin(), aFile.begin() + static_cast<std::ptrdiff_t>(uCut));
        EXPECT_FALSE(decodeFile(aShort, image)) << uCut;
        EXPECT_TRUE(image.m_aPixels.empty());
    }
    std::vector<std::uint8_t> aBroken = aFile;
    aBroken[12] ^= 0x5A;  // the header chunk's type
    EXPECT_FALSE(decodeFile(aBroken, image));
    EXPECT_FALSE(decode_png(nullptr, 0, image));

    // An absurd size in the header is refused before any allocation.
    std::vector<std::uint8_t> aHuge = writePng(1, 1, PNG_COLOR_TYPE_RGB, 3);
    aHuge[16] = 0x7F;  // width's top byte
    EXPECT_FALSE(decodeFile(aHuge, image));
}

// A valid picture of 1 x 1 whose header is rewritten to claim other sides,
// with the header's checksum made right again.
std::vector<std::uint8_t> claimSides(std::uint32_t uWidth, std::uint32_t uHeight)
{
    std::vector<std::uint8_t> aFile = writePng(1, 1, PNG_COLOR_TYPE_RGB, 3);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            aFile[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(16, uWidth);
    put32(20, uHeight);
    std::uint32_t uCrc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {  // the chunk type and its 13 bytes
        uCrc ^= aFile[i];
        for (int k = 0; k < 8; ++k)
            uCrc = (uCrc >> 1) ^ (0xEDB88320u & (0u - (uCrc & 1u)));
    }
    put32(29, ~uCrc);
    return aFile;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A file of a few dozen bytes that claims 16,384 x 16,384 pixels (768 MB)
// cannot hold them: deflate packs at most 1,032 bytes into one, so the
// decode fails before the picture is allocated. A picture packed tightly
// still decodes.
TEST(PngDecode, RowsTheDataCannotHoldFailBeforeTheAllocation)
{
    DecodedImage image;
    ASSERT_TRUE(decodeFile(claimSides(1, 1), image)) << "the checksum is right";
    const long iBefore = peakKilobytes();
    EXPECT_FALSE(decodeFile(claimSides(16384, 16384), image));
    EXPECT_TRUE(image.m_aPixels.empty());
    EXPECT_LT(peakKilobytes() - iBefore, 200 * 1024) << "the picture was allocated";

    std::vector<std::uint8_t> aTight;
    {
        png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop pInfo = png_create_info_struct(pPng);
        ASSERT_EQ(setjmp(png_jmpbuf(pPng)), 0);
        png_set_write_fn(pPng, &aTight, appendBytes, nullptr);
        png_set_compression_level(pPng, 9);
        png_set_IHDR(pPng, pInfo, 1500, 1500, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(pPng, pInfo);
        std::vector<std::uint8_t> aRow(1500 * 3, 77);
        for (int r = 0; r < 1500; ++r)
            png_write_row(pPng, aRow.data());
        png_write_end(pPng, pInfo);
        png_destroy_write_struct(&pPng, &pInfo);
    }
    ASSERT_TRUE(decodeFile(aTight, image));
    EXPECT_EQ(image.m_iWidth, 1500);
    EXPECT_EQ(image.m_aPixels[0], 77);
}

// libpng allocates a chunk's stored length before reading it: a chunk that
// claims more bytes than are left (here 750 MB after the picture's data)
// fails the decode up front.
TEST(PngDecode, ChunksLongerThanTheDataFail)
{
    const std::vector<std::uint8_t> aFile = writePng(2, 2, PNG_COLOR_TYPE_RGB, 3);
    DecodedImage image;
    ASSERT_TRUE(decodeFile(aFile, image));
    const std::size_t uEnd = aFile.size() - 12;  // where IEND starts
    for (std::uint32_t uLength : {0x2D000000u, 13u}) {
        SCOPED_TRACE(uLength);
        std::vector<std::uint8_t> aLong(aFile.begin(), aFile.begin() + static_cast<std::ptrdiff_t>(uEnd));
        for (int i = 0; i < 4; ++i)
            aLong.push_back(static_cast<std::uint8_t>(uLength >> (24 - 8 * i)));
        for (char c : {'t', 'E', 'X', 't', 'a', '\0', 'b'})
            aLong.push_back(static_cast<std::uint8_t>(c));
        aLong.insert(aLong.end(), aFile.begin() + static_cast<std::ptrdiff_t>(uEnd), aFile.end());
        EXPECT_FALSE(decodeFile(aLong, image));
        EXPECT_TRUE(image.m_aPixels.empty());
    }
}

}  // namespace
