#include "plugins/images/jp2_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugins/images/picture_files.h"

namespace {

using namespace picture_files;

int grey(int x, int y, int c) { return (x * 31 + y * 17 + c * 5) & 0xFF; }

void put32(std::vector<std::uint8_t>& file, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file.at(at + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The offset of Xsiz: after SOC, SIZ, Lsiz and Rsiz.
size_t siz_fields(const std::vector<std::uint8_t>& file)
{
    const std::uint8_t start[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto at = std::search(file.begin(), file.end(), std::begin(start), std::end(start));
    return at == file.end() ? 0 : static_cast<size_t>(at - file.begin()) + 8;
}

// A file of an 8 x 8 picture whose SIZ marker is made to declare a picture
// of the given size cut into tiles of the given size.
std::vector<std::uint8_t> declaring(bool box, std::uint32_t width, std::uint32_t height, std::uint32_t tile_w,
                                    std::uint32_t tile_h)
{
    std::vector<std::uint8_t> file = jp2_file(8, 8, 3, grey, {box});
    const size_t siz = siz_fields(file);
    if (siz == 0)
        return {};
    put32(file, siz, width);
    put32(file, siz + 4, height);
    put32(file, siz + 16, tile_w);
    put32(file, siz + 20, tile_h);
    return file;
}

// The process's peak resident size in kB since `reset_peak`.
long peak_kilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

bool reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}

TEST(Jp2Decode, TheSmallPictureDecodesInBothForms)
{
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box ? "JP2" : "codestream");
        DecodedImage image;
        const auto file = jp2_file(8, 8, 3, grey, {box});
        ASSERT_TRUE(decode_jp2(file.data(), file.size(), image));
        EXPECT_EQ(image.m_iWidth, 8);
        EXPECT_EQ(image.m_iHeight, 8);
    }
}

// The codec keeps records for every declared tile and plane before it reads
// a byte of them: a header declaring a huge picture or tens of thousands of
// tiles fails before the codec sees it, within a few megabytes.
TEST(Jp2Decode, ALargeDeclaredPictureFailsWithinASmallMemoryBound)
{
    const struct {
        const char* what;
        std::uint32_t width, height, tile_w, tile_h;
    } cases[] = {
        {"16384 x 16384 in 64009 tiles", 16384, 16384, 65, 65},
        {"16384 x 16384 in one tile", 16384, 16384, 16384, 16384},
        {"4097 x 4096 in one tile", 4097, 4096, 4097, 4096},
        {"2040 x 2040 in 65025 tiles", 2040, 2040, 8, 8},
        {"tiles of width 0", 8, 8, 0, 8},
    };
    for (const bool box : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(box ? "JP2 " : "codestream ") + c.what);
            const auto file = declaring(box, c.width, c.height, c.tile_w, c.tile_h);
            ASSERT_FALSE(file.empty());
            ASSERT_TRUE(reset_peak());
            const long before = peak_kilobytes();
            ASSERT_GT(before, 0);
            DecodedImage image;
            EXPECT_FALSE(decode_jp2(file.data(), file.size(), image));
            EXPECT_TRUE(image.m_aPixels.empty());
            EXPECT_LT(peak_kilobytes() - before, 16 * 1024);
        }
    }
}

}  // namespace
