/*
 * Runs decode_jp2 on pictures made by jp2_file, as bare codestreams and inside JP2 boxes. Damaged
 * inputs come from a good stream: bytes are patched at fixed offsets from the SIZ or SOT markers,
 * or the stream is cut at a tile-part and closed again. A refused file must fail, while a harmless
 * change must still give the right pixels. The memory tests read the peak from Linux's /proc, so
 * reset_peak has to come first, then one reading, the decode and a second reading. The colour test
 * keeps the codestream plain and varies the colour specification box around it.
 */
#include "plugins/images/jp2_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/plugins/images/icc_profiles.h"
#include "tests/plugins/images/jp2_boxes.h"
#include "tests/plugins/images/picture_files.h"

namespace {

using namespace picture_files;

// Differs by component despite the name, so swapped channels show up: pixel (0, 0) is 0, 5, 10.
// The mask keeps samples in 8 bits: (7, 7) in component 2 is 217 + 119 + 10 = 346, which becomes
// 90.
int grey(int x, int y, int c) { return (x * 31 + y * 17 + c * 5) & 0xFF; }

// Overwrites four bytes in place, big endian as codestream fields are. The at() calls throw on an
// offset past the end instead of writing outside the vector.
void put32(std::vector<std::uint8_t>& file, size_t at, std::uint32_t value)
{
    // The shifts run 24, 16, 8, 0, so 16384 (0x4000) is written as 00 00 40 00.
    for (int i = 0; i < 4; ++i)
        file.at(at + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The offset of Xsiz: after SOC, SIZ, Lsiz and Rsiz.
size_t siz_fields(const std::vector<std::uint8_t>& file)
{
    // SOC directly followed by SIZ. Searching the whole file finds the pair at the start of a bare
    // codestream and also behind the boxes of a JP2 file.
    const std::uint8_t start[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto at = std::search(file.begin(), file.end(), std::begin(start), std::end(start));
    // A match gives at least 8, so 0 can stand for "not found"; callers must test for it before
    // patching.
    return at == file.end() ? 0 : static_cast<size_t>(at - file.begin()) + 8;
}

// A file of an 8 x 8 picture whose SIZ marker is made to declare a picture
// of the given size cut into tiles of the given size.
std::vector<std::uint8_t> declaring(bool box, std::uint32_t width, std::uint32_t height, std::uint32_t tile_w,
                                    std::uint32_t tile_h)
{
    // The tile data stays that of the small picture; just the size fields of SIZ change, so the
    // file stays small whatever it declares.
    std::vector<std::uint8_t> file = jp2_file(8, 8, 3, grey, {box});
    const size_t siz = siz_fields(file);
    if (siz == 0)
        return {};
    put32(file, siz, width);
    // From Xsiz on the fields are 4 bytes each: Ysiz at 4, the image offsets XOsiz and YOsiz at 8
    // and 12 (left alone), then XTsiz at 16 and YTsiz at 20.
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
        // VmHWM is the kernel's high-water mark of resident memory. substr(6) drops the label, and
        // stol skips the blanks before the number and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    // No such line: a negative value, which a caller can tell from a real reading.
    return -1;
}

// Writing 5 to clear_refs sets the peak back to the current resident size. Without it, an earlier
// test's higher peak would hide what this decode used.
bool reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream buffers the write, so a refusal by the kernel may show up only on closing; the
    // state is read after that.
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
    // The cases split the two costs. 2040 x 2040 is a modest picture but 255 x 255 = 65025 tiles;
    // 4097 x 4096 is a single tile, 4096 pixels above 2^24. A side of 65 gives 253 tiles across
    // 16384, hence 64009. A tile width of 0 would divide by zero in a plain tile count.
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
            // Read after the reset, so the difference below is growth during the decode and not
            // the size of the test process.
            const long before = peak_kilobytes();
            ASSERT_GT(before, 0);
            DecodedImage image;
            EXPECT_FALSE(decode_jp2(file.data(), file.size(), image));
            EXPECT_TRUE(image.m_aPixels.empty());
            // Both readings are in kB, so the bound is 16 MB.
            EXPECT_LT(peak_kilobytes() - before, 16 * 1024);
        }
    }
}

}  // namespace

namespace {

using icc_profiles::Bytes;

// The starts of a codestream's tile-parts: its SOT markers with their
// fixed length (FF 90 00 0A). Packet data never holds a marker above FF8F,
// so a search finds exactly these.
std::vector<size_t> tile_parts(const Bytes& code)
{
    const std::uint8_t sot[] = {0xFF, 0x90, 0x00, 0x0A};
    std::vector<size_t> starts;
    // Stepping one byte past each match keeps the search from finding the same marker forever. The
    // offsets come out in file order, which need not be tile order.
    for (auto at = code.begin(); (at = std::search(at, code.end(), std::begin(sot), std::end(sot))) != code.end(); ++at)
        starts.push_back(size_t(at - code.begin()));
    return starts;
}

// The codestream up to `at`, closed with an end marker.
Bytes closed_at(const Bytes& code, size_t at)
{
    Bytes cut(code.begin(), code.begin() + std::ptrdiff_t(at));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    return cut;
}

using namespace jp2_boxes;

// A 16 x 16 RGB picture in four tiles of 8, each in one tile-part or in one
// per resolution (two).
Bytes four_tiles(bool in_parts)
{
    Jp2Options options;
    options.box = false;
    options.tile_side = 8;
    options.tile_parts = in_parts;
    return jp2_file(16, 16, 3, grey, options);
}

Bytes with_tile_index(Bytes code, size_t part, std::uint16_t tile)
{
    // Isot follows the marker and Lsot, 2 bytes each, and is big endian. A part number past the
    // last tile-part throws from at().
    const size_t at = tile_parts(code).at(part) + 4;
    code.at(at) = std::uint8_t(tile >> 8);
    code.at(at + 1) = std::uint8_t(tile);
    return code;
}

// Every tile-part's TNsot, the count of its tile's tile-parts (0: not said).
Bytes with_announced_parts(Bytes code, std::uint8_t count)
{
    // From the marker on: Lsot at 2, Isot at 4, Psot at 6, TPsot at 10 and TNsot at 11.
    for (const size_t at : tile_parts(code))
        code.at(at + 11) = count;
    return code;
}

// The last tile-part's Psot 0: it runs to the end marker.
Bytes with_open_last_part(Bytes code)
{
    // Psot is 4 bytes, all of which have to be cleared. Just the last tile-part may leave its
    // length open, since nothing but the end marker follows it.
    const size_t at = tile_parts(code).back() + 6;
    std::fill(code.begin() + std::ptrdiff_t(at), code.begin() + std::ptrdiff_t(at + 4), 0);
    return code;
}

// Counting tile-parts is not enough to pass here: with the first tile repeated there are still
// four, yet tile 1 has no data.
TEST(Jp2Decode, ACodestreamWithoutEveryTileItDeclaresFails)
{
    const Bytes whole = four_tiles(false);
    const Bytes parted = four_tiles(true);
    const auto starts = tile_parts(whole);
    const auto part_starts = tile_parts(parted);
    // The cases below index these lists up to 3 and 7, so the counts are asserted before they are
    // used.
    ASSERT_EQ(starts.size(), 4u);
    ASSERT_EQ(part_starts.size(), 8u);
    // starts[k] is where tile-part k begins, so closing at starts[1] keeps just the first one.
    // Four tiles are numbered 0 to 3, which makes index 4 the first one out of range.
    const struct {
        const char* what;
        Bytes code;
    } cases[] = {
        {"cut after its first tile", closed_at(whole, starts[1])},
        {"cut before its last tile", closed_at(whole, starts[3])},
        {"cut after the first of its first tile's two tile-parts", closed_at(parted, part_starts[1])},
        {"cut after the first tile-part of its last tile", closed_at(parted, part_starts[7])},
        {"cut inside its first tile", closed_at(whole, starts[0] + 40)},
        {"cut after its first tile with no end marker", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(starts[1]))},
        {"its first tile twice in place of its second", with_tile_index(whole, 1, 0)},
        {"a tile index past its tiles", with_tile_index(whole, 3, 4)},
        {"more tile-parts said than its tiles have", with_announced_parts(parted, 3)},
    };
    // What holds every tile in other words decodes.
    const struct {
        const char* what;
        Bytes code;
    } wholes[] = {
        {"in one tile-part a tile", whole},
        {"in two tile-parts a tile", parted},
        {"its last tile-part open to the end", with_open_last_part(parted)},
        {"its tile-part counts not said", with_announced_parts(parted, 0)},
        {"one tile-part fewer said than each tile has", with_announced_parts(parted, 1)},
    };
    for (const bool box : {false, true}) {
        // Wraps at the point of use, so one table serves both forms. The box header repeats the
        // true 16 x 16 size, leaving the codestream as the sole difference between cases.
        const auto file = [&](const Bytes& code) { return box ? jp2_around(code, 16, 16, 3, enumerated(SRGB)) : code; };
        DecodedImage first;
        // The two calls build separate but equal temporaries, and both live until decode_jp2
        // returns. Its pixels are the reference for the variants below.
        ASSERT_TRUE(decode_jp2(file(whole).data(), file(whole).size(), first));
        for (const auto& c : wholes) {
            SCOPED_TRACE(std::string(box ? "JP2, " : "codestream, ") + c.what);
            const Bytes bytes = file(c.code);
            DecodedImage image;
            EXPECT_TRUE(decode_jp2(bytes.data(), bytes.size(), image));
            EXPECT_EQ(image.m_aPixels, first.m_aPixels);
        }
        DecodedImage image;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(box ? "JP2, " : "codestream, ") + c.what);
            const Bytes bytes = file(c.code);
            EXPECT_FALSE(decode_jp2(bytes.data(), bytes.size(), image));
            EXPECT_TRUE(image.m_aPixels.empty());
        }
    }
}

// Pictures of random sides, tiles, components and tile-part splits: each
// decodes to its samples, also with its tiles in reverse order; cut before
// any of its tile-parts and closed, it fails.
TEST(Jp2Decode, EveryCutBetweenTilePartsFailsAndEveryWholePictureDecodes)
{
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const int width = pick(5, 40);
        const int height = pick(5, 40);
        const int components = pick(0, 1) ? 3 : 1;
        Jp2Options options;
        options.box = false;
        // At most one less than the longer side, so that side is always split: a 5 x 5 picture
        // gets tiles of 4, two each way. The cuts below need at least two tile-parts.
        options.tile_side = pick(4, std::max(width, height) - 1);
        options.tile_parts = pick(0, 1) == 1;
        const int salt = pick(0, 255);
        const auto sample = [salt](int x, int y, int c) { return (x * 37 + y * 11 + c * 91 + salt) & 0xFF; };
        const Bytes code = jp2_file(width, height, components, sample, options);
        const auto starts = tile_parts(code);
        ASSERT_GE(starts.size(), 2u);
        // The tile-parts of each tile kept in their order, the tiles reversed.
        const size_t end = code.size() - 2;
        // Everything before the first SOT is the main header, which must stay in front whatever
        // the tile order.
        Bytes reversed(code.begin(), code.begin() + std::ptrdiff_t(starts[0]));
        std::vector<std::vector<size_t>> by_tile;
        for (size_t k = 0; k < starts.size(); ++k) {
            // The tile number is read from Isot rather than taken from the position, as a tile may
            // own several tile-parts.
            const size_t tile = size_t(code[starts[k] + 4]) << 8 | code[starts[k] + 5];
            // The max keeps the resize from ever shrinking the list and dropping tiles already
            // gathered.
            by_tile.resize(std::max(by_tile.size(), tile + 1));
            by_tile[tile].push_back(k);
        }
        for (auto tile = by_tile.rbegin(); tile != by_tile.rend(); ++tile)
            for (const size_t k : *tile)
                reversed.insert(reversed.end(), code.begin() + std::ptrdiff_t(starts[k]),
                                code.begin() + std::ptrdiff_t(k + 1 < starts.size() ? starts[k + 1] : end));
        // The copied ranges stop before the original end marker, so it is added back here.
        reversed.insert(reversed.end(), {0xFF, 0xD9});
        for (const Bytes* whole : std::initializer_list<const Bytes*>{&code, &reversed}) {
            DecodedImage image;
            ASSERT_TRUE(decode_jp2(whole->data(), whole->size(), image));
            ASSERT_EQ(image.m_iWidth, width);
            ASSERT_EQ(image.m_iHeight, height);
            // Rows are stored bottom up with no padding: at height 10, picture row 0 is stored row
            // 9. A one-component picture also fills three bytes a pixel, each holding component 0.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(image.m_aPixels[(size_t(height - 1 - y) * width + x) * 3 + c],
                                  sample(x, y, components == 3 ? c : 0))
                            << x << "," << y << "," << c;
        }
        // Starts at 1 so that at least one tile-part remains. The reversed stream has its own
        // offsets, as its tile-parts may differ in length.
        for (size_t k = 1; k < starts.size(); ++k) {
            SCOPED_TRACE("cut before tile-part " + std::to_string(k) + " of " + std::to_string(starts.size()));
            for (const Bytes& cut : {closed_at(code, starts[k]), closed_at(reversed, tile_parts(reversed)[k])}) {
                DecodedImage image;
                EXPECT_FALSE(decode_jp2(cut.data(), cut.size(), image));
            }
        }
    }
}

// A file of a few kilobytes whose header declares 16384 x 1024 in 64 tiles
// and which holds only the first: it fails before the codec allocates the
// whole picture.
TEST(Jp2Decode, AHugePictureWithOneTileFailsWithinASmallMemoryBound)
{
    Jp2Options options;
    options.box = false;
    options.tile_side = 512;
    // Flat squares of 128 pixels, either 200 or 40, compress to very little.
    Bytes code = jp2_file(512, 512, 1, [](int x, int y, int) { return (x ^ y) & 0x80 ? 200 : 40; }, options);
    const size_t siz = siz_fields(code);
    ASSERT_NE(siz, 0u);
    // Tiles of 512 now make 32 x 2 = 64, with data for tile 0 alone. The size is exactly 2^24
    // pixels, below the 4097 x 4096 case, so this file tests the missing tiles rather than a
    // larger picture.
    put32(code, siz, 16384);
    put32(code, siz + 4, 1024);
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "JP2" : "codestream");
        const Bytes file = box ? jp2_around(code, 16384, 1024, 1, enumerated(GREY)) : code;
        ASSERT_TRUE(reset_peak());
        const long before = peak_kilobytes();
        DecodedImage image;
        EXPECT_FALSE(decode_jp2(file.data(), file.size(), image));
        // One byte a pixel for the declared picture would already be 16384 kB, so filling it
        // breaks the bound.
        EXPECT_LT(peak_kilobytes() - before, 16 * 1024);
    }
}

// Expected values follow from the curves: linear 64 is 64 / 255 = 0.251 of full light, which sRGB
// encodes as 0.538, or 137. Grey 128 at gamma 1.8 is 0.289 of full light, giving 146. Alpha passes
// through unconverted, and a profile whose colour model does not fit the components fails the
// file.
TEST(Jp2Decode, AnEmbeddedColourProfileMakesTheColoursSrgb)
{
    using namespace icc_profiles;
    const Bytes linear_rgb = rgb_profile(curve({0x0100}));
    const Bytes grey_18 = grey_profile(curve({461}));
    const struct {
        const char* what;
        int components;
        std::vector<int> samples;  // of every pixel
        Bytes colour;
        std::vector<int> expected;  // of every pixel; empty: the file fails
    } cases[] = {
        {"RGB in linear light", 3, {64, 128, 200}, embedded(linear_rgb), {137, 188, 229}},
        {"RGB with alpha", 4, {64, 128, 200, 77}, embedded(linear_rgb), {137, 188, 229, 77}},
        {"grey with gamma 1.8", 1, {128}, embedded(grey_18), {146, 146, 146}},
        {"grey with alpha", 2, {64, 250}, embedded(grey_18), {81, 81, 81, 250}},
        {"named sRGB, as it is", 3, {64, 128, 200}, enumerated(SRGB), {64, 128, 200}},
        {"a grey profile for RGB", 3, {64, 128, 200}, embedded(grey_18), {}},
        {"an RGB profile for grey", 1, {128}, embedded(linear_rgb), {}},
        {"an RGB profile for grey with alpha", 2, {128, 5}, embedded(linear_rgb), {}},
        {"a profile to Lab", 3, {64, 128, 200},
         embedded(profile("mntr", "RGB ", with_curves(srgb_colorants(), curve({})), "Lab ")), {}},
        {"a profile cut short", 3, {64, 128, 200}, embedded(Bytes(linear_rgb.begin(), linear_rgb.begin() + 100)), {}},
        {"an empty profile", 3, {64, 128, 200}, embedded({}), {}},
        {"named CIE Lab", 3, {64, 128, 200}, enumerated(CIE_LAB), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The position is ignored, so each pixel is the same and row order cannot affect the
        // comparison.
        const auto sample = [&](int, int, int k) { return c.samples.at(size_t(k)); };
        const Bytes code = jp2_file(4, 4, c.components, sample, {false});
        const Bytes file = jp2_around(code, 4, 4, std::uint16_t(c.components), c.colour);
        DecodedImage image;
        const bool decoded = decode_jp2(file.data(), file.size(), image);
        EXPECT_EQ(decoded, !c.expected.empty());
        // A wrong outcome is already recorded above; skipping here lets the other cases run and
        // keeps the modulo below from dividing by zero.
        if (!decoded || c.expected.empty())
            continue;
        EXPECT_EQ(image.m_iBytesPerPixel, int(c.expected.size()));
        ASSERT_EQ(image.m_aPixels.size(), 16 * c.expected.size());
        for (size_t i = 0; i < image.m_aPixels.size(); ++i) {
            // The remainder picks the channel, as the samples are interleaved. One step of
            // tolerance allows for rounding in the conversion.
            EXPECT_NEAR(image.m_aPixels[i], c.expected[i % c.expected.size()], 1) << "byte " << i;
            // Stops at the first wrong byte, so a bad conversion reports once per case and not for
            // each pixel.
            if (std::abs(image.m_aPixels[i] - c.expected[i % c.expected.size()]) > 1)
                break;
        }
    }
}

}  // namespace
