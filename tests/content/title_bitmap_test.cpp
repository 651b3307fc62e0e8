/*
 * Checks the two title pictures of the content and the reader that hands out their pixels. File
 * bytes or handmade headers are copied into 4-byte aligned storage, and read_title_bitmap then
 * yields a width, a height and a pointer into that same storage, eight bytes in. The storage must
 * therefore outlive every use of the pixels. The remaining test asks the font itself whether each
 * letter of the title has any pixel set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/content_files.h"
#include "content/tiny_font.h"
#include "content/title_bitmap.h"
#include "platform/title_bitmap_format.h"
#include "tests/content/content_output.h"

namespace {

// Bytes of a title bitmap with room for a 4-byte aligned copy.
struct BitmapBytesC {
    // Rounds up to whole words and adds one, so even empty input has storage to point at: 6 bytes
    // take 3 words. The exact byte count is kept apart in size, since the reader must be told the
    // true length and not the padded one.
    explicit BitmapBytesC(const std::vector<uint8_t>& bytes) : words((bytes.size() + 3) / 4 + 1), size(bytes.size())
    {
        if (!bytes.empty())
            std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    const void* data() const { return words.data(); }

    std::vector<uint32_t> words;
    size_t size;
};

// The pixel byte count is independent of the two sides, so a case can claim one size and carry
// another: header(2, 2, 12) makes 20 bytes where 2 x 2 pixels need 24.
std::vector<uint8_t> header(uint32_t width, uint32_t height, size_t pixel_bytes)
{
    std::vector<uint8_t> bytes(8 + pixel_bytes, 0);
    std::memcpy(bytes.data(), &width, 4);
    std::memcpy(bytes.data() + 4, &height, 4);
    return bytes;
}

TEST(TitleBitmap, BothPicturesHaveTheDialogsSizeAndOpaquePixels)
{
    for (const char* file : {CONTENT_PROGRESS_TITLE_FILE, CONTENT_SETUP_TITLE_FILE}) {
        const BitmapBytesC bytes(read_content_file(file));
        platform::BitmapPixels picture{};
        ASSERT_TRUE(read_title_bitmap(bytes.data(), bytes.size, &picture)) << content_path(file);
        EXPECT_EQ(picture.width, 398) << file;
        EXPECT_EQ(picture.height, 260) << file;
        size_t transparent = 0;
        // The top byte of a pixel is its alpha. Counting the misses gives one failure per file
        // instead of one per pixel.
        for (int i = 0; i < picture.width * picture.height; ++i)
            transparent += (picture.pixels[i] >> 24) != 0xFF;
        EXPECT_EQ(transparent, 0u) << file;
    }
}

TEST(TitleBitmap, ShowsTheTitleInItsColour)
{
    const BitmapBytesC bytes(read_content_file(CONTENT_SETUP_TITLE_FILE));
    platform::BitmapPixels picture{};
    ASSERT_TRUE(read_title_bitmap(bytes.data(), bytes.size, &picture));
    const int width = picture.width;
    const int height = picture.height;
    const uint32_t* pixels = picture.pixels;
    // The pale title colour, found nowhere but in the title's rows.
    const uint32_t title = 0xFFFFEDD1u;
    int rows_with_title = 0;
    // Stays -1 if no row holds the colour, which would pass the position check below; the row
    // count is what catches a missing title.
    int lowest = -1;
    for (int y = 0; y < height; ++y) {
        int count = 0;
        for (int x = 0; x < width; ++x)
            count += pixels[y * width + x] == title;
        if (count > 0) {
            ++rows_with_title;
            lowest = y;
        }
    }
    EXPECT_GE(rows_with_title, TINY_FONT_HEIGHT * 2);
    EXPECT_LT(lowest, height / 2) << "the title is not at the top";
}

TEST(TitleBitmap, EveryLetterOfTheTitleHasAGlyph)
{
    for (const char* c = SHOW_TITLE; *c; ++c) {
        if (*c == ' ')
            continue;
        int set = 0;
        for (int row = 0; row < TINY_FONT_HEIGHT; ++row)
            for (int column = 0; column < TINY_FONT_WIDTH; ++column)
                set += tiny_font_pixel(*c, column, row);
        EXPECT_GT(set, 0) << "'" << *c << "' would be drawn blank";
    }
}

TEST(TitleBitmap, ReadingRefusesBadHeadersAndSizes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // One byte more than the 8 + 2 * 2 * 4 = 24 that the header calls for.
    std::vector<uint8_t> extra = header(2, 2, 16);
    extra.push_back(0);
    const Case cases[] = {
        {"2 x 2", header(2, 2, 16), true},
        {"shorter than the header", {1, 0, 0, 0, 1, 0}, false},
        {"pixels missing", header(2, 2, 12), false},
        {"bytes after the pixels", extra, false},
        {"no width", header(0, 2, 0), false},
        {"no height", header(2, 0, 0), false},
        // 65536 × 65536 × 4 wraps to 0 in 32 bits.
        {"sides that overflow", header(65536, 65536, 0), false},
        {"too wide", header(TITLE_BITMAP_MAX_SIDE + 1, 1, (TITLE_BITMAP_MAX_SIDE + 1) * 4), false},
    };
    for (const Case& c : cases) {
        const BitmapBytesC bytes(c.bytes);
        // Starts from values no successful read gives, so the checks below can tell that a refused
        // read left the width and the pixels untouched.
        platform::BitmapPixels picture{-1, -1, nullptr};
        EXPECT_EQ(read_title_bitmap(bytes.data(), bytes.size, &picture), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(picture.width, 2);
            EXPECT_EQ(picture.height, 2);
            EXPECT_EQ(picture.pixels,
                      reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(bytes.data()) + 8));
        } else {
            EXPECT_EQ(picture.width, -1) << c.what;
            EXPECT_EQ(picture.pixels, nullptr) << c.what;
        }
    }
    // 24 is the right length for a 2 x 2 picture, so only the null pointer is left to refuse.
    platform::BitmapPixels picture{};
    EXPECT_FALSE(read_title_bitmap(nullptr, 24, &picture));
    // Pixels that do not start on a 4-byte boundary cannot be handed out in place.
    std::vector<uint32_t> words(8, 0);
    // The 24 bytes starting at offset 1 still fit in the 32 of the buffer. They equal the accepted
    // 2 x 2 case, so the address alone makes the difference.
    auto* odd = reinterpret_cast<uint8_t*>(words.data()) + 1;
    const std::vector<uint8_t> good = header(2, 2, 16);
    std::memcpy(odd, good.data(), good.size());
    EXPECT_FALSE(read_title_bitmap(odd, good.size(), &picture));
}

}  // namespace
