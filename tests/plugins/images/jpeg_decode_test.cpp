/*
 * Builds small JPEGs in memory with libjpeg and checks what decode_jpeg makes of them: size, RGB
 * layout and row order for good files, a false return and no pixels for damaged ones. The tests
 * take their files from writeJpeg, then cut or patch the bytes. Its pictures are dark above and
 * bright below, so the first and last byte of the decoded buffer are enough to tell which way up
 * the rows are.
 */
#include "plugins/images/jpeg_decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// A JPEG whose top half is dark and bottom half bright.
std::vector<std::uint8_t> writeJpeg(int iWidth, int iHeight, int iComponents, bool bProgressive = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager must be attached before jpeg_create_compress, which can already report
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* pOut = nullptr;
    unsigned long uOutSize = 0;
    // With a null pointer and size 0 libjpeg allocates the buffer itself. Both variables hold
    // their final values only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &pOut, &uOutSize);
    info.image_width = iWidth;
    info.image_height = iHeight;
    info.input_components = iComponents;
    info.in_color_space = iComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that has to be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (bProgressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> aRow(static_cast<std::size_t>(iWidth) * iComponents);
    while (info.next_scanline < info.image_height) {
        // With 16 rows, rows 0 to 7 get 20 and rows 8 to 15 get 230.
        std::fill(aRow.begin(), aRow.end(), info.next_scanline < info.image_height / 2 ? 20 : 230);
        JSAMPROW pRow = aRow.data();
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> aFile(pOut, pOut + uOutSize);
    std::free(pOut);
    return aFile;
}

TEST(JpegDecode, ColourAndGreyDecodeToRgbBottomRowFirst)
{
    for (int iComponents : {3, 1}) {
        const std::vector<std::uint8_t> aFile = writeJpeg(32, 16, iComponents);
        DecodedImage image;
        ASSERT_TRUE(decode_jpeg(aFile.data(), aFile.size(), image)) << iComponents;
        EXPECT_EQ(image.m_iWidth, 32);
        EXPECT_EQ(image.m_iHeight, 16);
        EXPECT_EQ(image.m_iBytesPerPixel, 3) << "grey becomes RGB";
        ASSERT_EQ(image.m_aPixels.size(), 32u * 16 * 3);
        EXPECT_GT(image.m_aPixels[0], 200) << "buffer row 0 is the file's bright bottom row";
        EXPECT_LT(image.m_aPixels[image.m_aPixels.size() - 1], 50) << "the file's dark top row comes last";
    }
}

TEST(JpegDecode, CorruptAndTruncatedDataFailCleanly)
{
    const std::vector<std::uint8_t> aFile = writeJpeg(16, 16, 3);
    DecodedImage image;
    // A cut at 2 keeps just the start-of-image marker.
    for (std::size_t uCut : {std::size_t{2}, std::size_t{30}, std::size_t{200}, aFile.size() - 40}) {
        EXPECT_FALSE(decode_jpeg(aFile.data(), uCut, image)) << uCut;
        EXPECT_TRUE(image.m_aPixels.empty());
    }
    std::vector<std::uint8_t> aNotJpeg(64, 0x42);
    EXPECT_FALSE(decode_jpeg(aNotJpeg.data(), aNotJpeg.size(), image));
    EXPECT_FALSE(decode_jpeg(nullptr, 0, image));
}

// A small progressive file whose frame header claims the largest sides: its
// coefficients alone would take 1.5 GB. The decoder's buffers stop at
// MAX_JPEG_WORKING_MEMORY, so it fails cleanly instead.
TEST(JpegDecode, HugeDeclaredProgressiveFrameFailsWithinTheMemoryBound)
{
    std::vector<std::uint8_t> aFile = writeJpeg(16, 16, 3, true);
    bool bPatched = false;
    // The margin keeps the writes up to i + 8 inside the file.
    for (std::size_t i = 0; i + 9 < aFile.size(); ++i) {
        if (aFile[i] == 0xFF && aFile[i + 1] == 0xC2) {
            // Marker, length (2), precision (1), then height and width.
            aFile[i + 5] = 0x40;
            // 0x40 then 0x00, high byte first, makes each side 16,384.
            aFile[i + 6] = 0x00;
            aFile[i + 7] = 0x40;
            aFile[i + 8] = 0x00;
            bPatched = true;
            break;
        }
    }
    ASSERT_TRUE(bPatched);
    DecodedImage image;
    EXPECT_FALSE(decode_jpeg(aFile.data(), aFile.size(), image));
    EXPECT_TRUE(image.m_aPixels.empty());
    static_assert(MAX_JPEG_WORKING_MEMORY < 1024L * 1024 * 1024);
}

}  // namespace
